// SPDX-License-Identifier: GPL-3.0-or-later
// The changed-on-disk watch: a file's size, time and identity compared with what was noted.
#include "recovery/disk_watch.h"

#include "platform/file_identity.h"
#include "platform/file_names.h"

void DiskWatch::note(const QString& path)
{
    m_path = path;
    m_identity = path == QLatin1String("NoName") ? std::nullopt : platform::fileIdentity(path);
    // Forgetting the change told of means a change after this note is asked about again.
    m_told.reset();
}

void DiskWatch::adopt(const QString& path, std::optional<platform::FileIdentity> identity)
{
    m_path = path;
    m_identity = identity;
    m_told.reset();
}

bool DiskWatch::changedOnDisk(const QString& path) const
{
    if (path != m_path)
        return false;
    const std::optional<platform::FileIdentity> now = platform::fileIdentity(path);
    // A file gone meanwhile has no identity now, so it counts as unchanged; with no identity
    // noted, any regular file found counts as changed.
    return now && now != m_identity && platform::isRegularFile(path);
}

bool DiskWatch::untoldChange(const QString& path) const
{
    // A later change gives a new identity unlike the one told of, so it is asked about anew.
    return changedOnDisk(path) && platform::fileIdentity(path) != m_told;
}

void DiskWatch::told(const QString& path)
{
    if (path == m_path)
        m_told = platform::fileIdentity(path);
}
