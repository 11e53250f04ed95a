// SPDX-License-Identifier: GPL-3.0-or-later
// Which file a path names and in what state: enough to tell that another program changed it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace platform {

struct FileIdentity {
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0; // a rewrite within the same second still differs here
    quint64 device = 0;
    quint64 inode = 0; // a file put in place by rename is another file, whatever its time says

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a path names (a symbolic link is followed, as a save follows it), by
// the path's native bytes; nothing when no file is there or it cannot be looked at.
std::optional<FileIdentity> fileIdentity(const QString& path);
// The same for an open file.
std::optional<FileIdentity> fileIdentity(int fd);

// Whether the file is in the state it was in then, as far as a note kept across a restart can
// tell: the same file (inode), size and time. The device number is left out: a file system may
// get another one at its next mount (btrfs, a network file system).
bool sameFileState(const FileIdentity& then, const FileIdentity& now);

// An identity as the files of the state folder keep it: "SIZE SECONDS NANOSECONDS DEVICE
// INODE", or "none"; and back, nullopt in *ok = false for text of another form.
QByteArray identityText(const std::optional<FileIdentity>& identity);
std::optional<FileIdentity> identityFromText(const QByteArray& text, bool* ok);

} // namespace platform
