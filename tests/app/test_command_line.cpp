// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: a file path joined back from its words, print mode, missing files, --help.
#include "app/usage.h"
#include "platform/application.h"
#include "testkit/address_space.h"
#include "testkit/as_nobody.h"
#include "testkit/headless_run.h"
#include "testkit/testkit.h"
#include "window/main_window.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using testkit::AddressSpaceCap;
using testkit::Fixture;

class TestCommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void arguments_data()
    {
        // Files in the test's folder: "a.txt", "My Documents/a.txt", "a  b.txt" (two blanks), a
        // folder "folder". Paths starting with "@" are made absolute in that folder.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("loaded"); // the file loaded, relative to the folder, or ""
        QTest::newRow("none") << QStringList {} << "";
        QTest::newRow("relative path") << QStringList { "a.txt" } << "a.txt";
        QTest::newRow("absolute path") << QStringList { "@a.txt" } << "a.txt";
        QTest::newRow("unquoted path with a blank")
            << QStringList { "@My", "Documents/a.txt" } << "My Documents/a.txt";
        QTest::newRow("unquoted path with two blanks") << QStringList { "a", "b.txt" } << "";
        QTest::newRow("quoted path with two blanks") << QStringList { "a  b.txt" } << "a  b.txt";
        QTest::newRow("blanks trimmed") << QStringList { " a.txt\t" } << "a.txt";
        QTest::newRow("folder") << QStringList { "folder" } << "";
        QTest::newRow("missing file") << QStringList { "missing.txt" } << "";
        QTest::newRow("dash p is a path") << QStringList { "-p", "a.txt" } << "";
        QTest::newRow("slash print is a path") << QStringList { "/print", "a.txt" } << "";
        QTest::newRow("p after the path") << QStringList { "a.txt", "/p" } << "";
        QTest::newRow("print mode alone") << QStringList { "/p" } << "";
        QTest::newRow("print mode, missing file") << QStringList { "/P", "missing.txt" } << "";
        QTest::newRow("print mode, folder") << QStringList { "/p", "folder" } << "";
        QTest::newRow("file named --help") << QStringList { "./--help" } << "--help";
        QTest::newRow("--help and more words") << QStringList { "--help", "a.txt" } << "";
    }
    void arguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, loaded);
        Fixture f;
        QDir(f.path("")).mkpath("My Documents");
        QDir(f.path("")).mkpath("folder");
        f.write("a.txt", "plain a");
        f.write("My Documents/a.txt", "my documents");
        f.write("a  b.txt", "two blanks");
        f.write("--help", "named like an option");
        for (QString& argument : arguments) {
            if (argument.startsWith('@'))
                argument = f.path(argument.mid(1));
        }
        TForm1& form = f.start(arguments);
        QVERIFY(platform::Application::showMainForm());
        QVERIFY(!platform::Application::terminated());
        QVERIFY(f.dialogs.errors().isEmpty());
        if (loaded.isEmpty()) {
            QCOMPARE(FName, QStringLiteral("NoName"));
            QCOMPARE(f.text(), QString());
            QCOMPARE(form.windowTitle(),
                QStringLiteral("NoName - Tarvel Text Editor (Tarv)  ver 1.3.1"));
        } else {
            QCOMPARE(FName, f.path(loaded));
            QCOMPARE(f.text(), QString::fromLatin1(testkit::readBytes(f.path(loaded))));
            QCOMPARE(form.windowTitle(),
                loaded.section('/', -1)
                    + QStringLiteral(" - Tarvel Text Editor (Tarv)  ver 1.3.1"));
            QCOMPARE(f.panel(4), " " + f.path(loaded));
        }
        QCOMPARE(Changed, quint8(0));
        QCOMPARE(InsertMode, quint8(1));
    }

    void printModeHidesTheWindowAndEnds_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::newRow("lower case") << "/p";
        QTest::newRow("upper case") << "/P";
    }
    void printModeHidesTheWindowAndEnds()
    {
        QFETCH(QString, flag);
        Fixture f;
        const QString path = f.write("a.txt", "to print");
        f.start({ flag, "a.txt" });
        // Whether or not a printer was there, the window is never shown and the run ends.
        QVERIFY(!platform::Application::showMainForm());
        QVERIFY(platform::Application::terminated());
        QVERIFY(!f.form().isVisible());
        QCOMPARE(FName, path);
    }

    void emptyArgumentIsNoArgument_data()
    {
        // Files in the test's folder: "a.txt" and "two b/x.txt".
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::newRow("before /p") << QByteArrayList { "", "/p", "a.txt" };
        // Joined with one blank, as in normal mode: "two b/x.txt", not "two  b/x.txt".
        QTest::newRow("between the words of a path")
            << QByteArrayList { "/p", "two", "", "b/x.txt" };
    }
    void emptyArgumentIsNoArgument()
    {
        // The real program, in print mode without a display and without a printer: the printer's
        // error shows that print mode was chosen and the file was found.
        QFETCH(QByteArrayList, arguments);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("two b"));
        testkit::writeBytes(dir.filePath("a.txt"), "a");
        testkit::writeBytes(dir.filePath("two b/x.txt"), "x");
        const testkit::HeadlessRun run
            = testkit::runHeadless(arguments, { "CUPS_SERVER=/nonexistent/cups.sock" }, dir.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.standardError.contains("There is no default printer currently selected"),
            qPrintable(run.standardError));
    }

    // "--help" and "--version" alone are answered by text; any other command line names a file.
    void usageOnlyForTheWholeCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("answered");
        QTest::newRow("--help") << QStringList { "--help" } << true;
        QTest::newRow("--version") << QStringList { "--version" } << true;
        QTest::newRow("./--help") << QStringList { "./--help" } << false;
        QTest::newRow("--help and a file") << QStringList { "--help", "a.txt" } << false;
        QTest::newRow("/p --version") << QStringList { "/p", "--version" } << false;
        QTest::newRow("other case") << QStringList { "--Help" } << false;
        QTest::newRow("short form") << QStringList { "-h" } << false;
        QTest::newRow("blank around it") << QStringList { " --help" } << false;
    }
    void usageOnlyForTheWholeCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, answered);
        QCOMPARE(usageText(arguments).has_value(), answered);
    }

    // The real program, from a copy in a folder of its own, without a display and with a home
    // folder of its own: it prints, ends with 0, and neither opens a window nor leaves a file
    // (no Tarv.ini beside it or in the home folder, no recovery folder).
    void usageIsPrintedWithoutStarting_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QByteArray>("start"); // how the output starts
        QTest::addColumn<QByteArrayList>("lines"); // lines it holds
        QTest::newRow("--version")
            << QByteArray("--version") << QByteArray("tarv 1.3.1\n") << QByteArrayList {};
        QTest::newRow("--help")
            << QByteArray("--help")
            << QByteArray("Использование: tarv [ФАЙЛ]\n       tarv /p ФАЙЛ\n")
            << QByteArrayList { "  --version    показать версию и выйти",
                   "$XDG_CONFIG_HOME/tarv/Tarv.ini (по умолчанию "
                   "~/.config/tarv/Tarv.ini).",
                   "Копии несохраненного текста: $XDG_STATE_HOME/tarv/recovery/",
                   "(по умолчанию ~/.local/state/tarv/recovery/); при "
                   "следующем запуске Tarv" };
    }
    void usageIsPrintedWithoutStarting()
    {
        QFETCH(QByteArray, argument);
        QFETCH(QByteArray, start);
        QFETCH(QByteArrayList, lines);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("bin") && QDir(dir.path()).mkpath("home"));
        const QString binary = dir.filePath("bin/tarv");
        QVERIFY(QFile::copy(QStringLiteral(TARV_BINARY), binary));
        const QString home = dir.filePath("home");
        const testkit::HeadlessRun run = testkit::runHeadless({ argument },
            { "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                "XDG_STATE_HOME=" + home + "/state", "XDG_CACHE_HOME=" + home + "/cache",
                "XDG_RUNTIME_DIR=" + home + "/runtime" },
            home, binary);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardError, QString());
        QVERIFY2(run.standardOutput.startsWith(start), run.standardOutput.constData());
        const QByteArrayList printed = run.standardOutput.split('\n');
        for (const QByteArray& line : lines)
            QVERIFY2(printed.contains(line), line.constData());
        QCOMPARE(testkit::entriesBelow(dir.path()), QStringList({ "bin", "bin/tarv", "home" }));
    }

    // Text that cannot be written whole is an error, as in other programs.
    void usageToAFullDisk()
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(environment);
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(QStringLiteral(TARV_BINARY), { QStringLiteral("--help") });
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(process.readAllStandardError(), QByteArray("tarv: No space left on device\n"));
    }

    void unreadableFileStartsEmpty()
    {
        Fixture f;
        const QString path = f.write("locked.txt", "secret");
        QFile::setPermissions(path, QFileDevice::Permissions());
        if (QFile(path).open(QIODevice::ReadOnly)) {
            // Root reads past permission bits: the row runs as nobody instead.
            const QString failure = testkit::rowAsNobody();
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            return;
        }
        f.start({ path });
        QCOMPARE(f.dialogs.errors(), QStringList { "Cannot open file " + path });
        QCOMPARE(f.dialogs.last(testkit::ScriptedDialogs::Kind::Error)->caption, AppTitle);
        QCOMPARE(FName, QStringLiteral("NoName"));
        QVERIFY(platform::Application::showMainForm());
    }

    // A failure that is not a file error, such as running out of memory while the file is read
    // in, is reported like any command's failure: the window starts with the empty document,
    // and print mode ends with exit code 1 (with the error box where a display shows it).
    void loadOutOfMemory_data()
    {
        QTest::addColumn<bool>("printMode");
        QTest::addColumn<bool>("display");
        QTest::newRow("window") << false << true;
        QTest::newRow("print mode") << true << true;
        QTest::newRow("print mode without a display") << true << false;
    }
    void loadOutOfMemory()
    {
        QFETCH(bool, printMode);
        QFETCH(bool, display);
        if (testkit::kAddressSanitizer)
            QSKIP("the address sanitizer reserves more address space than a cap allows");
        Fixture f;
        platform::Application::setHasDisplay(display);
        // A sparse file: 2 GB to read in, no disk space taken.
        const QString path = f.path("huge.txt");
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(2) << 30));
        huge.close();
        TForm1* form = nullptr;
        {
            const AddressSpaceCap cap(rlim_t(256) << 20);
            if (!cap.isSet())
                QSKIP("the address space cannot be capped here");
            form = &f.start(printMode ? QStringList { "/p", path } : QStringList { path }, false);
        }
        QCOMPARE(f.dialogs.errors().size(), display ? 1 : 0);
        if (display)
            QCOMPARE(f.dialogs.last(testkit::ScriptedDialogs::Kind::Error)->caption, AppTitle);
        QCOMPARE(FName, QStringLiteral("NoName"));
        QCOMPARE(f.text(), QString());
        QCOMPARE(platform::Application::terminated(), printMode);
        QCOMPARE(platform::Application::showMainForm(), !printMode);
        if (printMode) {
            QCOMPARE(platform::Application::exitCode(), 1);
        } else {
            form->show();
            QVERIFY(form->isVisible());
            QCOMPARE(form->windowTitle(),
                QStringLiteral("NoName - Tarvel Text Editor (Tarv)  ver 1.3.1"));
        }
    }
};

QTEST_MAIN(TestCommandLine)
#include "test_command_line.moc"
