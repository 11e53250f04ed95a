// SPDX-License-Identifier: GPL-3.0-or-later
// REdit's line arithmetic checked against Qt's own layout of every block: line count, caret
// line and column, display line of a position, with word wrap on and off, after edits and resizes.
#include "editor/redit.h"
#include "platform/cp1251.h"
#include "testkit/random_text.h"

#include <QAbstractTextDocumentLayout>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using testkit::randomEdit;
using testkit::randomText;

namespace {

// Display lines as the widget itself lays them out, each block forced through its layout.
struct QtLines {
    std::vector<int> perBlock;
    std::vector<int> before; // display lines before each block
    int total = 0;
};

QtLines qtLines(REdit& edit)
{
    QtLines result;
    QTextDocument* doc = edit.document();
    for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next()) {
        doc->documentLayout()->blockBoundingRect(block);
        // Without word wrap a block shows one line, or one per line it holds between line
        // separators.
        const int lines = qMax(1, block.layout()->lineCount());
        result.before.push_back(result.total);
        result.perBlock.push_back(lines);
        result.total += lines;
    }
    if (doc->lastBlock().length() == 1 || doc->lastBlock().text().endsWith(QChar::LineSeparator))
        result.total -= 1;
    return result;
}

// Compares REdit's figures with Qt's layout for the whole text and a sample of positions.
void compareWithQt(REdit& edit, QRandomGenerator& random)
{
    const QtLines qt = qtLines(edit);
    QCOMPARE(edit.lineCount(), qt.total);
    QTextDocument* doc = edit.document();
    const int last = doc->characterCount() - 1;
    for (int sample = 0; sample < 40; ++sample) {
        const int position = sample == 0 ? last : int(random.bounded(last + 1));
        const QTextBlock block = doc->findBlock(position);
        const int inBlock = position - block.position();
        QTextLine line = block.layout()->lineForTextPosition(inBlock);
        if (!line.isValid())
            line = block.layout()->lineAt(block.layout()->lineCount() - 1);
        const int lineInBlock = line.lineNumber();
        const int lineStart = line.textStart();
        const int expected = qt.before[size_t(block.blockNumber())] + lineInBlock;
        QCOMPARE(edit.displayLineOf(position), expected);
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(position);
        edit.setTextCursor(cursor);
        const REdit::CaretPos caret = edit.caretPos();
        QCOMPARE(caret.line, expected);
        QCOMPARE(caret.column, inBlock - lineStart);
    }
}

} // namespace

class TestDisplayLines : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void matchesQtLayout_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("plain"); // only characters whose breaks are foretold
        QTest::newRow("default font, wrap off") << "Fixedsys" << 12 << false << 400 << false;
        QTest::newRow("default font, narrow") << "Fixedsys" << 12 << true << 150 << false;
        QTest::newRow("default font, wide") << "Fixedsys" << 12 << true << 620 << false;
        QTest::newRow("default font, plain text") << "Fixedsys" << 12 << true << 300 << true;
        QTest::newRow("monospace, plain text") << "DejaVu Sans Mono" << 9 << true << 410 << true;
        QTest::newRow("monospace, bold, plain") << "Liberation Mono" << 18 << true << 250 << true;
        // Viewports whose width leaves room for exactly 60 and 64 characters of the default
        // font (9.59375 pixels each) and 64 of the monospace (7.21875 pixels): words end right
        // at the edge.
        QTest::newRow("default font, words at the edge")
            << "Fixedsys" << 12 << true << -580 << true;
        QTest::newRow("default font, exact width") << "Fixedsys" << 12 << true << -618 << true;
        QTest::newRow("monospace, exact width") << "DejaVu Sans Mono" << 9 << true << -466 << true;
        QTest::newRow("proportional") << "DejaVu Sans" << 10 << true << 333 << false;
        QTest::newRow("proportional, plain") << "DejaVu Sans" << 11 << true << 500 << true;
        QTest::newRow("serif, large, bold") << "DejaVu Serif" << 18 << true << 480 << false;
    }
    void matchesQtLayout()
    {
        QFETCH(QString, face);
        QFETCH(int, points);
        QFETCH(bool, wrap);
        QFETCH(int, width);
        QFETCH(bool, plain);
        QRandomGenerator random(uint(width * 7 + points));
        REdit edit;
        platform::FontValue font;
        font.face = face;
        font.points = points;
        font.bold = points == 18 || face == QLatin1String("Liberation Mono");
        edit.setFontValue(font);
        edit.setWordWrap(wrap);
        edit.resize(qAbs(width), 300);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        if (width < 0) {
            // A negative width is the viewport's.
            edit.resize(-width + edit.width() - edit.viewport()->width(), 300);
            QCOMPARE(edit.viewport()->width(), -width);
            width = -width;
        }
        for (int round = 0; round < 3; ++round) {
            edit.setPlainText(randomText(random, 150, plain));
            compareWithQt(edit, random);
            for (int step = 0; step < 25; ++step) {
                randomEdit(edit.document(), random);
                compareWithQt(edit, random);
            }
            // Another width, then another font: everything is laid out anew.
            edit.resize(width / 2 + int(random.bounded(width)), 300);
            compareWithQt(edit, random);
            font.points += 1;
            edit.setFontValue(font);
            compareWithQt(edit, random);
        }
        // Counting in idle time arrives at the same figures.
        edit.resize(width + 37, 300);
        QTRY_VERIFY(edit.caretPosReady());
        compareWithQt(edit, random);
    }

    // Lines that end right at the edge in faces whose glyphs reach past their advance: italic,
    // and upright "f" and "j" in a serif face. Each line is a character longer than the one
    // before, so at every width one of them ends within a few pixels of the edge, where only
    // the glyph's overhang decides whether it wraps. The count comes first, from the prediction,
    // before the oracle lays the lines out.
    void linesEndingAtTheEdgeMatchQtLayout_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<QString>("sentence");
        const QString fj = QStringLiteral("fjord of jiffy staff, fifty fjords; jeff off fj ff jj");
        QTest::newRow("italic sans") << "DejaVu Sans" << 10 << true << fj;
        QTest::newRow("italic serif") << "DejaVu Serif" << 11 << true << fj;
        // Fixed pitch: the prediction beyond one line, where the overhang is weighed word by word.
        QTest::newRow("italic monospace") << "DejaVu Sans Mono" << 10 << true << fj;
        QTest::newRow("overhanging f and j, upright") << "DejaVu Serif" << 12 << false << fj;
    }
    void linesEndingAtTheEdgeMatchQtLayout()
    {
        QFETCH(QString, face);
        QFETCH(int, points);
        QFETCH(bool, italic);
        QFETCH(QString, sentence);
        REdit edit;
        platform::FontValue font;
        font.face = face;
        font.points = points;
        font.italic = italic;
        edit.setFontValue(font);
        edit.setWordWrap(true);
        // A low window: the widget itself lays out only the few lines in view.
        edit.resize(300, 60);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QStringList lines;
        for (qsizetype length = 1; length <= sentence.size(); ++length)
            lines << sentence.left(length);
        edit.setPlainText(lines.join(QLatin1Char('\n')));
        for (int width = 140; width <= 200; ++width) {
            edit.resize(width + edit.width() - edit.viewport()->width(), 60);
            const int counted = edit.lineCount();
            QVERIFY2(counted == qtLines(edit).total,
                qPrintable(QStringLiteral("viewport %1: %2 lines, Qt %3")
                               .arg(width)
                               .arg(counted)
                               .arg(qtLines(edit).total)));
        }
    }

    // Lines long enough to keep their shaped glyphs: the widget's own layout of the changed
    // line is reused, and must give the same figures after typing, resizing and a new font.
    void longLinesMatchQtLayout()
    {
        QRandomGenerator random(1251);
        REdit edit;
        platform::FontValue font;
        font.face = QStringLiteral("DejaVu Sans");
        font.points = 10;
        edit.setFontValue(font);
        edit.setWordWrap(true);
        edit.resize(420, 300);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QString text;
        for (int line = 0; line < 3; ++line)
            text += randomText(random, 300, false).replace(QLatin1Char('\n'), QLatin1Char(' '))
                + QLatin1Char('\n');
        QVERIFY(text.size() > 3 * 10'000);
        edit.setPlainText(text);
        compareWithQt(edit, random);
        for (int step = 0; step < 12; ++step) {
            // Typing at the caret, as the user does, then edits elsewhere.
            QTextCursor cursor = edit.textCursor();
            cursor.setPosition(int(random.bounded(edit.document()->characterCount() - 1)));
            edit.setTextCursor(cursor);
            QTest::keyClicks(&edit, QStringLiteral("ab cd"));
            const REdit::CaretPos caret = edit.caretPos();
            compareWithQt(edit, random);
            edit.setTextCursor(cursor);
            QCOMPARE(edit.caretPos().line, caret.line);
            if (step % 4 == 3)
                randomEdit(edit.document(), random);
            if (step % 4 == 1)
                edit.resize(300 + int(random.bounded(300)), 300);
        }
        font.points = 12;
        edit.setFontValue(font);
        compareWithQt(edit, random);
    }

    // With word wrap on, a key typed in a shown line leaves every line counted at once: the
    // count of the changed line comes from the widget's own layout, with no idle-time pass
    // (and no timer) left to do per key. The figures still match Qt's layout.
    void typedKeyLeavesEveryLineCounted()
    {
        QRandomGenerator random(866);
        REdit edit;
        edit.setWordWrap(true);
        edit.resize(420, 300);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.setPlainText(randomText(random, 40, false));
        QTRY_VERIFY(edit.everyLineCounted());
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(edit.document()->findBlockByNumber(2).position() + 3);
        edit.setTextCursor(cursor);
        QCoreApplication::processEvents(); // the caret's line is painted, so laid out
        for (const QString& key : { QStringLiteral("x"), QStringLiteral("\b") }) {
            QTest::keyClicks(&edit, key);
            QVERIFY(edit.everyLineCounted());
        }
        QTest::keyClick(&edit, Qt::Key_Return); // a new block: laid out only when painted
        QTRY_VERIFY(edit.everyLineCounted());
        compareWithQt(edit, random);
    }

    // A large file keeps several lines in a block, between line separators; every figure is
    // still counted in the text's lines and display lines.
    void packedFileMatchesQtLayout_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::newRow("wrap off") << false;
        QTest::newRow("wrap on") << true;
    }
    void packedFileMatchesQtLayout()
    {
        QFETCH(bool, wrap);
        QRandomGenerator random(wrap ? 17 : 4);
        QString text;
        while (text.size() < 450'000)
            text += randomText(random, 200, true) + QLatin1Char('\n');
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        qsizetype bad = -1;
        file.write(platform::encodeCp1251(
            QString(text).replace(QLatin1Char('\n'), QLatin1String("\r\n")), &bad));
        QCOMPARE(bad, -1);
        file.close();

        REdit edit;
        edit.setWordWrap(wrap);
        edit.resize(420, 300);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.loadFromFile(path);
        QTRY_VERIFY(!edit.isLoading());
        QVERIFY(edit.document()->blockCount() < text.count(QLatin1Char('\n')) / 10);
        QCOMPARE(edit.wholeText(u"\n"), text);
        const auto checkLengths = [&edit] {
            const QString whole = edit.wholeText();
            QCOMPARE(edit.textLength(), whole.size());
            QCOMPARE(edit.characterCount(), whole.size() - 2 * whole.count(QLatin1String("\r\n")));
        };
        checkLengths();
        compareWithQt(edit, random);
        for (int step = 0; step < 15; ++step) {
            randomEdit(edit.document(), random);
            if (step % 5 == 4)
                edit.undo();
            compareWithQt(edit, random);
        }
        checkLengths();
        edit.resize(300, 300);
        compareWithQt(edit, random);
        // Deleting a line takes it and its line break, wherever it sits in its block.
        for (int round = 0; round < 8; ++round) {
            const int n = int(random.bounded(edit.lineCount()));
            if (wrap) {
                edit.deleteLine(n);
                compareWithQt(edit, random);
                continue;
            }
            QStringList lines = edit.wholeText(u"\n").split(QLatin1Char('\n'));
            lines.removeAt(n);
            edit.deleteLine(n);
            QCOMPARE(edit.wholeText(u"\n"), lines.join(QLatin1Char('\n')));
        }
        checkLengths();
    }

    void edgeCases_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("lines");
        QTest::addColumn<qint64>("length");
        for (const bool wrap : { false, true }) {
            const char* mode = wrap ? "wrap on" : "wrap off";
            QTest::addRow("empty, %s", mode) << QString() << wrap << 0 << qint64(0);
            QTest::addRow("abc and a line break, %s", mode) << "abc\n" << wrap << 1 << qint64(5);
            QTest::addRow("abc, %s", mode) << "abc" << wrap << 1 << qint64(3);
            QTest::addRow("two lines, %s", mode) << "ab\ncd\n" << wrap << 2 << qint64(8);
        }
    }
    void edgeCases()
    {
        QFETCH(QString, text);
        QFETCH(bool, wrap);
        QFETCH(int, lines);
        QFETCH(qint64, length);
        REdit edit;
        edit.setWordWrap(wrap);
        edit.resize(300, 200);
        edit.show();
        edit.setPlainText(text);
        QCOMPARE(edit.lineCount(), lines);
        QCOMPARE(edit.textLength(), length);
    }

    void longLineWrappedIntoThree()
    {
        REdit edit;
        edit.setWordWrap(true);
        edit.show();
        const QString line = QStringLiteral("слово word ").repeated(12).trimmed();
        edit.setPlainText(line);
        // The width at which Qt itself shows the line on three display lines.
        int width = 60;
        for (; width < 2000; width += 4) {
            edit.resize(width, 200);
            if (qtLines(edit).total == 3)
                break;
        }
        QCOMPARE(qtLines(edit).total, 3);
        QCOMPARE(edit.lineCount(), 3);
        edit.moveCursor(QTextCursor::End);
        QCOMPARE(edit.caretPos().line, 2);
        const QTextLayout* layout = edit.document()->firstBlock().layout();
        QCOMPARE(edit.caretPos().column, line.size() - layout->lineAt(2).textStart());
        // The start of the second display line is on line 1, column 0.
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(layout->lineAt(1).textStart());
        edit.setTextCursor(cursor);
        QCOMPARE(edit.caretPos().line, 1);
        QCOMPARE(edit.caretPos().column, 0);
        // Deleting the middle display line leaves two.
        edit.deleteLine(1);
        QCOMPARE(edit.lineCount(), qtLines(edit).total);
        QVERIFY(edit.lineCount() <= 2);
    }
};

QTEST_MAIN(TestDisplayLines)
#include "test_display_lines.moc"
