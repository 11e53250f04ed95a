// SPDX-License-Identifier: GPL-3.0-or-later
// The built program on a real X server, killed with SIGKILL after typing: the next start offers
// the unsaved text, and Yes or No do what they say; two editors at once keep to their own copies.
#include "testkit/testkit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// The recovery prompt and the save-changes prompt are captioned with the program's title.
const QString kPromptCaption = QStringLiteral("^Tarvel Text Editor \\(Tarv\\)  ver 1\\.3\\.1$");

} // namespace

class TestRecoveryEndToEnd : public QObject
{
    Q_OBJECT

    QProcess m_server;
    QString m_display;
    QTemporaryDir m_dir;

    // Runs an X client to its end; its standard output, trimmed. exitCode gets -1 on a crash.
    QString run(const QStringList& arguments, int* exitCode = nullptr) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("xdotool"), arguments);
        process.waitForFinished(60000);
        if (exitCode)
            *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    QString stateHome() const { return m_dir.filePath(QStringLiteral("state")); }
    QString recoveryFolder() const { return stateHome() + QStringLiteral("/tarv/recovery"); }
    QStringList copies() const
    {
        return QDir(recoveryFolder()).entryList({ QStringLiteral("*.copy") }, QDir::Files);
    }

    void start(QProcess& tarv, const QStringList& arguments) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", m_display);
        environment.insert("XDG_STATE_HOME", stateHome());
        environment.remove("QT_QPA_PLATFORM");
        tarv.setProcessEnvironment(environment);
        tarv.setWorkingDirectory(m_dir.path());
        tarv.start(QStringLiteral(TARV_BINARY), arguments);
        QVERIFY(tarv.waitForStarted());
    }

    // The window of that process whose title matches, once it shows.
    QString window(const QProcess& tarv, const QString& title) const
    {
        return run({ "search", "--sync", "--all", "--pid", QString::number(tarv.processId()),
                       "--name", title })
            .section('\n', 0, 0);
    }

    // Answers the program's prompt with those keys, once it shows; false when it never does.
    bool answerPrompt(const QProcess& tarv, const QStringList& keys) const
    {
        const QString prompt = window(tarv, kPromptCaption);
        if (prompt.isEmpty())
            return false;
        run({ "windowfocus", "--sync", prompt });
        run(QStringList { "key" } + keys);
        return true;
    }

    // Starts an editor, types, waits for its copy to hold the text, and kills it.
    void typeAndKill(const QStringList& arguments, const QString& title, const QString& text,
        const QByteArray& copyEnd)
    {
        QProcess tarv;
        start(tarv, arguments);
        const QString id = window(tarv, title);
        QVERIFY2(!id.isEmpty(), "the window did not appear");
        run({ "windowfocus", "--sync", id });
        run({ "type", "--delay", "20", text });
        const QString copy = recoveryFolder() + QLatin1Char('/') + QString::number(tarv.processId())
            + QLatin1Char('-');
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QString& name : copies()) {
                    const QString path = recoveryFolder() + QLatin1Char('/') + name;
                    if (path.startsWith(copy) && testkit::readBytes(path).endsWith(copyEnd))
                        return true;
                }
                return false;
            }(),
            15000);
        tarv.kill();
        tarv.waitForFinished();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty()
            || QStandardPaths::findExecutable("xdotool").isEmpty())
            QSKIP("Xvfb and xdotool are needed (scripts/setup.sh installs them)");
        m_server.start(QStringLiteral("Xvfb"),
            { "-displayfd", "1", "-noreset", "-screen", "0", "1024x768x24", "-nolisten", "tcp" });
        QVERIFY(m_server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine(), 30000);
        m_display = QLatin1Char(':') + QString::fromLatin1(m_server.readLine()).trimmed();
    }

    void cleanupTestCase()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }

    void cleanup() { QDir(stateHome()).removeRecursively(); }

    void namedDocumentRestoredAndSaved()
    {
        const QString document = m_dir.filePath(QStringLiteral("doc.txt"));
        testkit::writeBytes(document, "on disk\r\n");
        typeAndKill({ "doc.txt" }, "^doc\\.txt - Tarvel", "lost ", "lost on disk\n");
        QCOMPARE(copies().size(), 1);
        struct stat status = {};
        ::stat(QFile::encodeName(recoveryFolder() + '/' + copies().first()).constData(), &status);
        QCOMPARE(status.st_mode & 0777, mode_t(0600));
        QCOMPARE(testkit::readBytes(document), QByteArray("on disk\r\n"));

        QProcess tarv;
        start(tarv, {});
        QVERIFY2(answerPrompt(tarv, { "Return" }), "the recovery prompt did not appear"); // Yes
        const QString id = window(tarv, "^doc\\.txt - Tarvel");
        QVERIFY2(!id.isEmpty(), "the text did not come back under its name");
        run({ "windowfocus", "--sync", id });
        run({ "key", "ctrl+s" });
        QTRY_COMPARE_WITH_TIMEOUT(
            testkit::readBytes(document), QByteArray("lost on disk\r\n"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(copies(), QStringList(), 10000);
        run({ "key", "Escape" }); // saved: no prompt
        QVERIFY2(tarv.waitForFinished(10000), "Esc did not end the program");
        QCOMPARE(QDir(recoveryFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void unnamedTextRestoredModified()
    {
        typeAndKill({}, "^NoName - Tarvel", "abc", "\nabc");
        QProcess tarv;
        start(tarv, {});
        QVERIFY2(answerPrompt(tarv, { "Return" }), "the recovery prompt did not appear"); // Yes
        // The text is modified: closing asks to save it.
        const QString id = window(tarv, "^NoName - Tarvel");
        QTRY_VERIFY_WITH_TIMEOUT(
            run({ "search", "--all", "--pid", QString::number(tarv.processId()), "--name",
                    kPromptCaption })
                .isEmpty(),
            10000);
        run({ "windowfocus", "--sync", id });
        run({ "key", "Escape" });
        QVERIFY2(answerPrompt(tarv, { "Tab", "space" }),
            "closing did not ask to save the restored text"); // No: the text is given up
        QVERIFY2(tarv.waitForFinished(10000), "the program did not end");
        QCOMPARE(QDir(recoveryFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void noRemovesTheCopy()
    {
        typeAndKill({}, "^NoName - Tarvel", "abc", "\nabc");
        QProcess tarv;
        start(tarv, {});
        QVERIFY2(
            answerPrompt(tarv, { "Tab", "space" }), "the recovery prompt did not appear"); // No
        QTRY_COMPARE_WITH_TIMEOUT(
            QDir(recoveryFolder()).entryList(QDir::Files | QDir::Hidden), QStringList(), 10000);
        // Unmodified: Esc ends the program without a question.
        const QString id = window(tarv, "^NoName - Tarvel");
        run({ "windowfocus", "--sync", id });
        run({ "key", "Escape" });
        QVERIFY2(tarv.waitForFinished(10000), "the program did not end without a question");
    }

    // A second editor started while the first runs neither offers nor touches the first one's
    // copy; once both are killed, the next start offers both, newest first.
    void twoEditorsAtOnce()
    {
        QProcess first;
        start(first, {});
        const QString firstWindow = window(first, "^NoName - Tarvel");
        run({ "windowfocus", "--sync", firstWindow });
        run({ "type", "--delay", "20", "first" });
        QTRY_COMPARE_WITH_TIMEOUT(copies().size(), 1, 15000);
        const QString firstCopy = copies().first();

        typeAndKill({}, "^NoName - Tarvel", "second", "\nsecond");
        QCOMPARE(copies().size(), 2);
        QVERIFY(testkit::readBytes(recoveryFolder() + '/' + firstCopy).endsWith("\nfirst"));
        first.kill();
        first.waitForFinished();

        QProcess third;
        start(third, {});
        // Newest first: the second editor's copy; No removes it, then the first one's is offered.
        QString prompt = window(third, kPromptCaption);
        run({ "windowfocus", "--sync", prompt });
        run({ "key", "Tab", "space" });
        // The first editor's copy is offered next, taken under the third one's name meanwhile.
        const auto offered = [this] {
            const QStringList all = QDir(recoveryFolder()).entryList(QDir::Files | QDir::Hidden);
            return all.size() == 1 && all.first().endsWith(QStringLiteral(".offer"))
                && testkit::readBytes(recoveryFolder() + '/' + all.first()).endsWith("\nfirst");
        };
        QTRY_VERIFY_WITH_TIMEOUT(offered(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!(prompt = window(third, kPromptCaption)).isEmpty(), 10000);
        run({ "windowfocus", "--sync", prompt });
        run({ "key", "Escape" }); // Cancel: kept for the next start
        QTRY_VERIFY_WITH_TIMEOUT(
            run({ "search", "--all", "--pid", QString::number(third.processId()), "--name",
                    kPromptCaption })
                .isEmpty(),
            10000);
        QVERIFY(offered());
        third.kill();
        third.waitForFinished();
    }
};

QTEST_MAIN(TestRecoveryEndToEnd)
#include "test_recovery_end_to_end.moc"
