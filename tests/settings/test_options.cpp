// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file through the real window: what start-up applies, what a close writes, where
// the file lives, and the closes that must not write or must keep the window open.
#include "platform/ini_file.h"
#include "settings/settings_path.h"
#include "settings/text_forms.h"
#include "testkit/testkit.h"
#include "window/main_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using testkit::Fixture;
using testkit::readBytes;

namespace {

const QByteArray kFirstClose = "[Option]\n"
                               "PosSize=[200,200,800,600]\n"
                               "FontEd=Fixedsys,12,,0,clWindowText,204\n"
                               "BackColor=$00F0F0F0\n"
                               "WordWrap=0\n"
                               "MyDir=Temp\n";

QString frameText(const TForm1& form)
{
    const QRect frame = form.frameGeometry();
    // Right and bottom as the file stores them, 32-bit.
    const auto end = [](int from, int length) { return qint32(quint32(from) + quint32(length)); };
    return QStringLiteral("%1,%2,%3,%4")
        .arg(frame.x())
        .arg(frame.y())
        .arg(end(frame.x(), frame.width()))
        .arg(end(frame.y(), frame.height()));
}

// The frame's width when the client area has the main window's minimum width.
int minimumFrameWidth()
{
    Fixture f;
    TForm1& form = f.start();
    return form.frameGeometry().width() - form.width() + 185;
}

// What start-up made of a key, as the window shows it.
QString applied(const TForm1& form, const QString& key)
{
    if (key == u"PosSize")
        return frameText(form);
    if (key == u"FontEd") {
        const QFont shown = form.REdit->font();
        // The font value carries every field; the Qt font is what the text is drawn in.
        const platform::FontValue& value = form.REdit->fontValue();
        // The font value carries every field; the Qt font is what the text is drawn in.
        if (shown.pointSize() != value.points || shown.bold() != value.bold
            || shown.italic() != value.italic || shown.underline() != value.underline
            || shown.strikeOut() != value.strikeOut)
            return QStringLiteral("not drawn in its font");
        return settings::writeFontText(form.REdit->fontValue());
    }
    if (key == u"BackColor") {
        const platform::ColorValue value = form.REdit->backgroundColor();
        if (form.REdit->palette().color(QPalette::Base) != platform::toQColor(value))
            return QStringLiteral("not painted");
        return QStringLiteral("0x%1").arg(value, 8, 16, QLatin1Char('0'));
    }
    if (key == u"WordWrap") {
        const bool on = form.N_Wrap->isChecked();
        if (form.N_WrapP->isChecked() != on || form.REdit->wordWrap() != on || Changed != 0)
            return QStringLiteral("inconsistent");
        return on ? QStringLiteral("on") : QStringLiteral("off");
    }
    return MyDir;
}

// The line of the file that holds key.
QByteArray storedLine(const QString& path, const QByteArray& key)
{
    for (const QByteArray& line : readBytes(path).split('\n')) {
        if (line.startsWith(QByteArray(key + '=')))
            return line;
    }
    return {};
}

} // namespace

class TestOptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void noFileGivesDefaultsAndTheFirstCloseWritesThem()
    {
        Fixture f;
        TForm1& form = f.start();
        QCOMPARE(form.frameGeometry(), QRect(200, 200, 600, 400));
        QCOMPARE(form.REdit->fontValue(), platform::FontValue {});
        QCOMPARE(form.REdit->backgroundColor(), platform::ColorValue(15790320));
        QVERIFY(!form.N_Wrap->isChecked());
        QVERIFY(!form.REdit->wordWrap());
        QCOMPARE(MyDir, QStringLiteral("Temp"));
        QVERIFY(form.IniFile);
        QCOMPARE(form.IniFile->path(), f.iniPath());
        QVERIFY(!QFile::exists(f.iniPath()));

        f.key(Qt::Key_Escape);
        QVERIFY(!form.isVisible());
        QCOMPARE(readBytes(f.iniPath()), kFirstClose);
        QVERIFY(!form.IniFile);
        QCOMPARE(f.dialogs.errors(), QStringList());
    }

    void storedLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QByteArray>("writtenBack");

        QTest::newRow("rectangle in blanks and round brackets")
            << QByteArray("PosSize=( 10 , 20 , 610 , 420 )") << "10,20,610,420"
            << QByteArray("PosSize=[10,20,610,420]");
        QTest::newRow("one comma: Top not read") << QByteArray("PosSize=10,20") << "10,200,800,600"
                                                 << QByteArray("PosSize=[10,200,800,600]");
        // Right 30 makes the frame 20 wide: the minimum width of 185 (of the client area) wins.
        const QString minimumFrame = QStringLiteral("10,20,%1,600").arg(10 + minimumFrameWidth());
        QTest::newRow("text after the third comma is not a number") << QByteArray(
            "PosSize=10,20,30,40,50") << minimumFrame << "PosSize=[" + minimumFrame.toUtf8() + "]";
        QTest::newRow("unpaired bracket stays")
            << QByteArray("PosSize=[10,20,610,420") << "200,20,610,420"
            << QByteArray("PosSize=[200,20,610,420]");
        QTest::newRow("empty rectangle") << QByteArray("PosSize=") << "200,200,800,600"
                                         << QByteArray("PosSize=[200,200,800,600]");
        // Read whole, 6101 would make the window ten times as wide.
        QTest::newRow("side cut to ten characters")
            << QByteArray("PosSize=10,20,00000006101,420") << "10,20,610,420"
            << QByteArray("PosSize=[10,20,610,420]");
        QTest::newRow("far off the screen")
            << QByteArray("PosSize=5000,7000,5600,7300") << "5000,7000,5600,7300"
            << QByteArray("PosSize=[5000,7000,5600,7300]");

        QTest::newRow("font with semicolons, three fields")
            << QByteArray("FontEd=Courier New;10;bu") << "Courier New,10,BU,0,clWindowText,204"
            << QByteArray("FontEd=Courier New,10,BU,0,clWindowText,204");
        QTest::newRow("font colour not a colour text")
            << QByteArray("FontEd=Arial,10,,0,Pink,204") << "Arial,10,,0,clWindowText,204"
            << QByteArray("FontEd=Arial,10,,0,clWindowText,204");
        // The character set after an unusable colour is not read, so 0 does not replace 204.
        QTest::newRow("character set after a bad colour not read")
            << QByteArray("FontEd=Arial,10,,0,Pink,0") << "Arial,10,,0,clWindowText,204"
            << QByteArray("FontEd=Arial,10,,0,clWindowText,204");
        // Pitch, colour and character set have no Qt field: they must come back unchanged.
        QTest::newRow("every field, kept through the window")
            << QByteArray("FontEd=Times,14,BIUS,2,$00123456,238") << "Times,14,BIUS,2,$00123456,238"
            << QByteArray("FontEd=Times,14,BIUS,2,$00123456,238");

        QTest::newRow("colour name in lower case")
            << QByteArray("BackColor=clteal") << "0x00808000" << QByteArray("BackColor=clTeal");
        QTest::newRow("white as a number")
            << QByteArray("BackColor=16777215") << "0x00ffffff" << QByteArray("BackColor=clWhite");
        QTest::newRow("not a colour text")
            << QByteArray("BackColor=teal") << "0x00f0f0f0" << QByteArray("BackColor=$00F0F0F0");
        QTest::newRow("system colour") << QByteArray("BackColor=$80000018") << "0x80000018"
                                       << QByteArray("BackColor=clInfoBk");

        for (const char* on : { "5", "-1", "0x1" })
            QTest::addRow("word wrap %s", on)
                << QByteArray("WordWrap=") + on << "on" << QByteArray("WordWrap=1");
        for (const char* off : { "true", "on", "0x", "0" })
            QTest::addRow("word wrap %s", off)
                << QByteArray("WordWrap=") + off << "off" << QByteArray("WordWrap=0");

        QTest::newRow("folder in Cyrillic")
            << QByteArray("MyDir=/home/u/Документы") << "/home/u/Документы"
            << QByteArray("MyDir=/home/u/Документы");
        QTest::newRow("empty folder") << QByteArray("MyDir=") << "" << QByteArray("MyDir=");
    }
    void storedLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, result);
        QFETCH(QByteArray, writtenBack);
        const QString key = QString::fromUtf8(line.left(line.indexOf('=')));

        Fixture f;
        f.write("Tarv.ini", "[Option]\n" + line + "\n");
        TForm1& form = f.start();
        QCOMPARE(applied(form, key), result);
        QVERIFY(!form.isMaximized());

        form.close();
        QVERIFY(!form.isVisible());
        QCOMPARE(storedLine(f.iniPath(), key.toUtf8()), writtenBack);
        QCOMPARE(f.dialogs.errors(), QStringList());
    }

    void allKeysTogether()
    {
        Fixture f;
        f.write("Tarv.ini",
            "[Option]\n"
            "PosSize=[50,60,450,360]\n"
            "FontEd=Arial,9,B,1,clRed,0\n"
            "BackColor=clYellow\n"
            "WordWrap=1\n"
            "MyDir=/srv/docs\n");
        TForm1& form = f.start();
        QCOMPARE(frameText(form), QStringLiteral("50,60,450,360"));
        QCOMPARE(form.REdit->fontValue().face, QStringLiteral("Arial"));
        QCOMPARE(form.REdit->textColor(), platform::ColorValue(0x000000FF));
        QCOMPARE(form.REdit->palette().color(QPalette::Text), QColor(Qt::red));
        QCOMPARE(form.REdit->palette().color(QPalette::Base), QColor(Qt::yellow));
        QVERIFY(form.REdit->wordWrap());
        QCOMPARE(f.panel(2), QString());
        QCOMPARE(MyDir, QStringLiteral("/srv/docs"));

        // Changes made during the run are what the close writes; the bounds are the frame's.
        form.move(70, 80);
        form.resize(500, 300);
        const QSize frame = form.frameGeometry().size() - form.size();
        form.N_WrapClick();
        MyDir = QStringLiteral("/srv/other");
        form.close();
        QCOMPARE(readBytes(f.iniPath()),
            QByteArray("[Option]\n"
                       "PosSize=[70,80,"
                + QByteArray::number(570 + frame.width()) + ','
                + QByteArray::number(380 + frame.height())
                + "]\n"
                  "FontEd=Arial,9,B,1,clRed,0\n"
                  "BackColor=clYellow\n"
                  "WordWrap=0\n"
                  "MyDir=/srv/other\n"));
    }

    void sizeLargerThanTheDesktopIsLimited_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("huge") << QByteArray("PosSize=0,0,1234567890,2000000000");
        QTest::newRow("widest numbers")
            << QByteArray("PosSize=$80000000,$80000000,$7FFFFFFF,$7FFFFFFF");
        QTest::newRow("upside down")
            << QByteArray("PosSize=$7FFFFFFF,$7FFFFFFF,$80000000,$80000000");
    }
    void sizeLargerThanTheDesktopIsLimited()
    {
        QFETCH(QByteArray, line);
        Fixture f;
        f.write("Tarv.ini", "[Option]\n" + line + '\n');
        TForm1& form = f.start();
        const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
        QVERIFY(form.frameGeometry().width() <= desktop.width());
        QVERIFY(form.frameGeometry().height() <= desktop.height());
        form.close();
        QCOMPARE(storedLine(f.iniPath(), "PosSize"), "PosSize=[" + frameText(form).toUtf8() + ']');
    }

    void closingMaximisedKeepsTheStoredBounds()
    {
        Fixture f;
        f.write("Tarv.ini", "[Option]\nPosSize=[10,20,610,420]\n");
        TForm1& form = f.start();
        form.showMaximized();
        QTRY_VERIFY(form.isMaximized());
        form.close();
        QVERIFY(!form.isVisible());
        QCOMPARE(storedLine(f.iniPath(), "PosSize"), QByteArray("PosSize=[10,20,610,420]"));

        // The next run opens in the normal state at those bounds.
        f.stop();
        TForm1& again = f.start();
        QVERIFY(!again.isMaximized());
        QCOMPARE(frameText(again), QStringLiteral("10,20,610,420"));
    }

    void closingMaximisedWithoutAFileLeavesPosSizeOut()
    {
        Fixture f;
        TForm1& form = f.start();
        form.showMaximized();
        QTRY_VERIFY(form.isMaximized());
        form.close();
        QByteArray expected = kFirstClose;
        expected.replace("PosSize=[200,200,800,600]\n", "");
        QCOMPARE(readBytes(f.iniPath()), expected);

        f.stop();
        QCOMPARE(frameText(f.start()), QStringLiteral("200,200,800,600"));
    }

    void handEditedFileKeepsItsOtherLines()
    {
        Fixture f;
        f.write("Tarv.ini",
            "; Tarv settings, edited by hand\r\n"
            "[Other]\r\n"
            "Key=value\r\n"
            "\r\n"
            "[option]\r\n"
            "; where my documents are\r\n"
            "MyDir = /tmp/docs\r\n"
            "Extra=kept\r\n"
            "WordWrap=1\r\n"
            "\r\n"
            "[Last]\r\n"
            "A=1\r\n");
        TForm1& form = f.start();
        QCOMPARE(MyDir, QStringLiteral("/tmp/docs"));
        QVERIFY(form.N_Wrap->isChecked());
        form.close();
        QCOMPARE(readBytes(f.iniPath()),
            QByteArray("; Tarv settings, edited by hand\r\n"
                       "[Other]\r\n"
                       "Key=value\r\n"
                       "\r\n"
                       "[option]\r\n"
                       "; where my documents are\r\n"
                       "MyDir=/tmp/docs\r\n"
                       "Extra=kept\r\n"
                       "WordWrap=1\r\n"
                       "PosSize=[200,200,800,600]\r\n"
                       "FontEd=Fixedsys,12,,0,clWindowText,204\r\n"
                       "BackColor=$00F0F0F0\r\n"
                       "\r\n"
                       "[Last]\r\n"
                       "A=1\r\n"));
    }

    void failedWriteKeepsTheWindowOpen()
    {
        Fixture f;
        // A folder where the file should be cannot be written, not even by root.
        QVERIFY(QDir().mkdir(f.iniPath()));
        TForm1& form = f.start();
        f.type("kept");
        f.dialogs.answers.push_back(platform::MessageAnswer::No);
        form.close();
        QCOMPARE(f.dialogs.errors(), QStringList { "Unable to write to " + f.iniPath() });
        QVERIFY(form.isVisible());
        QVERIFY(form.IniFile);
        QCOMPARE(f.text(), QStringLiteral("kept"));
        QCOMPARE(Changed, quint8(1));

        // Once the place can be written, the next close goes through the whole closing again.
        QVERIFY(QDir().rmdir(f.iniPath()));
        f.dialogs.answers.push_back(platform::MessageAnswer::No);
        form.close();
        QCOMPARE(f.dialogs.count(testkit::ScriptedDialogs::Kind::Question), 2);
        QVERIFY(!form.isVisible());
        QCOMPARE(readBytes(f.iniPath()), kFirstClose);
        QCOMPARE(f.dialogs.errors().size(), 1);
    }

    void settingsThatCannotBeWrittenDoNotTrapTheUser()
    {
        Fixture f;
        QVERIFY(QDir().mkdir(f.iniPath()));
        TForm1& form = f.start();
        const QStringList refused { "Unable to write to " + f.iniPath() };
        // The first refusal keeps the window open, as the program always did.
        f.key(Qt::Key_Escape);
        QCOMPARE(f.dialogs.errors(), refused);
        QVERIFY(form.isVisible());
        // The next close tries again, shows the failure, and ends the program all the same.
        f.key(Qt::Key_Escape);
        QCOMPARE(f.dialogs.errors(), refused + refused);
        QVERIFY(!form.isVisible());
        QVERIFY(QFileInfo(f.iniPath()).isDir());
    }

    void cancelledCloseWritesNothing()
    {
        Fixture f;
        TForm1& form = f.start();
        f.type("x");
        f.dialogs.answers.push_back(platform::MessageAnswer::Cancel);
        form.close();
        QVERIFY(form.isVisible());
        QVERIFY(!QFile::exists(f.iniPath()));
        QVERIFY(form.IniFile);
    }

    void printModeLeavesTheFileUntouched()
    {
        Fixture f;
        const QByteArray settings = "; hand-made\n[Option]\nPosSize=( 10 , 20 , 610 , 420 )\n"
                                    "WordWrap=on\nMyDir=/srv/docs";
        f.write("Tarv.ini", settings);
        const QString document = f.write("letter.txt", "Hello\r\n");
        TForm1& form = f.start({ "/p", document });
        QVERIFY(!form.isVisible());
        // Read after the printing, and applied to the window that is never shown.
        QCOMPARE(MyDir, QStringLiteral("/srv/docs"));
        QCOMPARE(frameText(form), QStringLiteral("10,20,610,420"));
        f.stop();
        QCOMPARE(readBytes(f.iniPath()), settings);
    }

    void userConfigFolderIsCreatedAtTheFirstWrite()
    {
        Fixture f;
        const QString path = f.path("config/tarv/Tarv.ini");
        setSettingsFilePathOverride(path);
        TForm1& form = f.start();
        QVERIFY(!QFile::exists(f.path("config")));
        form.close();
        QCOMPARE(readBytes(path), kFirstClose);
    }

    void settingsFilePlace_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<bool>("besideExists");
        QTest::addColumn<bool>("besideWritable");
        QTest::addColumn<bool>("userCopyExists");
        QTest::addColumn<bool>("inUserFolder");

        // installed, folder writable, file beside, file writable, user copy: user folder
        QTest::newRow("writable folder, no file yet")
            << false << true << false << false << false << false;
        QTest::newRow("writable folder and file")
            << false << true << true << true << false << false;
        QTest::newRow("read-only folder") << false << false << false << false << false << true;
        QTest::newRow("read-only folder with a file")
            << false << false << true << false << false << true;
        QTest::newRow("read-only file in a writable folder")
            << false << true << true << false << false << true;
        // A copy left by a run from a read-only folder must not hide the file beside the
        // program once that can be written again.
        QTest::newRow("user copy left over, writable folder")
            << false << true << true << true << true << false;
        QTest::newRow("user copy left over, writable folder, no file")
            << false << true << false << false << true << false;
        QTest::newRow("user copy, read-only folder")
            << false << false << false << false << true << true;
        QTest::newRow("user copy, read-only folder with a file")
            << false << false << true << false << true << true;
        // Root may write into an installed program's folder, and still nothing is written there;
        // a file beside it is read until the user's copy exists.
        QTest::newRow("installed, writable folder")
            << true << true << false << false << false << true;
        QTest::newRow("installed, writable folder and file")
            << true << true << true << true << false << true;
        QTest::newRow("installed, user copy") << true << true << true << true << true << true;
        QTest::newRow("installed, read-only folder")
            << true << false << true << false << false << true;
    }
    void settingsFilePlace()
    {
        QFETCH(bool, installed);
        QFETCH(bool, folderWritable);
        QFETCH(bool, besideExists);
        QFETCH(bool, besideWritable);
        QFETCH(bool, userCopyExists);
        QFETCH(bool, inUserFolder);

        QTemporaryDir dir;
        const QString program = dir.filePath("bin");
        const QString config = dir.filePath("config");
        QVERIFY(QDir().mkpath(program));
        const QString beside = program + "/Tarv.ini";
        const QString user = config + "/tarv/Tarv.ini";
        if (besideExists)
            testkit::writeBytes(beside, "[Option]\n");
        if (userCopyExists) {
            QVERIFY(QDir().mkpath(config + "/tarv"));
            testkit::writeBytes(user, "[Option]\n");
        }
        const auto canWrite = [&](const QString& path) {
            if (path == program)
                return folderWritable;
            if (path == beside)
                return besideWritable;
            return true;
        };
        const SettingsFilePlace place = settingsFilePlaceIn(program, config, installed, canWrite);
        QCOMPARE(place.path, inUserFolder ? user : beside);
        // Where the user's copy does not exist yet, the file beside the program is read.
        QCOMPARE(place.readFallback, inUserFolder ? beside : QString());
        // Choosing the place writes nothing: the copy is made by the first write.
        QCOMPARE(QFileInfo::exists(user), userCopyExists);
        QCOMPARE(QFileInfo::exists(config), userCopyExists);
    }

    void writableMeansTheSystemSaysSo()
    {
        QTemporaryDir dir;
        QVERIFY(canWritePath(dir.path()));
        QVERIFY(!canWritePath(dir.filePath("missing")));
        testkit::writeBytes(dir.filePath("file"), "x");
        QVERIFY(canWritePath(dir.filePath("file")));
        // No file can be made below a file, whoever asks.
        QVERIFY(!canWritePath(dir.filePath("file/bin")));
        // The executable's folder on this machine is one of the two places.
        const SettingsFilePlace place
            = settingsFilePlaceIn(dir.filePath("file/bin"), dir.path(), false, canWritePath);
        QCOMPARE(place.path, dir.filePath("tarv/Tarv.ini"));
    }

    // An installed program is told by its folder: a system folder of programs, or the bin
    // folder of a prefix that the install rules put the desktop entry into.
    void installedProgramFolder()
    {
        QVERIFY(isInstalledProgramFolder("/usr/bin"));
        QVERIFY(isInstalledProgramFolder("/usr/local/bin"));
        QVERIFY(!isInstalledProgramFolder("/usr"));
        QTemporaryDir prefix;
        QVERIFY(QDir().mkpath(prefix.filePath("bin")));
        QVERIFY(!isInstalledProgramFolder(prefix.filePath("bin")));
        // The build folder, where the tests run, is a folder of the program's own.
        QVERIFY(!isInstalledProgramFolder(QCoreApplication::applicationDirPath()));
        QVERIFY(QDir().mkpath(prefix.filePath("share/applications")));
        testkit::writeBytes(
            prefix.filePath("share/applications/org.example.tarvel.tarv.desktop"), "");
        QVERIFY(isInstalledProgramFolder(prefix.filePath("bin")));
        QVERIFY(isInstalledProgramFolder(prefix.filePath("bin/")));
        QVERIFY(!isInstalledProgramFolder(prefix.filePath("share")));
        QVERIFY(!isInstalledProgramFolder(prefix.filePath("missing")));
    }
};

QTEST_MAIN(TestOptions)
#include "test_options.moc"
