// SPDX-License-Identifier: GPL-3.0-or-later
// What a desktop hands the program: a URI in place of a path (a file manager's %U, a pasted
// address), and no display at all.
#include "platform/application.h"
#include "platform/file_names.h"
#include "testkit/headless_run.h"
#include "testkit/testkit.h"
#include "window/main_window.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using Kind = testkit::ScriptedDialogs::Kind;
using testkit::Fixture;

namespace {

const QString kTitleEnd = QStringLiteral(" - Tarvel Text Editor (Tarv)  ver 1.3.1");

// The folder's URI as a file manager writes it, every byte beyond ASCII and every blank escaped.
QString uriOf(const QString& path)
{
    return QStringLiteral("file://")
        + QString::fromLatin1(platform::nativePath(path).toPercentEncoding("/"));
}

} // namespace

class TestDesktopArguments : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void looksLikeUri_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("uri");
        QTest::newRow("file, three slashes") << "file:///srv/a.txt" << true;
        QTest::newRow("file, one slash") << "file:/srv/a.txt" << true;
        QTest::newRow("FILE in capitals") << "FILE:///srv/a.txt" << true;
        QTest::newRow("sftp") << "sftp://host/a.txt" << true;
        QTest::newRow("a scheme with + - .") << "git+ssh://host/a" << true;
        QTest::newRow("a relative path") << "a.txt" << false;
        QTest::newRow("an absolute path") << "/srv/a.txt" << false;
        QTest::newRow("a colon in a name") << "notes:2024.txt" << false;
        QTest::newRow("one letter, as a drive") << "c://a.txt" << false;
        QTest::newRow("a scheme that starts with a digit") << "1a://x" << false;
        QTest::newRow("mailto, no slashes") << "mailto:a@b" << false;
    }
    void looksLikeUri()
    {
        QFETCH(QString, text);
        QFETCH(bool, uri);
        QCOMPARE(platform::looksLikeUri(text), uri);
    }

    void pathFromFileUri_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("path"); // "-" for none
        QTest::newRow("plain") << "file:///srv/texts/a.txt"
                               << "/srv/texts/a.txt";
        QTest::newRow("percent-decoded") << "file:///srv/my%20texts/%D0%B0.txt"
                                         << "/srv/my texts/а.txt";
        QTest::newRow("localhost") << "file://localhost/srv/a.txt"
                                   << "/srv/a.txt";
        QTest::newRow("LOCALHOST") << "file://LOCALHOST/srv/a.txt"
                                   << "/srv/a.txt";
        QTest::newRow("one slash") << "file:/srv/a.txt"
                                   << "/srv/a.txt";
        QTest::newRow("blanks around") << " file:///srv/a.txt\t"
                                       << "/srv/a.txt";
        QTest::newRow("unescaped blanks and Cyrillic") << "file:///srv/мои тексты/a.txt"
                                                       << "/srv/мои тексты/a.txt";
        QTest::newRow("a Windows-1251 byte")
            << "file:///srv/%E0.txt" << QStringLiteral("/srv/") + QChar(0xDCE0) + ".txt";
        QTest::newRow("another host") << "file://server/srv/a.txt"
                                      << "-";
        QTest::newRow("another scheme") << "sftp://host/srv/a.txt"
                                        << "-";
        QTest::newRow("no path") << "file://localhost"
                                 << "-";
        QTest::newRow("a relative path") << "file:a.txt"
                                         << "-";
        QTest::newRow("a null byte") << "file:///srv/a%00.txt"
                                     << "-";
    }
    void pathFromFileUri()
    {
        QFETCH(QString, uri);
        QFETCH(QString, path);
        const std::optional<QString> local = platform::pathFromFileUri(uri);
        if (path == QLatin1String("-"))
            QCOMPARE(local, std::nullopt);
        else
            QCOMPARE(local, std::optional(path));
    }

    // `tarv file:///…` opens the file the URI names, its bytes percent-decoded; unquoted words
    // are joined as for a path.
    void uriOpensItsFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("split"); // given as two words, as an unquoted path with a blank
        QTest::newRow("plain") << "a.txt" << false;
        QTest::newRow("blanks and Cyrillic") << "мои тексты/a b.txt" << false;
        QTest::newRow("unquoted, in two words") << "my texts/a.txt" << true;
    }
    void uriOpensItsFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, split);
        Fixture f;
        QDir(f.path("")).mkpath(QFileInfo(f.path(name)).path());
        const QString path = f.write(name, "из адреса");
        QStringList arguments { uriOf(path) };
        if (split)
            arguments = QString(QStringLiteral("file://") + path).split(' ');
        TForm1& form = f.start(arguments);
        QVERIFY(f.dialogs.errors().isEmpty());
        QCOMPARE(FName, path);
        QCOMPARE(f.text(), QStringLiteral("из адреса"));
        QCOMPARE(form.windowTitle(), name.section('/', -1) + kTitleEnd);
        QCOMPARE(Changed, quint8(0));
    }

    // A URI that names no file here is said in the error box; the window starts with an empty
    // document. In print mode it fails print mode: nothing printed, exit code 1.
    void uriWithoutAFileIsSaid_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("printMode");
        const QString otherScheme = QStringLiteral("Адрес sftp://host/a.txt не указывает на файл "
                                                   "этого компьютера: Tarv открывает только "
                                                   "адреса file://");
        QTest::newRow("another scheme") << "sftp://host/a.txt" << otherScheme << false;
        QTest::newRow("another host")
            << "file://server/a.txt"
            << "Адрес file://server/a.txt не указывает на файл этого компьютера: Tarv открывает "
               "только адреса file://"
            << false;
        QTest::newRow("a missing file")
            << "file:///nonexistent/a%20b.txt"
            << "Файл /nonexistent/a b.txt (адрес file:///nonexistent/a%20b.txt) не открыт: No "
               "such file or directory"
            << false;
        QTest::newRow("a folder") << "file:///tmp"
                                  << "Файл /tmp (адрес file:///tmp) не открыт: Is a directory"
                                  << false;
        QTest::newRow("print mode, another scheme") << "sftp://host/a.txt" << otherScheme << true;
    }
    void uriWithoutAFileIsSaid()
    {
        QFETCH(QString, uri);
        QFETCH(QString, error);
        QFETCH(bool, printMode);
        Fixture f;
        f.start(printMode ? QStringList { "/p", uri } : QStringList { uri });
        QCOMPARE(f.dialogs.errors(), QStringList { error });
        QCOMPARE(FName, QStringLiteral("NoName"));
        QCOMPARE(f.text(), QString());
        QCOMPARE(platform::Application::terminated(), printMode);
        if (printMode)
            QCOMPARE(platform::Application::exitCode(), 1);
    }

    // A path that names a file is that file, also where it reads like a URI.
    void pathThatReadsLikeAUri()
    {
        Fixture f;
        QVERIFY(QDir(f.path("")).mkpath("file:/srv"));
        const QString path = f.write("file:/srv/a.txt", "a path");
        f.start({ "file:/srv/a.txt" });
        QVERIFY(f.dialogs.errors().isEmpty());
        QCOMPARE(FName, path);
    }

    // The built program without a display: print mode works; a URI in print mode prints the
    // file (here: fails for want of a printer, after finding the file) or says why not.
    void printModeWithAUri()
    {
        QTemporaryDir dir;
        testkit::writeBytes(dir.filePath("a b.txt"), "a");
        const QByteArray uri
            = "file://" + QFile::encodeName(dir.filePath("a b.txt")).toPercentEncoding("/");
        const testkit::HeadlessRun found = testkit::runHeadless(
            { "/p", uri }, { "CUPS_SERVER=/nonexistent/cups.sock" }, dir.path());
        QCOMPARE(found.exitCode, 1);
        QVERIFY2(found.standardError.contains("There is no default printer currently selected"),
            qPrintable(found.standardError));
        const testkit::HeadlessRun other = testkit::runHeadless(
            { "/p", "sftp://host/a.txt" }, { "CUPS_SERVER=/nonexistent/cups.sock" }, dir.path());
        QCOMPARE(other.exitCode, 1);
        QVERIFY2(other.standardError.endsWith(
                     QStringLiteral("tarv: Адрес sftp://host/a.txt не указывает на файл этого "
                                    "компьютера: Tarv открывает только адреса file://\n")),
            qPrintable(other.standardError));
    }

    // The built program with no display named (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM
    // unset): one Russian line on standard error, which names /p, and exit code 1; nothing
    // written (no settings, no recovery folder).
    void noDisplay_data()
    {
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::newRow("a file") << QByteArrayList { "file.txt" };
        QTest::newRow("-h, a file name") << QByteArrayList { "-h" };
        QTest::newRow("nothing") << QByteArrayList {};
        QTest::newRow("a URI") << QByteArrayList { "file:///srv/a.txt" };
    }
    void noDisplay()
    {
        QFETCH(QByteArrayList, arguments);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("bin") && QDir(dir.path()).mkpath("home"));
        const QString binary = dir.filePath("bin/tarv");
        QVERIFY(QFile::copy(QStringLiteral(TARV_BINARY), binary));
        testkit::writeBytes(dir.filePath("home/file.txt"), "text");
        const QString home = dir.filePath("home");
        const testkit::HeadlessRun run = testkit::runHeadless(arguments,
            { "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                "XDG_STATE_HOME=" + home + "/state", "XDG_SESSION_TYPE=" },
            home, binary);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.standardError,
            QStringLiteral("tarv: дисплей не найден, окно редактора открыть негде (напечатать "
                           "файл без дисплея: tarv /p ФАЙЛ)\n"));
        QCOMPARE(run.standardOutput, QByteArray());
        QCOMPARE(testkit::entriesBelow(dir.path()),
            QStringList({ "bin", "bin/tarv", "home", "home/file.txt" }));
    }

    // A display that is named but does not answer (a DISPLAY left from a closed session): the
    // toolkit's words on why, then the program's line, and exit code 1 instead of an abort.
    void displayThatDoesNotAnswer()
    {
        QTemporaryDir dir;
        const testkit::HeadlessRun run = testkit::runHeadless({ "file.txt" },
            { "DISPLAY=:9876", "XDG_SESSION_TYPE=", "XDG_STATE_HOME=" + dir.filePath("state") },
            dir.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.standardError.endsWith(
                     QStringLiteral("tarv: не удалось подключиться к дисплею, окно редактора "
                                    "открыть негде (напечатать файл без дисплея: tarv /p ФАЙЛ)\n")),
            qPrintable(run.standardError));
    }
};

QTEST_MAIN(TestDesktopArguments)
#include "test_desktop_arguments.moc"
