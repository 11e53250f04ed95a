// SPDX-License-Identifier: GPL-3.0-or-later
// The Edit menu's commands through real keys: plain text in and out of the clipboard, delete,
// delete line, select all, date and time, word wrap, undo and redo.
#include "commands/date_text.h"
#include "platform/clipboard.h"
#include "platform/locale_settings.h"
#include "testkit/testkit.h"
#include "window/find_dialogs.h"
#include "window/main_window.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using testkit::Fixture;

namespace {

// The application's clipboard, read directly so tests can see exactly which formats a command
// wrote or left alone.
QClipboard& clipboard() { return *QGuiApplication::clipboard(); }

// Puts formats of another program on the clipboard.
void offer(const QString& text, const QString& html = {}, bool image = false)
{
    auto* data = new QMimeData;
    // A null string skips its format, so QString() leaves text/plain out while "" still offers an
    // empty one. The image is a 4x4 red picture whose first pixel a later test checks.
    if (!text.isNull())
        data->setText(text);
    if (!html.isNull())
        data->setHtml(html);
    if (image) {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        data->setImageData(picture);
    }
    // The clipboard takes ownership of data, so it is not deleted here.
    clipboard().setMimeData(data);
}

QStringList formats()
{
    // This is empty when the clipboard has no mime data. Tests compare it before and after a
    // command to show the clipboard was not rewritten.
    const QMimeData* data = clipboard().mimeData();
    return data ? data->formats() : QStringList();
}

// Starts with a text loaded from a file (Changed 0), the selection from anchor to caret.
TForm1& startWith(Fixture& f, const QString& text, int anchor = 0, int caret = -1)
{
    // The file gets CR LF line ends and Latin-1 bytes. A caret of -1 puts the caret on the anchor
    // with nothing selected.
    QString bytes = text;
    TForm1& form = f.start({ f.write("a.txt", bytes.replace("\n", "\r\n").toLatin1()) });
    QTextCursor cursor = form.REdit->textCursor();
    cursor.setPosition(anchor);
    // KeepAnchor makes anchor..caret the selection: anchor 1 and caret 4 on "ab\ncd\nef" select
    // "b\nc".
    cursor.setPosition(caret < 0 ? anchor : caret, QTextCursor::KeepAnchor);
    form.REdit->setTextCursor(cursor);
    return form;
}

} // namespace

class TestEditCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The clipboard is cleared before each test so formats from an earlier test cannot pass for
    // this one's.
    void init() { clipboard().clear(); }
    // The switch is reset here as well, because a failing QCOMPARE returns before a test's own
    // reset and would leave the clipboard unavailable for the tests after it.
    void cleanup() { platform::setClipboardUnavailableForTesting(false); }

    // The platform's clipboard: text/plain alone in, text/plain only out.
    void clipboardPlainText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("image");
        // read is what clipboardText returns: the text/plain part when there is one, otherwise an
        // empty string. HTML and images are ignored.
        QTest::addColumn<QString>("read");
        QTest::newRow("text") << "abc" << QString() << false << "abc";
        QTest::newRow("html and text") << "bold"
                                       << "<b>bold</b>" << false << "bold";
        QTest::newRow("html alone") << QString() << "<b>bold</b>" << false << "";
        QTest::newRow("image alone") << QString() << QString() << true << "";
        QTest::newRow("empty text") << "" << QString() << false << "";
    }
    void clipboardPlainText()
    {
        QFETCH(QString, text);
        QFETCH(QString, html);
        QFETCH(bool, image);
        QFETCH(QString, read);
        offer(text, html, image);
        QCOMPARE(platform::clipboardText(), read);
        // Writing replaces everything: afterwards text/plain is the only format, and the Cyrillic
        // text and its LF come back unchanged both ways.
        platform::setClipboardText(QStringLiteral("новый\nтекст"));
        QCOMPARE(formats(), QStringList { "text/plain" });
        QCOMPARE(clipboard().text(), QStringLiteral("новый\nтекст"));
        QCOMPARE(platform::clipboardText(), QStringLiteral("новый\nтекст"));
    }

    void fileListIsNoText()
    {
        auto* data = new QMimeData;
        // A list of file URLs is not text, so clipboardText gives an empty string.
        data->setUrls({ QUrl::fromLocalFile("/tmp/a.txt") });
        clipboard().setMimeData(data);
        QCOMPARE(platform::clipboardText(), QString());
    }

    void cutAndCopyLeavePlainText_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("left");
        // left is wholeText after the key, which shows CR LF line ends, while the clipboard gets
        // LF ("b\nc").
        QTest::newRow("copy") << int(Qt::Key_C) << "ab\r\ncd\r\nef";
        QTest::newRow("cut") << int(Qt::Key_X) << "ad\r\nef";
    }
    void cutAndCopyLeavePlainText()
    {
        QFETCH(int, key);
        QFETCH(QString, left);
        Fixture f;
        // Old content in all three formats shows that cut and copy replace it with text/plain
        // alone.
        offer("old", "<i>old</i>", true);
        TForm1& form = startWith(f, "ab\ncd\nef", 1, 4); // "b\nc"
        f.key(key, Qt::ControlModifier);
        QCOMPARE(formats(), QStringList { "text/plain" });
        QCOMPARE(clipboard().text(), QStringLiteral("b\nc"));
        QCOMPARE(form.REdit->wholeText(), left);
        // Copy leaves Changed at 0, and cut sets it to 1.
        QCOMPARE(Changed, quint8(key == Qt::Key_X ? 1 : 0));
        QVERIFY(f.dialogs.errors().isEmpty());
        // A cut is one editing action.
        f.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.text(), QStringLiteral("ab\ncd\nef"));
    }

    // With nothing selected nothing goes to the clipboard, and what another program put there
    // stays (a picture, formatted text).
    void cutAndCopyWithoutSelectionKeepClipboard()
    {
        Fixture f;
        offer(QString(), "<i>x</i>", true);
        startWith(f, "abc", 1);
        f.key(Qt::Key_C, Qt::ControlModifier);
        f.key(Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(f.text(), QStringLiteral("abc"));
        QCOMPARE(Changed, quint8(0));
        // Since offer got a null text there is no text/plain, and the HTML and image stay exactly
        // as offered.
        QCOMPARE(formats(), (QStringList { "text/html", "application/x-qt-image" }));
    }

    void pastePlainText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("image");
        QTest::addColumn<bool>("shiftInsert");
        QTest::addColumn<QString>("expected");
        // Each row starts with "abcd" with "bc" selected. The pasted text replaces the selection,
        // so "XY" gives "aXYd".
        QTest::newRow("text") << "XY" << QString() << false << false << "aXYd";
        QTest::newRow("Shift+Ins") << "XY" << QString() << false << true << "aXYd";
        QTest::newRow("html and text: the text") << "XY"
                                                 << "<b>X</b>Y" << false << false << "aXYd";
        QTest::newRow("text and image: the text") << "XY" << QString() << true << true << "aXYd";
        // CR LF, a lone CR and LF each become one LF; U+2028 and U+2029 become LF too, as the next
        // row shows.
        QTest::newRow("CR LF, CR, LF")
            << "1\r\n2\r3\n4" << QString() << false << false << "a1\n2\n3\n4d";
        QTest::newRow("Unicode separators")
            << QString("1\u20282\u20293") << QString() << false << false << "a1\n2\n3d";
        QTest::newRow("Cyrillic") << "Щука" << QString() << false << false << "aЩукаd";
    }
    void pastePlainText()
    {
        QFETCH(QString, text);
        QFETCH(QString, html);
        QFETCH(bool, image);
        QFETCH(bool, shiftInsert);
        QFETCH(QString, expected);
        Fixture f;
        TForm1& form = startWith(f, "abcd", 1, 3); // "bc" replaced
        offer(text, html, image);
        const QStringList offered = formats();
        if (shiftInsert)
            f.key(Qt::Key_Insert, Qt::ShiftModifier);
        else
            f.key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.text(), expected);
        // The caret ends after the pasted text, just before the final 'd', which is position 3 in
        // "aXYd".
        QCOMPARE(form.REdit->textCursor().position(), expected.size() - 1);
        QVERIFY(!form.REdit->textCursor().hasSelection());
        QCOMPARE(Changed, quint8(1));
        // Word wrap is off here, so the display lines are the newline count plus one: 4 for
        // "a1\n2\n3\n4d".
        QCOMPARE(form.REdit->lineCount(), int(expected.count('\n')) + 1);
        // The clipboard is not rewritten.
        QCOMPARE(formats(), offered);
        QCOMPARE(clipboard().text(), text);
        f.key(Qt::Key_Z, Qt::ControlModifier);
        // One undo removes the whole paste, whatever its length.
        QCOMPARE(f.text(), QStringLiteral("abcd"));
    }

    // The main menu, the context menu and the toolbar paste the same way as the keys.
    void pasteFromMenusAndToolbar_data()
    {
        QTest::addColumn<QString>("action");
        // These are object names looked up with findChild, so renaming an action makes
        // QVERIFY(item) fail.
        QTest::newRow("main menu") << "N_Paste";
        QTest::newRow("context menu") << "N_PasteP";
        QTest::newRow("toolbar") << "TBut_Paste";
    }
    void pasteFromMenusAndToolbar()
    {
        QFETCH(QString, action);
        Fixture f;
        TForm1& form = startWith(f, "ad", 1);
        offer("bc", "<b>bc</b>");
        QAction* item = form.findChild<QAction*>(action);
        QVERIFY(item);
        item->trigger();
        QCOMPARE(f.text(), QStringLiteral("abcd"));
        // The clipboard keeps both formats that were put there, because pasting does not rewrite
        // it.
        QCOMPARE(formats(), (QStringList { "text/plain", "text/html" }));
    }

    void pasteWithoutTextInsertsNothing_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("image");
        QTest::newRow("image alone") << QString() << true;
        QTest::newRow("html alone") << "<b>x</b>" << false;
        // With null text, null HTML and no image, offer puts an empty QMimeData on the clipboard.
        QTest::newRow("empty clipboard") << QString() << false;
    }
    void pasteWithoutTextInsertsNothing()
    {
        QFETCH(QString, html);
        QFETCH(bool, image);
        Fixture f;
        TForm1& form = startWith(f, "abcd", 1, 3);
        offer(QString(), html, image);
        const QStringList offered = formats();
        f.key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.text(), QStringLiteral("abcd"));
        // The "bc" selection survives, still two characters long.
        QCOMPARE(form.REdit->selLength(), 2);
        QCOMPARE(Changed, quint8(0));
        QCOMPARE(formats(), offered);
        if (image)
            QCOMPARE(clipboard().image().pixelColor(0, 0), QColor(Qt::red));
    }

    // Another program holding the clipboard: the command ends with the error box, and a cut
    // keeps the text that did not reach the clipboard.
    void clipboardUnavailable_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("cut") << int(Qt::Key_X) << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("copy") << int(Qt::Key_C) << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("paste") << int(Qt::Key_V) << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Shift+Ins")
            << int(Qt::Key_Insert) << Qt::KeyboardModifiers(Qt::ShiftModifier);
    }
    void clipboardUnavailable()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        Fixture f;
        startWith(f, "abcd", 1, 3);
        offer("XY");
        // The switch is turned on after offer so "XY" can still be placed. While it is on, each
        // command here must show the error and leave the text and Changed as they were.
        platform::setClipboardUnavailableForTesting(true);
        f.key(key, modifiers);
        QCOMPARE(f.dialogs.errors(), QStringList { "Cannot open clipboard" });
        // For cut this means "bc" stays in the text, since it never reached the clipboard.
        QCOMPARE(f.text(), QStringLiteral("abcd"));
        QCOMPARE(Changed, quint8(0));
        platform::setClipboardUnavailableForTesting(false);
        // The clipboard still holds "XY", so neither cut nor copy wrote to it.
        QCOMPARE(clipboard().text(), QStringLiteral("XY"));
    }

    void deleteSelection_data()
    {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("expected");
        // Ctrl+Del removes the selection in either direction: 1..4 in "ab\ncdef" is "b\nc", which
        // leaves "adef".
        QTest::newRow("selection") << 1 << 4 << "adef";
        QTest::newRow("backwards") << 4 << 1 << "adef";
        // Without a selection it removes nothing, so Changed stays 0, as anchor != caret gives.
        QTest::newRow("nothing selected: the character at the caret stays") << 2 << 2 << "ab\ncdef";
    }
    void deleteSelection()
    {
        QFETCH(int, anchor);
        QFETCH(int, caret);
        QFETCH(QString, expected);
        Fixture f;
        startWith(f, "ab\ncdef", anchor, caret);
        f.key(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(f.text(), expected);
        QCOMPARE(Changed, quint8(anchor != caret));
    }

    void deleteLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("expected");
        // A line is removed together with its line break, so a caret in "cd" removes "cd\n". The
        // last line has no break after it, so only its characters go.
        QTest::newRow("first line") << "ab\ncd\nef" << 1 << 1 << "cd\nef";
        QTest::newRow("middle line") << "ab\ncd\nef" << 4 << 4 << "ab\nef";
        QTest::newRow("middle line, caret at its start") << "ab\ncd\nef" << 3 << 3 << "ab\nef";
        QTest::newRow("middle line, caret at its end") << "ab\ncd\nef" << 5 << 5 << "ab\nef";
        QTest::newRow("last line: its characters") << "ab\ncd\nef" << 7 << 7 << "ab\ncd\n";
        QTest::newRow("empty last line: nothing") << "ab\n" << 3 << 3 << "ab\n";
        QTest::newRow("empty line in the middle") << "ab\n\ncd" << 3 << 3 << "ab\ncd";
        QTest::newRow("one line") << "abc" << 2 << 2 << "";
        QTest::newRow("empty text") << "" << 0 << 0 << "";
        // The end is the larger position whatever the direction, so anchor 7 with caret 1 still
        // removes "ef". The range 1..3 ends at the start of "cd", so that line goes.
        QTest::newRow("selection over lines: the line of its end")
            << "ab\ncd\nef" << 1 << 7 << "ab\ncd\n";
        QTest::newRow("selection made backwards: the line of its end")
            << "ab\ncd\nef" << 7 << 1 << "ab\ncd\n";
        QTest::newRow("selection ending at a line start") << "ab\ncd\nef" << 1 << 3 << "ab\nef";
        // The range 0..5 on "ab\ncd" ends on the last line, so only "cd" goes and "ab\n" is left.
        QTest::newRow("whole text selected") << "ab\ncd" << 0 << 5 << "ab\n";
    }
    void deleteLine()
    {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, caret);
        QFETCH(QString, expected);
        // Short lines are display lines of their own with word wrap on, too.
        for (const bool wrap : { false, true }) {
            Fixture f;
            TForm1& form = startWith(f, text, anchor, caret);
            if (wrap)
                form.N_WrapClick();
            f.key(Qt::Key_Y, Qt::ControlModifier);
            QCOMPARE(f.text(), expected);
            // Changed becomes 1 only when the text changed; "empty last line" and "empty text"
            // leave it at 0.
            QCOMPARE(Changed, quint8(text != expected));
            // One editing action.
            f.key(Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(f.text(), text);
        }
    }

    // With word wrap on a long line counts as its display lines: only the piece on screen goes.
    void deleteWrappedLine_data()
    {
        // The long line is "AB CD EF" with AB, CD and EF on display lines of their own, starting
        // at 0, 34 and 68; it ends at 101.
        QTest::addColumn<QString>("tail"); // what follows the long line
        QTest::addColumn<int>("position"); // of the caret
        QTest::addColumn<int>("line"); // the caret's display line
        QTest::addColumn<QString>("expected");
        QTest::newRow("first piece") << "\nnext" << 2 << 0 << "CD EF\nnext";
        QTest::newRow("first piece, caret before the wrap") << "\nnext" << 33 << 0 << "CD EF\nnext";
        QTest::newRow("middle piece, caret at its start") << "\nnext" << 34 << 1 << "AB EF\nnext";
        QTest::newRow("middle piece") << "\nnext" << 40 << 1 << "AB EF\nnext";
        QTest::newRow("last piece takes the line break") << "\nnext" << 70 << 2 << "AB CD next";
        QTest::newRow("last piece, caret at the line end") << "\nnext" << 101 << 2 << "AB CD next";
        QTest::newRow("the line after") << "\nnext" << 104 << 3 << "AB CD EF\n";
        QTest::newRow("last piece of the last line: its characters") << "" << 101 << 2 << "AB CD ";
        QTest::newRow("middle piece of the last line") << "" << 40 << 1 << "AB EF";
    }
    void deleteWrappedLine()
    {
        QFETCH(QString, tail);
        QFETCH(int, position);
        QFETCH(int, line);
        QFETCH(QString, expected);
        Fixture f;
        TForm1& form = f.start();
        // Six long words, two to a display line.
        QStringList words;
        for (const char letter : { 'a', 'b', 'c', 'd', 'e', 'f' })
            words << QString(16, QLatin1Char(letter));
        const QFontMetricsF metrics(form.REdit->font());
        // pair is the widest two-word piece with its trailing space. The viewport is made that
        // wide plus both document margins plus 8 pixels of room.
        qreal pair = 0;
        for (int i = 0; i < 6; i += 2)
            pair = qMax(pair, metrics.horizontalAdvance(words[i] + ' ' + words[i + 1] + ' '));
        const int margin = int(form.REdit->document()->documentMargin());
        const int target = int(pair) + 2 * margin + 8;
        // Resizes the window by the difference between the wanted and the current viewport width,
        // and QTRY_COMPARE waits until the viewport has taken the new width.
        form.resize(form.width() + target - form.REdit->viewport()->width(), 300);
        QTRY_COMPARE(form.REdit->viewport()->width(), target);
        const QString longLine = words.join(' ');
        form.REdit->setPlainText(longLine + tail);
        // Wrap starts off, so Ctrl+W turns it on. That gives 3 display lines for the long line,
        // plus 1 for "next".
        f.key(Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(form.REdit->lineCount(), tail.isEmpty() ? 3 : 4);
        // The control's own layout agrees, once painted.
        QTRY_COMPARE(form.REdit->document()->firstBlock().layout()->lineCount(), 3);
        // The piece starts must match the 34 and 68 that the rows are written for.
        QCOMPARE(form.REdit->document()->firstBlock().layout()->lineAt(1).textStart(), 34);
        QCOMPARE(form.REdit->document()->firstBlock().layout()->lineAt(2).textStart(), 68);

        QTextCursor cursor = form.REdit->textCursor();
        cursor.setPosition(position);
        form.REdit->setTextCursor(cursor);
        QCOMPARE(form.REdit->caretPos().line, line);
        f.key(Qt::Key_Y, Qt::ControlModifier);
        // Rows write AB, CD and EF for the word pairs. For example, removing the last piece with
        // its break turns "AB CD EF\nnext" into "AB CD next", keeping the space before EF.
        QString want = expected;
        want.replace("AB", words[0] + ' ' + words[1]).replace("CD", words[2] + ' ' + words[3]);
        want.replace("EF", words[4] + ' ' + words[5]);
        QCOMPARE(f.text(), want);
        f.key(Qt::Key_Z, Qt::ControlModifier);
        // One undo brings the whole line back.
        QCOMPARE(f.text(), longLine + tail);
    }

    void selectAll()
    {
        Fixture f;
        TForm1& form = startWith(f, "ab\ncd", 2);
        f.key(Qt::Key_A, Qt::ControlModifier);
        // The whole text is selected from 0, whatever the caret's place. Nothing changes, so
        // Changed stays 0 and status panel 2 stays empty.
        QCOMPARE(form.REdit->selectedText(), QStringLiteral("ab\ncd"));
        QCOMPARE(form.REdit->textCursor().selectionStart(), 0);
        QCOMPARE(Changed, quint8(0));
        QCOMPARE(f.panel(2), QString());
    }

    // The date text takes the selection's place as one editing action; the clipboard keeps
    // what another program put there.
    void dateReplacesSelection()
    {
        Fixture f;
        TForm1& form = startWith(f, "aXYb", 1, 3);
        offer("kept", "<b>kept</b>", true);
        const QStringList offered = formats();
        const platform::LocaleSettings locale = platform::systemLocaleSettings();
        // The date text is built both before and after F5, and the inserted text must equal one of
        // them, so a second ticking over during the key still passes.
        const QString before = dateTimeText(QDateTime::currentDateTime(), locale);
        f.key(Qt::Key_F5);
        const QString after = dateTimeText(QDateTime::currentDateTime(), locale);
        const QString text = f.text();
        QVERIFY2(text == 'a' + before + 'b' || text == 'a' + after + 'b', qPrintable(text));
        // The caret follows the inserted date, just before 'b'.
        QCOMPARE(form.REdit->textCursor().position(), text.size() - 1);
        QCOMPARE(Changed, quint8(1));
        QCOMPARE(formats(), offered);
        QCOMPARE(clipboard().text(), QStringLiteral("kept"));
        QVERIFY(f.dialogs.errors().isEmpty());
        f.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.text(), QStringLiteral("aXYb"));
        // A second undo changes nothing, because loading the file is not an undo step.
        f.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.text(), QStringLiteral("aXYb"));
    }

    void dateWithClipboardUnavailable()
    {
        Fixture f;
        startWith(f, "ab", 1);
        platform::setClipboardUnavailableForTesting(true);
        // The date goes into the text without the clipboard, so an unavailable clipboard causes no
        // error and the text still grows past "ab".
        f.key(Qt::Key_F5);
        QVERIFY(f.dialogs.errors().isEmpty());
        QVERIFY(f.text().size() > 2);
    }

    void wordWrapToggle_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::newRow("Changed 0") << false;
        QTest::newRow("Changed 1") << true;
    }
    void wordWrapToggle()
    {
        QFETCH(bool, modified);
        Fixture f;
        // Anchor 14 and caret 16 select two letters of "second". When modified is set, the text is
        // edited and the same selection is set again.
        TForm1& form = startWith(f, "first line\nsecond line", 14, 16);
        if (modified) {
            form.REdit->insertPlainText("ond");
            QCOMPARE(Changed, quint8(1));
            QTextCursor cursor = form.REdit->textCursor();
            cursor.setPosition(14);
            cursor.setPosition(16, QTextCursor::KeepAnchor);
            form.REdit->setTextCursor(cursor);
        }
        const QString text = f.text();
        const platform::FontValue font = form.REdit->fontValue();
        const platform::ColorValue background = form.REdit->backgroundColor();
        // There are two presses: on, then off. Each must keep Changed, the Save items, the status
        // text "Изменен", the text, font, background and selection, while the check marks, wrap
        // and scroll bars follow the switch.
        for (const bool on : { true, false }) {
            f.key(Qt::Key_W, Qt::ControlModifier);
            QCOMPARE(form.N_Wrap->isChecked(), on);
            QCOMPARE(form.N_WrapP->isChecked(), on);
            QCOMPARE(form.REdit->wordWrap(), on);
            QCOMPARE(form.REdit->horizontalScrollBarPolicy(),
                on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
            QCOMPARE(form.REdit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QCOMPARE(Changed, quint8(modified));
            QCOMPARE(form.N_Save->isEnabled(), modified);
            QCOMPARE(form.TBut_Save->isEnabled(), modified);
            QCOMPARE(f.panel(2), modified ? QStringLiteral("Изменен") : QString());
            QCOMPARE(f.text(), text);
            QCOMPARE(form.REdit->fontValue(), font);
            QCOMPARE(form.REdit->backgroundColor(), background);
            // The caret and the selection stay where they were.
            QCOMPARE(form.REdit->textCursor().anchor(), 14);
            QCOMPARE(form.REdit->textCursor().position(), 16);
        }
    }

    void undoRedoTyping()
    {
        Fixture f;
        startWith(f, "ab", 2);
        // Typing "cd ef", space included, is one undo step, and a second redo finds nothing left
        // to redo.
        f.type("cd ef");
        f.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.text(), QStringLiteral("ab"));
        f.key(Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(f.text(), QStringLiteral("abcd ef"));
        f.key(Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(f.text(), QStringLiteral("abcd ef"));
        // Nothing to undo before the text was loaded.
        f.key(Qt::Key_Z, Qt::ControlModifier);
        f.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.text(), QStringLiteral("ab"));
    }

    // Typing, paste and delete line are separate editing actions, undone and redone in turn.
    void undoRedoAcrossCommands()
    {
        Fixture f;
        // Caret 7 is the end of "one\ntwo".
        startWith(f, "one\ntwo", 7);
        f.type("!");
        offer("\nthree");
        f.key(Qt::Key_V, Qt::ControlModifier);
        f.key(Qt::Key_Y, Qt::ControlModifier);
        // states[i] is the text after i actions. Delete line on the last line removes only
        // "three", so the break before it stays.
        const QStringList states { "one\ntwo", "one\ntwo!", "one\ntwo!\nthree", "one\ntwo!\n" };
        QCOMPARE(f.text(), states[3]);
        for (int i = 2; i >= 0; --i) {
            f.key(Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(f.text(), states[i]);
        }
        for (int i = 1; i <= 3; ++i) {
            f.key(Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
            QCOMPARE(f.text(), states[i]);
        }
    }

    // Each editing action is one undo step of its own, whatever comes right after it: a letter
    // typed at the end of a replacement, a paste or a date is not taken back with them.
    void eachActionIsOneUndoStep_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("replace all, then a letter") << QStringList { "replace all", "type" };
        QTest::newRow("paste, then a letter") << QStringList { "paste", "type" };
        QTest::newRow("date, then a letter") << QStringList { "date", "type" };
        QTest::newRow("delete line, then a letter") << QStringList { "delete line", "type" };
        QTest::newRow("a letter, then paste") << QStringList { "type", "paste" };
        QTest::newRow("paste, then paste") << QStringList { "paste", "paste" };
        QTest::newRow("overwrite typing, then paste") << QStringList { "overwrite", "paste" };
        QTest::newRow("replace all, then overwrite typing")
            << QStringList { "replace all", "overwrite" };
        QTest::newRow("date, then replace all") << QStringList { "date", "replace all" };
    }
    void eachActionIsOneUndoStep()
    {
        QFETCH(QStringList, steps);
        Fixture f;
        // Caret 22 is the end of "alpha beta\nalpha gamma" (10 + 1 + 11).
        TForm1& form = startWith(f, "alpha beta\nalpha gamma", 22);
        // Each step name runs one action through the window as a user would.
        const std::map<QString, std::function<void()>> act {
            { "type", [&] { f.type("x"); } },
            { "paste",
                [&] {
                    offer("PASTED");
                    f.key(Qt::Key_V, Qt::ControlModifier);
                } },
            { "date", [&] { f.key(Qt::Key_F5); } },
            { "delete line", [&] { f.key(Qt::Key_Y, Qt::ControlModifier); } },
            { "overwrite",
                [&] {
                    QTextCursor cursor = form.REdit->textCursor();
                    cursor.setPosition(0);
                    form.REdit->setTextCursor(cursor);
                    // Insert turns overwrite on, "OW" replaces the first two letters, and a second
                    // Insert turns overwrite off again.
                    f.key(Qt::Key_Insert);
                    f.type("OW");
                    f.key(Qt::Key_Insert);
                } },
            { "replace all",
                [&] {
                    QTextCursor cursor = form.REdit->textCursor();
                    cursor.setPosition(0);
                    form.REdit->setTextCursor(cursor);
                    // Fills the dialog's fields by object name and clicks ReplaceAll, so both
                    // "alpha" become "omega". It then hides the dialog and gives focus back to the
                    // editor for the next step.
                    form.N_ReplaceClick();
                    auto* replace = form.findChild<ReplaceDialog*>();
                    replace->findChild<QLineEdit*>("FindWhat")->setText("alpha");
                    replace->findChild<QLineEdit*>("ReplaceWith")->setText("omega");
                    QTest::mouseClick(
                        replace->findChild<QPushButton*>("ReplaceAll"), Qt::LeftButton);
                    replace->hide();
                    QApplication::setActiveWindow(&form);
                    form.REdit->setFocus();
                } },
        };
        // Each step must change the text, or the undo count would not line up. Then one undo per
        // step walks back to the start, and one redo per step walks forward again.
        QStringList states { f.text() };
        for (const QString& step : steps) {
            act.at(step)();
            QVERIFY2(f.text() != states.last(), qPrintable(step + " changed nothing"));
            states << f.text();
        }
        for (qsizetype i = states.size() - 2; i >= 0; --i) {
            f.key(Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(f.text(), states[i]);
        }
        for (qsizetype i = 1; i < states.size(); ++i) {
            f.key(Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
            QCOMPARE(f.text(), states[i]);
        }
    }
};

// QTEST_MAIN creates a full application, which the window and the clipboard need.
QTEST_MAIN(TestEditCommands)
#include "test_edit_commands.moc"
