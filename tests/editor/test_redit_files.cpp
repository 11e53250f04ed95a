// SPDX-License-Identifier: GPL-3.0-or-later
// The editing control's files and measures: Windows-1251 bytes, line breaks, lengths, big files.
#include "platform/errors.h"
#include "testkit/testkit.h"
#include "window/main_window.h"

#include <QTest>

using testkit::Fixture;

class TestREditFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Every byte value except CR and LF goes into one line, so each byte must come back unchanged
    // after a load and a save; only the line break between the two copies is plain ASCII.
    void everyByteSurvivesLoadAndSave()
    {
        Fixture f;
        QByteArray bytes;
        for (int b = 0; b < 256; ++b) {
            if (b != '\r' && b != '\n')
                bytes.append(char(b));
        }
        // The right side is built from the bytes before the append, so the file is the 254 bytes,
        // CR LF, and the same 254 bytes again: 510 bytes.
        bytes += "\r\n" + bytes;
        const QString path = f.write("all.txt", bytes);
        TForm1& form = f.start({ path });
        // The second copy has no trailing break and still counts as a line, so the count is 2.
        QCOMPARE(form.REdit->lineCount(), 2);
        form.REdit->saveToFile(f.path("copy.txt"));
        QCOMPARE(testkit::readBytes(f.path("copy.txt")), bytes);
    }

    // In each row the text is what the editor holds, with every break as \n, and the saved bytes
    // have every break as CR LF. The length equals the saved size, so a break counts two: "a\nb\n"
    // becomes "a\r\nb\r\n", which is 6.
    void lineBreaks_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<int>("lines");
        QTest::addColumn<qint64>("length");
        // An empty file has no lines at all, not one empty line.
        QTest::newRow("empty") << QByteArray() << "" << QByteArray() << 0 << qint64(0);
        // A break at the end of the file ends the line without starting another, so the count is
        // 1, not 2.
        QTest::newRow("one line with break") << QByteArray("abc\r\n") << "abc\n"
                                             << QByteArray("abc\r\n") << 1 << qint64(5);
        QTest::newRow("one line without break")
            << QByteArray("abc") << "abc" << QByteArray("abc") << 1 << qint64(3);
        QTest::newRow("lone LF") << QByteArray("a\nb\n") << "a\nb\n"
                                 << QByteArray("a\r\nb\r\n") << 2 << qint64(6);
        QTest::newRow("lone CR") << QByteArray("a\rb") << "a\nb" << QByteArray("a\r\nb") << 2
                                 << qint64(4);
        QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd") << "a\nb\nc\nd"
                               << QByteArray("a\r\nb\r\nc\r\nd") << 4 << qint64(10);
        // The first CR stands alone and the CR LF after it is one break, so there are two breaks
        // and three lines. That makes 3 characters, two breaks of 2 each, and a length of 6.
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << "a\n\nb" << QByteArray("a\r\n\r\nb")
                                  << 3 << qint64(6);
    }
    // One row per call: load the file, check the text, the line count and the length, then save
    // and compare the bytes.
    void lineBreaks()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, text);
        QFETCH(QByteArray, saved);
        QFETCH(int, lines);
        QFETCH(qint64, length);
        Fixture f;
        TForm1& form = f.start({ f.write("a.txt", file) });
        QCOMPARE(f.text(), text);
        QCOMPARE(form.REdit->lineCount(), lines);
        QCOMPARE(form.REdit->textLength(), length);
        form.REdit->saveToFile(f.path("b.txt"));
        QCOMPARE(testkit::readBytes(f.path("b.txt")), saved);
    }

    // The rouble sign has no place in the code page, so a plain-text save must throw before
    // anything is written.
    void characterBeyondTheCodePageIsRefused()
    {
        Fixture f;
        TForm1& form = f.start();
        const QString path = f.write("a.txt", "old");
        form.REdit->setPlainText(QStringLiteral("first\nsecond \u20BD line"));
        try {
            form.REdit->saveToFile(path);
            QFAIL("the save went through");
        } catch (const platform::PlatformError& error) {
            // The message names the character, its code point and its line, counted from 1; the
            // sign sits on the second line.
            QVERIFY2(error.message().contains(QStringLiteral("«\u20BD» (U+20BD) в строке 2")),
                qPrintable(error.message()));
        }
        // The refused save leaves the earlier contents of the file as they were.
        QCOMPARE(testkit::readBytes(path), QByteArray("old"));
    }

    // A name ending in .RTF, in capitals, is still saved as Rich Text. The text mixes characters
    // the code page lacks with RTF's own brace and backslash, and it must load back exactly.
    void rtfByExtensionInAnyCase()
    {
        Fixture f;
        TForm1& form = f.start();
        const QString text = QStringLiteral("Привет, мир\n\tЦена: 5 \u20BD \u4E2D\u6587 {x}\\");
        form.REdit->setPlainText(text);
        form.REdit->saveToFile(f.path("notes.RTF"));
        const QByteArray written = testkit::readBytes(f.path("notes.RTF"));
        // The written bytes begin with the RTF header, so the format comes from the name and not
        // from a setting.
        QVERIFY(written.startsWith("{\\rtf1"));
        form.REdit->clearText();
        form.REdit->loadFromFile(f.path("notes.RTF"));
        QCOMPARE(f.text(), text);
        // A .txt name is plain text, and refuses what Windows-1251 cannot hold.
        QVERIFY_THROWS_EXCEPTION(
            platform::PlatformError, form.REdit->saveToFile(f.path("notes.txt")));
        // A file named .rtf that is not Rich Text loads as plain text.
        form.REdit->loadFromFile(f.write("plain.rtf", "just \xf2\xe5\xea\xf1\xf2"));
        // The bytes after "just" are read through the code page, so the file opens as plain text
        // despite its .rtf name.
        QCOMPARE(f.text(), QStringLiteral("just текст"));
    }

    // Rich Text may hold the Unicode line and paragraph separators: each is a line break like
    // any other, for the count, for Ctrl+Y and for a save.
    void richTextSeparatorsAreLineBreaks()
    {
        Fixture f;
        TForm1& form = f.start({ f.write("sep.rtf", "{\\rtf1 abc\\u8232?def\\u8233?gh}") });
        QCOMPARE(f.panel(1), QStringLiteral("3 : 8"));
        QCOMPARE(form.REdit->wholeText(u"\n"), QStringLiteral("abc\ndef\ngh"));
        // With the caret at the start, Ctrl+Y deletes the first line along with the separator that
        // ended it. Two lines remain.
        f.key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(form.REdit->wholeText(u"\n"), QStringLiteral("def\ngh"));
        QCOMPARE(form.REdit->lineCount(), 2);
    }

    // With wrapping on, the line count and the caret position are in display rows; with wrapping
    // off, they are in logical lines.
    void wrappedLineCountsAsDisplayLines()
    {
        Fixture f;
        TForm1& form = f.start();
        form.N_WrapClick();
        form.resize(400, 300);
        // A line of words three times as wide as the editor, then a short line.
        const QFontMetrics metrics(form.REdit->font());
        QString line;
        // Words are added until the line reaches at least 2.5 viewport widths. The wrapped line
        // then takes three rows, and "end" makes a fourth.
        while (metrics.horizontalAdvance(line) < form.REdit->viewport()->width() * 2.5)
            line += QStringLiteral("word ");
        form.REdit->setPlainText(line.trimmed() + "\nend");
        QCOMPARE(form.REdit->lineCount(), 4);
        QTextCursor cursor = form.REdit->textCursor();
        cursor.movePosition(QTextCursor::End);
        form.REdit->setTextCursor(cursor);
        // Rows are counted from 0, so "end" on the fourth row is row 3; column 3 is just after its
        // three letters.
        QCOMPARE(form.REdit->caretPos().line, 3);
        QCOMPARE(form.REdit->caretPos().column, 3);
        form.N_WrapClick();
        QCOMPARE(form.REdit->lineCount(), 2);
        QCOMPARE(form.REdit->caretPos().line, 1);
    }

    void fileBeyondTheNominalLimitLoadsWhole()
    {
        Fixture f;
        // 17,000,000 characters in lines of 99 characters and a break each.
        QByteArray line(99, 'x');
        line += "\r\n";
        QByteArray bytes;
        // Each appended line is 101 bytes. The loop ends at the first size at or past 17,000,000,
        // which is 168,317 lines or 17,000,017 bytes; with "end" that makes 17,000,020 bytes,
        // within the reserved size.
        bytes.reserve(17'000'000 + 101);
        while (bytes.size() < 17'000'000)
            bytes += line;
        bytes += "end";
        const QString path = f.write("big.txt", bytes);
        TForm1& form = f.start({ path });
        // The length counts each CR LF as two, so it matches the file size byte for byte.
        QCOMPARE(form.REdit->textLength(), qint64(bytes.size()));
        QVERIFY(f.text().endsWith("xx\nend"));
        form.REdit->saveToFile(f.path("copy.txt"));
        QCOMPARE(testkit::readBytes(f.path("copy.txt")), bytes);
    }
};

QTEST_MAIN(TestREditFiles)
#include "test_redit_files.moc"
