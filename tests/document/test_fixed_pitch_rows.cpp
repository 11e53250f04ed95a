// SPDX-License-Identifier: GPL-3.0-or-later
// Rows counted from a font's fixed pitch against Qt's own layout of the same text, at many
// widths: texts full of what decides where a row breaks (punctuation between words and digits,
// hyphens, quotes, numbers, blanks at the edge, words wider than a row, glyphs that reach past
// their advance, numbers on both sides of a line separator).
#include "document/fixed_pitch_rows.h"
#include "platform/font_value.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTextLayout>

namespace {

QTextOption editorOption()
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Qt's rows of a block's text, laid out as the plain-text document layout lays out a block.
int qtRows(const QString& text, const QFont& font, qreal width)
{
    QTextLayout layout(text, font);
    layout.setTextOption(editorOption());
    layout.setCacheEnabled(false);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
    }
    layout.endLayout();
    return layout.lineCount();
}

// Rows of a block's text, line by line (lines end at line separators) as the line counter asks
// for them; 0 when any line is left to the layout.
int countedRows(FixedPitchRows& rows, const QString& text, qreal width)
{
    FixedPitchRows::Breaks breaks;
    int total = 0;
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype stop = text.indexOf(QChar::LineSeparator, start);
        if (stop < 0)
            stop = text.size();
        const int lineRows = rows.rows(text, start, stop, width, breaks);
        if (lineRows == 0)
            return 0;
        total += lineRows;
        start = stop + 1;
    }
    return total;
}

// Words around which rows break in every way the layout knows.
QString randomLine(QRandomGenerator& random, int words)
{
    static const QStringList pieces { "и", "в", "человек", "Москва,", "the", "of", "word.", "WARN",
        "request=42", "a,5", ",5", "x.5y", "1.5", "1/2", "/2x", "1)", "(1)", "$5", "5%", "+7", "-3",
        "a-b", "well-known-word", "what?no", "!x", "?!", "\"q\"", "'s", "[a]", "{b}", "a|b", "a\\b",
        "1)$a", "$(", "path=/api/v1/items", "http://x.org/a?b=1&c=2", "ёлка:", "ЁЖ", "Ωμέγα", "été",
        "a\u00a0b", "ďábel", "#1", "@me", "<tag>", "~^`&", "12:30", "3.", "-", "x", "ab", "abc",
        "10,000", "$", "%", "(", ")", "'", "\"" };
    // Characters of another advance, left to the layout: now and then.
    static const QStringList others { "—", "…", "№5", "\t" };
    QString line;
    for (int w = 0; w < words; ++w) {
        const int blanks = random.bounded(40) == 0 ? random.bounded(2, 90) : 1;
        if (w > 0 || random.bounded(8) == 0)
            line += QString(blanks, QLatin1Char(' '));
        if (random.bounded(400) == 0) {
            line += others.at(random.bounded(others.size()));
        } else if (random.bounded(15) == 0) {
            const QString letters = QStringLiteral("abcdefghжзийк");
            QString word;
            for (int i = random.bounded(10, 200); i > 0; --i)
                word += letters.at(random.bounded(letters.size()));
            line += word; // a word wider than most rows
        } else {
            line += pieces.at(random.bounded(pieces.size()));
        }
    }
    if (random.bounded(6) == 0)
        line += QString(random.bounded(1, 5), QLatin1Char(' '));
    return line;
}

// The widths to try for a font: each number of columns from one to a hundred, and at random
// fractions of a column past them.
QList<qreal> widthsFor(const QFont& font, QRandomGenerator& random)
{
    const qreal pitch = QFontMetricsF(font).horizontalAdvance(QLatin1Char('x'));
    QList<qreal> widths;
    for (int columns = 1; columns <= 100; columns += 1 + random.bounded(4))
        widths << columns * pitch + random.bounded(4) * pitch / 4;
    return widths;
}

QFont makeFont(const QString& face, int points, bool italic)
{
    QFont font = face.isEmpty() ? platform::FontValue().toQFont() : QFont(face);
    font.setPointSize(points);
    font.setItalic(italic);
    return font;
}

} // namespace

class TestFixedPitchRows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void matchesQtLayout_data()
    {
        QTest::addColumn<QString>("face"); // empty: the editor's default font
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("italic");
        QTest::newRow("default font") << "" << 12 << false;
        QTest::newRow("monospace, small") << "DejaVu Sans Mono" << 9 << false;
        QTest::newRow("another monospace") << "Liberation Mono" << 11 << false;
        // Glyphs reach past their advance: rows that end within the overhang are left to the
        // layout, the rest counted.
        QTest::newRow("italic monospace") << "DejaVu Sans Mono" << 10 << true;
    }
    void matchesQtLayout()
    {
        QFETCH(QString, face);
        QFETCH(int, points);
        QFETCH(bool, italic);
        const QFont font = makeFont(face, points, italic);
        FixedPitchRows rows;
        rows.setFont(font);
        rows.setTextOption(editorOption());
        QVERIFY(rows.usable());
        QRandomGenerator random(uint(points * 31 + (italic ? 7 : 0) + face.size()));
        int asked = 0;
        int answered = 0;
        for (int round = 0; round < 150; ++round) {
            // A block of one line, or of several joined by line separators as in a packed text.
            QStringList lines;
            for (int i = random.bounded(3) == 0 ? random.bounded(2, 6) : 1; i > 0; --i)
                lines << randomLine(random, random.bounded(1, 60));
            const QString text = lines.join(QChar::LineSeparator);
            for (const qreal width : widthsFor(font, random)) {
                const int counted = countedRows(rows, text, width);
                ++asked;
                if (counted == 0)
                    continue;
                ++answered;
                const int qt = qtRows(text, font, width);
                if (counted != qt)
                    QFAIL(qPrintable(QStringLiteral("%1 rows counted, Qt %2, width %3: \"%4\"")
                                         .arg(counted)
                                         .arg(qt)
                                         .arg(width)
                                         .arg(text)));
            }
        }
        // A good share of the blocks is counted here, not laid out (others hold a character of
        // another advance, a long run of blanks, a row ending within an overhang).
        QVERIFY2(
            answered * 4 > asked, qPrintable(QStringLiteral("%1 of %2").arg(answered).arg(asked)));
    }

    // Break opportunities that depend on more than the two characters around them: numbers
    // across blanks and line separators, punctuation between digits. Each at every width.
    void contextOfBreaksMatchesQtLayout_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("infix punctuation before a digit") << "aaaa,5555 bbbb.6666 cc:7d";
        QTest::newRow("a number across blanks") << "a 1 /2x 3 /4y 1 (2)x 5 - 6z";
        QTest::newRow("a number across a line separator") << "x 1\u2028/2a/3b 4\u2028)5c%7";
        QTest::newRow("prefix and postfix") << "1)$a $(1)x 2%b 3$c (4)%d +5-6/7";
        QTest::newRow("after ! and ?") << "why?because!then?.no!\"x\" yes?'y'";
        QTest::newRow("hyphens and slashes")
            << "long-hyphenated-word a/b/c/d well-known path=/api/v1/items -x- //";
        QTest::newRow("blanks after the first character of a row") << " ( x  y , z  ";
        QTest::newRow("blanks at the edge") << "a  b   c    d     e      f       g        h";
        QTest::newRow("a word wider than the row, then short ones")
            << "abcdefghijklmnopqrstuvwxyzабвгдежзийклмнопрст a b c "
               "abcdefghijklmnopqrstuvwxyz-abcdefghijklmnopqrstuvwxyz x";
    }
    void contextOfBreaksMatchesQtLayout()
    {
        QFETCH(QString, text);
        const QFont font = makeFont(QString(), 12, false);
        FixedPitchRows rows;
        rows.setFont(font);
        rows.setTextOption(editorOption());
        const qreal pitch = QFontMetricsF(font).horizontalAdvance(QLatin1Char('x'));
        int answered = 0;
        for (int columns = 1; columns <= text.size() + 1; ++columns) {
            const qreal width = columns * pitch + 1;
            const int counted = countedRows(rows, text, width);
            if (counted == 0)
                continue; // a run of blanks wider than the row
            ++answered;
            QVERIFY2(counted == qtRows(text, font, width),
                qPrintable(QStringLiteral("%1 columns: %2 rows, Qt %3")
                               .arg(columns)
                               .arg(counted)
                               .arg(qtRows(text, font, width))));
        }
        QVERIFY(answered > text.size() / 2);
    }

    // A proportional font, spaced letters, or a layout that keeps trailing blanks or wraps
    // otherwise, is not counted here at all.
    void otherLayoutsAreLeftToQt()
    {
        FixedPitchRows rows;
        rows.setTextOption(editorOption());
        rows.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        QVERIFY(!rows.usable());
        FixedPitchRows::Breaks breaks;
        QCOMPARE(rows.rows(QStringLiteral("any text"), 0, 8, 30, breaks), 0);
        QFont spaced = makeFont(QString(), 12, false);
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        rows.setFont(spaced);
        QVERIFY(!rows.usable());
        rows.setFont(makeFont(QString(), 12, false));
        QVERIFY(rows.usable());
        QTextOption option = editorOption();
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        rows.setTextOption(option);
        QVERIFY(!rows.usable());
        option = editorOption();
        option.setWrapMode(QTextOption::WordWrap);
        rows.setTextOption(option);
        QVERIFY(!rows.usable());
    }
};

QTEST_MAIN(TestFixedPitchRows)
#include "test_fixed_pitch_rows.moc"
