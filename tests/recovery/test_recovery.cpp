// SPDX-License-Identifier: GPL-3.0-or-later
// Recovery copies of unsaved text through the real window: what writes and removes the copy, its
// bytes and mode bits, a removal racing a write, a state folder that takes no copy, and the offer
// at the next start of copies whose editor no longer runs.
#include "platform/errors.h"
#include "platform/safe_save.h"
#include "platform/status_bar.h"
#include "recovery/recovery.h"
#include "testkit/small_disk.h"
#include "testkit/testkit.h"
#include "window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

using testkit::Fixture;
using Kind = testkit::ScriptedDialogs::Kind;
using platform::MessageAnswer;

namespace {

const QString kTitleEnd = QStringLiteral(" - Tarvel Text Editor (Tarv)  ver 1.3.1");

// Writes the window's copy now and waits until it is on disk.
QString writeCopy(TForm1& form)
{
    form.recovery()->writeNow();
    form.recovery()->waitIdle();
    return form.recovery()->copyPath();
}

// Gives a copy the name of another writer: process id and start time. Returns the new path.
QString renameWriter(const QString& copy, qint64 pid, const QString& startTime, qint64 modifiedAt)
{
    QFileInfo info(copy);
    QString name = info.fileName();
    name.replace(QRegularExpression(QStringLiteral("^\\d+-\\d+-")),
        QStringLiteral("%1-%2-").arg(pid).arg(startTime));
    const QString path = info.dir().filePath(name);
    if (!QFile::rename(copy, path))
        return {};
    if (modifiedAt) {
        const utimbuf times { modifiedAt, modifiedAt };
        ::utime(QFile::encodeName(path).constData(), &times);
    }
    return path;
}

// Gives a copy the name of a process that no longer runs: this process id with another start
// time, as after a kill and a new process that got the same id.
QString abandon(const QString& copy, int startTime, qint64 modifiedAt = 0)
{
    return renameWriter(
        copy, QCoreApplication::applicationPid(), QString::number(startTime), modifiedAt);
}

// Gives a copy the name of a running process.
QString belongTo(const QString& copy, qint64 pid, qint64 modifiedAt)
{
    const QByteArray stat = testkit::readBytes(QStringLiteral("/proc/%1/stat").arg(pid));
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return renameWriter(copy, pid, QString::fromLatin1(fields.value(19)), modifiedAt);
}

QStringList copiesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// What the program writes to standard error while it lives.
class StandardError
{
public:
    StandardError()
        : m_saved(::dup(STDERR_FILENO))
    {
        std::fflush(stderr);
        const int fd
            = ::open(QFile::encodeName(m_path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StandardError()
    {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    QByteArray text() const { return testkit::readBytes(m_path); }

private:
    QTemporaryDir m_dir;
    QString m_path { m_dir.filePath(QStringLiteral("stderr")) };
    int m_saved;
};

mode_t modeOf(const QString& path)
{
    struct stat status = {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

// Ends an in-place save of path (a file with two names) half way through, as a kill would: a
// second run of this program saves more than the system lets it write.
bool killInPlaceSave(const QString& path)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TARV_CHILD_SAVE", path);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    return child.waitForFinished(60000) && child.exitStatus() == QProcess::CrashExit;
}

// Gives the notes of unfinished saves that this process took (offered and kept) the name of a
// process that no longer runs, as when this run of the editor ends.
void abandonNotes(const QString& stateFolder)
{
    for (const QString& note : copiesIn(stateFolder).filter(QStringLiteral(".unfinished-save-")))
        abandon(stateFolder + QLatin1Char('/') + note, 1);
}

} // namespace

class TestRecovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copyHoldsTheUnsavedTextPrivately()
    {
        Fixture fixture;
        const QString document = fixture.write(QStringLiteral("doc.txt"), "old\r\n");
        TForm1& form = fixture.start({ document });
        fixture.type(QStringLiteral("Привет\nworld "));
        // The idle timer writes it without being asked.
        const QString copy = form.recovery()->copyPath();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(copy), 10000);
        form.recovery()->waitIdle();
        QCOMPARE(modeOf(copy), mode_t(0600));
        QCOMPARE(modeOf(Recovery::folder()), mode_t(0700));
        const QByteArray bytes = testkit::readBytes(copy);
        QVERIFY(bytes.startsWith("Tarv recovery copy 1\n"));
        QVERIFY(bytes.contains(
            QByteArray("\nname=" + QFile::encodeName(document).toPercentEncoding() + '\n')));
        QVERIFY(bytes.contains("\ncodepage=cp1251\n"));
        QVERIFY(bytes.contains(
            QByteArray("\npid=" + QByteArray::number(QCoreApplication::applicationPid()))));
        QVERIFY(
            bytes.endsWith(QByteArray("\n\n" + QStringLiteral("Привет\nworld old\n").toUtf8())));
    }

    // Typing without a pause, a key every 200 ms (shorter than the pause that writes a copy):
    // the copy follows the text while typing goes on, at most a couple of seconds behind, in
    // a text that takes one slice and in one that takes many, typed at its end or its start
    // (where each key lands before the text the copy has taken).
    void copyFollowsTypingWithoutAPause_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("atStart");
        QTest::newRow("one line") << 1 << false;
        QTest::newRow("2 MB, typed at its end") << 20000 << false;
        QTest::newRow("2 MB, typed at its start") << 20000 << true;
    }
    void copyFollowsTypingWithoutAPause()
    {
        QFETCH(int, lines);
        QFETCH(bool, atStart);
        Fixture fixture;
        const QByteArray line = QByteArray(99, 'x');
        const QString document = fixture.write(
            QStringLiteral("doc.txt"), QByteArray(line + "\r\n").repeated(lines - 1) + line);
        TForm1& form = fixture.start({ document });
        fixture.key(atStart ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier);
        const QString copy = form.recovery()->copyPath();
        const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY");
        for (const QChar letter : letters) {
            fixture.type(letter);
            QTest::qWait(200);
        }

        // Read while typing would go on: no pause has let a copy catch up.
        const QByteArray bytes = testkit::readBytes(copy);
        QVERIFY2(!bytes.isEmpty(), "no copy while typing went on");
        const QByteArray body = bytes.mid(bytes.indexOf("\n\n") + 2);
        const QByteArray typed
            = atStart ? body.first(body.indexOf('x')) : body.sliced(body.lastIndexOf('x') + 1);
        QVERIFY2(letters.toLatin1().startsWith(typed), typed.constData());
        // All but the last ten keys, typed two seconds before the last one.
        QVERIFY2(typed.size() >= letters.size() - 10, typed.constData());
        form.recovery()->waitIdle();
    }

    // The promise behind the longest wait: while typing goes on without a pause, the copy is at
    // most about two seconds behind. Timed on the recovery's own clock, a key every 200 ms
    // (never the pause that writes a copy at once): by the key typed 2 s after the first the
    // copy has been written, with every key up to the one that started it.
    void copyAtMostAboutTwoSecondsBehindWhileTypingGoesOn()
    {
        qint64 now = 1'000'000;
        Recovery::setClock([&now] { return now; });
        const auto realClock = qScopeGuard([] { Recovery::setClock({}); });
        Fixture fixture;
        const QString document = fixture.write(QStringLiteral("doc.txt"), "text");
        TForm1& form = fixture.start({ document });
        fixture.key(Qt::Key_End, Qt::ControlModifier);
        const QString copy = form.recovery()->copyPath();
        QString typed;
        for (qint64 since = 0; since <= 2000 && !QFileInfo::exists(copy); since += 200) {
            now = 1'000'000 + since;
            typed += QChar(char16_t(u'A' + typed.size()));
            fixture.type(typed.back());
            QCoreApplication::processEvents(); // a copy that is due starts now
            form.recovery()->waitIdle();
        }

        QVERIFY2(QFileInfo::exists(copy), "no copy 2 s after typing began");
        const QByteArray bytes = testkit::readBytes(copy);
        QCOMPARE(bytes.mid(bytes.indexOf("\n\n") + 2), QByteArray("text" + typed.toLatin1()));
    }

    // What ends the copy, and what must not.
    void copyRemovedOnlyWhenTheTextIsStoredOrGivenUp_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("kept");
        QTest::newRow("save") << "save" << false;
        QTest::newRow("new, not saved") << "new" << false;
        QTest::newRow("open another, not saved") << "open" << false;
        QTest::newRow("close, not saved") << "close-no" << false;
        QTest::newRow("close, saved") << "close-yes" << false;
        QTest::newRow("close cancelled") << "close-cancel" << true;
        QTest::newRow("open cancelled in its dialog") << "open-cancelled" << true;
    }
    void copyRemovedOnlyWhenTheTextIsStoredOrGivenUp()
    {
        QFETCH(QString, action);
        QFETCH(bool, kept);
        Fixture fixture;
        const QString document = fixture.write(QStringLiteral("doc.txt"), "text");
        const QString other = fixture.write(QStringLiteral("other.txt"), "other");
        TForm1& form = fixture.start({ document });
        fixture.type(QStringLiteral("typed "));
        const QString copy = writeCopy(form);
        QVERIFY(QFile::exists(copy));
        if (action == "save") {
            fixture.key(Qt::Key_S, Qt::ControlModifier);
        } else if (action == "new") {
            fixture.dialogs.answers = { MessageAnswer::No };
            fixture.key(Qt::Key_N, Qt::ControlModifier);
        } else if (action.startsWith("open")) {
            fixture.dialogs.answers = { MessageAnswer::No };
            fixture.dialogs.files = { action == "open" ? std::optional(other) : std::nullopt };
            fixture.key(Qt::Key_O, Qt::ControlModifier);
        } else {
            fixture.dialogs.answers = { action == "close-no" ? MessageAnswer::No
                    : action == "close-yes"                  ? MessageAnswer::Yes
                                                             : MessageAnswer::Cancel };
            form.close();
        }
        form.recovery()->waitIdle();
        QCOMPARE(QFile::exists(copy), kept);
    }

    // A save while the copy is being written: the removal waits for that write and the copy
    // does not come back after the save.
    void saveDuringAWriteLeavesNoCopy()
    {
        Fixture fixture;
        const QString document = fixture.write(QStringLiteral("doc.txt"), "text");
        TForm1& form = fixture.start({ document });
        fixture.type(QStringLiteral("typed "));
        std::mutex mutex;
        std::condition_variable changed;
        bool writing = false;
        bool release = false;
        Recovery::setBeforeWriteHook([&] {
            std::unique_lock lock(mutex);
            writing = true;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
        });
        form.recovery()->writeNow();
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return writing; });
        }
        fixture.key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(testkit::readBytes(document), QByteArray("typed text"));
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        changed.notify_all();
        form.recovery()->waitIdle();
        Recovery::setBeforeWriteHook({});
        QCOMPARE(copiesIn(Recovery::folder()), QStringList());
    }

    // Editing goes on where no copy can be made: no box, no half-written copy, the save works,
    // and standard error says so once. A disk that fills half way through a copy of several
    // pieces stops the slices that hand them over.
    void stateFolderThatTakesNoCopy_data()
    {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<QString>("text");
        const QString line = QString(99, QLatin1Char('x')) + QLatin1Char('\n');
        QTest::newRow("state folder is a file") << QString() << QString(100000, QLatin1Char('x'));
        QTest::newRow("full disk")
            << QStringLiteral("size=64k") << QString(100000, QLatin1Char('x'));
        QTest::newRow("disk full half way through the pieces")
            << QStringLiteral("size=1m") << line.repeated(60000);
        QTest::newRow("state folder of another account") << "other" << QStringLiteral("x");
        QTest::newRow("folder of the copies is a link") << "link" << QStringLiteral("x");
    }
    void stateFolderThatTakesNoCopy()
    {
        QFETCH(QString, disk);
        QFETCH(QString, text);
        const bool smallDisk = disk.startsWith("size=");
        Fixture fixture;
        std::unique_ptr<testkit::SmallDisk> small;
        if (disk == "other") {
            QVERIFY(QDir().mkpath(Recovery::folder()));
            QCOMPARE(::chmod(QFile::encodeName(Recovery::folder()).constData(), 0777), 0);
            if (!testkit::giveToOtherAccount(fixture.path(QStringLiteral("state/tarv"))))
                QSKIP("only root gives a folder to another account");
        } else if (disk == "link") {
            QVERIFY(QDir().mkpath(fixture.path(QStringLiteral("state/tarv"))));
            QVERIFY(QDir().mkpath(fixture.path(QStringLiteral("elsewhere"))));
            QVERIFY(QFile::link(fixture.path(QStringLiteral("elsewhere")), Recovery::folder()));
        } else if (smallDisk) {
            QDir().mkpath(Recovery::folder());
            small = std::make_unique<testkit::SmallDisk>(Recovery::folder(), disk);
            if (!small->mounted())
                QSKIP("mounting a small file system was refused");
        } else {
            QDir().mkpath(fixture.path(QStringLiteral("state")));
            testkit::writeBytes(fixture.path(QStringLiteral("state/tarv")), "not a folder");
        }
        const QString document = fixture.write(QStringLiteral("doc.txt"), "text");
        TForm1& form = fixture.start({ document });
        // Larger than the small disk.
        form.REdit->replaceSelection(text);
        const StandardError standardError;
        writeCopy(form);
        fixture.type(QStringLiteral("y"));
        writeCopy(form);
        QCOMPARE(standardError.text().count("tarv: no recovery copy"), 1);
        QVERIFY(!QFile::exists(form.recovery()->copyPath())
            || QFileInfo(form.recovery()->copyPath()).size() == 0);
        if (disk == "other" || disk == "link")
            QCOMPARE(copiesIn(Recovery::folder()), QStringList());
        if (smallDisk) {
            const QStringList left = copiesIn(Recovery::folder());
            QVERIFY2(left.size() <= 1, qPrintable(left.join(' ')));
        }
        QCOMPARE(fixture.dialogs.requests.size(), size_t(0));
        fixture.key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(testkit::readBytes(document).size(), text.size() + text.count('\n') + 1 + 4);
        form.recovery()->waitIdle();
    }

    // The folder of the copies left open to others (an old mode, never corrected before), where
    // another account planted a link or a file of its own under this editor's coming copy: the
    // copy replaces what was planted, the user's, private, and the file a link named is
    // untouched.
    void plantedUnderTheCopysName_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("a link to a file only root may read") << "link";
        QTest::newRow("a file of the other account, 0644") << "file";
    }
    void plantedUnderTheCopysName()
    {
        QFETCH(QString, planted);
        Fixture fixture;
        const QString victim = fixture.write(QStringLiteral("victim"), "root's own");
        QCOMPARE(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
        QVERIFY(QDir().mkpath(Recovery::folder()));
        QCOMPARE(::chmod(QFile::encodeName(Recovery::folder()).constData(), 0777), 0);
        TForm1& form = fixture.start();
        const QString copy = form.recovery()->copyPath();
        if (planted == "link") {
            QVERIFY(QFile::link(victim, copy));
        } else {
            testkit::writeBytes(copy, "");
            QCOMPARE(::chmod(QFile::encodeName(copy).constData(), 0644), 0);
        }
        testkit::giveToOtherAccount(copy); // where the test may (as root)

        fixture.type(QStringLiteral("typed"));
        writeCopy(form);

        QCOMPARE(testkit::readBytes(victim), QByteArray("root's own"));
        struct stat status = {};
        QCOMPARE(::lstat(QFile::encodeName(copy).constData(), &status), 0);
        QVERIFY(S_ISREG(status.st_mode));
        QCOMPARE(status.st_mode & 07777, mode_t(0600));
        QCOMPARE(status.st_uid, ::geteuid());
        QVERIFY(testkit::readBytes(copy).endsWith("\n\ntyped"));
        QCOMPARE(modeOf(Recovery::folder()), mode_t(0700));
    }

    // A copy naming one of the user's files that another account made (or may change) is never
    // offered: after "Да" and Ctrl+S the file would hold that account's text.
    void plantedCopyIsNotOffered_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::newRow("another account's copy") << "other";
        QTest::newRow("a copy others may write") << "writable";
    }
    void plantedCopyIsNotOffered()
    {
        QFETCH(QString, owner);
        Fixture fixture;
        const QString document = fixture.write(QStringLiteral("doc.txt"), "on disk");
        fixture.start({ document });
        fixture.type(QStringLiteral("planted "));
        const QString leftover = abandon(writeCopy(fixture.form()), 1);
        fixture.stop();
        if (owner == "writable")
            QCOMPARE(::chmod(QFile::encodeName(leftover).constData(), 0666), 0);
        else if (!testkit::giveToOtherAccount(leftover))
            QSKIP("only root gives a file to another account");

        const StandardError standardError;
        fixture.start();
        QCoreApplication::processEvents(); // the offer is queued behind the window's showing
        QCOMPARE(fixture.dialogs.count(Kind::Question), 0);
        QCOMPARE(fixture.text(), QString());
        QCOMPARE(testkit::readBytes(document), QByteArray("on disk"));
        QVERIFY2(standardError.text().contains(
                     QByteArray(QFile::encodeName(leftover) + " is not offered")),
            standardError.text().constData());
    }

    void leftoverOffered_data()
    {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("yes") << MessageAnswer::Yes;
        QTest::newRow("no") << MessageAnswer::No;
        QTest::newRow("cancel") << MessageAnswer::Cancel;
    }
    void leftoverOffered()
    {
        QFETCH(MessageAnswer, answer);
        Fixture fixture;
        const QString document = fixture.write(QStringLiteral("doc.txt"), "on disk");
        fixture.start({ document });
        fixture.type(QStringLiteral("lost "));
        const QString leftover = abandon(writeCopy(fixture.form()), 1);
        fixture.stop();

        fixture.dialogs.answers = { answer };
        TForm1& form = fixture.start();
        QTRY_COMPARE(fixture.dialogs.count(Kind::Question), 1);
        const QString question = fixture.dialogs.last(Kind::Question)->text;
        QVERIFY2(question.startsWith(QStringLiteral("Восстановить несохраненный текст ") + document
                     + QStringLiteral(" от ")),
            qPrintable(question));
        QCOMPARE(fixture.dialogs.last(Kind::Question)->caption,
            QStringLiteral("Tarvel Text Editor (Tarv)  ver 1.3.1"));
        const QStringList left = copiesIn(Recovery::folder());
        if (answer == MessageAnswer::Yes) {
            QCOMPARE(fixture.text(), QStringLiteral("lost on disk"));
            QCOMPARE(fixture.panel(2), QStringLiteral("Изменен"));
            QCOMPARE(form.windowTitle(), QStringLiteral("doc.txt") + kTitleEnd);
            // The copy is this editor's now; the file itself is untouched until the user saves.
            QCOMPARE(left, QStringList { QFileInfo(form.recovery()->copyPath()).fileName() });
            QCOMPARE(testkit::readBytes(document), QByteArray("on disk"));
            fixture.key(Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(testkit::readBytes(document), QByteArray("lost on disk"));
            QCOMPARE(fixture.dialogs.count(Kind::Question), 1);
            form.recovery()->waitIdle();
            QCOMPARE(copiesIn(Recovery::folder()), QStringList());
        } else {
            QCOMPARE(fixture.text(), QString());
            QCOMPARE(fixture.panel(2), QString());
            // Cancel keeps it for the next start, under this editor's name until then.
            QCOMPARE(left.size(), answer == MessageAnswer::Cancel ? 1 : 0);
            if (!left.isEmpty())
                QVERIFY(left.first().endsWith(QStringLiteral(".offer")));
        }
    }

    // After "Да" the caret stands at the end of the restored text, the caret panel says so,
    // and the next key lands there.
    void caretAtTheEndOfTheRestoredText()
    {
        Fixture fixture;
        const QString document = fixture.write(QStringLiteral("doc.txt"), "on disk\r\nline 2");
        fixture.start({ document });
        fixture.type(QStringLiteral("lost "));
        abandon(writeCopy(fixture.form()), 1);
        fixture.stop();

        fixture.dialogs.answers = { MessageAnswer::Yes };
        fixture.start();
        QTRY_COMPARE(fixture.dialogs.count(Kind::Question), 1);
        QCOMPARE(fixture.panel(0), QStringLiteral("2 : 7"));
        fixture.type(QStringLiteral("!"));
        QCOMPARE(fixture.text(), QStringLiteral("lost on disk\nline 2!"));
        QCOMPARE(fixture.panel(0), QStringLiteral("2 : 8"));
    }

    // A UTF-8 document's copy records its code page, and the restored text is saved in it, the
    // byte-order mark kept.
    void restoredTextKeepsItsCodePage()
    {
        Fixture fixture;
        const QString document = fixture.write(QStringLiteral("doc.txt"), "\xEF\xBB\xBFж\r\n");
        fixture.start({ document });
        fixture.type(QStringLiteral("€ "));
        const QString copy = writeCopy(fixture.form());
        QVERIFY(testkit::readBytes(copy).contains("\ncodepage=utf-8-bom\n"));
        abandon(copy, 1);
        fixture.stop();

        fixture.dialogs.answers = { MessageAnswer::Yes };
        TForm1& form = fixture.start();
        QTRY_COMPARE(fixture.dialogs.count(Kind::Question), 1);
        QCOMPARE(form.SBar->panelText(5), QStringLiteral("UTF-8 с BOM"));
        QVERIFY(form.SBar->isPanelVisible(5));
        fixture.key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(fixture.dialogs.errors(), QStringList());
        QCOMPARE(testkit::readBytes(document), QByteArray("\xEF\xBB\xBF€ ж\r\n"));
    }

    // A code page chosen for saving (the status bar's menu) makes the document modified: its
    // copy follows at the next pause, records the choice, and the restored text is saved in it.
    void restoredTextKeepsTheChosenCodePage()
    {
        Fixture fixture;
        const QString document = fixture.write(QStringLiteral("doc.txt"), "\xCC\xE8\xF0\r\n");
        TForm1& first = fixture.start({ document });
        first.SBar->findChild<QMenu*>(QStringLiteral("SaveInCodePage"))
            ->findChild<QAction*>(QStringLiteral("koi8-r"))
            ->trigger();
        const QString copy = first.recovery()->copyPath();
        QTRY_VERIFY(QFileInfo::exists(copy));
        first.recovery()->waitIdle();
        QVERIFY(testkit::readBytes(copy).contains("\ncodepage=koi8-r\n"));
        abandon(copy, 1);
        fixture.stop();

        fixture.dialogs.answers = { MessageAnswer::Yes };
        TForm1& form = fixture.start();
        QTRY_COMPARE(fixture.dialogs.count(Kind::Question), 1);
        QCOMPARE(form.SBar->panelText(5), QStringLiteral("KOI8-R"));
        QVERIFY(form.SBar->isPanelVisible(5));
        QCOMPARE(fixture.panel(2), QStringLiteral("Изменен"));
        fixture.key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(fixture.dialogs.errors(), QStringList());
        QCOMPARE(testkit::readBytes(document), QByteArray("\xED\xC9\xD2\r\n")); // "Мир"
    }

    // Several copies: newest first, one question each, and Yes ends the questions; the rest wait
    // for the next start. A copy whose editor runs is never offered nor touched.
    void severalLeftoversNewestFirst()
    {
        Fixture fixture;
        TForm1& first = fixture.start();
        fixture.type(QStringLiteral("older"));
        abandon(writeCopy(first), 1, 1000000000);
        fixture.type(QStringLiteral(" newer"));
        abandon(writeCopy(first), 2, 1100000000);
        fixture.type(QStringLiteral(" newest"));
        abandon(writeCopy(first), 3, 1200000000);
        fixture.type(QStringLiteral(" running"));
        QProcess other; // another editor, still running
        other.start(QStringLiteral("sleep"), { QStringLiteral("600") });
        QVERIFY(other.waitForStarted());
        const QString running = belongTo(writeCopy(first), other.processId(), 1300000000);
        fixture.stop();

        fixture.dialogs.answers = { MessageAnswer::No, MessageAnswer::Yes };
        fixture.start();
        QTRY_COMPARE(fixture.dialogs.count(Kind::Question), 2);
        QCOMPARE(fixture.text(), QStringLiteral("older newer"));
        QCOMPARE(fixture.form().windowTitle(), QStringLiteral("NoName") + kTitleEnd);
        QVERIFY(fixture.dialogs.requests[0].text.startsWith(
            QStringLiteral("Восстановить несохраненный текст NoName от ")));
        const QStringList left = copiesIn(Recovery::folder());
        QCOMPARE(left.size(), 3); // the oldest, the running editor's and this one's
        QVERIFY(left.contains(QFileInfo(running).fileName()));
        QVERIFY(testkit::readBytes(running).endsWith("older newer newest running"));
        other.kill();
        other.waitForFinished();
    }

    // An editor killed and not yet reaped by its parent (a zombie) has ended: its copy, the
    // newest of the same file, is offered first, before an older one.
    void copyOfAKilledEditorNotYetReaped()
    {
        Fixture fixture;
        const QString document = fixture.write(QStringLiteral("doc.txt"), "disk");
        fixture.start({ document });
        fixture.type(QStringLiteral("older "));
        abandon(writeCopy(fixture.form()), 1, 1000000000);
        fixture.type(QStringLiteral("newest "));
        const pid_t zombie = ::fork();
        if (zombie == 0)
            ::_exit(0);
        QVERIFY(zombie > 0);
        const QString stat = QStringLiteral("/proc/%1/stat").arg(zombie);
        QTRY_VERIFY(testkit::readBytes(stat).contains(") Z "));
        belongTo(writeCopy(fixture.form()), zombie, 1100000000);
        fixture.stop();

        fixture.dialogs.answers = { MessageAnswer::Yes };
        fixture.start({ document });
        QTRY_COMPARE(fixture.dialogs.count(Kind::Question), 1);
        ::waitpid(zombie, nullptr, 0);
        QCOMPARE(fixture.text(), QStringLiteral("older newest disk"));
    }

    // A file named on the command line: only its own copy is offered; the others wait.
    void fileArgumentMeetsOnlyItsOwnCopy()
    {
        Fixture fixture;
        const QString document = fixture.write(QStringLiteral("doc.txt"), "disk");
        fixture.start();
        fixture.type(QStringLiteral("unnamed"));
        abandon(writeCopy(fixture.form()), 1, 1200000000);
        fixture.stop();
        fixture.start({ document });
        fixture.type(QStringLiteral("named "));
        abandon(writeCopy(fixture.form()), 2, 1000000000);
        fixture.stop();

        fixture.dialogs.answers = { MessageAnswer::Yes };
        fixture.start({ document });
        QTRY_COMPARE(fixture.dialogs.count(Kind::Question), 1);
        QCOMPARE(fixture.text(), QStringLiteral("named disk"));
        QCOMPARE(copiesIn(Recovery::folder()).size(), 2);
    }

    // A copy cut short is not offered: kept aside under another name and reported once.
    void damagedCopyKeptAsideAndReportedOnce()
    {
        Fixture fixture;
        fixture.start();
        fixture.type(QStringLiteral("some text"));
        const QString leftover = abandon(writeCopy(fixture.form()), 1);
        fixture.stop();
        QByteArray bytes = testkit::readBytes(leftover);
        bytes.chop(3);
        testkit::writeBytes(leftover, bytes);

        fixture.start();
        QTRY_COMPARE(fixture.dialogs.count(Kind::Error), 1);
        QVERIFY(fixture.dialogs.errors().first().contains(leftover + QStringLiteral(".damaged")));
        QCOMPARE(fixture.dialogs.count(Kind::Question), 0);
        QCOMPARE(testkit::readBytes(leftover + QStringLiteral(".damaged")), bytes);
        fixture.stop();
        fixture.start();
        QCoreApplication::processEvents(); // the offer is queued behind the window's showing
        QCOMPARE(fixture.dialogs.count(Kind::Error), 1);
    }

    // The issue's steps: an in-place save killed half way; at the next start Отмена keeps the
    // offer; the file is edited and saved anew in that run; the start after that must not put
    // the content from before the killed save over that newer save.
    void newerSaveEndsTheOfferOfAnUnfinishedSave()
    {
        Fixture fixture;
        const QByteArray old = QByteArray("old text\r\n").repeated(100);
        const QString file = fixture.write(QStringLiteral("a.txt"), old);
        QCOMPARE(::link(QFile::encodeName(file).constData(),
                     QFile::encodeName(fixture.path(QStringLiteral("b.txt"))).constData()),
            0);
        QVERIFY(killInPlaceSave(file));
        const QString state = fixture.path(QStringLiteral("state/tarv"));

        fixture.dialogs.answers = { MessageAnswer::Cancel };
        fixture.start({ file });
        QTRY_COMPARE(fixture.dialogs.count(Kind::Question), 1);
        fixture.key(Qt::Key_Home, Qt::ControlModifier);
        fixture.type(QStringLiteral("NEW"));
        fixture.key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(fixture.dialogs.count(Kind::Question), 1);
        QCOMPARE(fixture.dialogs.errors(), QStringList());
        const QByteArray saved = testkit::readBytes(file);
        QVERIFY(saved.startsWith("NEW"));
        fixture.stop();
        abandonNotes(state);

        fixture.dialogs.answers = { MessageAnswer::Yes };
        fixture.start({ file });
        QCoreApplication::processEvents(); // the offer is queued behind the window's showing
        QCOMPARE(testkit::readBytes(file), saved);
        QCOMPARE(fixture.dialogs.count(Kind::Question), 1);
        QCOMPARE(copiesIn(state), QStringList());
    }

    // The milder case of the same: a copy kept (Отмена), then its file opened and saved anew.
    // At the next start the copy is still offered, but the question says that the file was
    // changed after the copy's text was read; the text brought back still asks before it
    // replaces the newer file.
    void copyOfAFileSavedSinceSaysSo()
    {
        Fixture fixture;
        const QString document = fixture.write(QStringLiteral("doc.txt"), "on disk");
        fixture.start({ document });
        fixture.type(QStringLiteral("lost "));
        abandon(writeCopy(fixture.form()), 1);
        fixture.stop();

        fixture.dialogs.answers = { MessageAnswer::Cancel };
        fixture.start({ document });
        QTRY_COMPARE(fixture.dialogs.count(Kind::Question), 1);
        QVERIFY(!fixture.dialogs.last(Kind::Question)->text.contains(QStringLiteral("изменен")));
        fixture.type(QStringLiteral("new "));
        fixture.key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(testkit::readBytes(document), QByteArray("new on disk"));
        fixture.form().recovery()->waitIdle();
        fixture.stop();
        for (const QString& kept : copiesIn(Recovery::folder()))
            abandon(Recovery::folder() + QLatin1Char('/') + kept, 2);

        fixture.dialogs.answers = { MessageAnswer::Yes, MessageAnswer::No };
        fixture.start({ document });
        QTRY_COMPARE(fixture.dialogs.count(Kind::Question), 2);
        const QString question = fixture.dialogs.last(Kind::Question)->text;
        QVERIFY2(
            question.startsWith(QStringLiteral("Восстановить несохраненный текст ") + document),
            qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral(
                     ", после того как этот текст был открыт или сохранен: в копии нет этих "
                     "изменений.")),
            qPrintable(question));
        QCOMPARE(fixture.text(), QStringLiteral("lost on disk"));
        fixture.key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(fixture.dialogs.count(Kind::Question), 3);
        QVERIFY(fixture.dialogs.last(Kind::Question)
                    ->text.contains(QStringLiteral("изменен другой программой")));
        QCOMPARE(testkit::readBytes(document), QByteArray("new on disk"));
    }

    // The question names what the start knows of the file since the save that did not finish:
    // changed by another program after it, the old content is not offered back and Да only
    // removes its copy; a note of the earlier version cannot tell, and the question says so.
    void unfinishedSaveOfAFileChangedSince_data()
    {
        QTest::addColumn<QString>("since");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("changed, Да removes the copy") << "changed" << MessageAnswer::Yes;
        QTest::newRow("changed, Нет keeps it") << "changed" << MessageAnswer::No;
        QTest::newRow("earlier note, Да puts the old content back")
            << "earlier note" << MessageAnswer::Yes;
    }
    void unfinishedSaveOfAFileChangedSince()
    {
        QFETCH(QString, since);
        QFETCH(MessageAnswer, answer);
        Fixture fixture;
        const QByteArray old = QByteArray("old text\r\n").repeated(100);
        const QString file = fixture.write(QStringLiteral("a.txt"), old);
        QCOMPARE(::link(QFile::encodeName(file).constData(),
                     QFile::encodeName(fixture.path(QStringLiteral("b.txt"))).constData()),
            0);
        QVERIFY(killInPlaceSave(file));
        const QString state = fixture.path(QStringLiteral("state/tarv"));
        const QString note = copiesIn(state).filter(QStringLiteral(".unfinished-save-")).value(0);
        const QString copy = copiesIn(state).filter(QStringLiteral("a.txt.before-save-")).value(0);
        if (since == "changed") {
            fixture.start();
            QTRY_COMPARE(fixture.dialogs.count(Kind::Question), 1); // Отмена
            fixture.stop();
            abandonNotes(state);
            testkit::writeBytes(file, "saved by another program");
        } else {
            // What the earlier version wrote: the file, the copy and the old length only.
            QByteArray text = testkit::readBytes(state + QLatin1Char('/') + note);
            text.truncate(text.indexOf("before="));
            testkit::writeBytes(state + QLatin1Char('/') + note, text);
        }
        const QByteArray now = testkit::readBytes(file);
        const int asked = fixture.dialogs.count(Kind::Question);

        fixture.dialogs.answers = { answer };
        fixture.start();
        QTRY_COMPARE(fixture.dialogs.count(Kind::Question), asked + 1);

        const QString question = fixture.dialogs.last(Kind::Question)->text;
        const QString name = QStringLiteral("Сохранение файла ") + file;
        if (since == "changed") {
            QCOMPARE(question,
                name
                    + QStringLiteral(" не было завершено, но после этого файл был изменен, и его "
                                     "прежнее содержимое старше нынешнего. Копия прежнего "
                                     "содержимого сохранена как ")
                    + state + QLatin1Char('/') + copy
                    + QStringLiteral(" . Удалить ее ?\n\nДа - удалить копию, Нет - спросить при "
                                     "следующем запуске."));
            QCOMPARE(testkit::readBytes(file), now);
            QCOMPARE(copiesIn(state).size(), answer == MessageAnswer::Yes ? 0 : 2);
        } else {
            QCOMPARE(question,
                name
                    + QStringLiteral(" не было завершено. Вернуть его прежнее содержимое ?\n\n"
                                     "Сохранялся ли файл после этого, неизвестно: если "
                                     "сохранялся, прежнее содержимое заменит более новое.\n\n"
                                     "Да - вернуть прежнее содержимое, Нет - оставить файл как "
                                     "есть и удалить копию прежнего содержимого, Отмена - "
                                     "спросить при следующем запуске."));
            QCOMPARE(testkit::readBytes(file), old);
            QCOMPARE(copiesIn(state), QStringList());
        }
    }

    // An in-place save (a file with two names) killed half way through the new content: the
    // next start names the file and offers its old content back, keeping the copy until the
    // user decides. (A copy cut short is removed: see the save routine's tests.)
    void unfinishedSaveOffered_data()
    {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<bool>("inWindow"); // the file is the one the window shows
        QTest::newRow("yes") << MessageAnswer::Yes << false;
        QTest::newRow("yes, the file shown in the window") << MessageAnswer::Yes << true;
        QTest::newRow("no") << MessageAnswer::No << false;
        QTest::newRow("cancel") << MessageAnswer::Cancel << false;
    }
    void unfinishedSaveOffered()
    {
        QFETCH(MessageAnswer, answer);
        QFETCH(bool, inWindow);
        Fixture fixture;
        const QByteArray old = QByteArray("old text\r\n").repeated(100);
        const QString file = fixture.write(QStringLiteral("a.txt"), old);
        const QString other = fixture.path(QStringLiteral("b.txt"));
        QCOMPARE(
            ::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()), 0);
        QVERIFY(killInPlaceSave(file));
        const QByteArray mixed = testkit::readBytes(file);
        QVERIFY(mixed != old);

        fixture.dialogs.answers = { answer };
        fixture.start(inWindow ? QStringList { file } : QStringList());
        QTRY_COMPARE(fixture.dialogs.count(Kind::Question), 1);
        QCOMPARE(fixture.dialogs.requests[0].text,
            QStringLiteral("Сохранение файла ") + file
                + QStringLiteral(" не было завершено. Вернуть его прежнее содержимое ?\n\n"
                                 "Да - вернуть прежнее содержимое, Нет - оставить файл как есть "
                                 "и удалить копию прежнего содержимого, Отмена - спросить при "
                                 "следующем запуске."));
        QCOMPARE(testkit::readBytes(file), answer == MessageAnswer::Yes ? old : mixed);
        QCOMPARE(testkit::readBytes(other), testkit::readBytes(file));
        if (inWindow) {
            QCOMPARE(fixture.text(), QString::fromLatin1(old).replace("\r\n", "\n"));
            QCOMPARE(fixture.panel(2), QString());
        }
        // Cancel keeps the copy and its note for the next start (taken by this process
        // meanwhile); an answer leaves neither.
        const QStringList kept
            = QDir(fixture.path(QStringLiteral("state/tarv"))).entryList(QDir::Files);
        QCOMPARE(kept.filter(QStringLiteral("a.txt.before-save-")).size(),
            answer == MessageAnswer::Cancel ? 1 : 0);
        QCOMPARE(kept.filter(QStringLiteral(".unfinished-save-")).size(),
            answer == MessageAnswer::Cancel ? 1 : 0);
        QCOMPARE(kept.size(), answer == MessageAnswer::Cancel ? 2 : 0);
    }
};

// The child of the killed-save test: saves more than the system lets it write, so that it is
// ended in the middle of writing the file in place.
int saveUntilKilled(const QString& path)
{
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 64 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
    try {
        platform::saveFileBytes(path, QByteArray(256 * 1024, 'n'));
    } catch (const platform::PlatformError&) {
        return 1;
    }
    return 0;
}

int main(int argc, char* argv[])
{
    const QString childPath = qEnvironmentVariable("TARV_CHILD_SAVE");
    if (!childPath.isEmpty())
        return saveUntilKilled(childPath);
    QApplication app(argc, argv);
    TestRecovery test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_recovery.moc"
