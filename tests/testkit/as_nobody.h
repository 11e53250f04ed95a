// SPDX-License-Identifier: GPL-3.0-or-later
// Rows that permission bits decide, run by root (as in CI): root reads and writes past them, so
// such a row runs again in a child process as the account nobody, where they stop it as a user.
#pragma once

#include <QString>

namespace testkit {

// Runs the current test function's current row again in a copy of this executable, as nobody,
// with a home and temporary folder of that account's own. Empty when the row passed there; else
// why not (it failed, was skipped, or the child could not be run), with the child's output.
QString rowAsNobody();

} // namespace testkit
