// The Settings menu's commands through real keys: font, text and background colours, the
// maximise toggle, the standard line length and the documents folder, and what Tarv.ini keeps.
#include "help/help_window.h"
#include "platform/font_value.h"
#include "platform/system_metrics.h"
#include "testkit/testkit.h"
#include "window/main_window.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPalette>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QtMath>

using Kind = testkit::ScriptedDialogs::Kind;
using testkit::Fixture;

namespace {

// The value of one key of the settings file, as its line holds it.
QByteArray iniLine(const Fixture& f, const QByteArray& key)
{
    // The whole file is split on '\n' only, so a CRLF line still ends in '\r' until trimmed; the
    // first line starting with the key and '=' wins, so a key that only begins with the same
    // letters never matches.
    for (const QByteArray& line : testkit::readBytes(f.iniPath()).split('\n')) {
        if (line.startsWith(QByteArray(key + "=")))
            return line.trimmed();
    }
    // A key missing from the file gives an empty value, which then fails against any expected
    // line.
    return {};
}

// Starts with these settings lines in section "Option" of Tarv.ini.
TForm1& startWithSettings(Fixture& f, const QByteArray& lines, const QStringList& arguments = {})
{
    // The section header ends in CRLF and each data row brings its own "\r\n", so every line
    // reaches the file with a CRLF ending; it is written before start so the program reads it at
    // startup.
    f.write("Tarv.ini", "[Option]\r\n" + lines);
    return f.start(arguments);
}

// Only family, point size, bold and italic are set; underline and strike-out stay off unless a
// caller sets them.
QFont makeFont(const QString& family, int points, bool bold, bool italic)
{
    QFont font(family, points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// The display lines of the whole text as the widget itself laid it out, an empty last line not
// counted.
int laidOutLines(const REdit& editor)
{
    // Sums each block's layout line count, so a wrapped paragraph counts as several display lines.
    int lines = 0;
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
        // A block's length includes its closing separator, so an empty block has length 1; only
        // the last block is skipped when empty, e.g. "a\n" gives two blocks and counts the first
        // only.
        if (block.next().isValid() || block.length() > 1)
            lines += block.layout()->lineCount();
    }
    return lines;
}

} // namespace

// Each test starts its own Fixture, queues the scripted dialog answers before pressing the key
// that opens the dialog, and reads Tarv.ini only after form.close().
class TestAppearanceCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Columns: the stored FontEd line, what the font dialog gives back (empty for Cancel), and the
    // FontEd line expected in Tarv.ini afterwards.
    void font_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<std::optional<platform::FontChoice>>("choice");
        QTest::addColumn<QByteArray>("kept");

        // The third field holds style letters; here the dialog's bold and italic join the stored U
        // and S as "BIUS", and the colour and last field are kept.
        const QByteArray red = "FontEd=Liberation Mono,11,US,2,clRed,204\r\n";
        QTest::newRow("colour, underline, strike-out and charset stay")
            << red
            << std::optional(platform::FontChoice { makeFont("DejaVu Serif", 14, true, true) })
            << QByteArray("FontEd=DejaVu Serif,14,BIUS,2,clRed,204");
        // The stored style is empty and the dialog returns underline and strike-out, yet only "I"
        // is written, so those two never come from the dialog.
        QTest::newRow("the dialog's effects are not taken")
            << QByteArray("FontEd=Liberation Mono,11,,0,$00563412,204\r\n")
            << std::optional(platform::FontChoice { [] {
                   QFont chosen = makeFont("DejaVu Sans", 9, false, true);
                   chosen.setUnderline(true);
                   chosen.setStrikeOut(true);
                   return chosen;
               }() })
            << QByteArray("FontEd=DejaVu Sans,9,I,0,$00563412,204");
        // Choosing the Greek script replaces the last field with 161 while the stored "US" stays.
        QTest::newRow("another script chosen")
            << red
            << std::optional(platform::FontChoice {
                   makeFont("DejaVu Sans", 10, false, false), QFontDatabase::Greek })
            << QByteArray("FontEd=DejaVu Sans,10,US,2,clRed,161");
        // The Latin script writes 0 in the last field, and bold adds B before the kept U and S.
        QTest::newRow("Latin script")
            << red
            << std::optional(platform::FontChoice {
                   makeFont("DejaVu Sans", 10, true, false), QFontDatabase::Latin })
            << QByteArray("FontEd=DejaVu Sans,10,BUS,2,clRed,0");
        // Cancel leaves the stored line as it was, without its CRLF since iniLine trims.
        QTest::newRow("cancel") << red << std::optional<platform::FontChoice>()
                                << QByteArray("FontEd=Liberation Mono,11,US,2,clRed,204");
        // A stored face this desktop lacks: the dialog shows, and gives back on OK, the face
        // drawn in its place.
        const QByteArray missing = "FontEd=Fixedsys,12,,0,clWindowText,204\r\n";
        // The family the desktop actually resolves for a default platform::FontValue's font; the
        // rows below return it from the dialog as the face shown in the missing one's place.
        const QString drawn = QFontInfo(platform::FontValue().toQFont()).family();
        // Same size, no style and the drawn face: nothing was chosen, so the stored Fixedsys line
        // is kept whole.
        QTest::newRow("a missing face stays when nothing is chosen")
            << missing << std::optional(platform::FontChoice { makeFont(drawn, 12, false, false) })
            << QByteArray("FontEd=Fixedsys,12,,0,clWindowText,204");
        // Only size and bold differ from the preset, so the face name stays Fixedsys while 16 and
        // B are taken.
        QTest::newRow("a missing face stays when only the size is chosen")
            << missing << std::optional(platform::FontChoice { makeFont(drawn, 16, true, false) })
            << QByteArray("FontEd=Fixedsys,16,B,0,clWindowText,204");
        // A face other than the drawn one replaces Fixedsys.
        QTest::newRow("a missing face gives way to another face chosen")
            << missing
            << std::optional(platform::FontChoice { makeFont("DejaVu Serif", 12, false, false) })
            << QByteArray("FontEd=DejaVu Serif,12,,0,clWindowText,204");
    }
    void font()
    {
        QFETCH(QByteArray, stored);
        QFETCH(std::optional<platform::FontChoice>, choice);
        QFETCH(QByteArray, kept);
        Fixture f;
        // The text colour is read before the dialog so that a font change, or a Cancel, can be
        // shown to leave it alone.
        TForm1& form = startWithSettings(f, stored);
        const QColor colour = form.REdit->palette().color(QPalette::Text);
        // Queued before Alt+F so the font dialog that the key opens finds its answer.
        f.dialogs.fonts.push_back(choice);
        f.key(Qt::Key_F, Qt::AltModifier);

        // Exactly one font dialog per Alt+F.
        QCOMPARE(f.dialogs.count(Kind::Font), 1);
        // The dialog is preset from the stored line as settingsFont parses it: family, size, bold
        // and italic.
        const QFont preset = f.dialogs.last(Kind::Font)->font;
        const QFont before = settingsFont(stored);
        QCOMPARE(preset.family(), before.family());
        QCOMPARE(preset.pointSize(), before.pointSize());
        QCOMPARE(preset.bold(), before.bold());
        QCOMPARE(preset.italic(), before.italic());
        // The text shows in the new font at once, in its colour.
        if (choice)
            QCOMPARE(QFontInfo(form.REdit->font()).family(), choice->font.family());
        // Holds for every row, Cancel included.
        QCOMPARE(form.REdit->palette().color(QPalette::Text), colour);
        // Closing comes first; the FontEd line is checked in the file only after it.
        form.close();
        QCOMPARE(iniLine(f, "FontEd"), kept);
    }

    void fontChangeRecountsDisplayLines()
    {
        Fixture f;
        // Thirty "word " make 150 characters; the file is three such lines, "short" and one more,
        // so 4 * 150 + 5 = 605 characters without line breaks.
        const QByteArray line = QByteArray("word ").repeated(30) + "\r\n";
        TForm1& form = startWithSettings(f, "FontEd=DejaVu Sans Mono,10,,0,clWindowText,204\r\n",
            { f.write("a.txt", line + line.repeated(2) + "short\r\n" + line) });
        // Word wrap on, so each long line breaks into a number of display lines that depends on
        // the font; F6 then fills panel 1 as "lines : characters".
        f.key(Qt::Key_W, Qt::ControlModifier);
        f.key(Qt::Key_F6);
        // QTRY because the widget's layout may lag behind the count; both must agree on display
        // lines.
        QTRY_COMPARE(laidOutLines(*form.REdit), f.panel(1).section(" : ", 0, 0).toInt());
        // The display-line count at 10 points, kept to show the larger font gives more.
        const int smallLines = laidOutLines(*form.REdit);
        // Caret at the end of the text, after the last CRLF.
        f.key(Qt::Key_End, Qt::ControlModifier);

        // A 16-point bold face is wider, so the same lines wrap into more display lines.
        f.dialogs.fonts.push_back(
            platform::FontChoice { makeFont("DejaVu Sans Mono", 16, true, false) });
        f.key(Qt::Key_F, Qt::AltModifier);
        // The count and the caret's line follow the new font at once, before anything is painted.
        const QString count = f.panel(1);
        const QString caret = f.panel(0);
        // The character count does not depend on the font: still 605.
        QCOMPARE(count.section(" : ", 1), QString::number(4 * 150 + 5));
        // The panel's line count is already the new one and the layout catches up to it.
        QTRY_COMPARE(laidOutLines(*form.REdit), count.section(" : ", 0, 0).toInt());
        QVERIFY(laidOutLines(*form.REdit) > smallLines);
        // The text ends in a CRLF, so the caret sits on the empty line that laidOutLines leaves
        // out: display line count + 1, column 1.
        QCOMPARE(caret, QString::number(laidOutLines(*form.REdit) + 1) + " : 1");
        // F6 again gives the same panel, so the count shown right after Alt+F was already up to
        // date.
        f.key(Qt::Key_F6);
        QCOMPARE(f.panel(1), count);
    }

    // Columns: the key with Ctrl (T for text, B for background), the stored line, the colour the
    // dialog is preset with, the colour chosen (empty for Cancel) and the line expected in
    // Tarv.ini.
    void colours_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QColor>("preset");
        QTest::addColumn<std::optional<QColor>>("chosen");
        QTest::addColumn<QByteArray>("kept");

        // The application palette supplies the presets for the system colours.
        const QPalette palette = QApplication::palette();
        const QColor blue(0x12, 0x34, 0x56);
        // With no FontEd stored, the text colour is preset from the palette's Text colour;
        // choosing 12 34 56 writes the bytes reversed as $00563412, inside a whole FontEd line
        // with face Fixedsys, size 12.
        QTest::newRow("text from the system's window-text colour")
            << int(Qt::Key_T) << QByteArray() << palette.color(QPalette::Text)
            << std::optional(blue) << QByteArray("FontEd=Fixedsys,12,,0,$00563412,204");
        // A colour that has a name is stored by that name, here clRed, not in the $ form.
        QTest::newRow("text from a fixed colour, to a named one")
            << int(Qt::Key_T) << QByteArray("FontEd=Fixedsys,12,,0,$00563412,204\r\n") << blue
            << std::optional(QColor(Qt::red)) << QByteArray("FontEd=Fixedsys,12,,0,clRed,204");
        QTest::newRow("text, cancelled")
            << int(Qt::Key_T) << QByteArray("FontEd=Fixedsys,12,,0,$00563412,204\r\n") << blue
            << std::optional<QColor>() << QByteArray("FontEd=Fixedsys,12,,0,$00563412,204");
        // With no BackColor stored the preset is F0F0F0.
        QTest::newRow("background at its default")
            << int(Qt::Key_B) << QByteArray() << QColor(0xF0, 0xF0, 0xF0) << std::optional(blue)
            << QByteArray("BackColor=$00563412");
        // clBtnFace is preset from the palette's Button colour; 0, 0x80, 0x80 is stored as clTeal.
        QTest::newRow("background from a system colour")
            << int(Qt::Key_B) << QByteArray("BackColor=clBtnFace\r\n")
            << palette.color(QPalette::Button) << std::optional(QColor(0, 0x80, 0x80))
            << QByteArray("BackColor=clTeal");
        // Cancel keeps the system colour's name.
        QTest::newRow("background, cancelled")
            << int(Qt::Key_B) << QByteArray("BackColor=clBtnFace\r\n")
            << palette.color(QPalette::Button) << std::optional<QColor>()
            << QByteArray("BackColor=clBtnFace");
    }
    void colours()
    {
        QFETCH(int, key);
        QFETCH(QByteArray, stored);
        QFETCH(QColor, preset);
        QFETCH(std::optional<QColor>, chosen);
        QFETCH(QByteArray, kept);
        Fixture f;
        TForm1& form = startWithSettings(f, stored);
        // Ctrl+T acts on the text colour, any other key in these rows on the Base colour that
        // fills the background.
        const QPalette::ColorRole role = key == Qt::Key_T ? QPalette::Text : QPalette::Base;
        const QColor before = form.REdit->palette().color(role);
        f.dialogs.colors.push_back(chosen);
        f.key(key, Qt::ControlModifier);

        QCOMPARE(f.dialogs.count(Kind::Color), 1);
        // The dialog is preset with the colour in force.
        QCOMPARE(f.dialogs.last(Kind::Color)->color, preset);
        // Shown at once.
        QCOMPARE(form.REdit->palette().color(role), chosen.value_or(before));
        form.close();
        // The key is the part of the expected line before '=', e.g. "BackColor".
        QCOMPARE(iniLine(f, kept.left(kept.indexOf('='))), kept);
    }

    // Columns: how the window is before F4, how many presses, the window state after them, and the
    // N_MaxMin item's caption and image index after them.
    void maximiseToggle_data()
    {
        QTest::addColumn<QString>("before"); // how the window is before F4
        QTest::addColumn<int>("presses");
        QTest::addColumn<Qt::WindowState>("state");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("image");

        // One press from normal maximises; two return to normal.
        QTest::newRow("normal") << "normal" << 1 << Qt::WindowMaximized << "Восстановить" << 21;
        QTest::newRow("twice") << "normal" << 2 << Qt::WindowNoState << "Развернуть" << 20;
        // Maximised without the menu, one F4 restores, so the toggle follows the window's state
        // and not a count of presses.
        QTest::newRow("maximised by its title bar")
            << "maximised" << 1 << Qt::WindowNoState << "Развернуть" << 20;
        // A minimised window stays minimised and the item shows the same caption and image as for
        // a normal window.
        QTest::newRow("minimised") << "minimised" << 1 << Qt::WindowMinimized << "Развернуть" << 20;
        // With the help window active, F4 leaves the main window unmaximised.
        QTest::newRow("help window active")
            << "help" << 1 << Qt::WindowNoState << "Развернуть" << 20;
    }
    void maximiseToggle()
    {
        QFETCH(QString, before);
        QFETCH(int, presses);
        QFETCH(Qt::WindowState, state);
        QFETCH(QString, caption);
        QFETCH(int, image);
        Fixture f;
        TForm1& form = f.start();
        if (before == "maximised")
            form.showMaximized();
        if (before == "minimised")
            form.showMinimized();
        if (before == "help") {
            f.help().show();
            QApplication::setActiveWindow(&f.help());
            // Waits until the help window is really active before F4 is pressed.
            QVERIFY(QTest::qWaitForWindowActive(&f.help()));
        }
        for (int i = 0; i < presses; ++i)
            f.key(Qt::Key_F4);
        QCOMPARE(form.windowState(), state);
        QCOMPARE(form.N_MaxMin->caption(), caption);
        QCOMPARE(form.N_MaxMin->imageIndex(), image);
    }

    // One fixed-pitch and two proportional faces, so the expected width has to come from the
    // font's own metrics.
    void standardLineLength_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("fixed pitch") << QByteArray("FontEd=DejaVu Sans Mono,10,,0,clRed,204\r\n");
        QTest::newRow("proportional, bold")
            << QByteArray("FontEd=DejaVu Serif,15,B,0,clRed,204\r\n");
        QTest::newRow("proportional, narrow digits")
            << QByteArray("FontEd=Nimbus Sans Narrow,20,,0,clRed,204\r\n");
    }
    void standardLineLength()
    {
        QFETCH(QByteArray, stored);
        Fixture f;
        // Seventy characters and a line break, then one more character.
        const QByteArray line = QByteArray("1234567890").repeated(7);
        // PosSize gives a known start position and size; word wrap stays on for the check that
        // only longer lines wrap.
        TForm1& form = startWithSettings(f, stored + "PosSize=[100,50,1100,650]\r\nWordWrap=1\r\n",
            { f.write("a.txt", line + "\r\n" + line + "1") });
        // Kept to show Alt+R changes the width alone.
        const QRect before(form.pos(), form.size());
        f.key(Qt::Key_R, Qt::AltModifier);
        // A standard line shows whole, even with word wrap on; a longer one does not.
        QTRY_COMPARE(form.REdit->viewport()->width(),
            form.width() - platform::scrollBarWidth() - 2 * platform::edgeThickness());
        // The seventy-digit line fits on one display line and the 71-character one wraps into two:
        // 1 + 2 = 3.
        QCOMPARE(form.REdit->lineCount(), 3);

        // The width of the seventy digits as one run of text in the editor's font, whole pixels.
        const int digits = qCeil(QFontMetricsF(form.REdit->font())
                                     .horizontalAdvance(QStringLiteral("1234567890").repeated(7)));
        const int textMargins = 2 * 2; // the editor keeps 2 pixels around the text
        // Width = scroll bar + the seventy digits + both frame edges + 1 + the 4 pixels of text
        // margins.
        QCOMPARE(form.width(),
            platform::scrollBarWidth() + digits + 2 * platform::edgeThickness() + 1 + textMargins);
        QCOMPARE(form.x(), before.x());
        QCOMPARE(form.y(), before.y());
        QCOMPARE(form.height(), before.height());
        // The resize label stays hidden after Alt+R.
        QVERIFY(!form.Lab_Resize->isVisible());
    }

    // Columns: the stored MyDir, the text the folder dialog shows, and whether it answers OK.
    void documentsFolder_data()
    {
        QTest::addColumn<QString>("myDir"); // "<dir>" stands for an existing folder
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("ok");

        // Only a stored value that is an existing folder is named in the text; empty, vanished and
        // file values all get the plain request.
        const QString current = "Текущая папка документов:\n\"<dir>\".";
        QTest::newRow("existing folder, OK") << "<dir>" << current << true;
        QTest::newRow("existing folder, cancel") << "<dir>" << current << false;
        QTest::newRow("empty") << ""
                               << "Выберите папку." << false;
        QTest::newRow("folder gone, OK") << "<dir>/gone"
                                         << "Выберите папку." << true;
        QTest::newRow("a file, not a folder") << "<dir>/a.txt"
                                              << "Выберите папку." << false;
    }
    void documentsFolder()
    {
        QFETCH(QString, myDir);
        QFETCH(QString, title);
        QFETCH(bool, ok);
        Fixture f;
        // A real folder holding a.txt stands for "<dir>", and the folder the dialog answers has a
        // space in its name.
        const QString dir = f.path("docs");
        QDir().mkpath(dir);
        f.write("docs/a.txt", "x");
        const QString chosen = f.path("chosen folder");
        QDir().mkpath(chosen);
        myDir.replace("<dir>", dir);
        TForm1& form = startWithSettings(f, "MyDir=" + myDir.toUtf8() + "\r\n");
        // An empty optional makes the folder dialog cancel.
        f.dialogs.folders.push_back(ok ? std::optional(chosen) : std::nullopt);
        f.key(Qt::Key_D, Qt::ControlModifier);

        QCOMPARE(f.dialogs.count(Kind::Folder), 1);
        // The dialog text gets the same "<dir>" substitution as the stored value.
        QCOMPARE(f.dialogs.last(Kind::Folder)->text, title.replace("<dir>", dir));
        // Cancel keeps the stored value as it was, even when it is empty, gone or a file.
        const QString kept = ok ? chosen : myDir;
        QCOMPARE(MyDir, kept);
        // The file dialogs start there (a new document has no folder of its own).
        f.key(Qt::Key_O, Qt::ControlModifier);
        // Ctrl+O on a new document starts where MyDir points when that is a folder; otherwise,
        // e.g. for "<dir>/a.txt", the current directory.
        QCOMPARE(f.dialogs.last(Kind::Open)->file.initialFolder,
            QFileInfo(kept).isDir() ? kept : QDir::currentPath());
        form.close();
        // The value written back on close is the one kept, chosen or not.
        QCOMPARE(iniLine(f, "MyDir"), "MyDir=" + kept.toUtf8());
    }

private:
    static QFont settingsFont(const QByteArray& lines)
    {
        const QList<QByteArray> fields = lines.mid(lines.indexOf('=') + 1).trimmed().split(',');
        return makeFont(QString::fromUtf8(fields[0]), fields[1].toInt(), fields[2].contains('B'),
            fields[2].contains('I'));
    }
};

QTEST_MAIN(TestAppearanceCommands)
#include "test_appearance_commands.moc"
