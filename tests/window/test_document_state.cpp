// SPDX-License-Identifier: GPL-3.0-or-later
// The document state as the window shows it: caption, status panels, modified mark, typing modes.
#include "platform/application.h"
#include "testkit/testkit.h"
#include "window/main_window.h"

#include <QTest>

using testkit::Fixture;

// Each test builds its own Fixture and starts the window through it, then checks what the window
// shows: the status bar panels read through f.panel(n), the caption, and the globals FName,
// Changed and InsertMode. The tests share no state and need no order.
class TestDocumentState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startWithoutArguments()
    {
        Fixture f;
        // A start with no file gives the NoName document. Its five panels are the caret, the
        // statistics, an empty modified mark, the typing mode and the name, which has a leading
        // space. Save stays disabled until something changes.
        TForm1& form = f.start();
        QCOMPARE(
            form.windowTitle(), QStringLiteral("NoName - Tarvel Text Editor (Tarv)  ver 1.3.1"));
        QCOMPARE(platform::Application::title(), form.windowTitle());
        const QStringList panels { f.panel(0), f.panel(1), f.panel(2), f.panel(3), f.panel(4) };
        QCOMPARE(panels, (QStringList { "1 : 1", "0 : 0", "", "Вставка", " NoName" }));
        QCOMPARE(FName, QStringLiteral("NoName"));
        QCOMPARE(Changed, quint8(0));
        QVERIFY(!form.N_Save->isEnabled());
        QVERIFY(!form.TBut_Save->isEnabled());
        QCOMPARE(f.text(), QString());
    }

    // Word wrap on from the settings: the statistics at start-up count the lines as the shown
    // window wraps them, as F6 and a file opened later do, not at the width of a window that
    // is not laid out yet.
    void startUpStatisticsCountAtTheWindowsWidth()
    {
        Fixture f;
        // The settings file asks for a 700-pixel-wide window with word wrap on, so the statistics
        // depend on how that width wraps the text.
        f.write("Tarv.ini", "[Option]\nPosSize=[100,100,700,500]\nWordWrap=1\n");
        QStringList words;
        for (int i = 0; i < 60; ++i)
            words << QStringLiteral("word%1").arg(i % 10);
        // Sixty words joined by spaces make one line of 359 characters, followed by "\r\nend". The
        // statistics should therefore count far more than two rows, because the long line wraps.
        const QString path = f.write("long.txt", words.join(' ').toUtf8() + "\r\nend");
        TForm1& form = f.start({ path });
        QVERIFY(form.REdit->wordWrap());
        const QString atStart = f.panel(1);
        f.key(Qt::Key_F6);
        // F6 recounts the statistics on the window as it is shown. An equal panel proves that the
        // count at start-up was already taken at that width.
        QCOMPARE(atStart, f.panel(1));
        // The long line shows on a few rows of the 700-pixel window.
        const int lines = atStart.section(QStringLiteral(" : "), 0, 0).toInt();
        QVERIFY2(lines > 2 && lines < 20, qPrintable(atStart));
    }

    void panelLayout()
    {
        Fixture f;
        TForm1& form = f.start();
        // Panels 0 to 3 have fixed widths and are centred. Panel 4 is left aligned and stretches
        // to the bar's right edge.
        const int widths[] = { 64, 96, 58, 58 };
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(form.SBar->panelWidth(i), widths[i]);
            QCOMPARE(form.SBar->panelAlignment(i), Qt::AlignHCenter);
        }
        QCOMPARE(form.SBar->panelAlignment(4), Qt::AlignLeft);
        // The last panel takes the rest of the bar.
        QCOMPARE(form.SBar->panelRect(4).right(), form.SBar->width() - 1);
        // The window with its frame cannot be made narrower than 185 pixels.
        form.resize(100, 300);
        // Asking for a width of 100 is clamped, so the frame ends up at the 185-pixel minimum.
        QCOMPARE(form.frameGeometry().width(), 185);
    }

    void typingMarksModifiedOnce()
    {
        Fixture f;
        TForm1& form = f.start();
        f.type("ab");
        QCOMPARE(Changed, quint8(1));
        QVERIFY(form.N_Save->isEnabled());
        QVERIFY(form.TBut_Save->isEnabled());
        QCOMPARE(f.panel(2), QStringLiteral("Изменен"));
        // After "ab" the caret sits in column 3, since columns count from 1. The statistics panel
        // stays empty until N_StatClick fills it with 1 line and 2 characters.
        QCOMPARE(f.panel(0), QStringLiteral("1 : 3"));
        QCOMPARE(f.panel(1), QString());
        form.N_StatClick();
        QCOMPARE(f.panel(1), QStringLiteral("1 : 2"));
    }

    void statisticsAndCaret_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stat");
        QTest::newRow("empty") << ""
                               << "0 : 0";
        QTest::newRow("two lines with breaks") << "ab\ncd\n"
                                               << "2 : 4";
        QTest::newRow("last line without break") << "ab\ncd"
                                                 << "2 : 4";
        // Statistics are "lines : characters", and line breaks are not counted as characters. So
        // "\n\n\n" gives 3 lines with 0 characters, and a missing final break changes nothing:
        // "ab\ncd" still gives 2 : 4.
        QTest::newRow("blank lines") << "\n\n\n"
                                     << "3 : 0";
    }
    void statisticsAndCaret()
    {
        QFETCH(QString, text);
        QFETCH(QString, stat);
        Fixture f;
        QString bytes = text;
        // Each \n becomes \r\n before the text is written as Latin-1 bytes, so the file on disk
        // has CRLF line endings.
        const QString path = f.write("a.txt", bytes.replace("\n", "\r\n").toLatin1());
        f.start({ path });
        QCOMPARE(f.panel(1), stat);
    }

    // A character beyond the Basic Multilingual Plane (an emoji, two code units) is one
    // character in the statistics and one column at the caret, also in a large file's packed
    // blocks and with word wrap on.
    void emojiIsOneCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QString>("stat");
        QTest::addColumn<QString>("caret"); // at the end of the first line
        QTest::addColumn<QString>("back"); // two characters back from there
        // Worked example: the emoji, the space and "a" count as 3 characters. End puts the caret
        // at column 4, and two Left presses bring it to column 2. Each Left steps over a whole
        // emoji, not over half of it.
        QTest::newRow("emoji and a letter") << u"😀 a"_qs << false << "1 : 3"
                                            << "1 : 4"
                                            << "1 : 2";
        QTest::newRow("two in a row, two lines") << u"a😀😀b\n😀"_qs << false << "2 : 5"
                                                 << "1 : 5"
                                                 << "1 : 3";
        QTest::newRow("word wrap on") << u"a😀😀b\n😀"_qs << true << "2 : 5"
                                      << "1 : 5"
                                      << "1 : 3";
        // Each line is the emoji, a space and six letters, which is 8 characters. 8 × 60000 =
        // 480000, and End on the first line lands at column 9.
        QTest::newRow("large file, in parts")
            << QString(u"😀 строка\n"_qs).repeated(60000) << false << "60000 : 480000"
            << "1 : 9"
            << "1 : 7";
    }
    void emojiIsOneCharacter()
    {
        QFETCH(QString, text);
        QFETCH(bool, wrap);
        QFETCH(QString, stat);
        QFETCH(QString, caret);
        QFETCH(QString, back);
        Fixture f;
        const QString path = f.write("a.txt", QString(text).replace(u"\n"_qs, u"\r\n"_qs).toUtf8());
        TForm1& form = f.start({ path });
        // Ctrl+W turns word wrap on.
        if (wrap)
            f.key(Qt::Key_W, Qt::ControlModifier);
        // The large file loads in parts, so the test waits until loading ends before it asks for
        // statistics.
        QTRY_VERIFY(!form.REdit->isLoading());
        form.N_StatClick();
        QCOMPARE(f.panel(1), stat);
        f.key(Qt::Key_End);
        QCOMPARE(f.panel(0), caret);
        f.key(Qt::Key_Left);
        f.key(Qt::Key_Left);
        QCOMPARE(f.panel(0), back);
    }

    void selectionShowsItsEnd()
    {
        Fixture f;
        const QString path = f.write("a.txt", "abcdef\r\nxy");
        TForm1& form = f.start({ path });
        f.key(Qt::Key_Right, Qt::ShiftModifier);
        f.key(Qt::Key_Right, Qt::ShiftModifier);
        f.key(Qt::Key_Right, Qt::ShiftModifier);
        // Three Shift+Right presses from the start select 3 characters. The caret panel shows the
        // moving end of the selection, column 4.
        QCOMPARE(f.panel(0), QStringLiteral("1 : 4"));
        QCOMPARE(form.REdit->selLength(), 3);
    }

    void namedFileInCaptionAndPanel()
    {
        Fixture f;
        const QString path = f.write("a.txt", "x");
        // The file is opened by its relative name. FName still holds the full path that write
        // returned, and the panel shows that path, while the caption shows only the name.
        TForm1& form = f.start({ "a.txt" });
        QCOMPARE(FName, path);
        QCOMPARE(
            form.windowTitle(), QStringLiteral("a.txt - Tarvel Text Editor (Tarv)  ver 1.3.1"));
        QCOMPARE(f.panel(4), " " + path);
    }

    void insertKeyFlipsMode()
    {
        Fixture f;
        f.start();
        f.key(Qt::Key_Insert);
        QCOMPARE(f.panel(3), QStringLiteral("Замена"));
        QCOMPARE(InsertMode, quint8(0));
        f.key(Qt::Key_Insert, Qt::ControlModifier);
        // Insert with Ctrl or with Alt does not flip the mode. Only the bare key does, and
        // InsertMode is 0 for replace and 1 for insert.
        f.key(Qt::Key_Insert, Qt::AltModifier);
        QCOMPARE(f.panel(3), QStringLiteral("Замена"));
        f.key(Qt::Key_Insert);
        QCOMPARE(f.panel(3), QStringLiteral("Вставка"));
        QCOMPARE(InsertMode, quint8(1));
    }

    void overwriteTyping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("selection");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("replaces next") << "abc" << 0 << 0 << "xy"
                                       << "xyc";
        QTest::newRow("selection replaced as in insert mode") << "abc" << 0 << 2 << "x"
                                                              << "xc";
        // In overwrite mode, typing at a line's end replaces the line break itself, which joins
        // "ab" and "cd".
        QTest::newRow("joins at line end") << "ab\ncd" << 2 << 0 << "x"
                                           << "abxcd";
        QTest::newRow("appends at the end") << "ab" << 2 << 0 << "x"
                                            << "abx";
        QTest::newRow("tab replaces too") << "abc" << 0 << 0 << "\t"
                                          << "\tbc";
    }
    void overwriteTyping()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(int, selection);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        Fixture f;
        TForm1& form = f.start();
        form.REdit->setPlainText(text);
        QTextCursor cursor = form.REdit->textCursor();
        cursor.setPosition(caret);
        cursor.setPosition(caret + selection, QTextCursor::KeepAnchor);
        form.REdit->setTextCursor(cursor);
        f.key(Qt::Key_Insert);
        f.type(typed);
        QCOMPARE(f.text(), expected);
        // In every row the caret ends exactly as many positions past its start as characters were
        // typed, whatever was replaced.
        QCOMPARE(form.REdit->textCursor().position(), caret + typed.size());
    }

    void overwriteBackspaceAndEnterReplaceNothing()
    {
        Fixture f;
        TForm1& form = f.start();
        form.REdit->setPlainText("abc");
        QTextCursor cursor = form.REdit->textCursor();
        cursor.setPosition(2);
        form.REdit->setTextCursor(cursor);
        f.key(Qt::Key_Insert);
        // Even in overwrite mode, Backspace deletes the character before the caret ("b"), and
        // Enter inserts a break instead of replacing "c".
        f.key(Qt::Key_Backspace);
        QCOMPARE(f.text(), QStringLiteral("ac"));
        f.key(Qt::Key_Return);
        QCOMPARE(f.text(), QStringLiteral("a\nc"));
    }

    void overwriteKeyThatTypesNothingSelectsNothing()
    {
        Fixture f;
        TForm1& form = f.start();
        form.REdit->setPlainText("abc");
        form.REdit->moveCursor(QTextCursor::Start);
        f.key(Qt::Key_Insert);
        // A key that types nothing must not leave a one-character selection behind in overwrite
        // mode. With the caret at the start, the following Backspace then deletes nothing.
        f.key(Qt::Key_1, Qt::ControlModifier); // no menu takes it, the control types nothing
        QCOMPARE(form.REdit->selLength(), 0);
        f.key(Qt::Key_Backspace);
        QCOMPARE(f.text(), QStringLiteral("abc"));
    }

    void firstChangeAfterSaveMarksAgain()
    {
        Fixture f;
        const QString path = f.write("a.txt", "x");
        TForm1& form = f.start({ path });
        f.type("a");
        // Saving clears Changed and the modified mark, so the next keystroke has to set both of
        // them again.
        form.N_SaveClick();
        QCOMPARE(Changed, quint8(0));
        QCOMPARE(f.panel(2), QString());
        f.type("b");
        QCOMPARE(Changed, quint8(1));
        QCOMPARE(f.panel(2), QStringLiteral("Изменен"));
    }
};

QTEST_MAIN(TestDocumentState)
#include "test_document_state.moc"
