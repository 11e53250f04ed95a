// SPDX-License-Identifier: GPL-3.0-or-later
// The built program on a real X server: start with a file, type, save, close; then the bytes on
// disk and the settings file. The standard line length resizes the real window; a search
// through the find dialog moves the selection.
#include "platform/system_metrics.h"
#include "testkit/testkit.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>

namespace {

QString run(const QString& program, const QStringList& arguments, const QString& display,
    int timeoutMs = 90000, int* exitCode = nullptr)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(timeoutMs);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// "x,y" and "WxH" of a window, as xdotool tells them.
QString geometry(const QString& window, const QString& display)
{
    const QString text = run("xdotool", { "getwindowgeometry", window }, display);
    return text.section("Position: ", 1).section(' ', 0, 0) + ' '
        + text.section("Geometry: ", 1).section('\n', 0, 0);
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

    QProcess m_server;
    QString m_display;

    // Starts the program on our X server, in a folder of the test's.
    void start(QProcess& tarv, const QString& binary, const QString& folder,
        const QStringList& arguments) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", m_display);
        environment.remove("QT_QPA_PLATFORM");
        // Recovery copies of the typed text go to the test's folder, not the user's.
        environment.insert("XDG_STATE_HOME", folder + "/state");
        tarv.setProcessEnvironment(environment);
        tarv.setWorkingDirectory(folder);
        tarv.start(binary, arguments);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty()
            || QStandardPaths::findExecutable("xdotool").isEmpty())
            QSKIP("Xvfb and xdotool are needed (scripts/setup.sh installs them)");
        // A free display: the first number whose server starts and answers.
        for (int n = 90; n < 130 && m_display.isEmpty(); ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            m_server.start(QStringLiteral("Xvfb"),
                { QStringLiteral(":%1").arg(n), "-screen", "0", "1024x768x24", "-nolisten",
                    "tcp" });
            m_server.waitForStarted();
            for (int i = 0; i < 50 && m_server.state() == QProcess::Running; ++i) {
                int code = -1;
                run(QStringLiteral("xdpyinfo"), {}, QStringLiteral(":%1").arg(n), 2000, &code);
                if (code == 0) {
                    m_display = QStringLiteral(":%1").arg(n);
                    break;
                }
                QTest::qWait(100);
            }
            if (m_display.isEmpty()) {
                m_server.kill();
                m_server.waitForFinished();
            }
        }
        QVERIFY2(!m_display.isEmpty(), "no X server could be started");
    }

    void cleanupTestCase()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }

    void fileNamedLikeAToolkitOption()
    {
        // "-reverse" would turn the window right to left if the toolkit saw it.
        QTemporaryDir dir;
        testkit::writeBytes(dir.filePath("-reverse"), "x");
        QProcess tarv;
        start(tarv, QStringLiteral(TARV_BINARY), dir.path(), { "-reverse" });
        QVERIFY(tarv.waitForStarted());
        const QString window
            = run("xdotool", { "search", "--sync", "--name", "^-reverse - Tarvel" }, m_display)
                  .section('\n', 0, 0);
        tarv.kill();
        tarv.waitForFinished();
        QVERIFY2(!window.isEmpty(), "the file named -reverse was not opened");
    }

    void typeSaveAndClose()
    {
        QTemporaryDir dir;
        // A copy of the program keeps its settings file beside it, in the test's folder.
        QDir(dir.path()).mkpath("bin");
        const QString binary = dir.filePath("bin/tarv");
        QVERIFY(QFile::copy(QStringLiteral(TARV_BINARY), binary));
        const QString document = dir.filePath("doc.txt");
        testkit::writeBytes(document, "hello\r\n\xcf\xf0\xe8\xe2\xe5\xf2\r\n");

        QProcess tarv;
        start(tarv, binary, dir.path(), { "doc.txt" });
        QVERIFY(tarv.waitForStarted());

        const QString caption = QStringLiteral("doc.txt - Tarvel Text Editor (Tarv)  ver 1.3.1");
        const QString window
            = run("xdotool", { "search", "--sync", "--name", "^doc\\.txt - Tarvel" }, m_display)
                  .section('\n', 0, 0);
        QVERIFY2(!window.isEmpty(), "the window did not appear");
        QCOMPARE(run("xdotool", { "getwindowname", window }, m_display), caption);

        run("xdotool", { "windowfocus", "--sync", window }, m_display);
        run("xdotool", { "type", "--delay", "20", "abc" }, m_display);
        run("xdotool", { "key", "ctrl+s" }, m_display);
        QTRY_COMPARE_WITH_TIMEOUT(testkit::readBytes(document),
            QByteArray("abchello\r\n\xcf\xf0\xe8\xe2\xe5\xf2\r\n"), 10000);
        run("xdotool", { "key", "Escape" }, m_display);
        QVERIFY2(tarv.waitForFinished(10000), "Esc did not end the program");
        QCOMPARE(tarv.exitCode(), 0);
        QVERIFY(QFile::exists(dir.filePath("bin/Tarv.ini")));
    }

    void standardLineLengthResizesTheWindow()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("bin");
        const QString binary = dir.filePath("bin/tarv");
        QVERIFY(QFile::copy(QStringLiteral(TARV_BINARY), binary));
        testkit::writeBytes(dir.filePath("bin/Tarv.ini"),
            "[Option]\r\nPosSize=[100,80,900,580]\r\n"
            "FontEd=DejaVu Sans Mono,10,,0,clWindowText,204\r\n");

        QProcess tarv;
        start(tarv, binary, dir.path(), {});
        QVERIFY(tarv.waitForStarted());
        const QString window
            = run("xdotool", { "search", "--sync", "--name", "^NoName - Tarvel" }, m_display)
                  .section('\n', 0, 0);
        QVERIFY2(!window.isEmpty(), "the window did not appear");
        // No window manager here: the window has no frame, its bounds are its client area's.
        QTRY_COMPARE_WITH_TIMEOUT(geometry(window, m_display), QString("100,80 800x500"), 10000);

        run("xdotool", { "windowfocus", "--sync", window }, m_display);
        run("xdotool", { "key", "alt+r" }, m_display);
        const QFont font(QStringLiteral("DejaVu Sans Mono"), 10);
        const int width = platform::scrollBarWidth()
            + qCeil(QFontMetricsF(font).horizontalAdvance(QString("1234567890").repeated(7)))
            + 2 * platform::edgeThickness() + 1 + 2 * 2; // and the text's margins inside the edges
        QTRY_COMPARE_WITH_TIMEOUT(
            geometry(window, m_display), QString("100,80 %1x500").arg(width), 10000);
        run("xdotool", { "key", "Escape" }, m_display);
        QVERIFY2(tarv.waitForFinished(10000), "Esc did not end the program");
        QVERIFY(testkit::readBytes(dir.filePath("bin/Tarv.ini"))
                    .contains(QStringLiteral("PosSize=[100,80,%1,580]").arg(100 + width).toUtf8()));
    }

    // Ctrl+F, a text typed into the find dialog and Enter select the match: a letter typed in
    // the editor afterwards replaces it.
    void findMovesTheSelection()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("bin");
        const QString binary = dir.filePath("bin/tarv");
        QVERIFY(QFile::copy(QStringLiteral(TARV_BINARY), binary));
        const QString document = dir.filePath("find.txt");
        testkit::writeBytes(document, "abc xyz abc\r\n");
        QProcess tarv;
        start(tarv, binary, dir.path(), { "find.txt" });
        QVERIFY(tarv.waitForStarted());
        const QString window
            = run("xdotool", { "search", "--sync", "--name", "^find\\.txt - Tarvel" }, m_display)
                  .section('\n', 0, 0);
        QVERIFY2(!window.isEmpty(), "the window did not appear");
        run("xdotool", { "windowfocus", "--sync", window }, m_display);
        run("xdotool", { "key", "ctrl+f" }, m_display);
        const QString dialog
            = run("xdotool", { "search", "--sync", "--name", "^Найти$" }, m_display)
                  .section('\n', 0, 0);
        QVERIFY2(!dialog.isEmpty(), "the find dialog did not appear");
        run("xdotool", { "windowfocus", "--sync", dialog }, m_display);
        run("xdotool", { "type", "--delay", "20", "xyz" }, m_display);
        run("xdotool", { "key", "Return", "Escape" }, m_display);
        run("xdotool", { "windowfocus", "--sync", window }, m_display);
        run("xdotool", { "type", "--delay", "20", "Q" }, m_display);
        run("xdotool", { "key", "ctrl+s" }, m_display);
        QTRY_COMPARE_WITH_TIMEOUT(testkit::readBytes(document), QByteArray("abc Q abc\r\n"), 10000);
        run("xdotool", { "key", "Escape" }, m_display);
        QVERIFY2(tarv.waitForFinished(10000), "Esc did not end the program");
    }
};

// The test's own measurements run on the offscreen platform; the program runs on the X server.
QTEST_MAIN(TestEndToEnd)
#include "test_end_to_end.moc"
