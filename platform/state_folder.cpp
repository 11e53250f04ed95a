// SPDX-License-Identifier: GPL-3.0-or-later
// The state folder and the folders in it, checked as ssh checks its own: made private, corrected
// when ours, refused when not; files in them made new, and read only when ours.
#include "platform/state_folder.h"

#include "platform/errors.h"
#include "platform/file_names.h"

#include <QDir>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

    // Why a folder could not be made or opened: the folder and the system's reason.
    [[noreturn]] void refuseFolder(const QString& shown, const char* what, int error)
    {
        throw PlatformError(QStringLiteral("%1 cannot be %2: %3")
                                .arg(shown, QLatin1String(what), reasonFor(error)));
    }

    // Creates a folder and its missing parents, private to the user: the folders above the
    // state folder, the user's own. Throws PlatformError naming the folder that could not be
    // made and why.
    void makeFolders(const QByteArray& path)
    {
        if (::mkdir(path.constData(), 0700) == 0 || errno == EEXIST)
            return;
        const qsizetype slash = path.lastIndexOf('/');
        if (errno != ENOENT || slash <= 0)
            refuseFolder(pathFromNative(path), "made", errno);
        makeFolders(path.first(slash));
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            refuseFolder(pathFromNative(path), "made", errno);
    }

    // Opens the folder name in the open folder parent (shown as shown), making it when missing,
    // and checks it: a folder, not a link, ours; a mode that lets others in is corrected. What
    // refuses it is named with the folder: a link, another account's folder (also one this
    // account may not even open), or the system's reason.
    int openOwnFolder(int parent, const QByteArray& name, const QString& shown)
    {
        if (::mkdirat(parent, name.constData(), 0700) != 0 && errno != EEXIST)
            refuseFolder(shown, "made", errno);
        const int fd
            = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            struct stat status = {};
            if (::fstatat(parent, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISLNK(status.st_mode))
                    throw PlatformError(QStringLiteral("%1 is a symbolic link").arg(shown));
                if (status.st_uid != ::geteuid())
                    throw PlatformError(QStringLiteral("%1 belongs to another account").arg(shown));
            }
            refuseFolder(shown, "opened", error);
        }
        struct stat status = {};
        QString refusal;
        if (::fstat(fd, &status) != 0)
            refusal = QStringLiteral("%1: %2").arg(shown, reasonFor(errno));
        else if (status.st_uid != ::geteuid())
            refusal = QStringLiteral("%1 belongs to another account").arg(shown);
        else if ((status.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)
            refusal = QStringLiteral("others may use %1 and its mode cannot be made 0700: %2")
                          .arg(shown, reasonFor(errno));
        if (!refusal.isEmpty()) {
            ::close(fd);
            throw PlatformError(refusal);
        }
        return fd;
    }

} // namespace

QString stateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // Like every XDG base folder, a relative one is ignored.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/tarv");
}

PrivateFolder::PrivateFolder(const QString& sub)
{
    const QString root = stateFolder();
    const QByteArray native = nativePath(root);
    const QByteArray parent = native.first(native.lastIndexOf('/'));
    makeFolders(parent);
    const int parentFd = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        refuseFolder(pathFromNative(parent), "opened", errno);
    try {
        m_fd = openOwnFolder(parentFd, "tarv", root);
    } catch (...) {
        ::close(parentFd);
        throw;
    }
    ::close(parentFd);
    m_path = root;
    if (sub.isEmpty())
        return;
    m_path = root + QLatin1Char('/') + sub;
    try {
        const int fd = openOwnFolder(m_fd, nativePath(sub), m_path);
        ::close(std::exchange(m_fd, fd));
    } catch (...) {
        ::close(m_fd);
        throw;
    }
}

PrivateFolder::~PrivateFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_path(std::move(other.m_path))
{
}

PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept
{
    std::swap(m_fd, other.m_fd);
    std::swap(m_path, other.m_path);
    return *this;
}

QString PrivateFolder::filePath(const QByteArray& name) const
{
    return m_path + QLatin1Char('/') + pathFromNative(name);
}

int PrivateFolder::createFile(const QByteArray& name) const
{
    return ::openat(
        m_fd, name.constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0600);
}

int PrivateFolder::openFile(const QByteArray& name) const
{
    // Not blocking: a pipe in its place would hold the program up before it is refused.
    const int fd = ::openat(m_fd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()
        || (status.st_mode & 022) != 0) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

std::optional<QByteArray> PrivateFolder::readFile(const QByteArray& name) const
{
    const int fd = openFile(name);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return std::nullopt;
        }
        if (got == 0)
            break;
        bytes.append(buffer.constData(), got);
    }
    ::close(fd);
    return bytes;
}

QByteArrayList PrivateFolder::entries() const
{
    QByteArrayList names;
    const int fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return names;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

int PrivateFolder::rename(const QByteArray& from, const QByteArray& to) const
{
    return ::renameat(m_fd, from.constData(), m_fd, to.constData()) == 0 ? 0 : errno;
}

int PrivateFolder::remove(const QByteArray& name) const
{
    return ::unlinkat(m_fd, name.constData(), 0) == 0 ? 0 : errno;
}

} // namespace platform
