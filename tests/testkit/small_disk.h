// SPDX-License-Identifier: GPL-3.0-or-later
// A small file system of a test's own: a full disk, or a folder that takes no new files.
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
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString path(const QString& name) const { return m_folder + QLatin1Char('/') + name; }

    // Fills the disk with a file named "filler" until not one byte more fits.
    void fill() const;

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace testkit
