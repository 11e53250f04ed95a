// SPDX-License-Identifier: GPL-3.0-or-later
// Counting the document's display lines: "how many lines", "the line of a position" and "where a
// line is" answered alike for word wrap on and off and for packed blocks (several text lines in
// a block, as a large file is loaded). Holds every cache of the count: the display-line index,
// the text-line index of packed blocks, character metrics for the prediction, the last layout.
#pragma once

#include "document/display_lines.h"
#include "document/fixed_pitch_rows.h"

#include <QFont>
#include <QObject>
#include <QTextLayout>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QTextBlock;
class QTextDocument;
class QTimer;

class LineCounter : public QObject
{
    Q_OBJECT
public:
    // What the counter needs to know of the view that shows the document; the document's own
    // layout is a QPlainTextDocumentLayout.
    struct View {
        std::function<qreal()> width; // the width lines wrap at (0 or less: no limit)
        std::function<bool()> wordWrap;
        std::function<bool()> onScreen; // counting in idle time is worth it
    };
    LineCounter(QTextDocument* document, View view, QObject* parent = nullptr);

    // The document's text was replaced; a packed text holds several lines in a block, separated
    // by line separators.
    void textReplaced(bool packed);
    // Word wrap, the font or the tab stops changed: every count is made anew.
    void relayout();
    // The view's width changed (the widget drops its layouts): counted anew in idle time.
    void resized();
    // Text was appended from block number `firstBlock` on (a part of a file loading).
    void appended(int firstBlock);
    // Counts the display lines not known yet, in short slices of idle time.
    void countWhenIdle();

    // Display lines, not counting an empty last line; 0 for an empty text.
    int lines();
    // The display line that holds a text position, and the characters before the position on it.
    int displayLineOf(int position);
    int columnOf(int position);
    // Display line n with the line break after it, as document positions [first, second); an
    // empty range when there is no such line.
    std::pair<int, int> displayLine(int n);
    // The text line (between line breaks) that holds a position, with its line break.
    std::pair<int, int> textLineAt(int position);
    // Line breaks inside blocks (a packed text), beyond the blocks' own.
    qint64 lineSeparators();
    // Characters beyond the Basic Multilingual Plane (an emoji): two code units of the text
    // each, one character to a user.
    qint64 surrogatePairs();
    // True when the lines before this position are counted: with word wrap on, every block
    // before its block is laid out for the current width.
    bool linesKnownBefore(int position);
    // True when every display line is counted (with word wrap on, every block laid out for the
    // current width or foretold); allCounted() follows when counting in idle time gets there.
    bool everyLineCounted();

Q_SIGNALS:
    // A count that takes longer than a moment reports its progress, 0 to 99, and 100 when done;
    // a busy cursor is shown meanwhile.
    void countingProgress(int percent);
    void allCounted();

private:
    // A display line inside its block: its number there, where it starts, and where the next one
    // starts (-1 on the block's last line), as offsets in the block.
    struct LineInBlock {
        int index = 0;
        int start = 0;
        int next = -1;
    };
    LineInBlock lineAt(const QTextBlock& block, int inBlock);
    LineInBlock lineNumbered(const QTextBlock& block, int k);
    qint64 linesBefore(int blockNumber);
    int blockOfLine(qint64 line);
    // Display lines of a block at the current layout width.
    int blockLines(const QTextBlock& block);
    bool lastLineEmpty();

    // Text lines per block: 1, or in a packed text 1 + its line separators.
    int textLinesIn(const QTextBlock& block);
    qint64 textLinesBefore(int blockNumber);
    int blockOfTextLine(qint64 line);
    void countTextLines(int end);
    // Surrogate pairs in the blocks' texts, counted once per change of a block.
    void countPairs(int end);
    // Gives the blocks from number `first` on that the widget has not laid out their number of
    // lines, with word wrap off in a packed text.
    void restoreLineCounts(int first);

    void onContentsChange(int position, int removed, int added);
    // After a change, once the widget has laid out the changed blocks.
    void onContentsChanged();
    // Makes the display-line index match the document's blocks, layout width and font.
    void syncLineIndex();
    int measureBlock(const QTextBlock& block);
    // The display lines of a line of a block's text foretold from character advances, where
    // the answer is certain: a line that fits with room to spare. 0 where only laying the text
    // out can tell. (Text in a font of fixed pitch is counted row by row by m_fixedPitch.)
    int predictLines(QStringView text, qreal available);
    struct CharMetrics {
        float advance = -1; // -1 until measured
        float overhang = 0; // how far the glyph reaches past its advance
    };
    const CharMetrics& charMetrics(char16_t u);
    // Lays out every block before block number `end` that is not laid out yet.
    void countBlocksBefore(int end);
    void countInBackground();
    // The text layout of a block as the widget lays it out now; the last one is kept.
    const QTextLayout& blockLayout(const QTextBlock& block);
    // The widget's own layout of a block where it is current, else nullptr.
    const QTextLayout* widgetLayout(const QTextBlock& block) const;
    void layoutText(const QString& text, const QFont& font, QTextLayout& layout) const;
    qreal availableWidth() const;

    QTextDocument* m_document;
    View m_view;
    // Display lines per block, valid for this layout width, font and tab stops.
    DisplayLineIndex m_lineIndex;
    qreal m_indexWidth = -1;
    QFont m_indexFont;
    qreal m_indexTabStop = -1;
    // A packed text's text lines per block, valid while m_packed.
    bool m_packed = false;
    DisplayLineIndex m_textLines;
    // Surrogate pairs per block, each entry 1 + the count (0: not counted yet); empty until asked.
    DisplayLineIndex m_pairs;
    std::vector<CharMetrics> m_metrics; // per character below U+0590
    float m_maxAdvance = 0;
    FixedPitchRows m_fixedPitch;
    int m_backgroundNext = 0; // where counting in idle time goes on
    QTimer* m_backgroundTimer = nullptr;
    std::unique_ptr<QTextLayout> m_layout; // the last block laid out by blockLayout()
    int m_layoutBlock = -1;
    int m_layoutRevision = -1;
    qreal m_layoutWidth = -1;
    int m_revision = 0; // counts changes of the text
    // Blocks [first, second) changed and not yet taken from the widget's layouts; -1: none.
    std::pair<int, int> m_changedBlocks { -1, -1 };
};
