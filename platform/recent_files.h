// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's list of recently used files (recently-used.xbel), which file managers and file
// dialogs show: the files this program opens and saves go there, and its menu reads them back.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The program's name in the list: its desktop id, the name of its .desktop file.
extern const QString kRecentApplication;

// The list's file: $XDG_DATA_HOME/recently-used.xbel, ~/.local/share when that is unset or not
// an absolute path.
QString recentFilesListPath();

// Adds the file (an absolute path) to the list, or makes it the newest there, with this
// program's name and the file's MIME type; every other entry stays as it was. The list is
// written through the save routine. Throws PlatformError with the reason when the list cannot be
// read or written; a list that cannot be read is never written over.
void noteRecentFile(const QString& path);
// The files this program used last, newest first, at most count of them.
QStringList recentFiles(int count);
// Takes this program's name off the file's entry; the entry goes with it when no other program
// named it. Throws PlatformError as noteRecentFile does.
void forgetRecentFile(const QString& path);

} // namespace platform
