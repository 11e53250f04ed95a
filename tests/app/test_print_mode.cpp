// Print mode of the real program: "/p file" prints one job titled with the full path and ends,
// without a window and without a display.
#include "testkit/print_spool.h"
#include "testkit/testkit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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

    struct Run {
        int exitCode;
        QString standardError;
    };

    static Run runTarv(const QStringList& arguments, const QStringList& extraEnvironment = {},
        const QString& binary = QStringLiteral(TARV_BINARY))
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        for (const QString& entry : extraEnvironment)
            environment.insert(entry.section('=', 0, 0), entry.section('=', 1));
        process.setProcessEnvironment(environment);
        process.start(binary, arguments);
        if (!process.waitForFinished(60000))
            return { -1, QStringLiteral("timed out") };
        return { process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError()) };
    }

private Q_SLOTS:
    void printsWithoutADisplay()
    {
        if (!testkit::printQueueReady()) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("no default print queue in CI: scripts/print-queue.sh should have made one");
            QSKIP("no default print queue (run scripts/print-queue.sh as root)");
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("report 1.txt");
        // "Привет, мир" and a second line, in Windows-1251.
        testkit::writeBytes(path, "\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0\r\nsecond line\r\n");
        const int before = testkit::lastPrintJob();
        const Run run = runTarv({ "/p", dir.filePath("report"), "1.txt" });
        QCOMPARE(run.exitCode, 0);
        const std::vector<testkit::PrintedJob> jobs = testkit::printedJobs(before, path);
        QCOMPARE(int(jobs.size()), 1);
        QCOMPARE(jobs[0].title, path);
        QVERIFY2(jobs[0].text.contains(QStringLiteral("Привет, мир")), qPrintable(jobs[0].text));
        QVERIFY(jobs[0].text.contains(QStringLiteral("second line")));
    }

    void failureEndsWithAnErrorCode()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        testkit::writeBytes(path, "text");
        // A print server that is not there: no default printer.
        const Run run = runTarv({ "/p", path }, { "CUPS_SERVER=/nonexistent/cups.sock" });
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.standardError.contains("There is no default printer currently selected"),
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

        const Run run = runTarv({ "/p", path },
            environment + QStringList { "XDG_CONFIG_HOME=" + config }, program + "/tarv");
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(QDir(config).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(testkit::readBytes(program + "/Tarv.ini"), settings);
    }
};

QTEST_GUILESS_MAIN(TestPrintMode)
#include "test_print_mode.moc"
