// SPDX-License-Identifier: GPL-3.0-or-later
// The identity of a file from the system's own record of it.
#include "platform/file_identity.h"

#include "platform/file_names.h"

#include <sys/stat.h>

namespace platform {

std::optional<FileIdentity> fileIdentity(const QString& path)
{
    struct stat status = {};
    if (::stat(nativePath(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity { qint64(status.st_size), qint64(status.st_mtim.tv_sec),
        qint64(status.st_mtim.tv_nsec), quint64(status.st_dev), quint64(status.st_ino) };
}

} // namespace platform
