// SPDX-License-Identifier: GPL-3.0-or-later
// The one save routine: what the file keeps of itself (links, owner, mode, ACLs, attributes),
// a full disk, a folder that takes no new files, and a save killed in the middle.
#include "platform/errors.h"
#include "platform/safe_save.h"
#include "testkit/file_size_limit.h"
#include "testkit/small_disk.h"
#include "testkit/testkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <optional>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using testkit::readBytes;
using testkit::SmallDisk;
using testkit::writeBytes;

namespace {

constexpr rlim_t kChildWriteLimit = 64 * 1024;

QByteArray native(const QString& path) { return QFile::encodeName(path); }

struct stat statusOf(const QString& path)
{
    struct stat status = {};
    ::stat(native(path).constData(), &status);
    return status;
}

// Every extended attribute of a file (an ACL shows as system.posix_acl_access).
QMap<QByteArray, QByteArray> attributesOf(const QString& path)
{
    QMap<QByteArray, QByteArray> attributes;
    QByteArray names(65536, '\0');
    const ssize_t length = ::listxattr(native(path).constData(), names.data(), names.size());
    for (const QByteArray& name : names.first(std::max<ssize_t>(length, 0)).split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value(65536, '\0');
        const ssize_t size
            = ::getxattr(native(path).constData(), name.constData(), value.data(), value.size());
        attributes.insert(name, value.first(std::max<ssize_t>(size, 0)));
    }
    return attributes;
}

// What a user sees of a file besides its bytes.
QString identityOf(const QString& path)
{
    const struct stat status = statusOf(path);
    QStringList attributes;
    const auto all = attributesOf(path);
    for (auto it = all.begin(); it != all.end(); ++it)
        attributes << QString::fromLatin1(it.key() + '=' + it.value().toHex());
    return QStringLiteral("mode %1 owner %2:%3 links %4 %5")
        .arg(QString::number(status.st_mode, 8))
        .arg(status.st_uid)
        .arg(status.st_gid)
        .arg(status.st_nlink)
        .arg(attributes.join(u' '));
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

uid_t nobody()
{
    const passwd* entry = ::getpwnam("nobody");
    return entry ? entry->pw_uid : 65534;
}

gid_t nogroup()
{
    const group* entry = ::getgrnam("nogroup");
    return entry ? entry->gr_gid : 65534;
}

bool setAcl(const QString& entry, const QString& path)
{
    return QProcess::execute(QStringLiteral("setfacl"), { QStringLiteral("-m"), entry, path }) == 0;
}

QString saveReason(const QString& path, const QByteArray& bytes)
{
    try {
        platform::saveFileBytes(path, bytes);
    } catch (const platform::PlatformError& error) {
        return error.message().isEmpty() ? QStringLiteral("(no reason)") : error.message();
    }
    return QString();
}

// What a content made while it is written does: comes whole, is given up after its first piece,
// or ends short of the size it announced or runs past it.
struct GivenUp {
};

QString streamReason(const QString& path, const QString& ending)
{
    const QByteArray pieces[] = { "new ", "text ", "in pieces" };
    const qint64 size = 18 + (ending == "short" ? 1 : ending == "long" ? -1 : 0);
    size_t at = 0;
    try {
        platform::saveFileStream(path, size, [&]() -> QByteArrayView {
            if (ending == "given up" && at == 1)
                throw GivenUp();
            return at < std::size(pieces) ? pieces[at++] : QByteArray();
        });
    } catch (const platform::PlatformError& error) {
        return error.message();
    } catch (const GivenUp&) {
        return QStringLiteral("given up");
    }
    return QString();
}

// The state folder of each test, so that no test touches the user's own.
class StateFolder
{
public:
    StateFolder()
        : m_previous(qgetenv("XDG_STATE_HOME"))
    {
        qputenv("XDG_STATE_HOME", native(m_dir.path()));
    }
    ~StateFolder() { qputenv("XDG_STATE_HOME", m_previous); }
    QString tarv() const { return m_dir.filePath(QStringLiteral("tarv")); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

// The child of the tests that save from a second process: saves "size" bytes (by default more
// than the killed-save test lets it write). Ends with 0 when saved, 1 with the reason when not.
int saveChild(const QString& path)
{
    const int size = qEnvironmentVariableIntValue("TARV_CHILD_SIZE");
    try {
        platform::saveFileBytes(path, QByteArray(size ? size : int(kChildWriteLimit) * 4, 'n'));
    } catch (const platform::PlatformError& error) {
        qWarning("%s", qPrintable(error.message()));
        return 1;
    }
    return 0;
}

// Runs the save child on path with the largest file it may write lowered, so that the system
// ends it in the middle of the save. True when it was ended so.
bool killedSave(const QString& path)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TARV_CHILD_SAVE", path);
    child.setProcessEnvironment(environment);
    child.setChildProcessModifier([] {
        rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = kChildWriteLimit;
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_DFL);
    });
    child.start(QCoreApplication::applicationFilePath(), {});
    return child.waitForFinished(60000) && child.exitStatus() == QProcess::CrashExit;
}

// Gives the notes this process took the name of a process that no longer runs (this process id
// with another start time), as when this run of the program ends.
void abandonNotes(const QString& folder)
{
    static const QRegularExpression taken(QStringLiteral("^(\\d+)-(\\d+)-"));
    for (const QString& name : entriesOf(folder).filter(QStringLiteral(".unfinished-save-"))) {
        QString renamed = name;
        renamed.replace(taken, QStringLiteral("\\1-1-"));
        QFile::rename(folder + '/' + name, folder + '/' + renamed);
    }
}

// The notes of the unfinished saves in a folder, each with its text.
QStringList notesIn(const QString& folder)
{
    QStringList notes;
    for (const QString& name : entriesOf(folder).filter(QStringLiteral(".unfinished-save-")))
        notes << QString::fromUtf8(readBytes(folder + '/' + name));
    return notes;
}

QString sinceName(platform::SinceUnfinishedSave since)
{
    switch (since) {
    case platform::SinceUnfinishedSave::Untouched:
        return QStringLiteral("untouched");
    case platform::SinceUnfinishedSave::Changed:
        return QStringLiteral("changed");
    case platform::SinceUnfinishedSave::NotKnown:
        return QStringLiteral("not known");
    }
    return {};
}

// What the next start finds of the unfinished saves: each one's file name and judgement.
QStringList judged(const std::vector<platform::UnfinishedSave>& saves)
{
    QStringList found;
    for (const platform::UnfinishedSave& save : saves)
        found << QFileInfo(save.file).fileName() + ": " + sinceName(save.since);
    return found;
}

} // namespace

class TestSafeSave : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keepsWhatTheFileIs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("new file gets the usual mode") << "new";
        QTest::newRow("mode 0640") << "0640";
        QTest::newRow("set-id bits") << "set-id";
        QTest::newRow("owner nobody:nogroup with set-id bits") << "nobody";
        QTest::newRow("second name by a hard link") << "hard link";
        QTest::newRow("POSIX ACL") << "acl";
        QTest::newRow("user extended attribute") << "xattr";
        QTest::newRow("no ACL in a folder with a default ACL") << "default acl";
        QTest::newRow("symbolic link: the file it names is replaced") << "symlink";
    }
    void keepsWhatTheFileIs()
    {
        QFETCH(QString, file);
        const StateFolder state;
        QTemporaryDir dir;
        const QString a = dir.filePath("a.txt");
        QString saved = a; // the path given to the routine
        if (file != "new")
            writeBytes(a, "old text");
        const QByteArray path = native(a);
        const mode_t umask = ::umask(022);
        if (file == "0640") {
            QCOMPARE(::chmod(path, 0640), 0);
        } else if (file == "set-id") {
            QCOMPARE(::chmod(path, 06755), 0);
        } else if (file == "nobody") {
            if (::geteuid() != 0)
                QSKIP("only root gives files away");
            QCOMPARE(::chown(path, nobody(), nogroup()), 0);
            QCOMPARE(::chmod(path, 06750), 0);
        } else if (file == "hard link") {
            QCOMPARE(::link(path, native(dir.filePath("b.txt"))), 0);
        } else if (file == "acl") {
            QVERIFY(setAcl("u:nobody:rw", a));
        } else if (file == "xattr") {
            QCOMPARE(::setxattr(path, "user.origin", "scanner", 7, 0), 0);
        } else if (file == "default acl") {
            QVERIFY(setAcl("d:u:nobody:rw", dir.path()));
        } else if (file == "symlink") {
            saved = dir.filePath("link.txt");
            QVERIFY(QFile::link("a.txt", saved));
        }
        const QString before = file == "new"
            ? QStringLiteral("mode 100644 owner %1:%2 links 1 ").arg(::geteuid()).arg(::getegid())
            : identityOf(a);

        const QString reason = saveReason(saved, "new text");
        ::umask(umask);

        QCOMPARE(reason, QString());

        QCOMPARE(readBytes(a), QByteArray("new text"));
        QCOMPARE(identityOf(a), before);
        if (file == "hard link")
            QCOMPARE(readBytes(dir.filePath("b.txt")), QByteArray("new text"));
        if (file == "symlink")
            QVERIFY(QFileInfo(saved).isSymLink());
        QStringList expected = { "a.txt" };
        if (file == "hard link")
            expected << "b.txt";
        if (file == "symlink")
            expected << "link.txt";
        QCOMPARE(entriesOf(dir.path()), expected);
        QCOMPARE(entriesOf(state.tarv()), QStringList());
    }

    void fullDisk_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("8 KB replacing") << 8 * 1024 << false;
        QTest::newRow("100 KB replacing") << 100 * 1024 << false;
        QTest::newRow("8 KB in place") << 8 * 1024 << true;
        QTest::newRow("100 KB in place") << 100 * 1024 << true;
    }
    void fullDisk()
    {
        QFETCH(int, size);
        QFETCH(bool, inPlace);
        const StateFolder state;
        QTemporaryDir dir;
        const SmallDisk disk(dir.filePath("disk"));
        if (!disk.mounted())
            QSKIP("mounting a tmpfs is refused here");
        const QString a = disk.path("a.txt");
        const QByteArray old = QByteArray("old text\r\n").repeated(10);
        writeBytes(a, old);
        if (inPlace)
            QCOMPARE(::link(native(a), native(disk.path("b.txt"))), 0);
        disk.fill();
        const QStringList entries = entriesOf(disk.path(QString()));

        QCOMPARE(saveReason(a, QByteArray(size, 'n')), QString::fromLocal8Bit(strerror(ENOSPC)));

        QCOMPARE(readBytes(a), old);
        QCOMPARE(entriesOf(disk.path(QString())), entries);
        QCOMPARE(entriesOf(state.tarv()), QStringList());
    }

    void folderThatTakesNoNewFiles_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("with room: written in place") << false;
        QTest::newRow("full: refused before a byte changes") << true;
    }
    void folderThatTakesNoNewFiles()
    {
        QFETCH(bool, full);
        const StateFolder state;
        QTemporaryDir dir;
        // Inodes for the root folder, the file and the filler: a new file cannot be made there,
        // not even by root.
        const SmallDisk disk(dir.filePath("disk"), QStringLiteral("size=64k,nr_inodes=3"));
        if (!disk.mounted())
            QSKIP("mounting a tmpfs is refused here");
        const QString a = disk.path("a.txt");
        const QByteArray old = QByteArray("old text\r\n").repeated(10);
        writeBytes(a, old);
        if (full)
            disk.fill();
        else
            writeBytes(disk.path("filler"), "f");
        const ino_t inode = statusOf(a).st_ino;
        const QByteArray bytes = QByteArray("new text\r\n").repeated(2000);

        const QString reason = saveReason(a, bytes);

        QCOMPARE(reason, full ? QString::fromLocal8Bit(strerror(ENOSPC)) : QString());
        QCOMPARE(readBytes(a), full ? old : bytes);
        QCOMPARE(statusOf(a).st_ino, inode);
        QCOMPARE(entriesOf(disk.path(QString())), QStringList({ "a.txt", "filler" }));
        QCOMPARE(entriesOf(state.tarv()), QStringList());
    }

    // A file system that cannot reserve space (ext2): nothing past the old end is written
    // before the old content is copied aside, so no zeros are ever left there, not even where
    // the file cannot be cut back (made append-only while the save runs). A full disk is still
    // refused before a byte changes, and a write that fails half way puts the old content back.
    void noReservationLeavesNoZeros_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("error");
        QTest::newRow("full disk: refused before a byte changes") << "full" << ENOSPC;
        QTest::newRow("no room for the copy, and the file cannot be cut back")
            << "copy refused, append-only" << ENOSPC;
        QTest::newRow("a write fails half way: the old content goes back")
            << "write fails" << EFBIG;
    }
    void noReservationLeavesNoZeros()
    {
        QFETCH(QString, fault);
        QFETCH(int, error);
        if (::geteuid() != 0)
            QSKIP("only root mounts a file system");
        QTemporaryDir dir;
        const SmallDisk disk(dir.filePath("disk"), SmallDisk::Ext2 { 1024 });
        if (!disk.mounted())
            QSKIP("mounting an ext2 image is refused here");
        const QString a = disk.path("a.txt");
        const QByteArray old = QByteArray("old text\r\n").repeated(10000); // 100 KB
        writeBytes(a, old);
        QCOMPARE(::link(native(a), native(disk.path("b.txt"))), 0);
        if (fault == "full")
            disk.fill();
        // The state folder: where the note fits and the copy of the old content does not.
        const SmallDisk stateDisk(dir.filePath("state"));
        if (!stateDisk.mounted())
            QSKIP("mounting a tmpfs is refused here");
        const QByteArray previous = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME",
            native(fault == "copy refused, append-only" ? stateDisk.path(QString())
                                                        : dir.filePath("roomy")));
        bool appendOnly = false;
        const auto setAppendOnly = [&](bool on) {
            const int fd = ::open(native(a), O_RDONLY | O_CLOEXEC);
            int flags = 0;
            bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
            flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
            done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            ::close(fd);
            return done;
        };
        // The file is made append-only once the save has begun its copy (when the note is
        // synced): it can no longer be cut back.
        if (fault == "copy refused, append-only") {
            platform::setSyncObserver([&](int) {
                if (!appendOnly)
                    appendOnly = setAppendOnly(true);
            });
        }
        const QByteArray bytes(200 * 1024, 'n');
        QString reason;
        {
            std::optional<testkit::FileSizeLimit> limit;
            if (fault == "write fails")
                limit.emplace(150 * 1024);
            reason = saveReason(a, bytes);
        }
        platform::setSyncObserver({});
        if (appendOnly)
            setAppendOnly(false);
        qputenv("XDG_STATE_HOME", previous);

        if (fault == "copy refused, append-only")
            QVERIFY(appendOnly);
        QVERIFY2(reason.contains(QString::fromLocal8Bit(strerror(error))), qPrintable(reason));
        const QByteArray now = readBytes(a);
        QCOMPARE(now.size(), old.size());
        QCOMPARE(now, old);
        QCOMPARE(readBytes(disk.path("b.txt")), old);
    }

    // The old content would have nowhere to wait, or only in a folder another account may
    // read or change: nothing is written, and the reason names the folder and why. Saved by
    // an account other than root, the folder of another account cannot even be opened, and a
    // folder above it may refuse to be made: the reason still says which and why.
    void inPlaceSaveWithoutACopyIsRefused_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("reason"); // "%1" stands for the test's folder
        QTest::newRow("state folder's parent is a file")
            << "file"
            << "%1/state cannot be opened: " + QString::fromLocal8Bit(strerror(ENOTDIR));
        QTest::newRow("state folder of another account")
            << "other"
            << "%1/state/tarv belongs to another account";
        QTest::newRow("state folder is a link") << "link"
                                                << "%1/state/tarv is a symbolic link";
        QTest::newRow("state folder of another account, closed to the one saving")
            << "closed"
            << "%1/state/tarv belongs to another account";
        QTest::newRow("a folder above it that the one saving cannot make")
            << "unmakable"
            << "%1/closed/state cannot be made: " + QString::fromLocal8Bit(strerror(EACCES));
    }
    void inPlaceSaveWithoutACopyIsRefused()
    {
        QFETCH(QString, state);
        QFETCH(QString, reason);
        // The last two rows save as nobody, in a child, with root's folders in its way.
        const bool asNobody = state == "closed" || state == "unmakable";
        if (asNobody && ::geteuid() != 0)
            QSKIP("only root makes folders another account may not use");
        QTemporaryDir dir;
        const QString a = dir.filePath("a.txt");
        writeBytes(a, "old text");
        QCOMPARE(::link(native(a), native(dir.filePath("b.txt"))), 0);
        QString stateHome = dir.filePath("state");
        if (state == "file") {
            writeBytes(dir.filePath("state"), "");
        } else if (state == "other") {
            QVERIFY(QDir().mkpath(dir.filePath("state/tarv")));
            QCOMPARE(::chmod(native(dir.filePath("state/tarv")), 0777), 0);
            if (!testkit::giveToOtherAccount(dir.filePath("state/tarv")))
                QSKIP("only root gives a folder to another account");
        } else if (state == "link") {
            QVERIFY(QDir().mkpath(dir.filePath("elsewhere")));
            QVERIFY(QDir().mkpath(dir.filePath("state")));
            QVERIFY(QFile::link(dir.filePath("elsewhere"), dir.filePath("state/tarv")));
        } else {
            QCOMPARE(::chmod(native(dir.path()), 0755), 0);
            QCOMPARE(::chown(native(a), nobody(), nogroup()), 0);
            if (state == "closed") {
                QVERIFY(QDir().mkpath(dir.filePath("state/tarv")));
                QCOMPARE(::chmod(native(dir.filePath("state")), 0755), 0);
                QCOMPARE(::chmod(native(dir.filePath("state/tarv")), 0700), 0);
            } else {
                QVERIFY(QDir().mkpath(dir.filePath("closed")));
                QCOMPARE(::chmod(native(dir.filePath("closed")), 0755), 0);
                stateHome = dir.filePath("closed/state");
            }
        }

        QString message;
        if (asNobody) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("TARV_CHILD_SAVE", a);
            environment.insert("TARV_CHILD_SIZE", "8");
            environment.insert("XDG_STATE_HOME", stateHome);
            child.setProcessEnvironment(environment);
            const uid_t user = nobody();
            const gid_t group = nogroup();
            child.setChildProcessModifier([user, group] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0)
                    ::_exit(2);
            });
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForFinished(60000));
            QCOMPARE(child.exitCode(), 1);
            message = QString::fromLocal8Bit(child.readAllStandardError());
        } else {
            const QByteArray previous = qgetenv("XDG_STATE_HOME");
            qputenv("XDG_STATE_HOME", native(stateHome));
            message = saveReason(a, "new text");
            qputenv("XDG_STATE_HOME", previous);
        }

        QVERIFY2(message.contains(QStringLiteral("Cannot keep a copy of the old content in ")
                     + stateHome + QStringLiteral("/tarv while the file is written in place: ")
                     + reason.arg(dir.path())),
            qPrintable(message));
        QCOMPARE(readBytes(a), QByteArray("old text"));
        QCOMPARE(readBytes(dir.filePath("b.txt")), QByteArray("old text"));
        if (state != "file" && state != "unmakable")
            QCOMPARE(entriesOf(dir.filePath("state/tarv")), QStringList());
    }

    void ownerTheProcessCannotGiveIsKept()
    {
        // A user's save of a file that belongs to root and that the user's group may write: the
        // new file would be the user's, so the file is written in place.
        if (::geteuid() != 0)
            QSKIP("only root makes a file of its own that another user may write");
        QTemporaryDir dir;
        QCOMPARE(::chmod(native(dir.path()), 0777), 0);
        const QString a = dir.filePath("a.txt");
        writeBytes(a, "old text");
        QCOMPARE(::chown(native(a), 0, nogroup()), 0);
        QCOMPARE(::chmod(native(a), 0664), 0);
        const QString before = identityOf(a);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TARV_CHILD_SAVE", a);
        environment.insert("TARV_CHILD_SIZE", "8");
        environment.insert("XDG_STATE_HOME", dir.filePath("state"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        const uid_t user = nobody();
        const gid_t group = nogroup();
        child.setChildProcessModifier([user, group] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0)
                ::_exit(2);
        });
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);

        QCOMPARE(readBytes(a), QByteArray("nnnnnnnn"));
        QCOMPARE(identityOf(a), before);
        QCOMPARE(entriesOf(dir.filePath("state/tarv")), QStringList());
    }

    // A content made while it is written: whole, it replaces the file; given up or not the size
    // it announced, the file keeps its old content and no temporary file stays, whichever way
    // the file is written. A file that is a mount point cannot be replaced and is written in
    // place from the new file, since the content cannot be made a second time.
    void streamedContent_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("ending");
        for (const char* way : { "replaced", "in place", "mount point" }) {
            for (const char* ending : { "whole", "given up", "short", "long" })
                QTest::addRow("%s, %s", way, ending) << QString(way) << QString(ending);
        }
    }
    void streamedContent()
    {
        QFETCH(QString, way);
        QFETCH(QString, ending);
        const StateFolder state;
        QTemporaryDir dir;
        const QString a = dir.filePath("a.txt");
        writeBytes(a, "old text");
        QStringList names = { "a.txt" };
        if (way == "in place") {
            QCOMPARE(::link(native(a), native(dir.filePath("b.txt"))), 0);
            names << "b.txt";
        }
        QString mounted;
        if (way == "mount point") {
            mounted = dir.filePath("source.txt");
            writeBytes(mounted, "old text");
            if (QProcess::execute("mount", { "--bind", mounted, a }) != 0)
                QSKIP("bind mounting is refused here");
            names << "source.txt";
        }

        const QString reason = streamReason(a, ending);

        const QByteArray content = readBytes(a);
        if (!mounted.isEmpty())
            QProcess::execute("umount", { a });
        const QString expected = ending == "whole" ? QString()
            : ending == "given up"                 ? QStringLiteral("given up")
                                                   : QString::fromLocal8Bit(strerror(EIO));
        QCOMPARE(reason, expected);
        QCOMPARE(content, ending == "whole" ? QByteArray("new text in pieces") : "old text");
        QCOMPARE(entriesOf(dir.path()), names);
        QCOMPARE(entriesOf(state.tarv()), QStringList());
    }

    // Every save makes its bytes durable before it shows them: a new file is synced before the
    // rename gives it the name and its folder after; in place, the note naming the save, the
    // copy of the old content and their folder before the first old byte is overwritten, the
    // file before the copy goes, and the folder once the note and the copy are gone (else a
    // power cut could bring back the offer of the old content over the new).
    void syncsBeforeItShows_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QStringList>("syncs");
        QTest::newRow("replaced") << "replaced"
                                  << QStringList { "another file: new", "the file's folder" };
        QTest::newRow("in place") << "in place"
                                  << QStringList { "another file: other", "another file: old",
                                         "the state folder: 2 files", "the file: new",
                                         "the state folder: 0 files" };
        QTest::newRow("a file in the state folder")
            << "state file" << QStringList { "another file: new", "the recovery folder" };
    }
    void syncsBeforeItShows()
    {
        QFETCH(QString, way);
        QFETCH(QStringList, syncs);
        const StateFolder state;
        const platform::PrivateFolder recovery(QStringLiteral("recovery"));
        QTemporaryDir dir;
        const QString a = way == "state file" ? recovery.filePath("a.txt") : dir.filePath("a.txt");
        writeBytes(a, "old text");
        if (way == "in place")
            QCOMPARE(::link(native(a), native(dir.filePath("b.txt"))), 0);
        const QByteArray bytes = "new text";
        QStringList seen;
        // What the test can tell of each descriptor synced, at the moment it is.
        platform::setSyncObserver([&](int fd) {
            struct stat status = {};
            ::fstat(fd, &status);
            if (S_ISDIR(status.st_mode)) {
                const ino_t inode = status.st_ino;
                if (inode == statusOf(state.tarv()).st_ino) {
                    const QStringList files = entriesOf(state.tarv())
                                                  .filter(QRegularExpression(QStringLiteral(
                                                      "(before-save|unfinished-save)")));
                    seen << QStringLiteral("the state folder: %1 files").arg(files.size());
                    return;
                }
                seen << (inode == statusOf(recovery.path()).st_ino      ? "the recovery folder"
                        : inode == statusOf(QFileInfo(a).path()).st_ino ? "the file's folder"
                                                                        : "another folder");
                return;
            }
            QByteArray content(int(status.st_size), '\0');
            content.truncate(std::max<ssize_t>(::pread(fd, content.data(), content.size(), 0), 0));
            seen << QString(status.st_ino == statusOf(a).st_ino ? "the file: " : "another file: ")
                    + (content == bytes             ? "new"
                            : content == "old text" ? "old"
                                                    : "other");
        });

        if (way == "state file") {
            bool given = false;
            platform::saveStateFile(recovery, "a.txt", bytes.size(),
                [&] { return std::exchange(given, true) ? QByteArrayView() : bytes; });
        } else {
            QCOMPARE(saveReason(a, bytes), QString());
        }

        platform::setSyncObserver({});
        QCOMPARE(seen, syncs);
        QCOMPARE(readBytes(a), bytes);
    }

    // An in-place save killed half way: its note keeps the file's identity and the length it
    // wrote, and the first start after it adds the file as it found it. A later start offers the
    // old content back only while the file is still what the killed save left; once it changed
    // (saved again in place, replaced, or not what the save could have left at all), the old
    // content is older than the file's. A successful save of the file, by either of its names,
    // ends the unfinished save. A note of the earlier version, without the identity, cannot
    // tell at first; from its first start on, a change shows.
    void unfinishedSaveJudgedByTheFile_data()
    {
        QTest::addColumn<QString>("before"); // done before the first start after the kill
        QTest::addColumn<QString>("between"); // done between that start and the next
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second"); // empty: the unfinished save is over
        const QStringList untouched { "a.txt: untouched" };
        const QStringList changed { "a.txt: changed" };
        const QStringList unknown { "a.txt: not known" };
        QTest::newRow("left as it is") << ""
                                       << "" << untouched << untouched;
        QTest::newRow("saved again by the routine") << ""
                                                    << "save" << untouched << QStringList();
        QTest::newRow("saved again through its other name")
            << ""
            << "save b.txt" << untouched << QStringList();
        QTest::newRow("rewritten in place by another program") << ""
                                                               << "rewrite" << untouched << changed;
        QTest::newRow("replaced by another program") << ""
                                                     << "replace" << untouched << changed;
        QTest::newRow("replaced before the first start") << "replace"
                                                         << "" << changed << changed;
        QTest::newRow("longer than the killed save could leave it") << "rewrite long"
                                                                    << "" << changed << changed;
        QTest::newRow("note of the earlier version, left as it is") << "earlier note"
                                                                    << "" << unknown << unknown;
        QTest::newRow("note of the earlier version, rewritten after its first start")
            << "earlier note"
            << "rewrite" << unknown << changed;
        QTest::newRow("note of the earlier version, saved again by the routine")
            << "earlier note"
            << "save" << unknown << QStringList();
    }
    void unfinishedSaveJudgedByTheFile()
    {
        QFETCH(QString, before);
        QFETCH(QString, between);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        const StateFolder state;
        QTemporaryDir dir;
        const QString a = dir.filePath("a.txt");
        const QByteArray old = QByteArray("old text\r\n").repeated(100);
        writeBytes(a, old);
        QCOMPARE(::link(native(a), native(dir.filePath("b.txt"))), 0);
        QVERIFY(killedSave(a));
        QVERIFY(notesIn(state.tarv()).constFirst().contains("\nbefore="));
        const auto change = [&](const QString& how) {
            if (how == "save" || how == "save b.txt") {
                QCOMPARE(saveReason(dir.filePath(how == "save" ? "a.txt" : "b.txt"), "saved"),
                    QString());
            } else if (how == "rewrite") {
                writeBytes(a, "rewritten by another program");
            } else if (how == "rewrite long") {
                writeBytes(a, QByteArray(int(kChildWriteLimit) * 5, 'r'));
            } else if (how == "replace") {
                writeBytes(dir.filePath("new.txt"), "replaced");
                QCOMPARE(::rename(native(dir.filePath("new.txt")), native(a)), 0);
            } else if (how == "earlier note") {
                // What the earlier version wrote: the file, the copy and the old length only.
                for (const QString& name :
                    entriesOf(state.tarv()).filter(QStringLiteral(".unfinished-save-"))) {
                    const QString path = state.tarv() + '/' + name;
                    QByteArray note = readBytes(path);
                    note.truncate(note.indexOf("before="));
                    writeBytes(path, note);
                }
            }
        };
        change(before);

        QCOMPARE(judged(platform::unfinishedSaves()), first);
        abandonNotes(state.tarv());
        change(between);
        const QByteArray now = readBytes(a);
        const std::vector<platform::UnfinishedSave> saves = platform::unfinishedSaves();

        QCOMPARE(judged(saves), second);
        if (second.isEmpty())
            QCOMPARE(entriesOf(state.tarv()), QStringList());
        // Putting the old content back is refused once the file changed.
        if (!saves.empty()) {
            const bool refused = saves[0].since == platform::SinceUnfinishedSave::Changed;
            try {
                platform::restoreUnfinishedSave(saves[0]);
                QVERIFY(!refused);
                QCOMPARE(readBytes(a), old);
            } catch (const platform::PlatformError& error) {
                QVERIFY2(refused, qPrintable(error.message()));
                QCOMPARE(readBytes(a), now);
            }
        }
    }

    // The question waited while another program saved the file: the old content is not put
    // back over it.
    void fileChangedWhileTheOfferWaits()
    {
        const StateFolder state;
        QTemporaryDir dir;
        const QString a = dir.filePath("a.txt");
        writeBytes(a, QByteArray("old text\r\n").repeated(100));
        QCOMPARE(::link(native(a), native(dir.filePath("b.txt"))), 0);
        QVERIFY(killedSave(a));
        const std::vector<platform::UnfinishedSave> saves = platform::unfinishedSaves();
        QCOMPARE(judged(saves), QStringList { "a.txt: untouched" });

        writeBytes(a, "saved by another program");

        QVERIFY_THROWS_EXCEPTION(
            platform::PlatformError, platform::restoreUnfinishedSave(saves[0]));
        QCOMPARE(readBytes(a), QByteArray("saved by another program"));
        QVERIFY(platform::stillUnfinished(saves[0]));
    }

    // A second run of this program saves over a file with two names (so in place) and is ended
    // by the system (past the file size it may write) in the middle of writing the new content,
    // or of copying the old one aside. The next start finds the save unfinished and can put the
    // old content back; a copy cut short is removed, the file having not been touched.
    void killedInPlaceSave_data()
    {
        QTest::addColumn<int>("oldSize");
        QTest::addColumn<bool>("unfinished");
        QTest::newRow("killed writing the new content") << 1000 << true;
        QTest::newRow("killed copying the old content") << int(kChildWriteLimit) * 2 << false;
    }
    void killedInPlaceSave()
    {
        QFETCH(int, oldSize);
        QFETCH(bool, unfinished);
        const StateFolder state;
        QTemporaryDir dir;
        const QString a = dir.filePath("a.txt");
        const QByteArray old = QByteArray("old text\r\n").repeated(oldSize / 10);
        writeBytes(a, old);
        QCOMPARE(::link(native(a), native(dir.filePath("b.txt"))), 0);
        QVERIFY(killedSave(a));

        // Both names still name one file, and the old content waits in the state folder.
        QCOMPARE(statusOf(a).st_ino, statusOf(dir.filePath("b.txt")).st_ino);
        QCOMPARE(statusOf(state.tarv()).st_mode & 0777, mode_t(0700));
        if (unfinished) {
            QVERIFY(readBytes(a) != old);
            const QStringList copies
                = entriesOf(state.tarv()).filter(QRegularExpression("^a\\.txt\\."));
            QCOMPARE(copies.size(), 1);
            const QString copy = state.tarv() + '/' + copies.constFirst();
            QCOMPARE(readBytes(copy), old);
            QCOMPARE(statusOf(copy).st_mode & 0777, mode_t(0600));
        }

        const std::vector<platform::UnfinishedSave> saves = platform::unfinishedSaves();

        QCOMPARE(saves.size(), size_t(unfinished ? 1 : 0));
        if (unfinished) {
            QCOMPARE(saves[0].file, a);
            platform::restoreUnfinishedSave(saves[0]);
        }
        QCOMPARE(readBytes(a), old);
        QCOMPARE(statusOf(a).st_ino, statusOf(dir.filePath("b.txt")).st_ino);
        QCOMPARE(entriesOf(state.tarv()), QStringList());
    }
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString childPath = qEnvironmentVariable("TARV_CHILD_SAVE");
    if (!childPath.isEmpty())
        return saveChild(childPath);
    TestSafeSave test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_safe_save.moc"
