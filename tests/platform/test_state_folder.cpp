// The state folder as another account may have prepared it: folders made private or refused,
// files planted under a coming name replaced rather than written through, files not ours unread.
#include "platform/errors.h"
#include "platform/safe_save.h"
#include "platform/state_folder.h"
#include "testkit/testkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testkit::readBytes;
using testkit::writeBytes;

namespace {

// Tests a private state folder as another account might have left it. Each test points
// XDG_STATE_HOME at a temporary folder through StateHome, prepares folders or files there, then
// opens a platform::PrivateFolder for "recovery", which the checks expect at tarv/recovery under
// that folder. The tests check modes, owners, refusals, reads and new files. Where a case needs an
// owner other than the user, testkit::giveToOtherAccount is asked first; the case is skipped, or
// checked with the user as owner, when that fails.
QByteArray native(const QString& path) { return QFile::encodeName(path); }

// lstat reports a link itself rather than its target, so a planted link shows as a link. If lstat
// fails, the zeroed struct is returned and any mode check against it fails.
struct stat linkStatus(const QString& path)
{
    struct stat status = {};
    ::lstat(native(path).constData(), &status);
    return status;
}

// A state folder of the test's own, XDG_STATE_HOME pointing at it while the test runs.
class StateHome
{
public:
    // The previous value is kept so the destructor can put it back once the test's folder is gone.
    StateHome()
        : m_previous(qgetenv("XDG_STATE_HOME"))
    {
        qputenv("XDG_STATE_HOME", native(m_dir.path()));
    }
    ~StateHome() { qputenv("XDG_STATE_HOME", m_previous); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    // Declared before m_previous, so it is built first and its path exists by the time the
    // constructor body sets the variable.
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

// The reason the folder was refused, or an empty string when it was opened.
QString refusal(const QString& sub)
{
    // The folder is opened and closed straight away; only whether its constructor throws matters
    // here.
    try {
        const platform::PrivateFolder folder(sub);
    } catch (const platform::PlatformError& error) {
        return error.message();
    }
    return QString();
}

void save(const platform::PrivateFolder& folder, const QByteArray& name, const QByteArray& bytes)
{
    // std::exchange returns false on the first call, so the callback gives all the bytes once and
    // an empty view on every later call.
    bool given = false;
    platform::saveStateFile(folder, name, bytes.size(),
        [&] { return std::exchange(given, true) ? QByteArrayView() : QByteArrayView(bytes); });
}

} // namespace

class TestStateFolder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // What each folder under the state folder may be before the program opens it.
    void folders_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("refused"); // the folder named in the reason, empty if opened
        QTest::newRow("missing: made private") << "missing"
                                               << "";
        QTest::newRow("ours at 0777: made private") << "ours 0777"
                                                    << "";
        QTest::newRow("state folder of another account") << "tarv other"
                                                         << "tarv";
        QTest::newRow("recovery folder of another account") << "recovery other"
                                                            << "tarv/recovery";
        QTest::newRow("state folder is a link to a folder of ours") << "tarv link"
                                                                    << "tarv";
    }
    void folders()
    {
        QFETCH(QString, before);
        QFETCH(QString, refused);
        const StateHome home;
        const QString tarv = home.path("tarv");
        const QString recovery = home.path("tarv/recovery");
        // Here tarv is a link to a folder of the user's, and the expected refusal names tarv.
        if (before == "tarv link") {
            QVERIFY(QDir().mkpath(home.path("elsewhere")));
            QVERIFY(QFile::link(home.path("elsewhere"), tarv));
        } else if (before != "missing") {
            // Both folders are opened to everyone, so a passing row shows that opening narrowed
            // them to 0700.
            QVERIFY(QDir().mkpath(recovery));
            QCOMPARE(::chmod(native(tarv), 0777), 0);
            QCOMPARE(::chmod(native(recovery), 0777), 0);
        }
        // Only the folder named in the row is given away: tarv, or the recovery folder inside it.
        if (before.endsWith(" other")
            && !testkit::giveToOtherAccount(before.startsWith("tarv") ? tarv : recovery))
            QSKIP("only root gives a folder to another account");

        const QString reason = refusal(QStringLiteral("recovery"));

        if (refused.isEmpty()) {
            QCOMPARE(reason, QString());
            // The mask keeps the setuid, setgid and sticky bits too, so 0700 means exactly
            // owner-only.
            QCOMPARE(linkStatus(tarv).st_mode & 07777, mode_t(0700));
            QCOMPARE(linkStatus(recovery).st_mode & 07777, mode_t(0700));
        } else {
            // A refusal reason must begin with the full path of the refused folder followed by a
            // space.
            QVERIFY2(reason.startsWith(home.path(refused) + ' '), qPrintable(reason));
            // Nothing may be created through the link: "elsewhere" stays without a recovery
            // folder.
            QVERIFY(!QFile::exists(home.path("elsewhere/recovery")));
        }
    }

    // A recovery folder left open to others, where another account planted a link and a file
    // under the names of coming copies: the copies replace them and are the user's, private.
    void plantedNamesAreReplaced_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("link to a file of the user's") << "link";
        QTest::newRow("link to a name not there yet") << "dangling link";
        QTest::newRow("file of the other account, 0644") << "file";
    }
    void plantedNamesAreReplaced()
    {
        QFETCH(QString, planted);
        const StateHome home;
        const QString recovery = home.path("tarv/recovery");
        QVERIFY(QDir().mkpath(recovery));
        QCOMPARE(::chmod(native(recovery), 0777), 0);
        const QString victim = home.path("victim");
        const QString copy = recovery + "/copy";
        if (planted == "link") {
            writeBytes(victim, "the user's own file");
            QCOMPARE(::chmod(native(victim), 0600), 0);
            QVERIFY(QFile::link(victim, copy));
        } else if (planted == "dangling link") {
            QVERIFY(QFile::link(victim, copy));
        } else {
            writeBytes(copy, "planted");
            QCOMPARE(::chmod(native(copy), 0644), 0);
        }
        // Without root this fails, and the planted name stays the user's; the checks below still
        // hold.
        const bool asOther = testkit::giveToOtherAccount(copy);

        const platform::PrivateFolder folder(QStringLiteral("recovery"));
        save(folder, "copy", "typed text");

        // lstat must show a regular 0600 file owned by the effective user, not the planted link or
        // file.
        QCOMPARE(readBytes(copy), QByteArray("typed text"));
        const struct stat status = linkStatus(copy);
        QVERIFY(S_ISREG(status.st_mode));
        QCOMPARE(status.st_mode & 07777, mode_t(0600));
        QCOMPARE(status.st_uid, ::geteuid());
        // With a link, the victim keeps its text; with a dangling link, nothing is created at its
        // target.
        QCOMPARE(readBytes(victim),
            planted == "link" ? QByteArray("the user's own file") : QByteArray());
        QCOMPARE(QFile::exists(victim), planted == "link");
        // Hidden is included, so a leftover temporary file from the save would also fail this
        // check.
        QCOMPARE(QDir(recovery).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { "copy" });
        if (!asOther)
            qInfo("not root: the planted name stayed the user's own");
    }

    // Only a regular file of the user's that no one else may write is read.
    void filesReadOnlyWhenOurs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("error"); // 0 when read
        QTest::newRow("ours, 0600") << "ours" << 0;
        QTest::newRow("ours, writable by the group") << "group writable" << EPERM;
        QTest::newRow("another account's") << "other" << EPERM;
        QTest::newRow("a link to a file of ours") << "link" << ELOOP;
        QTest::newRow("a pipe") << "pipe" << EPERM;
    }
    void filesReadOnlyWhenOurs()
    {
        QFETCH(QString, file);
        QFETCH(int, error);
        const StateHome home;
        const platform::PrivateFolder folder(QStringLiteral("recovery"));
        const QString path = folder.filePath("copy");
        const QString target = home.path("target");
        if (file == "pipe") {
            // A pipe stands where the file would be; reading it must be refused, not block.
            QCOMPARE(::mkfifo(native(path).constData(), 0600), 0);
        } else {
            // For a link, the text goes to the target, and the link to it is made below under the
            // read name.
            writeBytes(file == "link" ? target : path, "text");
            ::chmod(native(file == "link" ? target : path), file == "group writable" ? 0660 : 0600);
        }
        if (file == "link")
            QVERIFY(QFile::link(target, path));
        if (file == "other" && !testkit::giveToOtherAccount(path))
            QSKIP("only root gives a file to another account");

        // Cleared so the errno check after readFile reflects only what the read set.
        errno = 0;
        const std::optional<QByteArray> bytes = folder.readFile("copy");

        QCOMPARE(bytes.has_value(), error == 0);
        if (bytes)
            QCOMPARE(*bytes, QByteArray("text"));
        else
            QCOMPARE(errno, error);
    }

    // A new file is never one that is there, nor made through a link.
    void createdFilesAreNew()
    {
        const StateHome home;
        const platform::PrivateFolder folder(QStringLiteral("recovery"));
        // The link's target does not exist, so this checks that a dangling link still counts as
        // taken.
        QVERIFY(QFile::link(home.path("target"), folder.filePath("link")));
        writeBytes(folder.filePath("there"), "there");

        QCOMPARE(folder.createFile("link"), -1);
        QCOMPARE(errno, EEXIST);
        QCOMPARE(folder.createFile("there"), -1);
        QCOMPARE(errno, EEXIST);
        // Refusing the link must not have created its target.
        QVERIFY(!QFile::exists(home.path("target")));
        const int fd = folder.createFile("new");
        QVERIFY(fd >= 0);
        ::close(fd);
        // A new file is made owner-only, 0600.
        QCOMPARE(linkStatus(folder.filePath("new")).st_mode & 07777, mode_t(0600));
    }
};

// A guiless main uses QCoreApplication, since these tests need no widgets.
QTEST_GUILESS_MAIN(TestStateFolder)
#include "test_state_folder.moc"
