// SPDX-License-Identifier: GPL-3.0-or-later
// What `tarv --help` and `tarv --version` print instead of starting the editor.
#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

// The text, in UTF-8, for a command line that is "--help" or "--version" and nothing else;
// nothing for any other command line, which names a file as always (a file named "--help" is
// opened as "./--help").
std::optional<QByteArray> usageText(const QStringList& arguments);
