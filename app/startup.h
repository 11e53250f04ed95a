// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: the application object, the two windows and the message loop.
#pragma once

int runTarv(int argc, char* argv[]);
