// The folders of the program's own data under the state folder: private to the user, and never
// written through nor read from where another account owns them or may write them.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <optional>

namespace platform {

// Where data that is neither a document nor a setting lives: $XDG_STATE_HOME/tarv, by default
// ~/.local/state/tarv. Not created here.
QString stateFolder();

// A folder of ours in the state folder, held open: every file in it is named relative to the
// open folder, so that a folder renamed or replaced meanwhile is never written into.
class PrivateFolder
{
public:
    // Opens the state folder (an empty sub) or the folder sub in it, making what is missing with
    // mode 0700 and giving a folder of ours that others may use mode 0700. Throws PlatformError
    // naming the folder and the reason where the folder is a link or not a folder, another
    // account owns it, or its mode cannot be corrected.
    explicit PrivateFolder(const QString& sub = QString());
    ~PrivateFolder();
    PrivateFolder(PrivateFolder&& other) noexcept;
    PrivateFolder& operator=(PrivateFolder&& other) noexcept;
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    int descriptor() const { return m_fd; }
    QString path() const { return m_path; }
    QString filePath(const QByteArray& name) const;

    // A new file of that name, mode 0600, open for reading and writing: never a file that is
    // there already and never through a symbolic link. The descriptor, or -1 with errno set.
    int createFile(const QByteArray& name) const;
    // A file of ours open for reading: -1 with errno set, EPERM for a file that is not a
    // regular file, that another account owns or that others may write, ELOOP for a link.
    int openFile(const QByteArray& name) const;
    // The whole content of such a file, or nullopt with errno set.
    std::optional<QByteArray> readFile(const QByteArray& name) const;
    // The names in the folder, "." and ".." left out.
    QByteArrayList entries() const;
    // Renames a file in the folder (over one of the new name); 0 or the error number.
    int rename(const QByteArray& from, const QByteArray& to) const;
    // Removes a file (a link itself, never what it names); 0 or the error number.
    int remove(const QByteArray& name) const;

private:
    int m_fd = -1;
    QString m_path;
};

} // namespace platform
