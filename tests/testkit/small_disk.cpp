// SPDX-License-Identifier: GPL-3.0-or-later
// A tmpfs of the test's own, mounted and unmounted around one test.
#include "testkit/small_disk.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testkit {

SmallDisk::SmallDisk(const QString& folder, const QString& options)
    : m_folder(folder)
{
    QDir().mkpath(folder);
    m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                    options.toLatin1().constData())
        == 0;
}

SmallDisk::~SmallDisk()
{
    // Lazily: a file still open elsewhere must not keep the folder of the test from going.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

void SmallDisk::fill() const
{
    const int fd = ::open(QFile::encodeName(path(QStringLiteral("filler"))).constData(),
        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const QByteArray block(4096, 'f');
    while (::write(fd, block.constData(), block.size()) > 0) { }
    while (::write(fd, block.constData(), 1) > 0) { }
    ::close(fd);
}

} // namespace testkit
