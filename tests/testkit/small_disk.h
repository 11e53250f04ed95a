// SPDX-License-Identifier: GPL-3.0-or-later
// A small file system of a test's own: a full disk, a folder that takes no new files, or one
// that cannot reserve space.
#pragma once

#include <QByteArray>
#include <QString>

namespace testkit {

// A tmpfs mounted on a folder of the test's (we are root, as in CI); unmounted when it goes.
// Check mounted() and skip where mounting is refused.
class SmallDisk
{
public:
    // options as for mount(8), e.g. "size=64k" or "size=64k,nr_inodes=3" (the root folder
    // takes one inode, so 3 leaves room for two files and no third).
    SmallDisk(const QString& folder, const QString& options = QStringLiteral("size=64k"));
    // An ext2 file system of that many kilobytes instead, in an image beside the folder mounted
    // through a loop device: one that cannot reserve space (fallocate(2) is not supported) and
    // takes file attributes (append-only). No blocks are kept back for root.
    struct Ext2 {
        int kilobytes;
    };
    SmallDisk(const QString& folder, Ext2 ext2);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString path(const QString& name) const { return m_folder + QLatin1Char('/') + name; }

    // Fills the disk with a file named "filler" until not one byte more fits.
    void fill() const;

private:
    QString m_folder;
    QString m_image; // the ext2 image, empty for a tmpfs
    bool m_mounted = false;
};

} // namespace testkit
