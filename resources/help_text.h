// SPDX-License-Identifier: GPL-3.0-or-later
// The text of the help window, line by line.
#pragma once

#include <QStringList>

// The 72 lines of the help text, blanks at either end kept; the last line names the maker.
QStringList helpTextLines();
