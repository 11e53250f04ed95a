// SPDX-License-Identifier: GPL-3.0-or-later
// Display rows of text in a font of fixed pitch, counted without shaping the text.
#include "document/fixed_pitch_rows.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <array>
#include <climits>

namespace {

// Characters below this are measured one by one; any other one is left to the layout.
constexpr char16_t kTableEnd = 0x0590;

// What line breaking makes of a character, as far as rows need it: between two characters of
// these kinds (letters, digits and the punctuation of prose and logs) the layout never breaks,
// except after "!" or "?" and between infix punctuation and a digit. Only the line-break
// opportunities that involve another character have to be looked up.
enum Kind : std::uint8_t {
    kBlank, // U+0020, the layout's breakable blank
    kLetter, // Latin and Russian letters (line-break class AL, no mathematical symbol)
    kAlphabetic, // other class AL punctuation and symbols
    kDigit, // class NU
    kInfix, // class IS: . , : ;
    kExclamation, // class EX: ! ?
    kQuote, // class QU: " '
    kOther,
};

constexpr Kind kindOf(char16_t u)
{
    if (u == u' ')
        return kBlank;
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= 0x0410 && u <= 0x044F)
        || u == 0x0401 || u == 0x0451)
        return kLetter;
    if (u >= u'0' && u <= u'9')
        return kDigit;
    switch (u) {
    case u'#':
    case u'&':
    case u'*':
    case u'@':
    case u'_':
    case u'`':
    case u'^':
    case u'=':
    case u'<':
    case u'>':
    case u'~':
        return kAlphabetic;
    case u'.':
    case u',':
    case u':':
    case u';':
        return kInfix;
    case u'!':
    case u'?':
        return kExclamation;
    case u'"':
    case u'\'':
        return kQuote;
    default:
        return kOther;
    }
}

const std::array<std::uint8_t, kTableEnd>& kinds()
{
    static const std::array<std::uint8_t, kTableEnd> table = [] {
        std::array<std::uint8_t, kTableEnd> t {};
        for (char16_t u = 0; u < kTableEnd; ++u)
            t[u] = kindOf(u);
        return t;
    }();
    return table;
}

Kind kindAt(const char16_t* text, qsizetype i)
{
    const char16_t u = text[i];
    return u < kTableEnd ? Kind(kinds()[u]) : kOther;
}

// True when the layout may break between two adjacent non-blank characters of these kinds: the
// pair's entry in the line-breaking pair table is a direct break, or one of them is of a kind
// not listed here.
constexpr bool mayBreakBetween(Kind before, Kind after)
{
    if (before == kOther || after == kOther)
        return true;
    if (before == kExclamation)
        return after != kInfix && after != kExclamation && after != kQuote;
    return before == kInfix && after == kDigit;
}

// mayBreakBetween() for two adjacent characters, blanks included, as a bit per pair: bit
// `after` of entry `before`.
constexpr std::array<std::uint8_t, 8> kMayBreakAfter = [] {
    std::array<std::uint8_t, 8> table {};
    for (int before = kBlank + 1; before <= kOther; ++before) {
        for (int after = kBlank + 1; after <= kOther; ++after) {
            if (mayBreakBetween(Kind(before), Kind(after)))
                table[std::size_t(before)] |= std::uint8_t(1u << after);
        }
    }
    return table;
}();

// A letter followed by a blank: line breaking comes out of it in the same state whatever went
// before (no numeric expression open), so the text from here on can be looked up on its own.
bool isAnchor(const char16_t* text, qsizetype i, qsizetype size)
{
    return i + 1 < size && text[i + 1] == u' ' && kindAt(text, i) == kLetter;
}

// The layout treats these as ordinary glyphs (no controls, soft hyphens, combining marks or
// other scripts).
bool isPlainGlyph(char16_t u)
{
    return u >= 0x20 && !(u >= 0x7F && u < 0xA0) && u != 0xAD && u < kTableEnd
        && !(u >= 0x0300 && u < 0x0370) && !(u >= 0x0483 && u < 0x048A);
}

constexpr std::uint8_t kKindBits = 0x07;
constexpr std::uint8_t kMeasured = 0x80;
constexpr std::uint8_t kFits = 0x40; // a plain glyph of the pitch
constexpr std::uint8_t kOverhangs = 0x20; // its glyph reaches past its advance

// QFixed::fromReal(): 1/64 pixel, cut towards zero.
qint64 toFixed(qreal value) { return qint64(value * 64); }

} // namespace

void FixedPitchRows::setTextOption(const QTextOption& option)
{
    // Only the editor's way of wrapping is counted here.
    constexpr auto kOtherLayout = QTextOption::IncludeTrailingSpaces
        | QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators
        | QTextOption::AddSpaceForLineAndParagraphSeparators | QTextOption::ShowDocumentTerminator;
    m_wrapsAsEditor = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere
        && (option.flags() & kOtherLayout) == 0;
}

void FixedPitchRows::setFont(const QFont& font)
{
    m_metrics = QFontMetricsF(font);
    m_glyphs.assign(kTableEnd, 0);
    m_overhang.assign(kTableEnd, 0);
    m_pitch = 0;
    // Spacing added to letters or words, or letters changed for capitals, are left to the layout.
    if (font.letterSpacing() != 0 || font.wordSpacing() != 0
        || font.capitalization() != QFont::MixedCase)
        return;
    // Fixed pitch is judged from the advances themselves (fontconfig does not mark every
    // monospaced face as such).
    const qint64 pitch = toFixed(m_metrics.horizontalAdvance(QStringLiteral("x")));
    for (const QChar c : QStringLiteral("imW. ")) {
        if (toFixed(m_metrics.horizontalAdvance(QString(c))) != pitch)
            return;
    }
    m_pitch = pitch;
    m_minRightBearing = -qMin<qint64>(0, toFixed(m_metrics.minRightBearing()));
}

std::uint8_t FixedPitchRows::glyph(char16_t u)
{
    std::uint8_t& g = m_glyphs[u];
    if ((g & kMeasured) == 0) {
        g = kMeasured | kindOf(u);
        if (isPlainGlyph(u)) {
            const QChar c(u);
            const qint64 overhang = -qMin<qint64>(0, toFixed(m_metrics.rightBearing(c)));
            // The layout looks at a glyph's overhang only where the font's largest one would
            // reach past the edge: a glyph that reaches further is left to the layout.
            if (toFixed(m_metrics.horizontalAdvance(QString(c))) == m_pitch
                && overhang <= m_minRightBearing) {
                g |= kFits | (overhang > 0 ? kOverhangs : 0);
                m_overhang[u] = std::int16_t(overhang);
            }
        }
    }
    return g;
}

int FixedPitchRows::rows(
    const QString& text, qsizetype start, qsizetype end, qreal width, Breaks& breaks)
{
    if (!usable())
        return 0;
    if (start == end)
        return 1;
    // As the layout takes the width: at most QFIXED_MAX pixels, in 1/64 pixel.
    const qint64 available = toFixed(qMin(width, qreal(INT_MAX / 256)));
    if (available < m_pitch)
        return 0;
    // Every character of the line is looked at once here: for its advance, and for whether the
    // layout might break between it and the one before.
    const auto* p = reinterpret_cast<const char16_t*>(text.utf16());
    const std::uint8_t* glyphs = m_glyphs.data();
    qint64 maxOverhang = 0;
    unsigned mayBreakInWords = 0;
    std::uint8_t before = kBlank;
    for (qsizetype i = start; i < end; ++i) {
        const char16_t u = p[i];
        if (u >= kTableEnd)
            return 0;
        std::uint8_t g = glyphs[u];
        if (Q_UNLIKELY((g & (kMeasured | kFits | kOverhangs)) != (kMeasured | kFits))) {
            if ((g & kMeasured) == 0)
                g = glyph(u);
            if ((g & kFits) == 0)
                return 0;
            if ((g & kOverhangs) != 0)
                maxOverhang = qMax<qint64>(maxOverhang, m_overhang[u]);
        }
        const std::uint8_t kind = g & kKindBits;
        mayBreakInWords |= unsigned(kMayBreakAfter[before]) >> kind;
        before = kind;
    }
    mayBreakInWords &= 1;
    // Every word fits where the whole line does.
    if ((end - start) * m_pitch + maxOverhang <= available)
        return 1;

    if (mayBreakInWords)
        findBreaks(text, start, end, breaks);
    if (maxOverhang == 0)
        return rowsOfPitch(p, start, end, available / m_pitch, breaks.positions);
    const QStringView view(text);
    int rows = 0;
    for (qsizetype from = start; from < end; ++rows) {
        Row row = layRow(view, from, end, false, breaks.positions, available, maxOverhang);
        if (!row.unknown && row.overfull)
            row = layRow(view, from, end, true, breaks.positions, available, maxOverhang);
        if (row.unknown)
            return 0;
        from = row.next;
    }
    return qMax(1, rows);
}

int FixedPitchRows::rowsOfPitch(const char16_t* p, qsizetype start, qsizetype end, qint64 columns,
    const std::vector<qsizetype>& breaks)
{
    // Where no glyph reaches past its advance, a row holds `columns` characters, and layRow()'s
    // steps come down to a look at the word (or the piece of a word between break
    // opportunities) at the edge: it starts the next row, unless it is the row's first, wider
    // than the row, when the row is filled up to the edge.
    int rows = 0;
    for (qsizetype from = start; from < end;) {
        ++rows;
        const qsizetype edge = from + columns; // the first character that does not fit
        if (edge >= end)
            break;
        if (p[edge] == u' ') {
            // Blanks at the edge hang past it; the next row starts after them.
            qsizetype first = edge;
            while (first > from && p[first - 1] == u' ')
                --first;
            qsizetype next = edge;
            while (next < end && p[next] == u' ')
                ++next;
            if (next - first > columns)
                return 0; // where such a run ends the row depends on items
            from = next;
            continue;
        }
        auto breakAt = std::upper_bound(breaks.begin(), breaks.end(), edge);
        const qsizetype lastBreak
            = breakAt != breaks.begin() ? qMax(from, *std::prev(breakAt)) : from;
        qsizetype word = edge;
        while (word > lastBreak && p[word - 1] != u' ')
            --word;
        qsizetype firstGlyph = from;
        while (firstGlyph < word && p[firstGlyph] == u' ')
            ++firstGlyph;
        if (firstGlyph < word) {
            from = word;
            continue;
        }
        // Laid out anywhere, the row still takes the first character after leading blanks, and
        // blanks after that hang past the edge.
        from = qMax(edge, word + 1);
        const qsizetype blanks = from;
        while (from < end && p[from] == u' ')
            ++from;
        if (from - blanks > columns)
            return 0;
    }
    return rows;
}

void FixedPitchRows::findBreaks(const QString& text, qsizetype start, qsizetype end, Breaks& breaks)
{
    const auto* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    // Nearly every pair of characters is of kinds that never break; the text around the others
    // is looked up from the letter before a blank before them to the next such letter after
    // them, where line breaking is in the same state as in the whole text.
    constexpr qsizetype kLookBack = 1024;
    const std::uint8_t* kind = kinds().data(); // rows() saw that every character has one
    std::uint8_t before = kBlank; // a line starts the block or follows a line separator
    for (qsizetype i = start; i < end; before = kind[p[i]], ++i) {
        if (((kMayBreakAfter[before] >> kind[p[i]]) & 1) != 0 && i > breaks.covered) {
            qsizetype from = breaks.covered >= 0 ? breaks.covered : 0;
            for (qsizetype q = i - 2; q > from && q >= i - kLookBack; --q) {
                if (isAnchor(p, q, size)) {
                    from = q;
                    break;
                }
            }
            qsizetype last = i;
            while (last + 1 < size && !isAnchor(p, last, size))
                ++last;
            const qsizetype length = last - from + 1;
            const qsizetype needed = length + 1; // one byte of attributes a character
            if (qsizetype(m_finderBuffer.size()) < needed)
                m_finderBuffer.resize(std::size_t(needed));
            QTextBoundaryFinder finder(QTextBoundaryFinder::Line, QStringView(p + from, length),
                m_finderBuffer.data(), qsizetype(m_finderBuffer.size()));
            for (qsizetype at = finder.toNextBoundary(); at > 0 && at < length;
                 at = finder.toNextBoundary())
                breaks.positions.push_back(from + at);
            breaks.covered = last;
        }
    }
}

FixedPitchRows::Row FixedPitchRows::layRow(QStringView text, qsizetype from, qsizetype end,
    bool anywhere, const std::vector<qsizetype>& breaks, qint64 width, qint64 maxOverhang) const
{
    // The layout's rule (QTextLine::layout_helper): a word goes on the row when its right edge,
    // with the overhang of its last glyph, stays within the width; the first word of a row always
    // does. Blanks after the last word hang past the edge. A row whose first word is wider than
    // the width is laid out again breaking anywhere: a character goes on it while it fits.
    const auto* p = reinterpret_cast<const char16_t*>(text.utf16());
    auto nextBreak = std::lower_bound(breaks.begin(), breaks.end(), from + 1);
    qint64 taken = 0; // characters on the row, blanks between words included
    qint64 blanks = 0; // blanks after them, not yet on the row
    qint64 lastOverhang = -1; // of the row's last glyph; -1 after blanks
    Row row;
    for (qsizetype i = from; i < end;) {
        if (p[i] == u' ') {
            const qsizetype first = i;
            while (i < end && p[i] == u' ')
                ++i;
            blanks += i - first;
            if (blanks * m_pitch > width) {
                row.unknown = true; // where the run of blanks ends the row depends on items
                return row;
            }
            lastOverhang = -1;
            continue;
        }
        qsizetype stop = i + 1;
        if (!anywhere) {
            while (nextBreak != breaks.end() && *nextBreak <= i)
                ++nextBreak;
            const qsizetype limit = nextBreak != breaks.end() ? qMin(*nextBreak, end) : end;
            while (stop < limit && p[stop] != u' ')
                ++stop;
        }
        const char16_t last = p[stop - 1];
        const qint64 overhang = last < kTableEnd ? m_overhang[last] : 0;
        if (taken > 0 && (taken + blanks + (stop - i)) * m_pitch + overhang > width) {
            row.next = i;
            if (!anywhere) {
                const qint64 used = taken * m_pitch;
                // The row's width then takes the overhang of a glyph before the word left out:
                // which one depends on how the text falls into items.
                if (used <= width && used + maxOverhang > width)
                    row.unknown = true;
                row.overfull = used > width;
            }
            return row;
        }
        taken += blanks + (stop - i);
        blanks = 0;
        lastOverhang = overhang;
        i = stop;
    }
    row.next = end;
    // Blanks at the end go on the row when they fit; the last glyph's overhang counts.
    if (blanks > 0 && (taken == 0 || (taken + blanks) * m_pitch <= width))
        taken += blanks;
    row.overfull = !anywhere && taken * m_pitch + qMax<qint64>(0, lastOverhang) > width;
    return row;
}
