// SPDX-License-Identifier: GPL-3.0-or-later
// Large files: the window shows the first part at once, the rest arrives in idle time, and
// nothing the user or the program does can see or store a text cut short.
#include "document/memory_fit.h"
#include "document/part_loader.h"
#include "editor/redit.h"
#include "platform/code_page.h"
#include "platform/cp1251.h"
#include "platform/errors.h"
#include "platform/status_bar.h"
#include "testkit/testkit.h"
#include "window/main_window.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

using testkit::Fixture;

namespace {

// About 3 MB of Windows-1251 lines ending in CR LF: large enough to load in parts.
QByteArray largeFile(int lines = 40000)
{
    QByteArray bytes;
    bytes.reserve(lines * 80);
    for (int i = 0; i < lines; ++i) {
        bytes += "\xF1\xF2\xF0\xEE\xEA\xE0 " + QByteArray::number(i) + " line of text, ";
        bytes += QByteArray(i % 50, 'x') + "\r\n";
    }
    return bytes;
}

QString expectedText(const QByteArray& bytes)
{
    return platform::decodeCp1251(QByteArray(bytes).replace("\r\n", "\n"));
}

} // namespace

class TestLargeFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void opensWholeAndUnchanged()
    {
        Fixture f;
        const QByteArray bytes = largeFile();
        const QString path = f.write(QStringLiteral("big.txt"), bytes);
        TForm1& form = f.start({ path });
        QTRY_VERIFY(!form.REdit->isLoading());
        QCOMPARE(f.text(), expectedText(bytes));
        QCOMPARE(Changed, quint8(0));
        QCOMPARE(f.panel(2), QString());
        QVERIFY(!form.N_Save->isEnabled());
        QCOMPARE(f.panel(0), QStringLiteral("1 : 1"));
        // The statistics follow as soon as the text is whole: 40000 lines.
        const qint64 characters = bytes.size() - 2 * 40000;
        QCOMPARE(f.panel(1), QStringLiteral("40000 : %1").arg(characters));
        QVERIFY(!form.REdit->document()->isUndoAvailable());
    }

    void caretPanelCatchesUpAfterResize()
    {
        Fixture f;
        const QString path = f.write(QStringLiteral("big.txt"), largeFile());
        TForm1& form = f.start({ path });
        form.N_WrapClick();
        f.key(Qt::Key_End, Qt::ControlModifier);
        const auto exact = [&form] {
            const REdit::CaretPos caret = form.REdit->caretPos();
            return QStringLiteral("%1 : %2").arg(caret.line + 1).arg(caret.column + 1);
        };
        QCOMPARE(f.panel(0), exact());
        for (const int width : { 400, 437, 300 }) {
            form.resize(width, form.height());
            QTRY_COMPARE(f.panel(0), exact());
        }
    }

    void mixedLineBreaksAcrossParts()
    {
        // CR LF, LF and a lone CR each make one line break, wherever the parts are cut.
        QByteArray bytes;
        const char* breaks[] = { "\r\n", "\n", "\r", "\r\n\r\n" };
        for (int i = 0; bytes.size() < 1'500'000; ++i)
            bytes += QByteArray(i % 97, 'a' + char(i % 26)) + breaks[i % 4];
        bytes += "no line break at the end";
        Fixture f;
        const QString path = f.write(QStringLiteral("mixed.txt"), bytes);
        REdit edit;
        edit.loadFromFile(path);
        QVERIFY(edit.isLoading());
        QTRY_VERIFY(!edit.isLoading());
        QByteArray expected = bytes;
        expected.replace("\r\n", "\n").replace('\r', '\n');
        QCOMPARE(edit.toPlainText(), QString::fromLatin1(expected));
    }

    // UTF-16 loads in parts as the other code pages do, its parts ending after a line feed's
    // whole code unit: bytes 0A 00 or 00 0A that straddle two other characters (U+0A0D U+0400
    // U+0A0D) and bytes 0A of others (U+010A, U+0D0A) end no part, a surrogate pair is never
    // cut, and each line break stays one. A file with lone CRs alone is one very long "line" to
    // the loader, sliced at even offsets.
    void utf16LoadsInParts_data()
    {
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QString>("text");
        QString text;
        const char16_t* breaks[] = { u"\r\n", u"\n", u"\r", u"\r\n\r\n" };
        for (int i = 0; text.size() < 800'000; ++i) {
            text += u"Строка %1 \u0A0D\u0400\u0A0D\u010A\u0D0A 😀 "_qs.arg(i)
                + QString(i % 61, QChar(u'а' + i % 32)) + QStringView(breaks[i % 4]);
        }
        text += u"no line break at the end 😀"_qs;
        QString lone;
        while (lone.size() < 2'400'000)
            lone += u"строка 😀\r"_qs;
        lone += u"\r\nlast"_qs;
        for (const char* codec : { "UTF-16LE", "UTF-16BE" }) {
            QTest::addRow("%s", codec) << QByteArray(codec) << text;
            QTest::addRow("%s, lone CRs", codec) << QByteArray(codec) << lone;
        }
    }
    void utf16LoadsInParts()
    {
        QFETCH(QByteArray, codec);
        QFETCH(QString, text);
        const QByteArray bytes
            = QStringEncoder(codec.constData(), QStringConverter::Flag::WriteBom).encode(text);
        Fixture f;
        const QString path = f.write(QStringLiteral("utf16.txt"), bytes);
        REdit edit;
        edit.loadFromFile(path);
        QVERIFY(edit.isLoading());
        QTRY_VERIFY(!edit.isLoading());
        QString expected = text;
        expected.replace(u"\r\n"_qs, u"\n"_qs).replace(u'\r', u'\n');
        QCOMPARE(edit.wholeText(u"\n"), expected);
        edit.saveToFile(path);
        QString crLf = expected;
        QCOMPARE(testkit::readBytes(path),
            QByteArray(QStringEncoder(codec.constData(), QStringConverter::Flag::WriteBom)
                           .encode(crLf.replace(u'\n', u"\r\n"_qs))));
    }

    void longLineComesWithLaterParts_data()
    {
        QTest::addColumn<int>("shortLinesBefore");
        QTest::newRow("the file's first line") << 0;
        QTest::newRow("after a few short lines") << 3;
    }
    void longLineComesWithLaterParts()
    {
        // A line far longer than the first part is not shown cut, nor laid out before the
        // window has its size: it arrives whole with the parts that follow.
        QFETCH(int, shortLinesBefore);
        QByteArray bytes;
        for (int i = 0; i < shortLinesBefore; ++i)
            bytes += "\xEA\xEE\xF0\xEE\xF2\xEA\xE0\xFF " + QByteArray::number(i) + "\r\n";
        const QByteArray shown = bytes;
        for (int i = 0; i < 60000; ++i)
            bytes += "\xF1\xEB\xEE\xE2\xEE word ";
        bytes += "\r\nlast line";
        Fixture f;
        REdit edit;
        edit.loadFromFile(f.write(QStringLiteral("long.txt"), bytes));
        QVERIFY(edit.isLoading());
        QCOMPARE(edit.toPlainText(), expectedText(shown));
        QTRY_VERIFY(!edit.isLoading());
        QCOMPARE(edit.toPlainText(), expectedText(bytes));
        QCOMPARE(edit.lineCount(), shortLinesBefore + 2);
        QCOMPARE(edit.textCursor().position(), 0);
        QVERIFY(!edit.textCursor().hasSelection());
    }

    void lineTooLongForOneRowIsShownWrapped()
    {
        // With word wrap off, a row is drawn right only up to about 2^25 pixels: in a 72-point
        // font a line of 700,000 characters is longer, and is shown wrapped instead.
        Fixture f;
        f.write(QStringLiteral("Tarv.ini"),
            "[Option]\r\nWordWrap=0\r\nFontEd=DejaVu Sans Mono,72,,0,clWindowText,204\r\n");
        const QByteArray bytes = QByteArray("\xF1\xEB\xEE\xE2\xEE word ").repeated(70'000);
        TForm1& form = f.start({ f.write(QStringLiteral("wide.txt"), bytes) });
        QTRY_VERIFY(form.N_Wrap->isChecked());
        QVERIFY(form.REdit->wordWrap());
        QVERIFY(form.N_WrapP->isChecked());
        QCOMPARE(f.text(), expectedText(bytes));
        QCOMPARE(Changed, quint8(0));
        // Turned off again by the user, it stays off while the line grows.
        form.N_WrapClick();
        f.type(QStringLiteral("ab"));
        QCoreApplication::processEvents();
        QVERIFY(!form.N_Wrap->isChecked());
    }

    void tripleClickSelectsOneLine()
    {
        Fixture f;
        const QByteArray bytes = largeFile();
        REdit edit;
        edit.resize(500, 300);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.loadFromFile(f.write(QStringLiteral("big.txt"), bytes));
        QTRY_VERIFY(!edit.isLoading());
        const QStringList lines = expectedText(bytes).split(QLatin1Char('\n'));
        // Line 5 (from 0), in the middle of the first block.
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(int(lines.mid(0, 5).join(QLatin1Char('\n')).size()) + 1 + 3);
        edit.setTextCursor(cursor);
        const QPoint point = edit.cursorRect().center();
        QTest::mouseDClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QCOMPARE(edit.selectedText(), lines.at(5) + QLatin1Char('\n'));
    }

    void firstKeyKeepsTheView_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::newRow("word wrap off") << false;
        QTest::newRow("word wrap on") << true;
    }
    void firstKeyKeepsTheView()
    {
        // The first key in a block of several lines makes it one block per line: the view stays
        // where it was, the caret on the same pixel row (the widget rounds a row's offset inside
        // its block to whole pixels, and rows here are 18.64 pixels apart: one pixel is rounding).
        QFETCH(bool, wrap);
        Fixture f;
        const QByteArray bytes = largeFile(200'000);
        TForm1& form = f.start({ f.write(QStringLiteral("big.txt"), bytes) });
        form.resize(600, 400);
        if (wrap)
            form.N_WrapClick();
        QCOMPARE(form.REdit->wordWrap(), wrap);
        REdit& edit = *form.REdit;
        for (int i = 0; i < 40; ++i)
            f.key(Qt::Key_PageDown);
        QWidget* viewport = edit.viewport();
        QTest::mouseClick(
            viewport, Qt::LeftButton, Qt::NoModifier, QPoint(4, viewport->height() / 2));
        QCoreApplication::processEvents();
        const QTextBlock caretBlock = edit.textCursor().block();
        QVERIFY(caretBlock.text().contains(QChar::LineSeparator));
        const int topBefore = edit.cursorForPosition(QPoint(1, 1)).position();
        const int rowBefore = edit.cursorRect().top();
        const int scrollBefore = edit.verticalScrollBar()->value();
        f.type(QStringLiteral("z"));
        QCoreApplication::processEvents();
        QVERIFY(!edit.textCursor().block().text().contains(QChar::LineSeparator));
        QCOMPARE(edit.cursorForPosition(QPoint(1, 1)).position(), topBefore);
        QVERIFY2(qAbs(edit.cursorRect().top() - rowBefore) <= 1,
            qPrintable(QStringLiteral("caret row %1, was %2")
                           .arg(edit.cursorRect().top())
                           .arg(rowBefore)));
        // And the next key changes nothing of the view either.
        f.type(QStringLiteral("z"));
        QCoreApplication::processEvents();
        QCOMPARE(edit.cursorForPosition(QPoint(1, 1)).position(), topBefore);
        QVERIFY2(qAbs(edit.cursorRect().top() - rowBefore) <= 1,
            qPrintable(QStringLiteral("caret row %1, was %2")
                           .arg(edit.cursorRect().top())
                           .arg(rowBefore)));
        QCOMPARE(edit.verticalScrollBar()->value(), scrollBefore);
    }

    // A file of 8 MB and more is read part by part as it loads, never whole: the text is the
    // file's whatever falls at the edge of a read (a CR LF pair, a UTF-8 sequence, a UTF-16
    // pair, a line longer than a read), its code page is decided from the bytes read, and saving
    // gives its bytes back (all but half a UTF-16 unit at the end).
    void readPartByPart_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<platform::CodePage>("codePage");
        QTest::addColumn<QByteArray>("saved"); // what a save writes
        using platform::CodePage;
        const auto encode = [](const QString& text, CodePage codePage) {
            return platform::encodeText(text, codePage, nullptr);
        };
        QString lines;
        for (int i = 0; lines.size() < 9'000'000; ++i)
            lines += u"Строка %1 съешь же ещё этих мягких булок 😀 "_qs.arg(i)
                + QString(i % 97, QChar(u'а' + i % 32)) + u"\r\n"_qs;
        const QString plainLines = QString(lines).remove(u"😀 "_qs);
        QByteArray longLines = encode(plainLines.first(3'000'000), CodePage::Windows1251);
        longLines += QByteArray("\xF1\xEB\xEE\xE2\xEE word ").repeated(500'000) + "\r\n";
        longLines += encode(plainLines.first(1'000'000), CodePage::Windows1251);
        longLines += QByteArray("\xF1\xEB\xEE\xE2\xEE word ").repeated(300'000);
        QTest::newRow("Windows-1251 with lines longer than a read")
            << longLines << CodePage::Windows1251 << longLines;
        const QByteArray flawedUtf8 = encode(lines, CodePage::Utf8) + "\xFF";
        QTest::newRow("UTF-8 that is not at its end")
            << flawedUtf8 << CodePage::Windows1251 << flawedUtf8;
        const QByteArray koi8r
            = QByteArray("ASCII only\r\n").repeated(200'000) + encode(plainLines, CodePage::Koi8R);
        QTest::newRow("KOI8-R after 2 MB of ASCII") << koi8r << CodePage::Koi8R << koi8r;
        const QByteArray utf16 = encode(lines, CodePage::Utf16Le);
        QTest::newRow("UTF-16 LE") << utf16 << CodePage::Utf16Le << utf16;
        // The pair's first unit is the last of the first megabyte read after the mark.
        const QByteArray pairAcross
            = encode(QString((1 << 19) - 1, u'а') + u"😀"_qs + lines, CodePage::Utf16Le);
        QTest::newRow("UTF-16 LE with a pair across a read")
            << pairAcross << CodePage::Utf16Le << pairAcross;
        // Lone surrogates are kept as they are, a high one that ends the file too.
        QByteArray lone = utf16;
        lone.insert(1 << 20, "\x3D\xD8", 2);
        lone.insert(3 << 20, "\x00\xDC", 2);
        lone += QByteArray("\x3D\xD8", 2);
        QTest::newRow("UTF-16 LE with lone surrogates") << lone << CodePage::Utf16Le << lone;
        // Half a unit at the end is no character: U+FFFD in its place.
        QTest::newRow("UTF-16 LE of an odd length")
            << utf16 + 'x' << CodePage::Utf16Le << utf16 + QByteArray("\xFD\xFF");
    }
    void readPartByPart()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(platform::CodePage, codePage);
        QFETCH(QByteArray, saved);
        Fixture f;
        const QString path = f.write(QStringLiteral("parts.txt"), bytes);
        REdit edit;
        edit.loadFromFile(path);
        QVERIFY(edit.isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!edit.isLoading(), 60'000);
        QCOMPARE(platform::codePageName(edit.codePage()), platform::codePageName(codePage));
        const QString copy = f.path(QStringLiteral("copy.txt"));
        edit.saveToFile(copy);
        const QByteArray written = testkit::readBytes(copy);
        QCOMPARE(written.size(), saved.size());
        QVERIFY(written == saved);
    }

    void fileCutShortWhileLoading()
    {
        // A file that loses bytes while it loads ends the loading with the reason; the text
        // taken in so far is not kept, so that no save can write it over the file.
        Fixture f;
        QByteArray bytes;
        for (int i = 0; bytes.size() < 30'000'000; ++i)
            bytes += "\xF1\xF2\xF0\xEE\xEA\xE0 " + QByteArray::number(i) + " line of text\r\n";
        const QString path = f.write(QStringLiteral("shrinking.txt"), bytes);
        TForm1& form = f.start({ path });
        QVERIFY(form.REdit->isLoading());
        QVERIFY(QFile::resize(path, 9'000'000));
        QTRY_VERIFY_WITH_TIMEOUT(!form.REdit->isLoading(), 60'000);
        QCOMPARE(f.dialogs.errors(), QStringList { platform::cannotOpenFile(path) });
        QCOMPARE(f.text(), QString());
        QCOMPARE(FName, QStringLiteral("NoName"));
    }

    void fileTooLargeIsRefusedBeforeReading()
    {
        // A file of more characters than a document can hold (a sparse one: nothing is read) is
        // refused with the usual error box: at the start the document is the empty NoName one,
        // from Open the document stays as it was.
        Fixture f;
        const QString huge = f.path(QStringLiteral("huge.txt"));
        QFile file(huge);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(7) << 30));
        file.close();
        const QString expected
            = QStringLiteral("Файл %1 слишком велик: в нем не меньше ").arg(huge);
        TForm1& form = f.start({ huge });
        QCOMPARE(f.dialogs.errors().size(), 1);
        QVERIFY2(f.dialogs.errors().constFirst().startsWith(expected),
            qPrintable(f.dialogs.errors().constFirst()));
        QCOMPARE(FName, QStringLiteral("NoName"));
        QCOMPARE(f.text(), QString());
        const QString small = f.write(QStringLiteral("small.txt"), "kept");
        f.dialogs.files.push_back(small);
        f.key(Qt::Key_O, Qt::ControlModifier);
        f.dialogs.files.push_back(huge);
        f.key(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(f.dialogs.errors().size(), 2);
        QVERIFY(f.dialogs.errors().constLast().startsWith(expected));
        QCOMPARE(f.text(), QStringLiteral("kept"));
        QCOMPARE(FName, small);
        QCOMPARE(Changed, quint8(0));
        QVERIFY(form.isVisible());
    }

    // A file whose characters must be counted before it is known to fit (3 GB of one byte
    // each: more than a document holds, which only the count tells; seconds when the bytes are
    // not in memory) is measured once the window shows, the loading panel naming it; the
    // refusal comes over the window. (It came after the count, with no window at all.)
    void countedFileIsRefusedOverTheWindow()
    {
        Fixture f;
        const QString huge = f.path(QStringLiteral("huge.txt"));
        QFile file(huge);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(3'000'000'000));
        file.close();
        // Its size alone must not refuse it: a third of its bytes as characters must fit.
        const qint64 available = memoryfit::memoryAvailable();
        if (available >= 0 && available < 3'000'000'000)
            QSKIP("too little memory for the size alone to let the file be counted");
        QVERIFY(memoryfit::mustCountFirst(huge));
        bool windowShown = false;
        QString panel;
        f.dialogs.onError = [&](const QString&) {
            // The window as it is while its making is still under way, if it is.
            windowShown = Form1 && Form1->isVisible();
            panel = Form1 ? Form1->SBar->panelText(1) : QString();
        };
        TForm1& form = f.start({ huge });
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.errors().size(), 1, 120'000);
        QVERIFY(windowShown);
        QCOMPARE(panel, QStringLiteral("Загрузка: huge.txt…"));
        const QString expected
            = QStringLiteral("Файл %1 слишком велик: в нем не меньше ").arg(huge);
        QVERIFY2(f.dialogs.errors().constFirst().startsWith(expected),
            qPrintable(f.dialogs.errors().constFirst()));
        QCOMPARE(FName, QStringLiteral("NoName"));
        QCOMPARE(f.text(), QString());
        QCOMPARE(
            form.windowTitle(), QStringLiteral("NoName - Tarvel Text Editor (Tarv)  ver 1.3.1"));
        QVERIFY(!f.panel(1).startsWith(QStringLiteral("Загрузка")));
    }

    void scrollBarCountsEveryLine()
    {
        // A loaded file keeps several lines in a block; with word wrap off the scroll bar still
        // reaches as far as for a text of one block per line, before anything is scrolled to.
        Fixture f;
        const QByteArray bytes = largeFile();
        REdit packed;
        REdit plain;
        for (REdit* edit : { &packed, &plain }) {
            edit->resize(500, 300);
            edit->show();
            QVERIFY(QTest::qWaitForWindowExposed(edit));
        }
        packed.loadFromFile(f.write(QStringLiteral("big.txt"), bytes));
        QTRY_VERIFY(!packed.isLoading());
        plain.setPlainText(expectedText(bytes));
        QVERIFY(packed.document()->blockCount() < plain.document()->blockCount() / 10);
        QCOMPARE(packed.verticalScrollBar()->maximum(), plain.verticalScrollBar()->maximum());
        for (REdit* edit : { &packed, &plain })
            edit->resize(420, 280);
        QCOMPARE(packed.verticalScrollBar()->maximum(), plain.verticalScrollBar()->maximum());
    }

    void editingKeysInPackedBlock_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("column"); // where the caret is in line 1000 (-1: its end)
        QTest::addColumn<int>("changedLine"); // the first line the key changes, from 0
        QTest::addColumn<int>("changedLines"); // and how many, in place of which comes:
        QTest::addColumn<QString>("changedText");
        QTest::addColumn<QString>("caretPanel");
        const QStringList lines = expectedText(largeFile()).split(QLatin1Char('\n'));
        const QString line = lines.at(1000);
        const QString end = QString::number(line.size() + 1);
        QTest::newRow("typed at a line's end")
            << false << int(Qt::Key_Q) << -1 << 1000 << 1 << line + QLatin1Char('q')
            << QStringLiteral("1001 : %1").arg(line.size() + 2);
        QTest::newRow("typed, word wrap on")
            << true << int(Qt::Key_Q) << 3 << 1000 << 1
            << line.left(3) + QLatin1Char('q') + line.mid(3) << QStringLiteral("1001 : 5");
        QTest::newRow("Backspace at a line's start")
            << false << int(Qt::Key_Backspace) << 0 << 999 << 2 << lines.at(999) + line
            << QStringLiteral("1000 : %1").arg(lines.at(999).size() + 1);
        QTest::newRow("Delete at a line's end")
            << false << int(Qt::Key_Delete) << -1 << 1000 << 2 << line + lines.at(1001)
            << QStringLiteral("1001 : ") + end;
        QTest::newRow("Enter in a line")
            << false << int(Qt::Key_Return) << 3 << 1000 << 1
            << line.left(3) + QLatin1Char('\n') + line.mid(3) << QStringLiteral("1002 : 1");
    }

    void editingKeysInPackedBlock()
    {
        // A key that edits a block of several lines (as a large file is loaded) makes it one
        // block per line first, so that each key lays out and repaints one line; the text, the
        // panels and one undo are as for any other text.
        QFETCH(bool, wrap);
        QFETCH(int, key);
        QFETCH(int, column);
        QFETCH(int, changedLine);
        QFETCH(int, changedLines);
        QFETCH(QString, changedText);
        QFETCH(QString, caretPanel);
        Fixture f;
        const QByteArray bytes = largeFile();
        TForm1& form = f.start({ f.write(QStringLiteral("big.txt"), bytes) });
        QTRY_VERIFY(!form.REdit->isLoading());
        if (wrap) {
            // Wide enough for every line to keep to one row: display lines are text lines.
            form.resize(1600, form.height());
            form.N_WrapClick();
        }
        const QString original = expectedText(bytes);
        QStringList lines = original.split(QLatin1Char('\n'));
        const int lineStart = int(lines.mid(0, 1000).join(QLatin1Char('\n')).size()) + 1;
        QVERIFY(form.REdit->document()->findBlock(lineStart).text().contains(
            QChar(QChar::LineSeparator)));
        QTextCursor cursor = form.REdit->textCursor();
        cursor.setPosition(lineStart + (column < 0 ? int(lines.at(1000).size()) : column));
        form.REdit->setTextCursor(cursor);
        f.key(key);
        lines.remove(changedLine, changedLines);
        lines.insert(changedLine, changedText);
        const QString expected = lines.join(QLatin1Char('\n'));
        QCOMPARE(f.text(), expected);
        const QTextBlock caretBlock
            = form.REdit->document()->findBlock(form.REdit->textCursor().position());
        QVERIFY(!caretBlock.text().contains(QChar(QChar::LineSeparator)));
        QCOMPARE(f.panel(0), caretPanel);
        form.N_StatClick();
        // The text ends with a line break: the empty line after it is not counted.
        QCOMPARE(f.panel(1),
            QStringLiteral("%1 : %2")
                .arg(expected.count(QLatin1Char('\n')))
                .arg(expected.size() - expected.count(QLatin1Char('\n'))));
        // One undo gives back the text as it was.
        f.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.text(), original);
        QVERIFY(!form.REdit->document()->isUndoAvailable());
    }

    void longCountShowsProgress()
    {
        // Tabs keep every line from being foretold: each is laid out, which takes a while.
        QString text;
        for (int i = 0; i < 60000; ++i)
            text += QStringLiteral("\tстрока %1 (с табуляцией) and some words to wrap\n").arg(i);
        REdit edit;
        edit.setWordWrap(true);
        edit.resize(200, 200);
        edit.show();
        edit.setPlainText(text);
        QSignalSpy progress(&edit, &REdit::countingProgress);
        const int lines = edit.lineCount();
        QVERIFY(lines > 60000);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0).toInt(), 100);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        // Counted once, the answer comes at once.
        progress.clear();
        QCOMPARE(edit.lineCount(), lines);
        QVERIFY(progress.isEmpty());
    }

    void keyDuringLoadingSeesWholeText()
    {
        Fixture f;
        const QByteArray bytes = largeFile();
        const QString path = f.write(QStringLiteral("big.txt"), bytes);
        REdit edit;
        edit.show();
        QSignalSpy changes(&edit, &REdit::changed);
        edit.loadFromFile(path);
        QVERIFY(edit.isLoading());
        changes.clear(); // loading itself may count as a change; its later parts do not
        QTest::keyClick(&edit, Qt::Key_Z, Qt::NoModifier);
        QVERIFY(!edit.isLoading());
        QCOMPARE(edit.toPlainText(), QLatin1Char('z') + expectedText(bytes));
        QCOMPARE(changes.count(), 1); // the typed key, not the parts of the file
        edit.undo();
        QCOMPARE(edit.toPlainText(), expectedText(bytes));
    }

    void commandsDuringLoadingSeeWholeText()
    {
        // A shortcut is taken before the editor sees the key: the command completes the loading.
        Fixture f;
        const QByteArray bytes = largeFile();
        TForm1& form = f.start({ f.write(QStringLiteral("big.txt"), bytes) });
        QVERIFY(form.REdit->isLoading());
        QCOMPARE(QApplication::focusWidget(), form.REdit);
        // Ctrl was already held when the loading began: only the A key arrives now.
        QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
        QGuiApplication::sendEvent(form.REdit, &selectAll);
        QVERIFY(!form.REdit->isLoading());
        QCOMPARE(form.REdit->selectedText(), expectedText(bytes));
    }

    void operationsDuringLoadingSeeWholeText()
    {
        Fixture f;
        const QByteArray bytes = largeFile();
        const QString path = f.write(QStringLiteral("big.txt"), bytes);
        REdit edit;
        edit.loadFromFile(path);
        QVERIFY(edit.isLoading());
        QCOMPARE(edit.lineCount(), 40000);
        edit.loadFromFile(path);
        QCOMPARE(edit.textLength(), qint64(bytes.size()));
        edit.loadFromFile(path);
        const QString saved = f.path(QStringLiteral("saved.txt"));
        edit.saveToFile(saved);
        QCOMPARE(testkit::readBytes(saved), bytes);
        // A new text while a file is still coming in replaces it for good.
        edit.loadFromFile(path);
        edit.clearText();
        QVERIFY(!edit.isLoading());
        // Nothing is left to bring a later part in: the loader has no timer running.
        const auto* loader = edit.findChild<PartLoader*>();
        QVERIFY(loader != nullptr);
        for (const QTimer* timer : loader->findChildren<QTimer*>())
            QVERIFY(!timer->isActive());
        QCoreApplication::processEvents();
        QCOMPARE(edit.toPlainText(), QString());
    }
};

QTEST_MAIN(TestLargeFiles)
#include "test_large_files.moc"
