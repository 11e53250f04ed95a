// SPDX-License-Identifier: GPL-3.0-or-later
// Finding and replacing in a document: case folding, whole words, both directions, line breaks
// between blocks and line separators inside a packed block, one editing action for Replace All.
#include "document/line_chunks.h"
#include "document/text_search.h"

#include <QPlainTextDocumentLayout>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

using textsearch::SearchOptions;

namespace {

// '|' stands for a line separator: lines packed into one block, as a file loaded in parts.
QString packed(QString text) { return text.replace(QLatin1Char('|'), QChar::LineSeparator); }

// The document's text with its line separators shown as '|' and its block breaks as '\n'.
QString shown(const QTextDocument& document)
{
    // toRawText keeps a block break as U+2029 and a line separator as U+2028, which toPlainText
    // would both turn into '\n', so mapping them here lets an expected string tell a soft break in
    // a packed block from a real one.
    return document.toRawText()
        .replace(QChar::LineSeparator, QLatin1Char('|'))
        .replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

} // namespace

class TestTextSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Downward, a match may start at `from`; upward, it must end at or before it. For example, in
    // "abc abc" upward from 4 the match at 0 ends at 3 and is found, while from 2 it would end at
    // 3 and none is found.
    void find_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("options"); // c: match case, w: whole words, u: upward
        QTest::addColumn<int>("found"); // the match's position, -1 for none
        QTest::newRow("down from the start") << "abc abc"
                                             << "abc" << 0 << "" << 0;
        QTest::newRow("down from a selection's end") << "abc abc"
                                                     << "abc" << 3 << "" << 4;
        QTest::newRow("down, the last characters") << "xx abc"
                                                   << "abc" << 3 << "" << 3;
        QTest::newRow("down from the end") << "abc abc"
                                           << "abc" << 7 << "" << -1;
        QTest::newRow("up from the end") << "abc abc"
                                         << "abc" << 7 << "u" << 4;
        QTest::newRow("up, a match ending at the start") << "abc abc"
                                                         << "abc" << 4 << "u" << 0;
        QTest::newRow("up, no match before") << "abc abc"
                                             << "abc" << 2 << "u" << -1;
        // setPlainText makes each '\n' a block break that takes one position: abc is at 0 to 2,
        // the break at 3, def at 4 to 6, the break at 7, so the second abc starts at 8.
        QTest::newRow("down into a later block") << "abc\ndef\nabc"
                                                 << "abc" << 1 << "" << 8;
        QTest::newRow("up into an earlier block") << "abc\ndef\nxyz"
                                                  << "abc" << 11 << "u" << 0;
        QTest::newRow("Cyrillic, any case") << "мир ПРИВЕТ"
                                            << "привет" << 0 << "" << 4;
        QTest::newRow("Cyrillic, match case") << "мир ПРИВЕТ"
                                              << "привет" << 0 << "c" << -1;
        QTest::newRow("Ё found by ё") << "ель ЁЛКА"
                                      << "ёлка" << 0 << "" << 4;
        // U+212A folds to the same case as 'k', so a search that ignores case finds it with an
        // ASCII 'k' in the searched text.
        QTest::newRow("the Kelvin sign folds like k")
            << QStringLiteral("x \u212Aelvin") << "kELVIN" << 0 << "" << 2;
        QTest::newRow("match case skips another case") << "Abc abc"
                                                       << "abc" << 0 << "c" << 4;
        QTest::newRow("whole word, not inside") << "cabc abc"
                                                << "abc" << 0 << "w" << 5;
        QTest::newRow("whole word, digits join") << "abc1 abc"
                                                 << "abc" << 0 << "w" << 5;
        QTest::newRow("whole word, Cyrillic letters join") << "абвг абв"
                                                           << "абв" << 0 << "w" << 5;
        QTest::newRow("whole word, punctuation parts") << "(abc)"
                                                       << "abc" << 0 << "w" << 1;
        // U+1D400 is a letter held in two UTF-16 units, so the abc after it starts at 2 and joins
        // it into one word; the whole word abc is at 2 + 3 + 1 = 6.
        QTest::newRow("whole word, a letter beyond 16 bits joins")
            << QStringLiteral("\U0001D400abc abc") << "abc" << 0 << "w" << 6;
        QTest::newRow("whole word, upward") << "abc xabc"
                                            << "abc" << 8 << "uw" << 0;
        // The separator takes one position like a block break: one is 0 to 2, the separator is 3,
        // two starts at 4.
        QTest::newRow("packed, down") << packed("one|two|three") << "two" << 0 << "" << 4;
        QTest::newRow("packed, right after a separator") << packed("ab|cd") << "cd" << 0 << "" << 3;
        QTest::newRow("packed, up to the block's start")
            << packed("ab|cd") << "ab" << 5 << "u" << 0;
        QTest::newRow("packed, a separator ends a word")
            << packed("xab|ab") << "ab" << 0 << "w" << 4;
        // Going up from the end, xab at 3 is passed over because x joins it, and ab at 0 counts as
        // a whole word because the separator after it ends the word.
        QTest::newRow("packed, a word before a separator")
            << packed("ab|xab") << "ab" << 6 << "uw" << 0;
        QTest::newRow("never across a block break") << "ab\ncd"
                                                    << "b\nc" << 0 << "" << -1;
        QTest::newRow("never across a line separator")
            << packed("ab|cd") << packed("b|c") << 0 << "" << -1;
        QTest::newRow("empty text finds nothing") << "abc"
                                                  << "" << 0 << "" << -1;
    }
    void find()
    {
        QFETCH(QString, text);
        QFETCH(QString, what);
        QFETCH(int, from);
        QFETCH(QString, options);
        QFETCH(int, found);
        QTextDocument document;
        document.setPlainText(text);
        // The third field is true for a downward search, so 'u' in the options clears it.
        const SearchOptions search { options.contains(u'c'), options.contains(u'w'),
            !options.contains(u'u') };
        const textsearch::TextMatch match = textsearch::findText(document, what, from, search);
        QCOMPARE(match.position, found);
        // Length is checked only for a found match, since a miss has no length to compare.
        if (found >= 0)
            QCOMPARE(match.length, what.size());
    }

    void replaceAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("result"); // line separators shown as '|'
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("lastEnd"); // where the last replacement ends
        // Each search resumes after the text just inserted, so the 'a' inside every "aa" is not
        // matched again, which gives 3 replacements and a last one ending at 8.
        QTest::newRow("replacement holds the text") << "a a\na" << 0 << "a"
                                                    << "aa"
                                                    << ""
                                                    << "aa aa\naa" << 3 << 8;
        // The x at 0 starts before 3 and is kept; the two after it become yy, the last one at 7
        // and 8, so it ends at 9 in the new text.
        QTest::newRow("only after the start") << "x1 x2 x3" << 3 << "x"
                                              << "yy"
                                              << ""
                                              << "x1 yy2 yy3" << 2 << 9;
        // The trailing separator stays in place after the last "c", so the last replacement ends
        // at 5: c, separator, c, break, c.
        QTest::newRow("packed blocks") << packed("ab|ab\nab|") << 0 << "ab"
                                       << "c"
                                       << ""
                                       << "c|c\nc|" << 3 << 5;
        QTest::newRow("whole words, any case") << "Ёж ёжик ЁЖ" << 0 << "ёж"
                                               << "X"
                                               << "w"
                                               << "X ёжик X" << 2 << 8;
        QTest::newRow("emptied") << "abab" << 0 << "ab"
                                 << ""
                                 << ""
                                 << "" << 2 << 0;
        // The second ab starts at 3, before 4, so nothing lies wholly after the start and the text
        // is left as it was.
        QTest::newRow("nothing after the start") << "ab ab" << 4 << "ab"
                                                 << "c"
                                                 << ""
                                                 << "ab ab" << 0 << 0;
    }
    void replaceAll()
    {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(QString, what);
        QFETCH(QString, with);
        QFETCH(QString, options);
        QFETCH(QString, result);
        QFETCH(int, count);
        QFETCH(int, lastEnd);
        QTextDocument document;
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        document.setPlainText(text);
        // With the history cleared, the only undo step left afterwards can come from Replace All,
        // which the undo checks below rely on.
        document.clearUndoRedoStacks();
        // The spy is made after setPlainText, so it hears only the changes that Replace All makes.
        QSignalSpy changes(&document, &QTextDocument::contentsChange);
        const SearchOptions search { options.contains(u'c'), options.contains(u'w'), true };
        // The count is taken before any edit and must foresee exactly what Replace All then
        // replaces.
        QCOMPARE(textsearch::countMatches(document, what, from, search).count, count);
        const textsearch::ReplaceAllResult done
            = textsearch::replaceAll(document, what, with, from, search);
        QCOMPARE(shown(document), result);
        QCOMPARE(done.count, count);
        // The editor hears of the whole Replace All as one change.
        QCOMPARE(changes.size(), count > 0 ? 1 : 0);
        // With no match the document is neither changed nor given an undo step.
        if (count == 0) {
            QVERIFY(!document.isUndoAvailable());
            return;
        }
        // The last replacement's position and length are measured in the edited text, e.g. 7 + 2 =
        // 9 for "x1 yy2 yy3".
        QCOMPARE(done.last.position + done.last.length, lastEnd);
        // One editing action: one undo gives the text back.
        document.undo();
        // The first undo must return the whole original text, and the next check proves no step is
        // left.
        QCOMPARE(shown(document), QString(text).replace(QChar::LineSeparator, QLatin1Char('|')));
        QVERIFY(!document.isUndoAvailable());
    }

    // The count that weighs Replace All's memory before it starts reads a line kept in several
    // blocks a block at a time, yet finds what Replace All then replaces in the whole line:
    // matches and whole words across the soft breaks, from any start. Seeded text of few letters, so that matches abut and overlap.
    void countMatchesAsReplaceAllFinds()
    {
        // The seed is fixed, so any failing round repeats the same text and the same starts.
        QRandomGenerator random(32);
        // The pieces mix case, spaces and a letter held in two UTF-16 units, so case folding and
        // word edges meet the soft breaks between blocks.
        const QStringList pieces { "a", "b", "A", " ", "ab", QStringLiteral("\U0001D400"),
            QStringLiteral("ё") };
        for (int round = 0; round < 12; ++round) {
            QString line;
            // Making the line at least three chunks long spreads it over several blocks, which the
            // check on the block count then confirms.
            while (line.size() < 3 * linechunks::kChunk)
                line += pieces[random.bounded(int(pieces.size()))];
            // Short lines on both sides put block breaks and matches close to both ends of the
            // long line.
            QString text = QStringLiteral("ab a\n") + line + QStringLiteral("\nb ab");
            const QStringList whats { "a", "ab", "ba", "b a", "aA", "A ",
                QStringLiteral("\U0001D400a") };
            for (const QString& what : whats) {
                for (const QString& options : QStringList { "", "c", "w", "cw" }) {
                    QTextDocument document;
                    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
                    QTextCursor cursor(&document);
                    linechunks::insertChunked(cursor, text);
                    QVERIFY(document.blockCount() > 4);
                    // The first round starts at 0; later rounds start anywhere, which can be
                    // inside the long line's blocks.
                    const int from = round == 0 ? 0 : random.bounded(document.characterCount());
                    const SearchOptions search { options.contains(u'c'), options.contains(u'w'),
                        true };
                    const textsearch::MatchCount counted
                        = textsearch::countMatches(document, what, from, search);
                    // The long line counts as one line however many blocks hold it, and it is
                    // longer than either short line.
                    QCOMPARE(counted.longestLine, line.size());
                    // Replacing with "#" on the same document must give the same count, and "#" is
                    // never part of any text searched for.
                    QCOMPARE(counted.count,
                        textsearch::replaceAll(document, what, QStringLiteral("#"), from, search)
                            .count);
                }
            }
        }
    }
};

QTEST_MAIN(TestTextSearch)
#include "test_text_search.moc"
