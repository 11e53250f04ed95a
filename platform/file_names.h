// SPDX-License-Identifier: GPL-3.0-or-later
// File names as the file system holds them: bytes, which need not be valid UTF-8.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

class QDropEvent;
class QFile;
class QMimeData;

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

// Whether a text is written as a URI ("file:///srv/a.txt", "sftp://host/a.txt"): a scheme (a
// letter, then at least one more letter, digit, "+", "-" or "."), a colon and "//"; or "file:"
// and a slash. Case does not matter in the scheme.
bool looksLikeUri(QStringView text);

// The local file a "file:" URI names: its path percent-decoded to bytes, as pathFromNative takes
// them ("file:///srv/a%20b.txt" is "/srv/a b.txt"). Its host may be empty or "localhost".
// Nothing for a URI of another scheme, of another host, or without a path.
std::optional<QString> pathFromFileUri(QStringView uri);

// The first local file of a list of URIs that was dropped or pasted (text/uri-list, lines of
// URIs and "#" comments); nothing where the data holds no such list or the list no local file.
std::optional<QString> firstLocalFile(const QMimeData& data);

// The file a drag or drop brings, where it carries local files and may copy them: the event is
// then accepted as a copy (opening a file takes nothing from the file manager). Nothing for any
// other drag, which is left as it came.
std::optional<QString> takeDroppedFile(QDropEvent& event);

} // namespace platform
