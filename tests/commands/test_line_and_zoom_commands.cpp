// SPDX-License-Identifier: GPL-3.0-or-later
// Go to a line (Ctrl+G) and the session's zoom (Ctrl+=, Ctrl+-, Ctrl+0, Ctrl+wheel) through the
// real window: the caret panel, the statistics, the status bar's context menu and Tarv.ini.
#include "platform/system_metrics.h"
#include "testkit/testkit.h"
#include "window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QWheelEvent>
#include <QtMath>

using Kind = testkit::ScriptedDialogs::Kind;
using testkit::Fixture;

namespace {

// Index of the status bar panel that shows the caret as "line : column", for example "6 : 1" after
// Ctrl+End in a five-line text that ends with a line break.
constexpr int kCaretPanel = 0;
// Index of the status bar panel with the statistics; its first number is the line count, the same
// number the go-to-line dialog is given.
constexpr int kStatPanel = 1;
// A Tarv.ini settings line storing a 12-point monospace font; the zoom tests count steps from 12.
// It ends in "\r\n" so more settings can be appended with +.
const QByteArray kMonoFont = "FontEd=DejaVu Sans Mono,12,,0,clWindowText,204\r\n";

// Writes Tarv.ini as an [Option] section holding the given lines, writes a.txt with the given
// bytes, and starts the window with that file open. Each settings line must carry its own "\r\n",
// because they are simply concatenated.
TForm1& startWith(Fixture& f, const QByteArray& settings, const QByteArray& text)
{
    f.write("Tarv.ini", "[Option]\r\n" + settings);
    return f.start({ f.write("a.txt", text) });
}

// Reads Tarv.ini from disk, so it only sees what the window saved, after f.stop(). It returns the
// first "key=" line with the trailing '\r' trimmed off, or an empty array if there is none.
// Matching on key + "=" keeps "FontEd" from matching a longer key that starts with it.
QByteArray iniLine(const Fixture& f, const QByteArray& key)
{
    for (const QByteArray& line : testkit::readBytes(f.iniPath()).split('\n')) {
        if (line.startsWith(QByteArray(key + "=")))
            return line.trimmed();
    }
    return {};
}

// Finds the status bar's context menu by object name, then one of its actions by object name.
// Either lookup can fail and yield nullptr, which the callers turn into a named QVERIFY2 failure.
QAction* menuAction(TForm1& form, const char* name)
{
    auto* menu = form.SBar->findChild<QMenu*>(QStringLiteral("CodePageMenu"));
    return menu ? menu->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
}

// A paragraph of words that wraps into many rows at the window's width.
QByteArray wrappedParagraph() { return QByteArray("word ").repeated(400).trimmed(); }

// Sends a synchronous wheel event with Control held to the editor's viewport at (10, 10). angle is
// the vertical angleDelta in eighths of a degree, so 120 is one notch and 60 is half a notch; no
// pixel delta is given.
void ctrlWheel(TForm1& form, int angle)
{
    QWidget* viewport = form.REdit->viewport();
    const QPointF at(10, 10);
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

} // namespace

class TestLineAndZoomCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void goToLine_data()
    {
        QTest::addColumn<qint64>("typed");
        QTest::addColumn<QString>("caret"); // the caret panel after Enter

        QTest::newRow("line 1") << qint64(1) << "1 : 1";
        QTest::newRow("a middle line") << qint64(3) << "3 : 1";
        QTest::newRow("the last line") << qint64(5) << "5 : 1";
        QTest::newRow("beyond the end goes to the last line") << qint64(6) << "5 : 1";
        QTest::newRow("far beyond the end") << qint64(999999999999) << "5 : 1";
        QTest::newRow("0 goes to line 1") << qint64(0) << "1 : 1";
    }
    // Ctrl+End first puts the caret on the empty sixth row after the final line break, so the
    // dialog's current line (6) differs from its line count (5).
    void goToLine()
    {
        QFETCH(qint64, typed);
        QFETCH(QString, caret);
        Fixture f;
        TForm1& form = startWith(f, kMonoFont, "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
        f.key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(f.panel(kCaretPanel), QStringLiteral("6 : 1"));
        // The answer is queued before Ctrl+G, because the scripted dialog takes it when the
        // command asks.
        f.dialogs.lineNumbers.push_back(typed);
        f.key(Qt::Key_G, Qt::ControlModifier);

        const auto* request = f.dialogs.last(Kind::LineNumber);
        QVERIFY(request);
        QCOMPARE(request->caption, QStringLiteral("Перейти к строке"));
        QCOMPARE(request->lineCount, 5); // as the statistics count them
        QCOMPARE(request->current, 6);
        QCOMPARE(f.panel(kCaretPanel), caret);
        QVERIFY(!form.REdit->textCursor().hasSelection());
        // The text reads back with "\n" for each CRLF, so an exact match proves the typed number
        // and Ctrl+G left no characters behind.
        QCOMPARE(f.text(), QStringLiteral("one\ntwo\nthree\nfour\nfive\n")); // nothing typed
    }

    // Down moves the caret from 0 to the start of "two", which is position 4: "one" plus one
    // newline character.
    void cancelLeavesTheCaret()
    {
        Fixture f;
        TForm1& form = startWith(f, kMonoFont, "one\r\ntwo\r\nthree");
        f.key(Qt::Key_Down);
        f.key(Qt::Key_G, Qt::ControlModifier); // no answer scripted: cancelled
        QCOMPARE(f.dialogs.count(Kind::LineNumber), 1);
        QCOMPARE(f.panel(kCaretPanel), QStringLiteral("2 : 1"));
        QCOMPARE(form.REdit->textCursor().position(), 4);
    }

    // With no file and no text, the dialog is offered 0 lines. The scripted 5 still lands the
    // caret on "1 : 1", the only line there is.
    void goToLineInAnEmptyDocument()
    {
        Fixture f;
        f.start();
        f.dialogs.lineNumbers.push_back(5);
        f.key(Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(f.dialogs.last(Kind::LineNumber)->lineCount, 0);
        QCOMPARE(f.panel(kCaretPanel), QStringLiteral("1 : 1"));
    }

    void goToLineCountsDisplayLinesWithWordWrap()
    {
        // With word wrap on, a number is a display line, as the caret panel and the statistics
        // count them: line 3 is the third row of the wrapped paragraph.
        Fixture f;
        // The paragraph is 400 words joined by spaces, 1999 characters long, so it wraps into more
        // than four rows at the window's width.
        TForm1& form = startWith(f, kMonoFont + "WordWrap=1\r\n", wrappedParagraph() + "\r\nend");
        const int lines = form.REdit->lineCount();
        QVERIFY(lines > 4);
        f.dialogs.lineNumbers.push_back(3);
        f.key(Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(f.dialogs.last(Kind::LineNumber)->lineCount, lines);
        QCOMPARE(f.panel(kCaretPanel), QStringLiteral("3 : 1"));
        const QTextBlock first = form.REdit->document()->firstBlock();
        // lineAt(2) is the paragraph's third row, counted from zero. The first block starts at
        // document position 0, so the row's textStart is also the caret's document position.
        QCOMPARE(form.REdit->textCursor().position(), first.layout()->lineAt(2).textStart());
        // The last line, beyond the paragraph, is the text line after it.
        f.dialogs.lineNumbers.push_back(lines + 10);
        f.key(Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(f.panel(kCaretPanel), QString::number(lines) + QStringLiteral(" : 1"));
        QCOMPARE(form.REdit->textCursor().position(), first.next().position());
    }

    void statusBarMenuItems()
    {
        // The commands beyond the menus are in the status bar's context menu with their keys,
        // and act as the keys do.
        Fixture f;
        TForm1& form = startWith(f, kMonoFont, "one\r\ntwo\r\nthree");
        const std::pair<const char*, QString> items[] = {
            { "GoToLine", QStringLiteral("Перейти к строке…\tCtrl+G") },
            { "ZoomIn", QStringLiteral("Увеличить шрифт\tCtrl+=") },
            { "ZoomOut", QStringLiteral("Уменьшить шрифт\tCtrl+-") },
            { "ZoomReset", QStringLiteral("Обычный размер шрифта\tCtrl+0") },
        };
        for (const auto& [name, text] : items) {
            QAction* action = menuAction(form, name);
            QVERIFY2(action, name);
            QCOMPARE(action->text(), text);
            QVERIFY(action->shortcut().isEmpty()); // the keys go through the command table
        }
        f.dialogs.lineNumbers.push_back(2);
        menuAction(form, "GoToLine")->trigger();
        QCOMPARE(f.panel(kCaretPanel), QStringLiteral("2 : 1"));
        menuAction(form, "ZoomIn")->trigger();
        // One zoom step is one point: 12 becomes 13, and the reset returns to the stored 12.
        QCOMPARE(form.REdit->font().pointSize(), 13);
        menuAction(form, "ZoomReset")->trigger();
        QCOMPARE(form.REdit->font().pointSize(), 12);
    }

    // The key and modifiers are stored as int columns and rebuilt in zoomKeys. Each press moves
    // one point within 6 to 72: 12 + 3 gives 15, 70 + 5 stops at 72, and 8 − 5 stops at 6. A
    // stored 96 is never pushed further out, and a single step down from it jumps to 72 rather
    // than 95.
    void zoomKeys_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("shown"); // points after the presses

        const QByteArray twelve = kMonoFont;
        const int ctrl = int(Qt::ControlModifier);
        const int keypad = int(Qt::ControlModifier | Qt::KeypadModifier);
        QTest::newRow("Ctrl+=") << twelve << int(Qt::Key_Equal) << ctrl << 3 << 15;
        QTest::newRow("Ctrl++ (with Shift)")
            << twelve << int(Qt::Key_Plus) << int(Qt::ControlModifier | Qt::ShiftModifier) << 1
            << 13;
        QTest::newRow("keypad +") << twelve << int(Qt::Key_Plus) << keypad << 2 << 14;
        QTest::newRow("Ctrl+-") << twelve << int(Qt::Key_Minus) << ctrl << 2 << 10;
        QTest::newRow("keypad -") << twelve << int(Qt::Key_Minus) << keypad << 1 << 11;
        QTest::newRow("no larger than 72 points")
            << QByteArray("FontEd=DejaVu Sans Mono,70,,0,clWindowText,204\r\n")
            << int(Qt::Key_Equal) << ctrl << 5 << 72;
        QTest::newRow("no smaller than 6 points")
            << QByteArray("FontEd=DejaVu Sans Mono,8,,0,clWindowText,204\r\n") << int(Qt::Key_Minus)
            << ctrl << 5 << 6;
        QTest::newRow("a stored size beyond the bounds goes only back towards them")
            << QByteArray("FontEd=DejaVu Sans Mono,96,,0,clWindowText,204\r\n")
            << int(Qt::Key_Equal) << ctrl << 2 << 96;
        QTest::newRow("a stored size beyond the bounds steps into them")
            << QByteArray("FontEd=DejaVu Sans Mono,96,,0,clWindowText,204\r\n")
            << int(Qt::Key_Minus) << ctrl << 1 << 72;
    }
    // Besides the size, the test checks that the family is kept and that no zoom key was typed
    // into the text. Ctrl+0 must then restore the whole stored font, not just its size.
    void zoomKeys()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, presses);
        QFETCH(int, shown);
        Fixture f;
        TForm1& form = startWith(f, stored, "some text");
        const QFont before = form.REdit->font();
        for (int i = 0; i < presses; ++i)
            f.key(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(form.REdit->font().pointSize(), shown);
        QCOMPARE(form.REdit->font().family(), before.family());
        QCOMPARE(f.text(), QStringLiteral("some text")); // no key reached the text
        // Ctrl+0 goes back to the stored size.
        f.key(Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(form.REdit->font(), before);
    }

    // The 200 lines give the editor a scroll bar, so an unhandled wheel event would move it. Two
    // full notches take the font from 12 to 14. A half notch back changes nothing yet, and the
    // second half completes a step down to 13.
    void ctrlWheelZooms()
    {
        Fixture f;
        TForm1& form = startWith(f, kMonoFont, QByteArray("line\r\n").repeated(200));
        const int top = form.REdit->verticalScrollBar()->value();
        ctrlWheel(form, 120);
        ctrlWheel(form, 120);
        QCOMPARE(form.REdit->font().pointSize(), 14);
        // A touchpad's small turns add up to a step.
        ctrlWheel(form, -60);
        QCOMPARE(form.REdit->font().pointSize(), 14);
        ctrlWheel(form, -60);
        QCOMPARE(form.REdit->font().pointSize(), 13);
        QCOMPARE(form.REdit->verticalScrollBar()->value(), top); // zoomed, not scrolled
    }

    void zoomIsForTheSession()
    {
        // Tarv.ini keeps the stored font, and the font dialog starts from it.
        Fixture f;
        // The stored font is 11 points and bold (the B field). Four zoom steps show 15, while the
        // font dialog is still handed the stored 11-point bold font.
        TForm1& form = startWith(f, "FontEd=DejaVu Sans Mono,11,B,0,clRed,204\r\n", "text");
        for (int i = 0; i < 4; ++i)
            f.key(Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(form.REdit->font().pointSize(), 15);
        f.key(Qt::Key_F, Qt::AltModifier); // the font dialog, cancelled
        const auto* request = f.dialogs.last(Kind::Font);
        QVERIFY(request);
        QCOMPARE(request->font.pointSize(), 11);
        QVERIFY(request->font.bold());
        QCOMPARE(form.REdit->font().pointSize(), 15); // cancel keeps the zoom
        // Stopping saves Tarv.ini, and the FontEd line must come back unchanged: the zoomed 15 is
        // never written.
        f.stop();
        QCOMPARE(iniLine(f, "FontEd"), QByteArray("FontEd=DejaVu Sans Mono,11,B,0,clRed,204"));
    }

    // Once a font is chosen, the 9-point font becomes the size that Ctrl+0 returns to. So one step
    // up and a reset end at 9, not at the old stored 12.
    void aChosenFontEndsTheZoom()
    {
        Fixture f;
        TForm1& form = startWith(f, kMonoFont, "text");
        f.key(Qt::Key_Equal, Qt::ControlModifier);
        f.dialogs.fonts.push_back(
            platform::FontChoice { QFont(QStringLiteral("DejaVu Serif"), 9) });
        f.key(Qt::Key_F, Qt::AltModifier);
        QCOMPARE(form.REdit->font().pointSize(), 9);
        f.key(Qt::Key_Equal, Qt::ControlModifier);
        f.key(Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(form.REdit->font().pointSize(), 9);
    }

    void wrappedLinesFollowTheZoom()
    {
        // With word wrap on, the display lines are the zoomed font's: the statistics and the
        // caret panel follow, counted as after a resize.
        Fixture f;
        // A bigger font fits fewer characters per row, so six steps up must give more display
        // lines. The panels are compared with QTRY because their counts can settle after the key
        // events. The caret sits after the three letters of "end", hence column 4.
        TForm1& form = startWith(f, kMonoFont + "WordWrap=1\r\n", wrappedParagraph() + "\r\nend");
        f.key(Qt::Key_End, Qt::ControlModifier);
        const int before = form.REdit->lineCount();
        QCOMPARE(f.panel(kStatPanel), QString::number(before) + QStringLiteral(" : 2002"));
        QCOMPARE(f.panel(kCaretPanel), QString::number(before) + QStringLiteral(" : 4"));
        for (int i = 0; i < 6; ++i)
            f.key(Qt::Key_Equal, Qt::ControlModifier);
        const int after = form.REdit->lineCount();
        QVERIFY(after > before);
        QTRY_COMPARE(f.panel(kStatPanel), QString::number(after) + QStringLiteral(" : 2002"));
        QTRY_COMPARE(f.panel(kCaretPanel), QString::number(after) + QStringLiteral(" : 4"));
        // The caret stays in view as the text grows around it.
        QVERIFY(form.REdit->viewport()->rect().contains(form.REdit->cursorRect()));
        // What the caret panel names, go to a line finds.
        f.dialogs.lineNumbers.push_back(after);
        // Ctrl+Home first moves the caret away, so reaching "after : 1" shows that the jump, not
        // the old position, placed it there.
        f.key(Qt::Key_Home, Qt::ControlModifier);
        f.key(Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(f.panel(kCaretPanel), QString::number(after) + QStringLiteral(" : 1"));
    }

    void standardLineLengthFollowsTheZoom()
    {
        // "Seventy characters wide" measures the zoomed font: a standard line shows whole.
        Fixture f;
        // Two lines of 70 and 71 digits: at the standard width, the first fits on one row and the
        // second wraps once, giving 3 display lines.
        const QByteArray line = QByteArray("1234567890").repeated(7);
        TForm1& form = startWith(f, kMonoFont + "PosSize=[100,50,700,650]\r\nWordWrap=1\r\n",
            line + "\r\n" + line + "1");
        for (int i = 0; i < 4; ++i)
            f.key(Qt::Key_Equal, Qt::ControlModifier);
        f.key(Qt::Key_R, Qt::AltModifier);
        // QTRY waits for the resize triggered by Alt+R to reach the viewport before widths are
        // compared.
        QTRY_COMPARE(form.REdit->viewport()->width(),
            form.width() - platform::scrollBarWidth() - 2 * platform::edgeThickness());
        QCOMPARE(form.REdit->font().pointSize(), 16);
        QCOMPARE(form.REdit->lineCount(), 3);
        // The expected width is built from the zoomed 16-point font's advance for 70 digits,
        // rounded up, plus the scroll bar, both edges and the fixed margins in the formula below.
        const int digits
            = qCeil(QFontMetricsF(form.REdit->font()).horizontalAdvance(QString::fromLatin1(line)));
        QCOMPARE(form.width(),
            platform::scrollBarWidth() + digits + 2 * platform::edgeThickness() + 1 + 2 * 2);
    }
};

QTEST_MAIN(TestLineAndZoomCommands)
#include "test_line_and_zoom_commands.moc"
