// SPDX-License-Identifier: GPL-3.0-or-later
// Very long lines kept as several blocks joined by soft breaks.
#include "document/line_chunks.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace linechunks {

SoftBreaks::SoftBreaks(const QTextDocument& document)
{
    // Formats stay in the document's collection once made, so this errs only towards looking.
    const QList<QTextFormat> formats = document.allFormats();
    for (int index = 0; index < formats.size(); ++index) {
        if (formats[index].isCharFormat() && formats[index].boolProperty(kContinuesLine))
            m_formats.push_back(index);
    }
}

bool SoftBreaks::before(const QTextBlock& block) const
{
    if (m_formats.empty() || block.blockNumber() <= 0)
        return false;
    return std::find(m_formats.begin(), m_formats.end(), block.charFormatIndex())
        != m_formats.end();
}

qsizetype SoftBreaks::count(const QTextDocument& document) const
{
    if (m_formats.empty())
        return 0;
    qsizetype soft = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        soft += before(block) ? 1 : 0;
    return soft;
}

QTextCharFormat plainFormat(const QTextCursor& cursor)
{
    QTextCharFormat format = cursor.charFormat();
    format.clearProperty(kContinuesLine);
    return format;
}

bool hasVeryLongLine(QStringView text)
{
    if (text.size() < kChunkedFromBytes)
        return false;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = text.indexOf(u'\n', at);
        if (end < 0)
            end = text.size();
        if (end - at >= kChunkedFromBytes)
            return true;
        at = end + 1;
    }
    return false;
}

bool insertText(QTextCursor& cursor, const QString& text)
{
    if (hasVeryLongLine(text)) {
        insertChunked(cursor, text);
        return true;
    }
    // The toolkit gives a new block the format of the separator before the cursor's block: in
    // a block that continues a line that would make a typed line break a soft one.
    if (cursor.charFormat().hasProperty(kContinuesLine))
        cursor.insertText(text, plainFormat(cursor));
    else
        cursor.insertText(text);
    return false;
}

void insertChunked(QTextCursor& cursor, QStringView text)
{
    // One change for the widget and the line counter, not one per block.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const QTextCharFormat plain = plainFormat(cursor);
    QTextCharFormat soft = plain;
    soft.setProperty(kContinuesLine, true);
    const QTextBlockFormat blockFormat = cursor.blockFormat();
    // Characters of the line before the cursor; only a line that grows past kChunk is cut.
    const QString before = cursor.block().text().left(cursor.positionInBlock());
    qsizetype run = before.size() - (before.lastIndexOf(QChar::LineSeparator) + 1);
    qsizetype from = 0; // the text not yet put in
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n' || c == QChar::LineSeparator) {
            run = 0;
            continue;
        }
        if (++run <= kChunk)
            continue;
        // The chunk ends after the last blank of its last quarter, so that rows break between
        // words, else here; never inside a pair of surrogates.
        qsizetype cut = i;
        const qsizetype lookFrom = qMax(from, i - kChunk / 4);
        const qsizetype blank = text.sliced(lookFrom, i - lookFrom).lastIndexOf(u' ');
        if (blank >= 0)
            cut = lookFrom + blank + 1;
        else if (text[i].isLowSurrogate() && text[i - 1].isHighSurrogate())
            --cut;
        if (cut <= from)
            continue; // nothing before the cut that is not in yet: it goes with the next one
        cursor.insertText(text.sliced(from, cut - from).toString(), plain);
        cursor.insertBlock(blockFormat, soft);
        from = cut;
        run = i + 1 - cut;
    }
    cursor.insertText(text.sliced(from).toString(), plain);
    cursor.endEditBlock();
}

Line::Line(const SoftBreaks& breaks, const QTextBlock& block)
    : m_first(block)
{
    while (breaks.before(m_first))
        m_first = m_first.previous();
    m_position = m_first.position();
    m_text = m_first.text();
    m_last = m_first;
    for (QTextBlock next = m_first.next(); next.isValid() && breaks.before(next);
         next = next.next()) {
        m_starts.push_back(m_text.size());
        m_text += next.text();
        m_last = next;
    }
}

int Line::startPosition(qsizetype offset) const
{
    const auto k = std::upper_bound(m_starts.begin(), m_starts.end(), offset) - m_starts.begin();
    return int(m_position + offset + k);
}

int Line::endPosition(qsizetype offset) const
{
    const auto k = std::lower_bound(m_starts.begin(), m_starts.end(), offset) - m_starts.begin();
    return int(m_position + offset + k);
}

qsizetype Line::offsetOf(int position) const
{
    // Block i after the first (from 0) starts at document position m_position + m_starts[i]
    // + i + 1: the soft breaks before the position are the blocks that start at or before it.
    std::vector<qsizetype>::size_type low = 0;
    std::vector<qsizetype>::size_type high = m_starts.size();
    while (low < high) {
        const auto middle = (low + high) / 2;
        if (m_position + m_starts[middle] + qsizetype(middle) + 1 <= position)
            low = middle + 1;
        else
            high = middle;
    }
    return position - m_position - qsizetype(low);
}

QString textBetween(const QTextDocument& document, int start, int end)
{
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    const SoftBreaks breaks(document);
    if (breaks.any()) {
        // Each soft break in the range is the separator just before its block: left out in one
        // pass over the text.
        QChar* data = text.data();
        qsizetype kept = 0;
        qsizetype from = 0;
        for (QTextBlock block = document.findBlock(start).next();
             block.isValid() && block.position() <= end; block = block.next()) {
            if (!breaks.before(block))
                continue;
            const qsizetype soft = block.position() - 1 - start;
            std::copy(data + from, data + soft, data + kept);
            kept += soft - from;
            from = soft + 1;
        }
        std::copy(data + from, data + text.size(), data + kept);
        text.truncate(kept + (text.size() - from));
    }
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace linechunks
