// SPDX-License-Identifier: GPL-3.0-or-later
// The identity of a file from the system's own record of it.
#include "platform/file_identity.h"

#include "platform/file_names.h"

#include <QList>
#include <sys/stat.h>

namespace platform {

namespace {

    FileIdentity identityOf(const struct stat& status)
    {
        // st_mtim carries nanoseconds as well as seconds, so two writes within one second still
        // give different identities.
        return FileIdentity { qint64(status.st_size), qint64(status.st_mtim.tv_sec),
            qint64(status.st_mtim.tv_nsec), quint64(status.st_dev), quint64(status.st_ino) };
    }

} // namespace

std::optional<FileIdentity> fileIdentity(const QString& path)
{
    struct stat status = {};
    // The path goes through nativePath, so a name holding escaped bytes reaches the file by its
    // real bytes; stat follows a symbolic link, and any failure gives nothing.
    if (::stat(nativePath(path).constData(), &status) != 0)
        return std::nullopt;
    return identityOf(status);
}

std::optional<FileIdentity> fileIdentity(int fd)
{
    struct stat status = {};
    // fstat reads the record of the already open descriptor, so it describes that file even if the
    // path has since been renamed or replaced.
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    return identityOf(status);
}

bool sameFileState(const FileIdentity& then, const FileIdentity& now)
{
    return then.inode == now.inode && then.size == now.size
        && then.modifiedSeconds == now.modifiedSeconds
        && then.modifiedNanoseconds == now.modifiedNanoseconds;
}

QByteArray identityText(const std::optional<FileIdentity>& identity)
{
    if (!identity)
        return "none";
    // A file of 12 bytes, modified at 100 s and 5 ns, on device 2049 with inode 131, becomes "12
    // 100 5 2049 131".
    return QByteArray::number(identity->size) + ' ' + QByteArray::number(identity->modifiedSeconds)
        + ' ' + QByteArray::number(identity->modifiedNanoseconds) + ' '
        + QByteArray::number(identity->device) + ' ' + QByteArray::number(identity->inode);
}

std::optional<FileIdentity> identityFromText(const QByteArray& text, bool* ok)
{
    *ok = true;
    // "none" gives nothing with *ok true, which tells a recorded absence apart from malformed
    // text.
    if (text == "none")
        return std::nullopt;
    const QList<QByteArray> parts = text.split(' ');
    *ok = parts.size() == 5;
    if (!*ok)
        return std::nullopt;
    qint64 numbers[3] = {};
    // The loop stops at the first part that does not parse, leaving *ok false for the checks
    // below.
    for (int i = 0; i < 3 && *ok; ++i)
        numbers[i] = parts[i].toLongLong(ok);
    quint64 device = 0, inode = 0;
    if (*ok)
        device = parts[3].toULongLong(ok);
    if (*ok)
        inode = parts[4].toULongLong(ok);
    if (!*ok)
        return std::nullopt;
    return FileIdentity { numbers[0], numbers[1], numbers[2], device, inode };
}

} // namespace platform
