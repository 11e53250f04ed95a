// SPDX-License-Identifier: GPL-3.0-or-later
// The changed-on-disk watch: the identity of the document's file as the text was last read from it
// or stored into it, so that a save, or the window becoming active, can tell whether another
// program changed the file since.
#pragma once

#include "platform/file_identity.h"

#include <QString>
#include <optional>

class DiskWatch
{
public:
    // The file's identity now, as the text was read from it or stored into it ("NoName": none).
    void note(const QString& path);
    // A restored recovery copy brings the identity its file had when the copy was made.
    void adopt(const QString& path, std::optional<platform::FileIdentity> identity);
    // The identity noted for the document's file, which a recovery copy keeps.
    const std::optional<platform::FileIdentity>& identity() const { return m_identity; }

    // Whether another program changed path since it was noted: never for another file than
    // that one, nor for a file removed meanwhile (it holds no other program's text), nor for a
    // folder or a device in its place (the save's own error to report).
    bool changedOnDisk(const QString& path) const;
    // Whether path changed on disk (as above) in a way the user was not yet told of: the same
    // change is asked about once.
    bool untoldChange(const QString& path) const;
    // The user was told of the change path shows now.
    void told(const QString& path);

private:
    QString m_path;
    std::optional<platform::FileIdentity> m_identity;
    std::optional<platform::FileIdentity> m_told; // the last change told of, since noted
};
