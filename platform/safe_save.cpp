// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a file without ever losing its old content: a checked atomic replace, or a checked
// in-place write with the space reserved and the old content copied aside first.
#include "platform/safe_save.h"

#include "platform/errors.h"
#include "platform/file_identity.h"
#include "platform/file_names.h"
#include "platform/process_identity.h"
#include "platform/state_folder.h"

#include <QByteArray>
#include <QHash>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

    // The one place a path becomes the bytes the system takes.
    QByteArray nativeName(const QString& path) { return nativePath(path); }

    [[noreturn]] void failWith(int error) { throw PlatformError(reasonFor(error)); }

    // Closes the descriptor it holds; close() itself is checked where a write depends on it.
    class Descriptor
    {
    public:
        explicit Descriptor(int fd = -1)
            : m_fd(fd)
        {
        }
        ~Descriptor()
        {
            if (m_fd >= 0)
                ::close(m_fd);
        }
        Descriptor(Descriptor&& other) noexcept
            : m_fd(std::exchange(other.m_fd, -1))
        {
        }
        Descriptor& operator=(Descriptor&& other) noexcept
        {
            std::swap(m_fd, other.m_fd);
            return *this;
        }

        int get() const { return m_fd; }
        bool valid() const { return m_fd >= 0; }
        // 0, or the error number of a failed close (a late write error on some file systems).
        int close()
        {
            const int result = ::close(m_fd);
            m_fd = -1;
            return result == 0 ? 0 : errno;
        }

    private:
        int m_fd;
    };

    // 0 when every byte went out at offset, else the error number: a short write is no success.
    int writeAll(int fd, const char* data, qint64 size, off_t offset)
    {
        constexpr qint64 kChunk = qint64(1) << 30;
        while (size > 0) {
            const ssize_t written = ::pwrite(fd, data, size_t(std::min(size, kChunk)), offset);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (written == 0)
                return EIO;
            data += written;
            size -= written;
            offset += written;
        }
        return 0;
    }

    // writeAll for content that comes piece by piece, one after another from offset 0. 0 or the
    // error; a content that is not size bytes long is an I/O error. What next() throws goes on.
    int writeContent(int fd, qint64 size, const PieceSource& next)
    {
        off_t offset = 0;
        for (QByteArrayView piece = next(); !piece.isEmpty(); piece = next()) {
            if (offset + piece.size() > size)
                return EIO;
            if (const int error = writeAll(fd, piece.data(), piece.size(), offset))
                return error;
            // The disk starts on the piece while the next is made; the sync at the end still
            // waits for all of it (and reports what failed).
            ::sync_file_range(fd, offset, off_t(piece.size()), SYNC_FILE_RANGE_WRITE);
            offset += off_t(piece.size());
        }
        return offset == size ? 0 : EIO;
    }

    // The content of a file written whole, read back in pieces: what an in-place save writes
    // after the new file could not replace the old one, since a content made while it is written
    // cannot be made twice.
    PieceSource sourceOf(const Descriptor& file, qint64 size)
    {
        auto buffer = std::make_shared<QByteArray>(1 << 20, Qt::Uninitialized);
        return [fd = file.get(), size, buffer, offset = off_t(0)]() mutable {
            while (offset < size) {
                const ssize_t got = ::pread(fd, buffer->data(),
                    size_t(std::min<off_t>(buffer->size(), size - offset)), offset);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    failWith(got < 0 ? errno : EIO);
                offset += got;
                return QByteArrayView(buffer->constData(), got);
            }
            return QByteArrayView();
        };
    }

    SyncObserver& syncObserver()
    {
        static SyncObserver observer;
        return observer;
    }

    // Every fsync of the routine, seen by the tests' observer first.
    int syncDescriptor(int fd)
    {
        if (const SyncObserver& observer = syncObserver())
            observer(fd);
        return ::fsync(fd) == 0 ? 0 : errno;
    }

    int syncFile(int fd) { return syncDescriptor(fd); }

    // Makes the folder entry of a rename or a new file durable. File systems that cannot sync a
    // folder say EINVAL; there is nothing more to do then.
    int syncOpenFolder(int fd)
    {
        const int error = syncDescriptor(fd);
        return error == EINVAL ? 0 : error;
    }

    int syncFolder(int dir, const QByteArray& folder)
    {
        Descriptor fd(::openat(dir, folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd.valid())
            return errno;
        return syncOpenFolder(fd.get());
    }

    QByteArray folderOf(const QByteArray& path)
    {
        const qsizetype slash = path.lastIndexOf('/');
        if (slash < 0)
            return ".";
        return slash == 0 ? QByteArray("/") : path.first(slash);
    }

    QByteArray nameOf(const QByteArray& path) { return path.sliced(path.lastIndexOf('/') + 1); }

    QByteArray randomTag()
    {
        return QByteArray::number(QRandomGenerator::global()->generate(), 16);
    }

    // The file a save writes: the path itself, or the end of its chain of symbolic links (a
    // link to a file not there yet gives that file's path, so the save creates it).
    QByteArray resolvedTarget(QByteArray path)
    {
        for (int hops = 0; hops < 40; ++hops) {
            struct stat status = {};
            if (::lstat(path.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
                return path;
            QByteArray target(PATH_MAX, Qt::Uninitialized);
            const ssize_t length = ::readlink(path.constData(), target.data(), target.size());
            if (length < 0)
                failWith(errno);
            target.truncate(length);
            path = target.startsWith('/') ? target : folderOf(path) + '/' + target;
        }
        failWith(ELOOP);
    }

    // The names of a file's extended attributes (POSIX ACLs are stored as such), or nullopt
    // with the error in *error. A file system without them has none.
    std::optional<std::vector<QByteArray>> attributeNames(
        const std::function<ssize_t(char*, size_t)>& list, int* error)
    {
        std::vector<QByteArray> names;
        for (;;) {
            const ssize_t size = list(nullptr, 0);
            if (size < 0) {
                if (errno == ENOTSUP)
                    return names;
                *error = errno;
                return std::nullopt;
            }
            QByteArray buffer(size, Qt::Uninitialized);
            const ssize_t got = list(buffer.data(), buffer.size());
            if (got < 0 && errno == ERANGE)
                continue; // the list grew in between
            if (got < 0) {
                *error = errno;
                return std::nullopt;
            }
            for (const QByteArray& name : QByteArray(buffer.constData(), got).split('\0'))
                if (!name.isEmpty())
                    names.push_back(name);
            return names;
        }
    }

    // Gives the file open as fd every extended attribute of the file at source, and drops those
    // it got that source lacks (an ACL inherited from the folder's default). 0 or the error.
    int copyAttributes(const QByteArray& source, int fd)
    {
        int error = 0;
        const auto wanted = attributeNames(
            [&](char* list, size_t size) { return ::listxattr(source.constData(), list, size); },
            &error);
        if (!wanted)
            return error;
        const auto present = attributeNames(
            [&](char* list, size_t size) { return ::flistxattr(fd, list, size); }, &error);
        if (!present)
            return error;
        for (const QByteArray& name : *present) {
            if (std::find(wanted->begin(), wanted->end(), name) == wanted->end()
                && ::fremovexattr(fd, name.constData()) != 0)
                return errno;
        }
        for (const QByteArray& name : *wanted) {
            for (;;) {
                const ssize_t size = ::getxattr(source.constData(), name.constData(), nullptr, 0);
                if (size < 0)
                    return errno;
                QByteArray value(size, Qt::Uninitialized);
                const ssize_t got
                    = ::getxattr(source.constData(), name.constData(), value.data(), value.size());
                if (got < 0 && errno == ERANGE)
                    continue;
                if (got < 0)
                    return errno;
                if (::fsetxattr(fd, name.constData(), value.constData(), size_t(got), 0) != 0)
                    return errno;
                break;
            }
        }
        return 0;
    }

    // A new file in folder, not yet named where possible (a kill leaves nothing behind then).
    struct NewFile {
        Descriptor fd;
        QByteArray name; // the named file's path, empty while it has no name
    };

    // folder is a path relative to the open folder dir (AT_FDCWD for the current one). The
    // named file is made new, never through a link.
    int createNewFile(
        int dir, const QByteArray& folder, const QByteArray& baseName, mode_t mode, NewFile& file)
    {
        // Readable too: an in-place save after a failed replace reads the content back from it.
        const int unnamed = ::openat(dir, folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (unnamed >= 0) {
            file.fd = Descriptor(unnamed);
            return 0;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errno;
        for (;;) {
            const QByteArray name = folder + "/." + baseName + '.' + randomTag() + ".tarv-save";
            const int named = ::openat(
                dir, name.constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, mode);
            if (named >= 0) {
                file.fd = Descriptor(named);
                file.name = name;
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
    }

    // Gives an unnamed new file a temporary name in folder.
    int nameNewFile(int dir, const QByteArray& folder, const QByteArray& baseName, NewFile& file)
    {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.fd.get());
        for (;;) {
            const QByteArray name = folder + "/." + baseName + '.' + randomTag() + ".tarv-save";
            // Linking a descriptor directly needs a capability; /proc serves everyone else.
            if (::linkat(file.fd.get(), "", dir, name.constData(), AT_EMPTY_PATH) == 0
                || ::linkat(AT_FDCWD, self.constData(), dir, name.constData(), AT_SYMLINK_FOLLOW)
                    == 0) {
                file.name = name;
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
    }

    enum class Outcome {
        Saved,
        Failed, // the error is the save's answer
        NotKeepable, // this way cannot keep the file what it was: write it in place instead
    };

    struct Attempt {
        Outcome outcome;
        int error = 0;
    };

    // The atomic save: a new file, written, synced, given the old file's attributes, renamed
    // over the old one. old is null for a file not there yet. Where the new file was written
    // whole but cannot keep the old file what it was, written is left open on it.
    Attempt replaceFile(const QByteArray& target, const struct stat* old, qint64 size,
        const PieceSource& next, Descriptor& written)
    {
        const QByteArray folder = folderOf(target);
        const QByteArray baseName = nameOf(target);
        NewFile file;
        // A new document gets the usual permissions (the umask applies); a replacement starts
        // private and takes the old mode once its owner is right.
        if (const int error = createNewFile(AT_FDCWD, folder, baseName, old ? 0600 : 0666, file))
            return { old ? Outcome::NotKeepable : Outcome::Failed, error };
        bool whole = false;
        const auto fail = [&](Outcome outcome, int error) {
            if (outcome == Outcome::NotKeepable && whole) {
                written = file.fd.valid()
                    ? std::move(file.fd)
                    : Descriptor(::open(file.name.constData(), O_RDONLY | O_CLOEXEC));
                if (!written.valid())
                    outcome = Outcome::Failed;
            }
            if (!file.name.isEmpty())
                ::unlink(file.name.constData());
            return Attempt { outcome, error };
        };
        // The owner first: giving a file away is what an ordinary user may not do, and an
        // owner change would clear the set-id bits set later.
        struct stat made = {};
        if (::fstat(file.fd.get(), &made) != 0)
            return fail(Outcome::Failed, errno);
        if (old && (old->st_uid != made.st_uid || old->st_gid != made.st_gid)
            && ::fchown(file.fd.get(), old->st_uid, old->st_gid) != 0)
            return fail(Outcome::NotKeepable, errno);
        int error = 0;
        try {
            error = writeContent(file.fd.get(), size, next);
        } catch (...) {
            fail(Outcome::Failed, 0);
            throw;
        }
        if (error)
            return fail(Outcome::Failed, error);
        whole = true;
        // After the data: a write drops set-id bits and file capabilities. The owner and group
        // are the old ones here, so the set-id bits may come along.
        if (old) {
            if (const int error = copyAttributes(target, file.fd.get()))
                return fail(Outcome::NotKeepable, error);
            if (::fchmod(file.fd.get(), old->st_mode & 07777) != 0)
                return fail(Outcome::NotKeepable, errno);
        }
        if (const int error = syncFile(file.fd.get()))
            return fail(Outcome::Failed, error);
        if (file.name.isEmpty()) {
            if (const int error = nameNewFile(AT_FDCWD, folder, baseName, file))
                return fail(old ? Outcome::NotKeepable : Outcome::Failed, error);
        }
        if (const int error = file.fd.close())
            return fail(Outcome::Failed, error);
        // A file that cannot be replaced (a mount point, a sticky folder) can still be written.
        if (::rename(file.name.constData(), target.constData()) != 0)
            return fail(old ? Outcome::NotKeepable : Outcome::Failed, errno);
        return { Outcome::Saved, syncFolder(AT_FDCWD, folder) };
    }

    // Copies size bytes from one descriptor to another, both from offset 0. 0 or the error.
    int copyBytes(int from, int to, off_t size)
    {
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        for (off_t offset = 0; offset < size;) {
            const ssize_t got = ::pread(
                from, buffer.data(), size_t(std::min<off_t>(buffer.size(), size - offset)), offset);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return errno;
            if (got == 0)
                return EIO; // the file shrank under us
            if (const int error = writeAll(to, buffer.constData(), got, offset))
                return error;
            offset += got;
        }
        return 0;
    }

    QByteArray absolute(const QByteArray& path)
    {
        if (path.startsWith('/'))
            return path;
        QByteArray folder(PATH_MAX, Qt::Uninitialized);
        if (!::getcwd(folder.data(), size_t(folder.size())))
            return path;
        return QByteArray(folder.constData()) + '/' + path;
    }

    const QByteArray kNoteMagic = "Tarv unfinished save 1";
    const QByteArray kNoteInfix = ".unfinished-save-";
    const QByteArray kCopyInfix = ".before-save-";
    const QByteArray kPartial = ".partial";

    // The old content of an in-place save, kept in the state folder until the new one is whole.
    // A note written first names the file, the copy and the process saving: should that process
    // end in the middle, the next start finds the save unfinished and offers the old content
    // back. The copy is named ".partial" until it is whole and durable; the file is not touched
    // before.
    class OldContentCopy
    {
    public:
        // Copies the old content of fd, the file target as old describes it, before newSize
        // bytes are written over it; throws when the copy cannot be made whole and durable. A
        // state folder that another account owns is refused like one that cannot be made.
        OldContentCopy(int fd, const struct stat& old, qint64 newSize, const QByteArray& target)
        {
            const off_t size = old.st_size;
            const auto refuse = [&](const QString& reason) {
                discard();
                throw PlatformError(
                    QStringLiteral("Cannot keep a copy of the old content in %1 while the file "
                                   "is written in place: %2")
                        .arg(stateFolder(), reason));
            };
            try {
                m_folder.emplace();
            } catch (const PlatformError& error) {
                refuse(error.message());
            }
            const QByteArray stem = ProcessIdentity::self().stem();
            Descriptor note;
            Descriptor copy;
            while (!copy.valid()) {
                const QByteArray tag = randomTag();
                const QByteArray noteName = stem + kNoteInfix + tag;
                const QByteArray copyName = nameOf(target) + kCopyInfix + tag;
                note = Descriptor(m_folder->createFile(noteName));
                if (!note.valid() && errno == EEXIST)
                    continue;
                if (!note.valid())
                    refuse(reasonFor(errno));
                m_note = noteName;
                copy = Descriptor(m_folder->createFile(copyName + kPartial));
                if (copy.valid()) {
                    m_name = copyName;
                    m_partial = true;
                } else {
                    const int error = errno;
                    m_folder->remove(std::exchange(m_note, QByteArray()));
                    if (error != EEXIST)
                        refuse(reasonFor(error));
                }
            }
            // The file's identity as the save found it and the length it writes: the next start
            // tells from them whether the file is still what this save left of it.
            const QByteArray text = kNoteMagic + "\nfile=" + absolute(target).toPercentEncoding()
                + "\ncopy=" + m_name.toPercentEncoding() + "\nlength=" + QByteArray::number(size)
                + "\nbefore=" + identityText(fileIdentity(fd))
                + "\nwriting=" + QByteArray::number(newSize) + '\n';
            int error = writeAll(note.get(), text.constData(), text.size(), 0);
            if (!error)
                error = syncFile(note.get());
            if (!error)
                error = note.close();
            if (!error)
                error = copyBytes(fd, copy.get(), size);
            if (!error)
                error = syncFile(copy.get());
            if (!error)
                error = copy.close();
            if (!error)
                error = m_folder->rename(m_name + kPartial, m_name);
            if (!error)
                m_partial = false;
            if (!error)
                error = syncOpenFolder(m_folder->descriptor());
            if (error)
                refuse(reasonFor(error));
            m_size = size;
        }

        // Writes the old content back over fd. 0 or the error.
        int restore(int fd) const
        {
            Descriptor copy(m_folder->openFile(m_name));
            if (!copy.valid())
                return errno;
            int error = copyBytes(copy.get(), fd, m_size);
            // Cut back only where the new content made the file longer.
            struct stat now = {};
            if (!error && ::fstat(fd, &now) != 0)
                error = errno;
            if (!error && now.st_size != m_size && ::ftruncate(fd, m_size) != 0)
                error = errno;
            return error ? error : syncFile(fd);
        }

        // The save is over: the copy and its note go (the copy first: a note alone is
        // removed at the next start), and their folder is synced, so that a power cut cannot
        // bring back the offer of content older than the file's.
        void discard()
        {
            const bool any = !m_name.isEmpty() || !m_note.isEmpty();
            if (!m_name.isEmpty())
                m_folder->remove(m_partial ? m_name + kPartial : m_name);
            if (!m_note.isEmpty())
                m_folder->remove(m_note);
            m_name.clear();
            m_note.clear();
            if (any)
                syncOpenFolder(m_folder->descriptor());
        }
        QString path() const { return m_folder->filePath(m_name); }

    private:
        std::optional<PrivateFolder> m_folder;
        QByteArray m_note;
        QByteArray m_name;
        bool m_partial = false;
        off_t m_size = 0;
    };

    // Cuts the file back to its old length after a reservation that is given up. The error
    // that made the save give up is the one reported: a failure here adds nothing to it.
    void cutBack(int fd, off_t oldSize)
    {
        if (::ftruncate(fd, oldSize) != 0)
            return;
    }

    // Whether the file system of fd has room for more bytes: 0 or ENOSPC. One that cannot tell
    // is taken to have room.
    int roomFor(int fd, off_t more)
    {
        struct statvfs status = {};
        if (::fstatvfs(fd, &status) != 0 || status.f_frsize == 0 || status.f_blocks == 0)
            return 0;
        // Root may use the blocks kept back for it.
        const unsigned long long blocks = ::geteuid() == 0 ? status.f_bfree : status.f_bavail;
        return (unsigned long long)(more) <= blocks * status.f_frsize ? 0 : ENOSPC;
    }

    // Reserves the blocks for size bytes without changing the content or the length: a full
    // disk shows here, before any old byte is overwritten. 0 or the error.
    int reserveSpace(int fd, off_t oldSize, off_t size)
    {
        if (size <= oldSize || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0)
            return 0;
        if (errno != EOPNOTSUPP && errno != ENOSYS) {
            const int error = errno;
            cutBack(fd, oldSize); // gives back blocks reserved past the end
            return error;
        }
        // A file system that cannot reserve without lengthening the file (posix_fallocate
        // would write zeros past the old end, which a cut-back that fails would leave there)
        // is only asked whether it has the room. Nothing is written before the old content is
        // copied aside, and a write that fails after all puts it back from that copy.
        return roomFor(fd, size - oldSize);
    }

    // The in-place save: same file, same attributes, links and owner.
    void writeInPlace(const QByteArray& target, qint64 size, const PieceSource& next)
    {
        Descriptor fd(::open(target.constData(), O_RDWR | O_CLOEXEC));
        if (!fd.valid())
            failWith(errno);
        struct stat old = {};
        if (::fstat(fd.get(), &old) != 0)
            failWith(errno);
        if (const int error = reserveSpace(fd.get(), old.st_size, off_t(size)))
            failWith(error);
        std::optional<OldContentCopy> madeCopy;
        try {
            madeCopy.emplace(fd.get(), old, size, target);
        } catch (const PlatformError&) {
            cutBack(fd.get(), old.st_size); // gives back the space reserved past the end
            throw;
        }
        OldContentCopy& copy = *madeCopy;

        // A content given up while it is written is a failure like a write error: the old
        // content goes back.
        std::exception_ptr givenUp;
        int error = 0;
        try {
            error = writeContent(fd.get(), size, next);
        } catch (...) {
            givenUp = std::current_exception();
            error = EIO;
        }
        if (!error && ::ftruncate(fd.get(), off_t(size)) != 0)
            error = errno;
        if (!error)
            error = syncFile(fd.get());
        if (error) {
            if (copy.restore(fd.get()) != 0)
                throw PlatformError(reasonFor(error)
                    + QStringLiteral("\nThe old content is kept in %1").arg(copy.path()));
            copy.discard();
            if (givenUp)
                std::rethrow_exception(givenUp);
            failWith(error);
        }
        // A write by anyone without the capability drops the set-id bits: the owner puts them
        // back.
        struct stat now = {};
        if (::fstat(fd.get(), &now) == 0 && now.st_mode != old.st_mode)
            ::fchmod(fd.get(), old.st_mode & 07777);
        if (const int closeError = fd.close()) {
            throw PlatformError(reasonFor(closeError)
                + QStringLiteral("\nThe old content is kept in %1").arg(copy.path()));
        }
        copy.discard();
    }

} // namespace

void saveFileBytes(const QString& path, QByteArrayView bytes)
{
    // The bytes are one piece, then the end.
    bool given = false;
    saveFileStream(
        path, bytes.size(), [&] { return std::exchange(given, true) ? QByteArrayView() : bytes; });
}

namespace {

    void writeFile(const QByteArray& target, qint64 size, const PieceSource& next)
    {
        struct stat old = {};
        const bool exists = ::stat(target.constData(), &old) == 0;
        if (!exists && errno != ENOENT)
            failWith(errno);
        if (exists && S_ISDIR(old.st_mode))
            failWith(EISDIR);
        if (exists && !S_ISREG(old.st_mode))
            throw PlatformError(QStringLiteral("Not a regular file"));
        // A second name would keep the old text after a rename.
        if (exists && old.st_nlink > 1)
            return writeInPlace(target, size, next);
        Descriptor written;
        const Attempt attempt = replaceFile(target, exists ? &old : nullptr, size, next, written);
        if (attempt.outcome == Outcome::NotKeepable)
            return writeInPlace(target, size, written.valid() ? sourceOf(written, size) : next);
        if (attempt.error)
            failWith(attempt.error);
    }

    void dropUnfinishedSavesOf(const QByteArray& target);

} // namespace

void saveFileStream(const QString& path, qint64 size, const PieceSource& next)
{
    const QByteArray target = resolvedTarget(nativeName(path));
    writeFile(target, size, next);
    dropUnfinishedSavesOf(target);
}

namespace {

    // A new file of ours in the open folder, its content written by write (0 or the error),
    // synced and renamed over name.
    void writeStateFile(
        const PrivateFolder& folder, const QByteArray& name, const std::function<int(int)>& write)
    {
        // Always a new file of ours, mode 0600, whatever the name held: the rename replaces a
        // link or another account's file planted under it, never what it names nor whose it is.
        const int dir = folder.descriptor();
        NewFile file;
        if (const int error = createNewFile(dir, ".", name, 0600, file))
            failWith(error);
        const auto removeNamed = [&] {
            if (!file.name.isEmpty())
                ::unlinkat(dir, file.name.constData(), 0);
        };
        int error = 0;
        try {
            error = write(file.fd.get());
        } catch (...) {
            removeNamed();
            throw;
        }
        if (!error)
            error = syncFile(file.fd.get());
        if (!error && file.name.isEmpty())
            error = nameNewFile(dir, ".", name, file);
        if (!error)
            error = file.fd.close();
        if (!error && ::renameat(dir, file.name.constData(), dir, name.constData()) != 0)
            error = errno;
        if (error) {
            removeNamed();
            failWith(error);
        }
        if (const int error = syncOpenFolder(dir))
            failWith(error);
    }

} // namespace

void saveStateFile(
    const PrivateFolder& folder, const QByteArray& name, qint64 size, const PieceSource& next)
{
    writeStateFile(folder, name, [&](int fd) { return writeContent(fd, size, next); });
}

void saveStateFileHeaded(const PrivateFolder& folder, const QByteArray& name, qint64 headerSize,
    const std::function<QByteArray(qint64)>& header, const PieceSource& next)
{
    writeStateFile(folder, name, [&](int fd) {
        off_t offset = off_t(headerSize);
        for (QByteArrayView piece = next(); !piece.isEmpty(); piece = next()) {
            if (const int error = writeAll(fd, piece.data(), piece.size(), offset))
                return error;
            offset += off_t(piece.size());
        }
        const QByteArray head = header(offset - headerSize);
        if (head.size() != headerSize)
            return EIO;
        return writeAll(fd, head.constData(), head.size(), 0);
    });
}

void setSyncObserver(SyncObserver observer) { syncObserver() = std::move(observer); }

namespace {

    // The fields of a note, or nullopt for a file that is no note this version reads.
    std::optional<QHash<QByteArray, QByteArray>> readNote(
        const PrivateFolder& folder, const QByteArray& name, QByteArray* text = nullptr)
    {
        const std::optional<QByteArray> note = folder.readFile(name);
        if (!note || !note->startsWith(QByteArray(kNoteMagic + '\n')))
            return std::nullopt;
        QHash<QByteArray, QByteArray> fields;
        for (const QByteArray& line : note->split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                fields.insert(
                    line.first(equals), QByteArray::fromPercentEncoding(line.mid(equals + 1)));
        }
        if (text)
            *text = *note;
        return fields;
    }

    // A copy's name as a note gives it: a name in the folder, or empty.
    QByteArray copyNameOf(const QHash<QByteArray, QByteArray>& fields)
    {
        const QByteArray copy = fields.value("copy");
        return copy.contains('/') ? QByteArray() : copy;
    }

    // The writer of a note by its name, when the note is one this process may decide on: its
    // writer no longer runs, or it is this process (a note it took at its start).
    bool notRunningOrSelf(const QByteArray& name)
    {
        const qsizetype infix = name.lastIndexOf(kNoteInfix);
        if (infix <= 0 || infix + kNoteInfix.size() >= name.size())
            return false;
        const std::optional<ProcessIdentity> writer = ProcessIdentity::fromStem(name.first(infix));
        return writer
            && (!writer->running() || name.first(infix) == ProcessIdentity::self().stem());
    }

    // Whether a file as it is now could be what a save that found it as before, writing
    // writing bytes, left of it when it ended: the same file, a length between the old one
    // and the new one, a time not before the old one.
    bool couldBeLeftBy(const FileIdentity& before, qint64 writing, const FileIdentity& now)
    {
        const auto time = [](const FileIdentity& file) {
            return std::pair(file.modifiedSeconds, file.modifiedNanoseconds);
        };
        return now.inode == before.inode && now.size >= std::min(before.size, writing)
            && now.size <= std::max(before.size, writing) && time(now) >= time(before);
    }

    // Tells save.since from the note: whether the file is still what the save left of it. The
    // first time a note is judged, the file as it is then is written into it ("left"), so that
    // any later change shows.
    void judgeSince(UnfinishedSave& save, const QHash<QByteArray, QByteArray>& fields,
        const QByteArray& noteText, const PrivateFolder& folder)
    {
        const std::optional<FileIdentity> now = fileIdentity(save.file);
        bool ok = false;
        const std::optional<FileIdentity> before = identityFromText(fields.value("before"), &ok);
        const bool noted = ok && before.has_value();
        const qint64 writing = fields.value("writing").toLongLong(&ok);
        const bool known = noted && ok;
        const std::optional<FileIdentity> left = identityFromText(fields.value("left"), &ok);
        if (ok && left) {
            save.left = left;
            save.since = now && !sameFileState(*left, *now) ? SinceUnfinishedSave::Changed
                : known                                     ? SinceUnfinishedSave::Untouched
                                                            : SinceUnfinishedSave::NotKnown;
            return;
        }
        if (!now) {
            // No file there: putting the old content back overwrites nothing newer.
            save.since = known ? SinceUnfinishedSave::Untouched : SinceUnfinishedSave::NotKnown;
            return;
        }
        if (known && !couldBeLeftBy(*before, writing, *now)) {
            save.since = SinceUnfinishedSave::Changed;
            return;
        }
        save.since = known ? SinceUnfinishedSave::Untouched : SinceUnfinishedSave::NotKnown;
        save.left = now;
        const QByteArray text = noteText + "left=" + identityText(now) + '\n';
        try {
            bool given = false;
            saveStateFile(folder, save.noteName, text.size(),
                [&] { return std::exchange(given, true) ? QByteArrayView() : text; });
        } catch (const PlatformError&) {
            // judged again at the next start
        }
    }

    // Removes a note and its copy. The caller syncs the folder.
    void removeNote(const PrivateFolder& folder, const QByteArray& name, const QByteArray& copyName)
    {
        if (!copyName.isEmpty()) {
            folder.remove(copyName);
            folder.remove(copyName + kPartial);
        }
        folder.remove(name);
    }

    // A save of target succeeded: the unfinished saves of that file (by any of its names) that
    // no running editor holds are over, and their old content, older than what was just saved,
    // is never offered again.
    void dropUnfinishedSavesOf(const QByteArray& target)
    {
        struct stat saved = {};
        struct stat status = {};
        // A save does not make the state folder to look into it.
        if (::stat(target.constData(), &saved) != 0
            || ::stat(nativeName(stateFolder()).constData(), &status) != 0)
            return;
        std::optional<PrivateFolder> folder;
        try {
            folder.emplace();
        } catch (const PlatformError&) {
            return; // a folder refused holds nothing of ours
        }
        const QByteArray path = absolute(target);
        bool removed = false;
        for (const QByteArray& name : folder->entries()) {
            if (!notRunningOrSelf(name))
                continue;
            const auto fields = readNote(*folder, name);
            if (!fields)
                continue;
            const QByteArray file = fields->value("file");
            if (file != path
                && (::stat(file.constData(), &status) != 0 || status.st_dev != saved.st_dev
                    || status.st_ino != saved.st_ino))
                continue;
            removeNote(*folder, name, copyNameOf(*fields));
            removed = true;
        }
        if (removed)
            syncOpenFolder(folder->descriptor());
    }

} // namespace

std::vector<UnfinishedSave> unfinishedSaves()
{
    std::vector<UnfinishedSave> found;
    std::optional<PrivateFolder> folder;
    try {
        folder.emplace();
    } catch (const PlatformError&) {
        return found; // a folder refused or missing holds nothing of ours to offer
    }
    const ProcessIdentity& me = ProcessIdentity::self();
    bool removed = false;
    for (const QByteArray& name : folder->entries()) {
        const qsizetype infix = name.lastIndexOf(kNoteInfix);
        if (infix <= 0)
            continue;
        const QByteArray tag = name.mid(infix + kNoteInfix.size());
        const std::optional<ProcessIdentity> writer = ProcessIdentity::fromStem(name.first(infix));
        if (!writer || tag.isEmpty() || writer->running())
            continue;
        QByteArray noteText;
        const auto fields = readNote(*folder, name, &noteText);
        if (!fields)
            continue; // not ours, or not a note this version reads: left alone
        const QByteArray copy = copyNameOf(*fields);
        bool sized = false;
        const qint64 length = fields->value("length").toLongLong(&sized);
        if (copy.isEmpty() || fields->value("file").isEmpty() || !sized)
            continue;
        // Killed while the old content was being copied: the file was not touched yet.
        removed = folder->remove(copy + kPartial) == 0 || removed;
        struct stat status = {};
        const int copyFd = folder->openFile(copy);
        if (copyFd < 0 && errno == ENOENT) {
            folder->remove(name); // nothing left to offer
            removed = true;
            continue;
        }
        if (copyFd < 0)
            continue;
        const bool whole = ::fstat(copyFd, &status) == 0 && status.st_size == length;
        ::close(copyFd);
        if (!whole)
            continue;
        // Taken as this process's own, so that an editor starting meanwhile does not offer it
        // too; until the user decides it waits under this name, for the next start.
        const QByteArray taken = me.stem() + kNoteInfix + tag;
        if (taken != name && folder->rename(name, taken) != 0)
            continue;
        UnfinishedSave save;
        save.file = pathFromNative(fields->value("file"));
        save.copy = folder->filePath(copy);
        save.noteName = taken;
        save.copyName = copy;
        save.length = length;
        judgeSince(save, *fields, noteText, *folder);
        found.push_back(save);
    }
    if (removed)
        syncOpenFolder(folder->descriptor());
    return found;
}

bool stillUnfinished(const UnfinishedSave& save)
{
    try {
        const PrivateFolder folder;
        struct stat status = {};
        return ::fstatat(
                   folder.descriptor(), save.noteName.constData(), &status, AT_SYMLINK_NOFOLLOW)
            == 0;
    } catch (const PlatformError&) {
        return false;
    }
}

void restoreUnfinishedSave(const UnfinishedSave& save)
{
    // The file changed while the question waited for its answer: what it holds now is newer.
    const std::optional<FileIdentity> now = fileIdentity(save.file);
    if (save.since == SinceUnfinishedSave::Changed
        || (save.left && now && !sameFileState(*save.left, *now)))
        throw PlatformError(
            QStringLiteral("The file was changed after the save that did not finish"));
    const PrivateFolder folder;
    const Descriptor copy(folder.openFile(save.copyName));
    if (!copy.valid())
        failWith(errno);
    saveFileStream(save.file, save.length, sourceOf(copy, save.length));
    dropUnfinishedSave(save);
}

void dropUnfinishedSave(const UnfinishedSave& save)
{
    try {
        const PrivateFolder folder;
        removeNote(folder, save.noteName, save.copyName);
        syncOpenFolder(folder.descriptor());
    } catch (const PlatformError&) {
    }
}

} // namespace platform
