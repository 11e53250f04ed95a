// SPDX-License-Identifier: GPL-3.0-or-later
// Finding and replacing text in a document, one block at a time.
#include "document/text_search.h"

#include "document/line_chunks.h"
#include "document/memory_fit.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <vector>

namespace textsearch {

namespace {

    bool isLineBreak(QChar c)
    {
        return c == u'\n' || c == u'\r' || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator;
    }

    // The character that ends just before index i, a pair of surrogates taken as one.
    char32_t characterBefore(QStringView text, qsizetype i)
    {
        const QChar c = text[i - 1];
        if (c.isLowSurrogate() && i >= 2 && text[i - 2].isHighSurrogate())
            return QChar::surrogateToUcs4(text[i - 2], c);
        return c.unicode();
    }

    char32_t characterAt(QStringView text, qsizetype i)
    {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            return QChar::surrogateToUcs4(c, text[i + 1]);
        return c.unicode();
    }

    // Finds the search text in one block's text. A block holds one line, or several separated by
    // line separators; since the search text holds no line break, no match can span one, and a line
    // separator ends a word like a blank.
    class Matcher
    {
    public:
        Matcher(QStringView what, const SearchOptions& options)
            : m_what(what)
            , m_case(options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive)
            , m_wholeWord(options.wholeWord)
        {
            // Without "match case", every character that folds like the first one starts a
            // candidate: a plain scan for these few is several times faster than folding the
            // whole text as it goes.
            if (m_case == Qt::CaseInsensitive && !what.isEmpty() && !what[0].isSurrogate()) {
                const char32_t folded = QChar::toCaseFolded(char32_t(what[0].unicode()));
                for (char32_t c = 0; c < 0x10000; ++c) {
                    if (!QChar::isSurrogate(c) && QChar::toCaseFolded(c) == folded)
                        m_firsts.push_back(char16_t(c));
                }
            }
        }

        // A text that holds a line break can never be found.
        bool canMatch() const
        {
            return !m_what.isEmpty() && std::none_of(m_what.begin(), m_what.end(), isLineBreak);
        }

        qsizetype length() const { return m_what.size(); }

        // The first match that starts at or after `from`, or -1.
        qsizetype next(QStringView text, qsizetype from) const
        {
            for (qsizetype at = indexOf(text, from); at >= 0; at = indexOf(text, at + 1)) {
                if (isWhole(text, at))
                    return at;
            }
            return -1;
        }

        // The last match that ends at or before `end`, or -1.
        qsizetype previous(QStringView text, qsizetype end) const
        {
            if (end < m_what.size())
                return -1;
            const QStringView before = text.left(end);
            for (qsizetype at = before.lastIndexOf(m_what, end - m_what.size(), m_case); at >= 0;
                 at = at > 0 ? before.lastIndexOf(m_what, at - 1, m_case) : -1) {
                if (isWhole(text, at))
                    return at;
            }
            return -1;
        }

    private:
        qsizetype indexOf(QStringView text, qsizetype from) const
        {
            if (m_firsts.empty())
                return text.indexOf(m_what, from, m_case);
            const qsizetype last = text.size() - m_what.size();
            const char16_t* data = text.utf16();
            for (qsizetype at = from; at <= last; ++at) {
                const char16_t c = data[at];
                if (std::find(m_firsts.begin(), m_firsts.end(), c) != m_firsts.end()
                    && text.sliced(at, m_what.size()).compare(m_what, Qt::CaseInsensitive) == 0)
                    return at;
            }
            return -1;
        }

        bool isWhole(QStringView text, qsizetype at) const
        {
            if (!m_wholeWord)
                return true;
            const qsizetype end = at + m_what.size();
            return (at == 0 || !QChar::isLetterOrNumber(characterBefore(text, at)))
                && (end == text.size() || !QChar::isLetterOrNumber(characterAt(text, end)));
        }

        QStringView m_what;
        Qt::CaseSensitivity m_case;
        bool m_wholeWord;
        std::vector<char16_t> m_firsts; // the characters that fold like the first one
    };

    // Counts the matches in one line whose blocks' texts come one after another, as
    // Matcher::next() finds them in the whole line's text, front to back and never overlapping.
    // It keeps only the text from where the search goes on, and the two characters before that
    // place that the whole-word test reads: never a whole line kept in many blocks.
    class MatchTally
    {
    public:
        // start: where in the line the search starts.
        MatchTally(const Matcher& matcher, qsizetype start)
            : m_matcher(matcher)
            , m_start(start)
        {
        }

        // The next block's text; last: the line ends with it.
        void add(QStringView piece, bool last)
        {
            m_window.append(piece);
            const qsizetype length = m_matcher.length();
            qsizetype from = m_start - m_windowStart;
            if (from <= m_window.size()) {
                // A match is certain once the characters after it that the whole-word test reads
                // are here (two, for a pair of surrogates), or the line ends: up to there a
                // place that holds no match holds none whatever follows.
                qsizetype at = -1;
                while ((at = m_matcher.next(m_window, from)) >= 0
                    && (last || at + length + 2 <= m_window.size())) {
                    ++m_count;
                    from = at + length;
                }
                if (!last)
                    from = at >= 0 ? at : qMax(from, m_window.size() - length + 1);
                m_start = m_windowStart + from;
            }
            const qsizetype drop
                = qBound<qsizetype>(0, m_start - m_windowStart - 2, m_window.size());
            m_window.remove(0, drop);
            m_windowStart += drop;
        }

        qint64 count() const { return m_count; }

    private:
        const Matcher& m_matcher;
        QString m_window; // the line's text from m_windowStart on
        qsizetype m_windowStart = 0;
        qsizetype m_start; // where in the line the search goes on
        qint64 m_count = 0;
    };

} // namespace

TextMatch findText(
    const QTextDocument& document, QStringView what, int from, const SearchOptions& options)
{
    const Matcher matcher(what, options);
    if (!matcher.canMatch())
        return {};
    from = qBound(0, from, document.characterCount() - 1);
    // A line kept in several blocks is searched as one text: a match may span their joins.
    const linechunks::SoftBreaks softBreaks(document);
    const auto match = [&](const linechunks::Line& line, qsizetype at) {
        const int start = line.startPosition(at);
        return TextMatch { start, line.endPosition(at + matcher.length()) - start };
    };
    QTextBlock block = document.findBlock(from);
    if (options.down) {
        for (bool first = true; block.isValid(); first = false) {
            const linechunks::Line line(softBreaks, block);
            const qsizetype at = matcher.next(line.text(), first ? line.offsetOf(from) : 0);
            if (at >= 0)
                return match(line, at);
            block = line.last().next();
        }
    } else {
        for (bool first = true; block.isValid(); first = false) {
            const linechunks::Line line(softBreaks, block);
            const qsizetype at
                = matcher.previous(line.text(), first ? line.offsetOf(from) : line.text().size());
            if (at >= 0)
                return match(line, at);
            block = line.first().previous();
        }
    }
    return {};
}

MatchCount countMatches(
    const QTextDocument& document, QStringView what, int from, const SearchOptions& options)
{
    MatchCount result;
    const Matcher matcher(what, options);
    if (!matcher.canMatch())
        return result;
    from = qBound(0, from, document.characterCount() - 1);
    const linechunks::SoftBreaks softBreaks(document);
    // The line that holds `from`, and where in it `from` is: a soft break is no character.
    QTextBlock block = document.findBlock(from);
    qsizetype start = from - block.position();
    while (softBreaks.before(block)) {
        block = block.previous();
        start += block.length() - 1;
    }
    while (block.isValid()) {
        MatchTally tally(matcher, start);
        qint64 lineLength = 0;
        for (bool last = false; !last;) {
            const QTextBlock next = block.next();
            last = !next.isValid() || !softBreaks.before(next);
            const QString text = block.text();
            lineLength += text.size();
            tally.add(text, last);
            block = next;
        }
        result.count += tally.count();
        result.longestLine = qMax(result.longestLine, lineLength);
        start = 0;
    }
    return result;
}

ReplaceAllResult replaceAll(QTextDocument& document, QStringView what, const QString& with,
    int from, const SearchOptions& options)
{
    ReplaceAllResult result;
    const Matcher matcher(what, options);
    if (!matcher.canMatch())
        return result;
    from = qBound(0, from, document.characterCount() - 1);
    // Some of Qt's text structures end the program when an allocation fails rather than throw:
    // what the replacements need is weighed before the first one.
    const MatchCount matches = countMatches(document, what, from, options);
    if (matches.count == 0)
        return result;
    memoryfit::checkReplacement(matches.count, with.size(), matches.longestLine);
    const linechunks::SoftBreaks softBreaks(document);
    QTextCursor cursor(&document);
    const int undoSteps = document.availableUndoSteps();
    cursor.beginEditBlock();
    try {
        QTextBlock block = document.findBlock(from);
        for (bool first = true; block.isValid(); first = false) {
            // Each line's text is read once; its matches are replaced front to back, each one
            // shifting the rest of the line by the difference in length (a soft break inside a
            // match goes with it).
            const linechunks::Line line(softBreaks, block);
            const QTextBlock next = line.last().next();
            const QString& text = line.text();
            qsizetype shift = 0;
            for (qsizetype at = matcher.next(text, first ? line.offsetOf(from) : 0); at >= 0;
                 at = matcher.next(text, at + matcher.length())) {
                const int start = int(line.startPosition(at) + shift);
                const int end = line.endPosition(at + matcher.length());
                cursor.setPosition(start);
                cursor.setPosition(int(end + shift), QTextCursor::KeepAnchor);
                linechunks::insertText(cursor, with);
                shift = cursor.position() - end;
                result.last = { start, cursor.position() - start };
                ++result.count;
            }
            block = next;
        }
    } catch (...) {
        // Memory ran out all the same (beyond the estimate): the replacements made so far are
        // one editing action, taken back and not to be redone.
        try {
            cursor.endEditBlock();
            if (document.availableUndoSteps() > undoSteps) {
                document.undo();
                document.clearUndoRedoStacks(QTextDocument::RedoStack);
            }
        } catch (...) {
        }
        throw;
    }
    cursor.endEditBlock();
    return result;
}

} // namespace textsearch
