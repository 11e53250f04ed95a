// A dialog seam for tests: records every request and returns scripted answers.
#pragma once
