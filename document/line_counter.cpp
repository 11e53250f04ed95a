// SPDX-License-Identifier: GPL-3.0-or-later
// Counting the document's display lines, with the caches that keep it quick on large texts.
#include "document/line_counter.h"

#include <QAbstractTextDocumentLayout>
#include <QCursor>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace {

qsizetype separatorsIn(QStringView text)
{
    return std::count(text.begin(), text.end(), QChar(QChar::LineSeparator));
}

// Surrogate pairs: a high surrogate followed by a low one. Runs of four units without any
// surrogate, nearly all text, are skipped a machine word at a time: every character of a large
// text passes here once.
qsizetype surrogatePairsIn(QStringView text)
{
    constexpr quint64 kLanes = 0x0001000100010001ULL;
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    qsizetype pairs = 0;
    while (p < end) {
        while (end - p >= 4) {
            quint64 units;
            std::memcpy(&units, p, sizeof units);
            // A lane is zero where its unit is a surrogate (D800 to DFFF).
            const quint64 x = (units & (0xF800 * kLanes)) ^ (0xD800 * kLanes);
            if (((x - kLanes) & ~x & (0x8000 * kLanes)) != 0)
                break;
            p += 4;
        }
        for (const char16_t* const stop = p + qMin<qsizetype>(4, end - p); p < stop; ++p) {
            if (QChar::isHighSurrogate(*p) && p + 1 < end && QChar::isLowSurrogate(p[1]))
                ++pairs;
        }
    }
    return pairs;
}

// Where the text line that holds position `inBlock` of a block's text starts in it: after the
// line separator before the position, or at the block's start.
int lineStartIn(const QString& text, int inBlock)
{
    if (inBlock <= 0)
        return 0;
    return int(text.lastIndexOf(QChar::LineSeparator, inBlock - 1)) + 1;
}

// The line of a block's layout that holds a position inside the block's text of `textSize`
// characters: the first line that reaches past it (a line's length counts its trailing blanks),
// the last line for the end of the text. The same answer as QTextLayout::lineForTextPosition(),
// which itemizes the text again (fonts, scripts) on each call when the layout keeps no cache:
// the caret panel asks four times per key.
int lineInLayout(const QTextLayout& layout, int positionInBlock, int textSize)
{
    const int count = layout.lineCount();
    if (positionInBlock < textSize) {
        for (int i = 0; i < count; ++i) {
            const QTextLine line = layout.lineAt(i);
            if (line.textStart() + line.textLength() > positionInBlock)
                return i;
        }
    }
    return qMax(0, count - 1);
}

// A block's range [start, next) in document positions, with the line break after it when the
// range is the block's last line.
std::pair<int, int> withBreak(const QTextBlock& block, int start, int next)
{
    int end = block.position() + (next >= 0 ? next : block.length() - 1);
    if (next < 0 && block.next().isValid())
        end += 1; // the block break after the block's last line
    return { block.position() + start, end };
}

// Characters whose advance the line prediction may rely on: the layout treats them as ordinary
// glyphs (no controls, soft hyphens, combining marks or other scripts).
bool isPlainGlyph(char16_t u)
{
    return u >= 0x20 && !(u >= 0x7F && u < 0xA0) && u != 0xAD && u < 0x0590
        && !(u >= 0x0300 && u < 0x0370) && !(u >= 0x0483 && u < 0x048A);
}

} // namespace

LineCounter::LineCounter(QTextDocument* document, View view, QObject* parent)
    : QObject(parent)
    , m_document(document)
    , m_view(std::move(view))
{
    m_backgroundTimer = new QTimer(this);
    m_backgroundTimer->setSingleShot(true);
    m_backgroundTimer->setInterval(0);
    connect(m_backgroundTimer, &QTimer::timeout, this, &LineCounter::countInBackground);
    connect(m_document, &QTextDocument::contentsChange, this, &LineCounter::onContentsChange);
    connect(m_document, &QTextDocument::contentsChanged, this, &LineCounter::onContentsChanged);
}

void LineCounter::textReplaced(bool packed)
{
    m_packed = packed;
    m_textLines.reset(packed ? m_document->blockCount() : 0);
    m_pairs.reset(0);
    relayout();
}

void LineCounter::relayout()
{
    m_indexWidth = -1;
    m_layout.reset();
    syncLineIndex();
    countWhenIdle();
    restoreLineCounts(0);
}

void LineCounter::resized()
{
    restoreLineCounts(0);
    // A new width invalidates the counts; they are redone in idle time.
    countWhenIdle();
}

void LineCounter::appended(int firstBlock) { restoreLineCounts(firstBlock); }

int LineCounter::lines()
{
    const bool lastEmpty = lastLineEmpty();
    return int(linesBefore(m_document->blockCount())) - (lastEmpty ? 1 : 0);
}

int LineCounter::displayLineOf(int position)
{
    const QTextBlock block = m_document->findBlock(position);
    const int before = int(linesBefore(block.blockNumber()));
    return before + lineAt(block, position - block.position()).index;
}

int LineCounter::columnOf(int position)
{
    const QTextBlock block = m_document->findBlock(position);
    const int inBlock = position - block.position();
    const int start = lineAt(block, inBlock).start;
    // A character beyond the Basic Multilingual Plane is one column, not two: only the row up to
    // the position is read, and the caret's block, just edited, is not counted whole.
    const QString text = block.text();
    const int end = qBound(start, inBlock, int(text.size()));
    return inBlock - start - int(surrogatePairsIn(QStringView(text).sliced(start, end - start)));
}

std::pair<int, int> LineCounter::displayLine(int n)
{
    if (n < 0)
        return { 0, 0 };
    const int number = blockOfLine(n);
    const QTextBlock block = m_document->findBlockByNumber(number);
    if (!block.isValid())
        return { 0, 0 };
    const LineInBlock line = lineNumbered(block, int(n - linesBefore(number)));
    return withBreak(block, line.start, line.next);
}

std::pair<int, int> LineCounter::textLineAt(int position)
{
    const QTextBlock block = m_document->findBlock(position);
    const QString text = block.text();
    const int inBlock = position - block.position();
    const qsizetype separator = text.indexOf(QChar::LineSeparator, inBlock);
    return withBreak(block, lineStartIn(text, inBlock), int(separator >= 0 ? separator + 1 : -1));
}

qint64 LineCounter::lineSeparators()
{
    const int blocks = m_document->blockCount();
    return textLinesBefore(blocks) - blocks;
}

qint64 LineCounter::surrogatePairs()
{
    const int blocks = m_document->blockCount();
    countPairs(blocks);
    return m_pairs.linesBefore(blocks) - blocks;
}

void LineCounter::countPairs(int end)
{
    if (m_pairs.size() != m_document->blockCount())
        m_pairs.reset(m_document->blockCount());
    end = qMin(end, m_pairs.size());
    // A packed text's blocks are read once for both counts (see countTextLines()).
    const bool lines = m_packed && m_textLines.size() == m_pairs.size();
    for (int number = m_pairs.nextUnknown(0); number < end;
         number = m_pairs.nextUnknown(number + 1)) {
        const QString text = m_document->findBlockByNumber(number).text();
        m_pairs.set(number, 1 + int(surrogatePairsIn(text)));
        if (lines && m_textLines.get(number) == 0)
            m_textLines.set(number, 1 + int(separatorsIn(text)));
    }
}

bool LineCounter::linesKnownBefore(int position)
{
    if (!m_view.wordWrap())
        return true;
    syncLineIndex();
    return m_lineIndex.unknownBefore(m_document->findBlock(position).blockNumber()) == 0;
}

bool LineCounter::everyLineCounted()
{
    if (!m_view.wordWrap())
        return true;
    syncLineIndex();
    return m_lineIndex.unknownTotal() == 0;
}

// With word wrap on, the display lines of a block are its layout's lines; with it off, its text
// lines. Both kinds of block, packed or not, go through the same steps.

LineCounter::LineInBlock LineCounter::lineAt(const QTextBlock& block, int inBlock)
{
    if (blockLines(block) == 1)
        return {};
    if (m_view.wordWrap()) {
        const QTextLayout& layout = blockLayout(block);
        const int k = lineInLayout(layout, inBlock, block.length() - 1);
        return { k, layout.lineAt(k).textStart(),
            k + 1 < layout.lineCount() ? layout.lineAt(k + 1).textStart() : -1 };
    }
    const QString text = block.text();
    inBlock = qBound(0, inBlock, int(text.size()));
    const qsizetype separator = text.indexOf(QChar::LineSeparator, inBlock);
    return { int(separatorsIn(QStringView(text).first(inBlock))), lineStartIn(text, inBlock),
        int(separator >= 0 ? separator + 1 : -1) };
}

LineCounter::LineInBlock LineCounter::lineNumbered(const QTextBlock& block, int k)
{
    if (blockLines(block) == 1)
        return {};
    if (m_view.wordWrap()) {
        const QTextLayout& layout = blockLayout(block);
        k = qBound(0, k, layout.lineCount() - 1);
        return { k, layout.lineAt(k).textStart(),
            k + 1 < layout.lineCount() ? layout.lineAt(k + 1).textStart() : -1 };
    }
    // The k-th line is the k-th piece of the block, between line separators.
    const QString text = block.text();
    int start = 0;
    for (int i = 0; i < k; ++i) {
        const qsizetype separator = text.indexOf(QChar::LineSeparator, start);
        if (separator < 0)
            break;
        start = int(separator) + 1;
    }
    return lineAt(block, start);
}

qint64 LineCounter::linesBefore(int blockNumber)
{
    if (!m_view.wordWrap())
        return textLinesBefore(blockNumber);
    countBlocksBefore(blockNumber);
    return m_lineIndex.linesBefore(blockNumber);
}

int LineCounter::blockOfLine(qint64 line)
{
    if (!m_view.wordWrap())
        return blockOfTextLine(line);
    countBlocksBefore(m_document->blockCount());
    return m_lineIndex.blockOfLine(line);
}

int LineCounter::blockLines(const QTextBlock& block)
{
    if (!m_view.wordWrap())
        return textLinesIn(block);
    syncLineIndex();
    const int number = block.blockNumber();
    int lines = m_lineIndex.get(number);
    if (lines == 0) {
        lines = measureBlock(block);
        m_lineIndex.set(number, lines);
    }
    return lines;
}

bool LineCounter::lastLineEmpty()
{
    // The text ends with a line break: an empty last block, or a line separator.
    const QTextBlock last = m_document->lastBlock();
    return last.length() == 1
        || (textLinesIn(last) > 1 && last.text().endsWith(QChar::LineSeparator));
}

// Text lines: the one place that tells a packed text from a text of one line per block.

int LineCounter::textLinesIn(const QTextBlock& block)
{
    if (!m_packed)
        return 1;
    if (m_textLines.size() != m_document->blockCount())
        m_textLines.reset(m_document->blockCount());
    const int number = block.blockNumber();
    int lines = m_textLines.get(number);
    if (lines == 0) {
        lines = 1 + int(separatorsIn(block.text()));
        m_textLines.set(number, lines);
    }
    return lines;
}

qint64 LineCounter::textLinesBefore(int blockNumber)
{
    if (!m_packed)
        return blockNumber;
    countTextLines(blockNumber);
    return m_textLines.linesBefore(blockNumber);
}

int LineCounter::blockOfTextLine(qint64 line)
{
    if (!m_packed)
        return int(qMin<qint64>(line, INT_MAX));
    countTextLines(m_document->blockCount());
    return m_textLines.blockOfLine(line);
}

void LineCounter::countTextLines(int end)
{
    if (m_textLines.size() != m_document->blockCount())
        m_textLines.reset(m_document->blockCount());
    end = qMin(end, m_textLines.size());
    // Each block's text is taken once for both counts: taking it costs more than counting.
    if (m_pairs.size() != m_textLines.size())
        m_pairs.reset(m_textLines.size());
    for (int number = m_textLines.nextUnknown(0); number < end;
         number = m_textLines.nextUnknown(number + 1)) {
        const QString text = m_document->findBlockByNumber(number).text();
        m_textLines.set(number, 1 + int(separatorsIn(text)));
        if (m_pairs.get(number) == 0)
            m_pairs.set(number, 1 + int(surrogatePairsIn(text)));
    }
}

void LineCounter::restoreLineCounts(int first)
{
    // The widget counts a block it has not laid out as one line, and its scroll bar goes by
    // those counts; a packed block holds several lines. With word wrap off their number is
    // known without laying them out. Either way the new blocks' text lines are counted now,
    // part by part, not all at once when the statistics first ask.
    if (!m_packed)
        return;
    countTextLines(m_document->blockCount());
    if (m_view.wordWrap())
        return;
    for (QTextBlock block = m_document->findBlockByNumber(first); block.isValid();
         block = block.next()) {
        if (block.layout()->lineCount() == 0)
            block.setLineCount(m_textLines.get(block.blockNumber()));
    }
    QAbstractTextDocumentLayout* layout = m_document->documentLayout();
    Q_EMIT layout->documentSizeChanged(layout->documentSize());
}

void LineCounter::onContentsChange(int position, int, int added)
{
    ++m_revision;
    const QTextBlock firstBlock = m_document->findBlock(position);
    QTextBlock lastBlock = m_document->findBlock(position + added);
    if (!lastBlock.isValid())
        lastBlock = m_document->lastBlock();
    const int newCount = m_document->blockCount();
    const int first = firstBlock.blockNumber();
    const int newRange = lastBlock.blockNumber() - first + 1;
    // The changed blocks are counted again; an index that cannot follow the change is redone.
    const auto follow = [&](DisplayLineIndex& index) {
        const int oldRange = newRange - (newCount - index.size());
        if (first < 0 || newRange < 1 || oldRange < 0 || first + oldRange > index.size()) {
            index.reset(newCount);
            return false;
        }
        index.splice(first, oldRange, newRange);
        return true;
    };
    if (m_packed)
        follow(m_textLines);
    if (m_pairs.size() > 0)
        follow(m_pairs);
    if (!m_view.wordWrap()) {
        // Display lines are the text's lines: the index is built again when wrapping starts.
        m_indexWidth = -1;
        return;
    }
    if (follow(m_lineIndex))
        m_backgroundNext = qMin(m_backgroundNext, first);
    else
        m_backgroundNext = 0;
    // The widget lays the changed blocks out right after this signal; their counts are taken
    // from its layouts then, and counting in idle time is only started for what is left. A key
    // typed leaves nothing for it, and no timer goes off per key.
    if (m_changedBlocks.first >= 0)
        countWhenIdle(); // an earlier change was not followed by its layout
    m_changedBlocks = { first, first + newRange };
}

void LineCounter::onContentsChanged()
{
    const auto [first, end] = std::exchange(m_changedBlocks, { -1, -1 });
    if (first < 0 || !m_view.wordWrap())
        return;
    syncLineIndex();
    // A large insertion (a paste, a file) is laid out by the widget only where it shows: it is
    // left to the count in idle time without a look at each of its blocks.
    constexpr int kLookAtMost = 64;
    QTextBlock block = m_document->findBlockByNumber(first);
    for (int number = first;
         number < std::min({ end, first + kLookAtMost, m_lineIndex.size() }) && block.isValid();
         ++number, block = block.next()) {
        if (m_lineIndex.get(number) != 0)
            continue;
        if (const QTextLayout* layout = widgetLayout(block))
            m_lineIndex.set(number, layout->lineCount());
    }
    if (m_lineIndex.unknownTotal() > 0)
        countWhenIdle();
}

// Display lines with word wrap on: laid out as the widget lays them out, or foretold.

qreal LineCounter::availableWidth() const
{
    // The same width as the plain-text document layout gives each line.
    qreal available = m_view.width();
    if (available <= 0)
        available = qreal(INT_MAX);
    return available - 2 * m_document->documentMargin();
}

void LineCounter::syncLineIndex()
{
    const qreal width = m_view.width();
    const qreal tabStop = m_document->defaultTextOption().tabStopDistance();
    const QFont font = m_document->defaultFont();
    if (width == m_indexWidth && tabStop == m_indexTabStop && font == m_indexFont
        && m_lineIndex.size() == m_document->blockCount())
        return;
    if (font != m_indexFont || tabStop != m_indexTabStop) {
        m_metrics.assign(0x0590, CharMetrics());
        m_maxAdvance = 0;
        m_fixedPitch.setFont(font);
    }
    m_fixedPitch.setTextOption(m_document->defaultTextOption());
    m_indexWidth = width;
    m_indexTabStop = tabStop;
    m_indexFont = font;
    m_lineIndex.reset(m_document->blockCount());
    m_backgroundNext = 0;
}

void LineCounter::layoutText(const QString& text, const QFont& font, QTextLayout& layout) const
{
    // The same steps as the plain-text document layout, so that the count matches the screen.
    layout.setText(text);
    layout.setFont(font);
    layout.setTextOption(m_document->defaultTextOption());
    layout.setCacheEnabled(false);
    const qreal available = availableWidth();
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(available);
    }
    layout.endLayout();
}

const QTextLayout* LineCounter::widgetLayout(const QTextBlock& block) const
{
    // The widget lays out the blocks it shows, and a changed block at once; such a layout is
    // for the current width (a new width clears them all) and need not be made again.
    const QTextLayout* layout = block.layout();
    if (layout == nullptr || layout->lineCount() == 0)
        return nullptr;
    const QTextLine last = layout->lineAt(layout->lineCount() - 1);
    if (last.textStart() + last.textLength() != block.length() - 1
        || qAbs(layout->lineAt(0).width() - availableWidth()) > 0.1)
        return nullptr;
    return layout;
}

const QTextLayout& LineCounter::blockLayout(const QTextBlock& block)
{
    if (const QTextLayout* layout = widgetLayout(block))
        return *layout;
    // The caret's block is asked for several times per key: its line count, its line, its
    // column. Laying out a long line once instead of three times matters.
    const qreal width = availableWidth();
    if (!m_layout || m_layoutBlock != block.blockNumber() || m_layoutRevision != m_revision
        || m_layoutWidth != width || m_layout->font() != block.charFormat().font()) {
        m_layout = std::make_unique<QTextLayout>();
        layoutText(block.text(), block.charFormat().font(), *m_layout);
        m_layoutBlock = block.blockNumber();
        m_layoutRevision = m_revision;
        m_layoutWidth = width;
    }
    return *m_layout;
}

const LineCounter::CharMetrics& LineCounter::charMetrics(char16_t u)
{
    CharMetrics& metrics = m_metrics[u];
    if (metrics.advance < 0) {
        const QFontMetricsF fm(m_indexFont);
        const QChar ch(u);
        metrics.advance = float(fm.horizontalAdvance(QString(ch)));
        metrics.overhang = float(qMax(0.0, -fm.rightBearing(ch)));
        m_maxAdvance = qMax(m_maxAdvance, metrics.advance + metrics.overhang);
    }
    return metrics;
}

int LineCounter::predictLines(QStringView text, qreal available)
{
    if (m_metrics.empty())
        return 0;
    const qreal tabStop = m_indexTabStop > 0 ? m_indexTabStop : 80;
    qreal width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t')
            width += tabStop; // a tab reaches the next stop: at most this far
        else if (!isPlainGlyph(u))
            return 0;
        else
            width += charMetrics(u).advance;
    }
    // Kerning and rounding move a line's width by far less than this margin.
    return width * 1.05 + 2 * m_maxAdvance + 4 <= available ? 1 : 0;
}

int LineCounter::measureBlock(const QTextBlock& block)
{
    if (const QTextLayout* layout = widgetLayout(block))
        return layout->lineCount();
    // A line separator (in a packed text) ends a display line and the layout starts afresh
    // after it: each line of the block is foretold, or laid out, on its own.
    const QString text = block.text();
    const QFont font = block.charFormat().font();
    const bool foretell = font == m_indexFont;
    const qreal available = availableWidth();
    FixedPitchRows::Breaks breaks;
    int lines = 0;
    const qsizetype end = text.size();
    for (qsizetype start = 0; start <= end;) {
        qsizetype stop = text.indexOf(QChar::LineSeparator, start);
        if (stop < 0)
            stop = end;
        const QStringView piece = QStringView(text).sliced(start, stop - start);
        // Blanks or a tab that reach the edge push the separator after them onto a row of its
        // own: such a line is laid out with its separator.
        const bool separatorMayWrap = stop < end && !piece.isEmpty() && piece.back().isSpace();
        int pieceLines = 0;
        if (foretell && !separatorMayWrap) {
            pieceLines = m_fixedPitch.rows(text, start, stop, available, breaks);
            if (pieceLines == 0)
                pieceLines = predictLines(piece, available);
        }
        if (pieceLines == 0) {
            QTextLayout layout;
            layoutText(separatorMayWrap ? text.sliced(start, stop - start + 1) : piece.toString(),
                font, layout);
            // The separator's forced break leaves an empty row after it, which belongs to the
            // next line.
            pieceLines = qMax(1, layout.lineCount() - (separatorMayWrap ? 1 : 0));
        }
        lines += pieceLines;
        start = stop + 1;
    }
    return qMax(1, lines);
}

void LineCounter::countBlocksBefore(int end)
{
    syncLineIndex();
    int todo = m_lineIndex.unknownBefore(end);
    if (todo == 0)
        return;
    const int total = todo;
    QElapsedTimer timer;
    timer.start();
    qint64 shown = 0;
    bool busy = false;
    int number = m_lineIndex.nextUnknown(0);
    QTextBlock block = m_document->findBlockByNumber(number);
    for (; number < end && todo > 0 && block.isValid(); ++number, block = block.next()) {
        if (m_lineIndex.get(number) != 0)
            continue;
        m_lineIndex.set(number, measureBlock(block));
        --todo;
        if ((todo & 255) == 0 && timer.elapsed() - shown >= 100) {
            // Longer than a moment: the window says it is busy and how far it got.
            shown = timer.elapsed();
            if (!busy) {
                busy = true;
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            }
            Q_EMIT countingProgress(int(qint64(total - todo) * 100 / total) % 100);
        }
    }
    if (busy) {
        QGuiApplication::restoreOverrideCursor();
        Q_EMIT countingProgress(100);
    }
}

void LineCounter::countWhenIdle()
{
    if (m_view.wordWrap() && m_view.onScreen() && !m_backgroundTimer->isActive())
        m_backgroundTimer->start();
}

void LineCounter::countInBackground()
{
    // Idle-time chunks short enough that keys and paints go through between them.
    if (!m_view.wordWrap())
        return;
    syncLineIndex();
    if (m_lineIndex.unknownTotal() == 0) {
        // Counted meanwhile by a command that needed every line: the count waited for is there.
        Q_EMIT allCounted();
        return;
    }
    QElapsedTimer timer;
    timer.start();
    int number = m_lineIndex.nextUnknown(qBound(0, m_backgroundNext, m_lineIndex.size()));
    if (number >= m_lineIndex.size())
        number = m_lineIndex.nextUnknown(0);
    QTextBlock block = m_document->findBlockByNumber(number);
    for (; block.isValid(); ++number, block = block.next()) {
        if (m_lineIndex.get(number) == 0)
            m_lineIndex.set(number, measureBlock(block));
        if ((number & 63) == 0 && timer.elapsed() >= 5)
            break;
    }
    m_backgroundNext = number;
    if (m_lineIndex.unknownTotal() > 0)
        m_backgroundTimer->start();
    else
        Q_EMIT allCounted();
}
