// SPDX-License-Identifier: GPL-3.0-or-later
// The count of display lines on its own, without a window: a document under the plain-text
// layout, checked against that layout's own lines with word wrap on and off, packed and not.
#include "document/line_counter.h"
#include "document/text_in.h"
#include "testkit/random_text.h"

#include <QFontMetricsF>
#include <QPlainTextDocumentLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <memory>

using testkit::randomEdit;
using testkit::randomText;

namespace {

// A document set up as the editing control sets up its own, and a counter on it.
struct Counted {
    QTextDocument document;
    qreal width = 400;
    bool wrap = true;
    bool onScreen = false;
    LineCounter counter { &document,
        { [this] { return width; }, [this] { return wrap; }, [this] { return onScreen; } } };

    Counted(const QFont& font, bool wordWrap, qreal viewWidth)
        : width(viewWidth)
        , wrap(wordWrap)
    {
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        document.setDocumentMargin(2);
        setFont(font);
    }
    void setFont(const QFont& font)
    {
        document.setDefaultFont(font);
        QTextOption option = document.defaultTextOption();
        option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        option.setTabStopDistance(8 * QFontMetricsF(font).horizontalAdvance(QLatin1Char('0')));
        document.setDefaultTextOption(option);
        counter.relayout();
    }
    void setText(const QString& text, bool packed)
    {
        document.setPlainText(
            packed ? textIn(text, TextPacking { 64, 2048 }) : textIn(text, std::nullopt));
        counter.textReplaced(packed);
    }
};

// Qt's own lines of the same text: each block of a copy of the document laid out by a text
// layout as the plain-text document layout does it (leading included, the document's margins
// off the width), so that no figure of the counter's own goes into the answer.
struct QtLines {
    std::unique_ptr<QTextDocument> copy = std::make_unique<QTextDocument>();
    std::vector<int> before; // display lines before each block
    int total = 0;

    explicit QtLines(const Counted& counted)
    {
        copy->setDefaultFont(counted.document.defaultFont());
        copy->setDefaultTextOption(counted.document.defaultTextOption());
        copy->setPlainText(counted.document.toRawText());
        const qreal width = counted.width - 2 * counted.document.documentMargin();
        for (QTextBlock block = copy->firstBlock(); block.isValid(); block = block.next()) {
            QTextLayout* layout = block.layout();
            layout->setFont(counted.document.defaultFont());
            layout->setTextOption(counted.document.defaultTextOption());
            layout->beginLayout();
            for (QTextLine line = layout->createLine(); line.isValid();
                 line = layout->createLine()) {
                line.setLeadingIncluded(true);
                line.setLineWidth(width);
            }
            layout->endLayout();
            before.push_back(total);
            total += qMax(1, layout->lineCount());
        }
        const QTextBlock last = copy->lastBlock();
        if (last.length() == 1 || last.text().endsWith(QChar::LineSeparator))
            total -= 1;
    }
    // The display line at a position, and where it starts.
    QTextLine lineAt(int position) const
    {
        const QTextBlock block = copy->findBlock(position);
        QTextLine line = block.layout()->lineForTextPosition(position - block.position());
        return line.isValid() ? line : block.layout()->lineAt(block.layout()->lineCount() - 1);
    }
    int displayLineOf(int position) const
    {
        return before[size_t(copy->findBlock(position).blockNumber())]
            + lineAt(position).lineNumber();
    }
};

// The counter's figures against Qt's for the whole text, a sample of positions and of lines.
void compareWithQt(Counted& counted, QRandomGenerator& random)
{
    // The counter answers first: nothing is laid out for it beforehand.
    const int lines = counted.counter.lines();
    const QtLines qt(counted);
    QCOMPARE(lines, qt.total);
    const int last = counted.document.characterCount() - 1;
    for (int sample = 0; sample < 40; ++sample) {
        const int position = sample == 0 ? last : int(random.bounded(last + 1));
        const int inBlock = position - counted.document.findBlock(position).position();
        QCOMPARE(counted.counter.displayLineOf(position), qt.displayLineOf(position));
        QCOMPARE(counted.counter.columnOf(position), inBlock - qt.lineAt(position).textStart());
    }
    // Each display line's range starts where Qt's line starts and ends where the next begins.
    for (int sample = 0; sample < 20 && qt.total > 0; ++sample) {
        const int n = sample == 0 ? qt.total - 1 : int(random.bounded(qt.total));
        const auto [start, end] = counted.counter.displayLine(n);
        QCOMPARE(qt.displayLineOf(start), n);
        QVERIFY(end > start || start == last);
        if (end < last)
            QCOMPARE(qt.displayLineOf(end), n + 1);
    }
}

} // namespace

class TestLineCounter : public QObject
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
        QTest::addColumn<bool>("packed"); // several lines in a block, as a large file loads
        QTest::newRow("default font, wrap off")
            << "Fixedsys" << 12 << false << 400 << false << false;
        QTest::newRow("default font, packed, wrap off")
            << "Fixedsys" << 12 << false << 400 << false << true;
        QTest::newRow("default font, narrow") << "Fixedsys" << 12 << true << 150 << false << false;
        QTest::newRow("default font, packed, narrow")
            << "Fixedsys" << 12 << true << 150 << true << true;
        QTest::newRow("default font, plain text")
            << "Fixedsys" << 12 << true << 300 << true << false;
        // Room for exactly 60 characters of the default font (9.59375 pixels each): words end
        // right at the edge.
        QTest::newRow("default font, words at the edge")
            << "Fixedsys" << 12 << true << 580 << true << false;
        QTest::newRow("monospace, plain text, packed")
            << "DejaVu Sans Mono" << 9 << true << 410 << true << true;
        QTest::newRow("monospace, exact width")
            << "DejaVu Sans Mono" << 9 << true << 466 << true << false;
        // Rows counted from the pitch: hyphens, slashes, numbers and quotes break words.
        QTest::newRow("monospace, narrow")
            << "DejaVu Sans Mono" << 12 << true << 200 << false << false;
        QTest::newRow("monospace, packed")
            << "DejaVu Sans Mono" << 10 << true << 350 << false << true;
        QTest::newRow("proportional") << "DejaVu Sans" << 10 << true << 333 << false << false;
        QTest::newRow("serif, packed") << "DejaVu Serif" << 14 << true << 480 << true << true;
        // Tabs and blanks that reach the edge before a line separator.
        QTest::newRow("default font, packed, narrow, tabs and blanks")
            << "Fixedsys" << 12 << true << 150 << false << true;
        QTest::newRow("proportional, packed, tabs and blanks")
            << "DejaVu Sans" << 10 << true << 333 << false << true;
    }
    void matchesQtLayout()
    {
        QFETCH(QString, face);
        QFETCH(int, points);
        QFETCH(bool, wrap);
        QFETCH(int, width);
        QFETCH(bool, plain);
        QFETCH(bool, packed);
        QRandomGenerator random(uint(width * 7 + points + (packed ? 1 : 0)));
        QFont font(face);
        font.setPointSize(points);
        Counted counted(font, wrap, width);
        for (int round = 0; round < 3; ++round) {
            QString text;
            // A packed text of several blocks: lines of a block and blocks of their own.
            while (text.size() < (packed ? 30'000 : 1))
                text += randomText(random, 150, plain) + QLatin1Char('\n');
            if (!packed)
                text = randomText(random, 150, plain);
            counted.setText(text, packed);
            compareWithQt(counted, random);
            QVERIFY(!QTest::currentTestFailed());
            for (int step = 0; step < 20; ++step) {
                randomEdit(&counted.document, random);
                if (step % 5 == 4)
                    counted.document.undo();
                compareWithQt(counted, random);
                QVERIFY(!QTest::currentTestFailed());
            }
            // Another width, then another font: everything is counted anew.
            counted.width = width / 2 + int(random.bounded(width));
            counted.counter.resized();
            compareWithQt(counted, random);
            font.setPointSize(font.pointSize() + 1);
            counted.setFont(font);
            compareWithQt(counted, random);
        }
    }

    // Lines that end right at the edge in faces whose glyphs reach past their advance: at every
    // width one of them ends within a few pixels of the edge, where only the overhang decides.
    void linesEndingAtTheEdgeMatchQtLayout_data()
    {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("italic");
        QTest::newRow("italic sans") << "DejaVu Sans" << 10 << true;
        QTest::newRow("italic monospace") << "DejaVu Sans Mono" << 10 << true;
        QTest::newRow("overhanging f and j, upright") << "DejaVu Serif" << 12 << false;
    }
    void linesEndingAtTheEdgeMatchQtLayout()
    {
        QFETCH(QString, face);
        QFETCH(int, points);
        QFETCH(bool, italic);
        const QString sentence
            = QStringLiteral("fjord of jiffy staff, fifty fjords; jeff off fj ff jj");
        QStringList lines;
        for (qsizetype length = 1; length <= sentence.size(); ++length)
            lines << sentence.left(length);
        QFont font(face);
        font.setPointSize(points);
        font.setItalic(italic);
        Counted counted(font, true, 140);
        counted.setText(lines.join(QLatin1Char('\n')), false);
        for (int width = 140; width <= 200; ++width) {
            counted.width = width;
            const int counted_ = counted.counter.lines();
            QVERIFY2(counted_ == QtLines(counted).total,
                qPrintable(QStringLiteral("width %1: %2 lines, Qt %3")
                               .arg(width)
                               .arg(counted_)
                               .arg(QtLines(counted).total)));
        }
    }

    // Counting in idle time arrives at the same figures, and the lines before the text's end
    // are known once it is done.
    void countsInIdleTime()
    {
        QRandomGenerator random(7);
        Counted counted(QFont(QStringLiteral("DejaVu Sans")), true, 300);
        counted.onScreen = true;
        QString text;
        while (text.size() < 200'000)
            text += randomText(random, 200, true) + QLatin1Char('\n');
        counted.setText(text, true);
        const int end = counted.document.characterCount() - 1;
        QVERIFY(!counted.counter.linesKnownBefore(end));
        QTRY_VERIFY(counted.counter.linesKnownBefore(end));
        compareWithQt(counted, random);
    }

    // Line separators are line breaks of the whole text: a packed text's length counts them.
    void lineSeparatorsOfAPackedText()
    {
        Counted counted(QFont(QStringLiteral("DejaVu Sans")), false, 300);
        QString text;
        for (int i = 0; i < 500; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        counted.setText(text, true);
        QVERIFY(counted.document.blockCount() < 50);
        QCOMPARE(counted.counter.lineSeparators() + counted.document.blockCount() - 1, 500);
        QCOMPARE(counted.counter.lines(), 500);
        counted.setText(text, false);
        QCOMPARE(counted.counter.lineSeparators(), 0);
        QCOMPARE(counted.counter.lines(), 500);
    }
};

QTEST_MAIN(TestLineCounter)
#include "test_line_counter.moc"
