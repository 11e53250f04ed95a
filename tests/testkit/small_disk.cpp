// SPDX-License-Identifier: GPL-3.0-or-later
// A tmpfs of the test's own, mounted and unmounted around one test.
#include "testkit/small_disk.h"

#include <QDir>
#include <QFile>
#include <QProcess>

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

SmallDisk::SmallDisk(const QString& folder, Ext2 ext2)
    : m_folder(folder)
    , m_image(folder + QStringLiteral(".img"))
{
    QDir().mkpath(folder);
    QFile image(m_image);
    if (!image.open(QIODevice::WriteOnly) || !image.resize(qint64(ext2.kilobytes) * 1024))
        return;
    image.close();
    const auto run = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    };
    m_mounted = run(QStringLiteral("mkfs.ext2"), { "-q", "-F", "-m", "0", m_image })
        && run(QStringLiteral("mount"), { "-t", "ext2", "-o", "loop", m_image, folder });
}

SmallDisk::~SmallDisk()
{
    // Lazily: a file still open elsewhere must not keep the folder of the test from going (a
    // loop device goes with the last use of its file system).
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    if (!m_image.isEmpty())
        QFile::remove(m_image);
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
