// SPDX-License-Identifier: GPL-3.0-or-later
// Very long lines kept as several blocks: the toolkit lays out and shapes a block whole, which
// takes seconds and gigabytes for a line of millions of characters. Each block after such a line's
// first starts with a soft break: a block separator whose character format marks it as the same
// line going on. A soft break is no character of the text: it is never written, copied, counted
// or searched; on screen the blocks read as one line wrapped.
#pragma once

#include <QString>
#include <QStringView>
#include <QTextBlock>
#include <QTextFormat>
#include <vector>

class QTextCursor;
class QTextDocument;

namespace linechunks {

// The mark of a soft break, on the character format of a block's separator. It marks that one
// separator: deleting it joins the blocks, and undo brings it back with its format.
inline constexpr int kContinuesLine = QTextFormat::UserProperty + 1;
// Lines of at least this many bytes in a file are kept as several blocks, of about kChunk
// characters each: typing in one lays out one block.
inline constexpr qsizetype kChunkedFromBytes = qsizetype(4) << 20;
inline constexpr qsizetype kChunk = 4096;

// Which blocks of a document continue the line of the block before them. Cheap to make for a
// document that has never held a soft break, and then answers at once.
class SoftBreaks
{
public:
    explicit SoftBreaks(const QTextDocument& document);
    bool any() const { return !m_formats.empty(); }
    // The separator before the block is a soft break (never for the first block).
    bool before(const QTextBlock& block) const;
    // How many soft breaks the document holds.
    qsizetype count(const QTextDocument& document) const;

private:
    std::vector<int> m_formats; // character format indices that carry the mark
};

// The cursor's character format without the mark: the format for text and line breaks put in.
QTextCharFormat plainFormat(const QTextCursor& cursor);

// True when a line of the text (between '\n's) has kChunkedFromBytes characters or more.
bool hasVeryLongLine(QStringView text);

// Puts text in at the cursor (in place of its selection) as typed text: each '\n' a real line
// break, also inside a block that continues a line. A line of kChunkedFromBytes characters or
// more is put in as with insertChunked(); returns whether that happened.
bool insertText(QTextCursor& cursor, const QString& text);

// Puts the text in at the cursor (in place of its selection), cut into blocks of about kChunk
// characters joined by soft breaks; the first piece continues the line at the cursor up to that
// size. Each '\n' in the text is a real line break.
void insertChunked(QTextCursor& cursor, QStringView text);

// A line of the document with its soft breaks left out: the blocks from `first` to `last`, and
// where each block after the first starts in the line's text.
class Line
{
public:
    // The line that holds the block.
    Line(const SoftBreaks& breaks, const QTextBlock& block);
    const QString& text() const { return m_text; }
    QTextBlock first() const { return m_first; }
    QTextBlock last() const { return m_last; }
    // The document position of an offset in the text: where a match starts (after a soft break
    // at that offset) or where it ends (before it).
    int startPosition(qsizetype offset) const;
    int endPosition(qsizetype offset) const;
    // The offset in the text of a document position inside the line.
    qsizetype offsetOf(int position) const;

private:
    QString m_text;
    QTextBlock m_first;
    QTextBlock m_last;
    int m_position = 0; // of the first block
    std::vector<qsizetype> m_starts; // text offsets of the blocks after the first
};

// The text of the document range, each real line break as '\n', soft breaks left out.
QString textBetween(const QTextDocument& document, int start, int end);

} // namespace linechunks
