// SPDX-License-Identifier: GPL-3.0-or-later
// Print mode of the real program: "/p file" prints one job titled with the full path and ends,
// without a window and without a display.
#include "testkit/headless_run.h"
#include "testkit/print_spool.h"
#include "testkit/testkit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using testkit::nativeName;
using testkit::runHeadless;

class TestPrintMode : public QObject
{
    Q_OBJECT

    // A folder mounted read-only over itself for the test's time.
    struct ReadOnlyMount {
        explicit ReadOnlyMount(const QString& folder)
            : folder(folder)
        {
            if (QProcess::execute("mount", { "--bind", folder, folder }) != 0)
                return;
            active = true;
            if (QProcess::execute("mount", { "-o", "remount,bind,ro", folder }) != 0)
                active = false;
        }
        ~ReadOnlyMount() { QProcess::execute("umount", { folder }); }
        QString folder;
        bool active = false;
    };

private Q_SLOTS:
    void printsWithoutADisplay_data()
    {
        QTest::addColumn<QByteArrayList>("words"); // after "/p", relative to the folder
        QTest::addColumn<QString>("name"); // the file's name as the job title shows it
        QTest::newRow("blank in the name")
            << QByteArrayList { "report", "1.txt" } << "report 1.txt";
        // A name from an old archive, in Windows-1251 bytes.
        QTest::newRow("name not in UTF-8")
            << QByteArrayList { "\xf2\xe5\xf1\xf2.txt" } << QStringLiteral("тест.txt");
    }
    void printsWithoutADisplay()
    {
        QFETCH(QByteArrayList, words);
        QFETCH(QString, name);
        if (!testkit::printQueueReady()) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("no default print queue in CI: scripts/print-queue.sh should have made one");
            QSKIP("no default print queue (run scripts/print-queue.sh as root)");
        }
        QTemporaryDir dir;
        // "Привет, мир" and a second line, in Windows-1251.
        const QByteArray text = "\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0\r\nsecond line\r\n";
        const QByteArray file = nativeName(dir.path()) + '/' + words.join(' ');
        testkit::writeNativeBytes(file, text);
        // QTemporaryDir cannot remove a name that Qt does not read back.
        const auto removeFile = qScopeGuard([&] { ::unlink(file.constData()); });
        const int before = testkit::lastPrintJob();
        const QString title = dir.filePath(name);
        const testkit::HeadlessRun run
            = runHeadless(QByteArrayList { "/p" } + words, {}, dir.path());
        QCOMPARE(run.exitCode, 0);
        const std::vector<testkit::PrintedJob> jobs = testkit::printedJobs(before, title);
        QCOMPARE(int(jobs.size()), 1);
        QCOMPARE(jobs[0].title, title);
        QVERIFY2(jobs[0].text.contains(QStringLiteral("Привет, мир")), qPrintable(jobs[0].text));
        QVERIFY(jobs[0].text.contains(QStringLiteral("second line")));
    }

    void failureEndsWithAnErrorCode()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        testkit::writeBytes(path, "text");
        // A print server that is not there: no default printer.
        const testkit::HeadlessRun run
            = runHeadless({ "/p", nativeName(path) }, { "CUPS_SERVER=/nonexistent/cups.sock" });
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.standardError.contains("There is no default printer currently selected"),
            qPrintable(run.standardError));
    }

    void fileTooLargeEndsWithTheReason_data()
    {
        // Sparse files: their size alone shows that they cannot fit, and nothing is read.
        QTest::addColumn<qint64>("gigabytes");
        QTest::addColumn<QByteArray>("addressSpace"); // prlimit's --as, empty for none
        QTest::addColumn<QString>("reason");
        QTest::newRow("more than memory allows")
            << qint64(3) << QByteArray("--as=1073741824")
            << "слишком велик: чтобы его открыть, нужно не меньше ";
        QTest::newRow("more characters than a document holds")
            << qint64(7) << QByteArray() << "слишком велик: в нем не меньше ";
    }
    void fileTooLargeEndsWithTheReason()
    {
        QFETCH(qint64, gigabytes);
        QFETCH(QByteArray, addressSpace);
        QFETCH(QString, reason);
#if defined(__SANITIZE_ADDRESS__)
        // The address sanitizer reserves terabytes of address space for its shadow memory.
        if (!addressSpace.isEmpty())
            QSKIP("an address-space limit leaves no room for the address sanitizer");
#endif
        QTemporaryDir dir;
        const QString path = dir.filePath("huge.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(gigabytes << 30));
        file.close();
        QByteArrayList arguments { QByteArray(TARV_BINARY), "/p", nativeName(path) };
        if (!addressSpace.isEmpty())
            arguments.prepend(addressSpace);
        const testkit::HeadlessRun run = addressSpace.isEmpty()
            ? runHeadless(arguments.mid(1))
            : runHeadless(arguments, {}, {}, QStringLiteral("/usr/bin/prlimit"));
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.standardError.contains(QStringLiteral("tarv: Файл %1 ").arg(path) + reason),
            qPrintable(run.standardError));
    }

    void nothingToPrintEndsWithTheReason_data()
    {
        // In the test's folder: "folder". With a display these show the empty window instead.
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<QString>("message"); // "@" stands for the folder
        QTest::newRow("missing file") << QByteArrayList { "/p",
            "missing.txt" } << "tarv: cannot print @/missing.txt: No such file or directory\n";
        QTest::newRow("folder") << QByteArrayList { "/P", "folder" }
                                << "tarv: cannot print @/folder: Is a directory\n";
        QTest::newRow("nothing after /p")
            << QByteArrayList { "/p" }
            << "tarv: nothing to print: /p needs the name of a file (tarv /p FILE)\n";
        QTest::newRow("missing file, name not in UTF-8")
            << QByteArrayList { "/p", "\xf2\xe5\xf1.txt" }
            << QStringLiteral("tarv: cannot print @/тес.txt: No such file or directory\n");
    }
    void nothingToPrintEndsWithTheReason()
    {
        QFETCH(QByteArrayList, arguments);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        const testkit::HeadlessRun run = runHeadless(arguments, {}, dir.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.standardError.endsWith(message.replace('@', dir.path())),
            qPrintable(run.standardError));
    }
    void settingsLeftAsTheyWere_data()
    {
        QTest::addColumn<bool>("printed");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("printed") << true << QStringList() << 0;
        QTest::newRow("print failed")
            << false << QStringList { "CUPS_SERVER=/nonexistent/cups.sock" } << 1;
    }
    void settingsLeftAsTheyWere()
    {
        QFETCH(bool, printed);
        QFETCH(QStringList, environment);
        QFETCH(int, exitCode);
        if (printed && !testkit::printQueueReady()) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("no default print queue in CI: scripts/print-queue.sh should have made one");
            QSKIP("no default print queue (run scripts/print-queue.sh as root)");
        }
        // The program in a folder it cannot write (a read-only mount stops root too), with its
        // settings beside it: the user's configuration folder would take them over.
        QTemporaryDir dir;
        const QString program = dir.filePath("bin");
        const QString config = dir.filePath("config");
        QVERIFY(QDir().mkpath(program));
        QVERIFY(QDir().mkpath(config));
        QVERIFY(QFile::copy(QStringLiteral(TARV_BINARY), program + "/tarv"));
        const QByteArray settings = "; hand-made\n[Option]\nMyDir = /srv/docs\n";
        testkit::writeBytes(program + "/Tarv.ini", settings);
        const ReadOnlyMount mount(program);
        if (!mount.active)
            QSKIP("a read-only mount is refused here");
        QVERIFY(!QFileInfo(program).isWritable());
        const QString path = dir.filePath("a.txt");
        testkit::writeBytes(path, "text");

        // Nor does printing a file make it one of the desktop's recently used files.
        const QString data = dir.filePath("data");
        const testkit::HeadlessRun run = runHeadless({ "/p", nativeName(path) },
            environment + QStringList { "XDG_CONFIG_HOME=" + config, "XDG_DATA_HOME=" + data }, {},
            program + "/tarv");
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(QDir(config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(!QFileInfo::exists(data));
        QCOMPARE(testkit::readBytes(program + "/Tarv.ini"), settings);
    }
};

QTEST_GUILESS_MAIN(TestPrintMode)
#include "test_print_mode.moc"
