// SPDX-License-Identifier: GPL-3.0-or-later
// File names as the file system holds them: bytes, which need not be valid UTF-8.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

class QFile;

namespace platform {

// The name of a file in its native bytes. Valid UTF-8 decodes as usual; each byte of an invalid
// sequence becomes the lone surrogate U+DC00 + byte (U+DC80 to U+DCFF), so a name from an old
// archive (Windows-1251 bytes) is kept whole rather than turned into replacement characters.
QString pathFromNative(QByteArrayView bytes);

// The bytes of a path for the file system: the inverse of pathFromNative (each escaped byte
// becomes that byte again, the rest UTF-8). Every file operation on a document's path uses it;
// Qt's own file classes would turn the escaped bytes into U+FFFD and miss the file.
QByteArray nativePath(QStringView path);

// A path as the user reads it (title, status bar, messages, print job): escaped bytes shown as
// their Windows-1251 characters, the code page such names come from.
QString displayPath(QStringView path);

// The path made absolute against the process's current folder and cleaned of "." and ".."
// parts, by string operations alone (QFileInfo::absoluteFilePath loses escaped bytes).
QString absolutePath(const QString& path);

// Whether the path names a regular file (a symbolic link to one counts); otherwise, where
// reason is given, it receives the system's words for why not ("No such file or directory").
bool isRegularFile(const QString& path, QString* reason = nullptr);

// Opens a regular file for reading by its native name. A folder, a pipe or a device is refused
// without waiting for a writer. Returns false, the file left closed, where it cannot be read.
bool openForReading(QFile& file, const QString& path);

} // namespace platform
