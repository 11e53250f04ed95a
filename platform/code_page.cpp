// SPDX-License-Identifier: GPL-3.0-or-later
// Code-page detection, the part-by-part decoder and the encoder of plain-text files.
#include "platform/code_page.h"

#include "platform/code_page_tables.h"
#include "platform/cp1251.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {

namespace {

    constexpr unsigned char kBom[] = { 0xEF, 0xBB, 0xBF };

    bool startsWithBom(QByteArrayView bytes)
    {
        return bytes.size() >= 3 && std::memcmp(bytes.data(), kBom, 3) == 0;
    }

    bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

    // The length of the sequence a byte starts; 1 for a byte that starts none (ASCII, or a byte
    // that is never valid first).
    qsizetype sequenceLength(unsigned char b)
    {
        if (b >= 0xC2 && b <= 0xDF)
            return 2;
        if (b >= 0xE0 && b <= 0xEF)
            return 3;
        if (b >= 0xF0 && b <= 0xF4)
            return 4;
        return 1;
    }

    // The second byte of a sequence of three or four: its range rules out overlong forms (E0,
    // F0), surrogates (ED) and code points above U+10FFFF (F4).
    bool secondByteFits(unsigned char lead, unsigned char second)
    {
        unsigned char low = 0x80, high = 0xBF;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
        else if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
        return second >= low && second <= high;
    }

    // utf8SequenceLength(), inlined where bytes are read in bulk.
    inline qsizetype wellFormedLength(const unsigned char* p, qsizetype available)
    {
        const qsizetype length = sequenceLength(p[0]);
        if (length == 1 || available < length || !secondByteFits(p[0], p[1]))
            return 0;
        for (qsizetype i = 2; i < length; ++i) {
            if (!isContinuation(p[i]))
                return 0;
        }
        return length;
    }

    // The eight bytes at p are all ASCII: runs of them are most text, and all of a Latin file.
    bool eightAscii(const unsigned char* p)
    {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        return (word & 0x8080808080808080ULL) == 0;
    }

    // Decodes well-formed UTF-8 into out (which has room for a character per byte) and returns
    // the characters written, or -1 at the first byte that is not well-formed. Russian text is
    // runs of two-byte sequences between ASCII blanks and signs: each kind has a loop of its own.
    qsizetype decodeWellFormed(QByteArrayView bytes, char16_t* out)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const unsigned char* const end = p + bytes.size();
        char16_t* const start = out;
        while (p < end) {
            while (end - p >= 8 && eightAscii(p)) {
                for (int i = 0; i < 8; ++i)
                    out[i] = p[i];
                out += 8;
                p += 8;
            }
            while (p < end && *p < 0x80)
                *out++ = *p++;
            while (end - p >= 2 && p[0] >= 0xC2 && p[0] <= 0xDF && isContinuation(p[1])) {
                *out++ = char16_t(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
                p += 2;
            }
            if (p == end || *p < 0x80)
                continue;
            // Not a two-byte sequence that the loop above took: a stray continuation byte, C0,
            // C1, F5 to FF, a two-byte sequence cut short; or a longer sequence.
            const unsigned char b = *p;
            const qsizetype length = wellFormedLength(p, end - p);
            if (length < 3)
                return -1;
            if (length == 3) {
                *out++ = char16_t(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            } else {
                const char32_t c = (char32_t(b & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12)
                    | (char32_t(p[2] & 0x3F) << 6) | char32_t(p[3] & 0x3F);
                *out++ = QChar::highSurrogate(c);
                *out++ = QChar::lowSurrogate(c);
            }
            p += length;
        }
        return out - start;
    }

    namespace tables = codepagetables;

    // The characters of a single-byte page's bytes 0x80 to 0xFF (not Windows-1251's: cp1251.cpp).
    const std::array<char16_t, 128>& highChars(CodePage codePage)
    {
        switch (codePage) {
        case CodePage::Koi8R:
            return tables::kKoi8RHigh;
        case CodePage::Koi8U:
            return tables::kKoi8UHigh;
        case CodePage::Cp866:
            return tables::kCp866High;
        case CodePage::Iso88595:
            return tables::kIso88595High;
        default:
            break;
        }
        return tables::kMacCyrillicHigh;
    }

    // The byte of each character of a single-byte page (other than Windows-1251) below U+2600,
    // where all of theirs lie; 0 where the page has none (U+0000 is ASCII's, taken apart).
    struct ReverseTable {
        std::array<unsigned char, 0x2600> byteOf {};
        explicit ReverseTable(const std::array<char16_t, 128>& high)
        {
            for (int b = 1; b < 0x80; ++b)
                byteOf[size_t(b)] = static_cast<unsigned char>(b);
            for (int i = 0; i < 0x80; ++i)
                byteOf[high[size_t(i)]] = static_cast<unsigned char>(0x80 + i);
        }
    };

    const ReverseTable& reverseTable(CodePage codePage)
    {
        static const ReverseTable koi8r(tables::kKoi8RHigh);
        static const ReverseTable koi8u(tables::kKoi8UHigh);
        static const ReverseTable cp866(tables::kCp866High);
        static const ReverseTable iso(tables::kIso88595High);
        static const ReverseTable mac(tables::kMacCyrillicHigh);
        switch (codePage) {
        case CodePage::Koi8R:
            return koi8r;
        case CodePage::Koi8U:
            return koi8u;
        case CodePage::Cp866:
            return cp866;
        case CodePage::Iso88595:
            return iso;
        default:
            break;
        }
        return mac;
    }

    QString decodeSingleByte(QByteArrayView bytes, const std::array<char16_t, 128>& high)
    {
        // The character of every byte: one load a byte, no branch on text that mixes the halves.
        std::array<char16_t, 256> all;
        for (int b = 0; b < 0x80; ++b) {
            all[b] = char16_t(b);
            all[0x80 + b] = high[b];
        }
        QString text(bytes.size(), Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(text.data());
        for (const char c : bytes)
            *out++ = all[static_cast<unsigned char>(c)];
        return text;
    }

    QByteArray encodeSingleByte(QStringView text, CodePage codePage, qsizetype* firstBad)
    {
        const ReverseTable& reverse = reverseTable(codePage);
        QByteArray bytes(text.size(), Qt::Uninitialized);
        char* out = bytes.data();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            const unsigned char b = c < 0x2600 ? reverse.byteOf[c] : 0;
            if (b == 0 && c != 0) {
                if (firstBad)
                    *firstBad = i;
                return QByteArray();
            }
            *out++ = char(b);
        }
        if (firstBad)
            *firstBad = -1;
        return bytes;
    }

    // The index of the first lone surrogate (half a character), or -1.
    qsizetype firstLoneSurrogate(QStringView text)
    {
        const char16_t* const begin = text.utf16();
        const char16_t* const end = begin + text.size();
        for (const char16_t* c = begin; c < end; ++c) {
            if ((*c & 0xF800) != 0xD800)
                continue;
            if ((*c & 0xFC00) == 0xD800 && c + 1 < end && (c[1] & 0xFC00) == 0xDC00) {
                ++c;
                continue;
            }
            return c - begin;
        }
        return -1;
    }

    char16_t unitAt(const unsigned char* p, bool bigEndian)
    {
        return bigEndian ? char16_t((p[0] << 8) | p[1]) : char16_t(p[0] | (p[1] << 8));
    }

    // The pairs of characters in judged bytes that hold a byte beyond ASCII (pairs of ASCII read
    // alike in every page), counted once: each page's score in each language is then a sum over
    // the pairs seen, not another pass over the bytes. A character is counted as its byte beyond
    // ASCII, or as its class (a blank, a digit, a Latin letter...) for ASCII, alike in every page.
    class PairCounts
    {
    public:
        static constexpr int kAscii = tables::kClasses - tables::kLetters; // classes of ASCII
        static constexpr int kCodes = kAscii + 128;

        explicit PairCounts(QByteArrayView bytes)
            : m_counts(size_t(kCodes) * kCodes)
        {
            const auto& ascii = tables::kSymbols[0];
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
            const unsigned char* const end = p + bytes.size();
            int previous = 0; // a blank's code: as after a blank
            bool previousHigh = false;
            for (; p < end; ++p) {
                const bool high = *p >= 0x80;
                const int code = high ? kAscii + (*p - 0x80) : ascii[*p] - tables::kLetters;
                if (high || previousHigh) {
                    std::uint32_t& count = m_counts[size_t(previous) * kCodes + size_t(code)];
                    if (count++ == 0)
                        m_seen.push_back(previous * kCodes + code);
                }
                previous = code;
                previousHigh = high;
            }
        }

        // How the bytes look in a single-byte page, in the language that they look most like:
        // the log-likelihood, under the model, of every pair counted, and of the case of each
        // Cyrillic letter that a byte beyond ASCII gives.
        double score(int page) const
        {
            const auto& symbols = tables::kSymbols[size_t(page)];
            const auto symbolOf = [&](int code) {
                return code < kAscii ? tables::kLetters + code
                                     : symbols[size_t(0x80 + code - kAscii)];
            };
            double best = -1e300;
            for (int language = 0; language < tables::kLanguages; ++language) {
                const auto& pairLog = tables::kPairLog[size_t(language)];
                const auto& caseLog = tables::kCaseLog[size_t(language)];
                std::int64_t pairs = 0;
                double cases = 0;
                for (const int seen : m_seen) {
                    const std::uint32_t count = m_counts[size_t(seen)];
                    const int before = symbolOf(seen / kCodes), symbol = symbolOf(seen % kCodes);
                    const int kindBefore = before & ~tables::kCapital;
                    const int kind = symbol & ~tables::kCapital;
                    pairs += std::int64_t(count) * pairLog[size_t(kindBefore)][size_t(kind)];
                    if (seen % kCodes >= kAscii && kind < tables::kLetters) {
                        const int state = kindBefore >= tables::kLetters ? 0
                            : (before & tables::kCapital)                ? 2
                                                                         : 1;
                        cases
                            += count * caseLog[size_t(state)][(symbol & tables::kCapital) ? 1 : 0];
                    }
                }
                best = qMax(best, double(pairs) / tables::kLogUnits + cases);
            }
            return best;
        }

    private:
        std::vector<std::uint32_t> m_counts;
        std::vector<int> m_seen; // the pairs counted, each once
    };

    // Whether the bytes beyond ASCII stand almost all in well-formed UTF-8 sequences: UTF-8 with
    // a flaw (a cut file, one stray byte), which no single-byte page reads as text.
    bool mostlyUtf8(QByteArrayView bytes)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const unsigned char* const end = p + bytes.size();
        qsizetype high = 0, inSequences = 0;
        while (p < end) {
            if (*p < 0x80) {
                ++p;
                continue;
            }
            const qsizetype length = wellFormedLength(p, end - p);
            const qsizetype taken = length > 0 ? length : 1;
            high += taken;
            inSequences += length;
            p += taken;
        }
        return inSequences * 10 >= high * 9;
    }

    // How much more likely (in natural log units) another page must make the text than
    // Windows-1251 before the text is read in it: less is not clear enough.
    constexpr double kMargin = 8.0;
    // The least score for each byte beyond ASCII that a page must reach to read as Russian text:
    // real text scores about -2.5 (-3.8 in the worst of the test texts), bytes that are not
    // Russian text in any of the pages -8 and below.
    constexpr double kLeastPerByte = -6.0;
    // The least number of different bytes beyond ASCII that a text must hold before another page
    // than Windows-1251 is considered: a few words of Russian hold more.
    constexpr int kLeastDistinctLetters = 6;

} // namespace

qsizetype utf8SequenceLength(const unsigned char* bytes, qsizetype available)
{
    return wellFormedLength(bytes, available);
}

qsizetype utf8FlawAt(QByteArrayView bytes, bool* multiByte)
{
    const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* p = begin;
    const unsigned char* const end = p + bytes.size();
    bool multi = false;
    while (p < end) {
        while (end - p >= 8 && eightAscii(p))
            p += 8;
        if (p == end)
            break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        // A stray continuation byte, C0, C1, F5 to FF, a cut sequence, or one out of range.
        const qsizetype length = wellFormedLength(p, end - p);
        if (length == 0)
            return p - begin;
        p += length;
        multi = true;
    }
    if (multiByte)
        *multiByte = multi;
    return -1;
}

bool isValidUtf8(QByteArrayView bytes, bool* multiByte) { return utf8FlawAt(bytes, multiByte) < 0; }

const QList<CodePage>& allCodePages()
{
    static const QList<CodePage> all { CodePage::Windows1251, CodePage::Koi8R, CodePage::Koi8U,
        CodePage::Cp866, CodePage::Iso88595, CodePage::MacCyrillic, CodePage::Utf8,
        CodePage::Utf8WithBom, CodePage::Utf16Le, CodePage::Utf16Be };
    return all;
}

std::optional<CodePage> markedCodePage(QByteArrayView bytes)
{
    if (startsWithBom(bytes))
        return CodePage::Utf8WithBom;
    if (bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE)
        return CodePage::Utf16Le;
    if (bytes.size() >= 2 && uchar(bytes[0]) == 0xFE && uchar(bytes[1]) == 0xFF)
        return CodePage::Utf16Be;
    return std::nullopt;
}

bool isSingleByte(CodePage codePage)
{
    return codePage == CodePage::Windows1251 || codePage == CodePage::Koi8R
        || codePage == CodePage::Koi8U || codePage == CodePage::Cp866
        || codePage == CodePage::Iso88595 || codePage == CodePage::MacCyrillic;
}

bool isUtf8(CodePage codePage)
{
    return codePage == CodePage::Utf8 || codePage == CodePage::Utf8WithBom;
}

bool isUtf16(CodePage codePage)
{
    return codePage == CodePage::Utf16Le || codePage == CodePage::Utf16Be;
}

qsizetype markSize(CodePage codePage)
{
    if (codePage == CodePage::Utf8WithBom)
        return 3;
    return isUtf16(codePage) ? 2 : 0;
}

ChosenReading readingIn(QByteArrayView bytes, CodePage chosen)
{
    const std::optional<CodePage> marked = markedCodePage(bytes);
    ChosenReading reading { chosen, false, -1 };
    if (isUtf8(chosen)) {
        reading.markFirst = marked == CodePage::Utf8WithBom;
        reading.codePage = reading.markFirst ? CodePage::Utf8WithBom : CodePage::Utf8;
    } else if (isUtf16(chosen)) {
        reading.markFirst = marked == chosen;
    }
    const qsizetype mark = reading.markFirst ? markSize(reading.codePage) : 0;
    // UTF-16 reads any bytes (see PartDecoder); a single-byte page too.
    const qsizetype flaw = isUtf8(chosen) ? utf8FlawAt(bytes.sliced(mark)) : -1;
    reading.flawAt = flaw < 0 ? -1 : mark + flaw;
    return reading;
}

CodePage judgeSingleByte(QByteArrayView bytes)
{
    // ASCII eight bytes at a time: a large Latin file is all of it.
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    qsizetype first = 0;
    while (bytes.size() - first >= 8 && eightAscii(data + first))
        first += 8;
    while (first < bytes.size() && data[first] < 0x80)
        ++first;
    if (first == bytes.size())
        return CodePage::Windows1251;
    // From the start of the line that holds the first byte beyond ASCII: its first letters tell
    // where capitals stand.
    qsizetype from = first;
    while (from > 0 && first - from < 256 && bytes[from - 1] != '\n')
        --from;
    const QByteArrayView judged = bytes.sliced(from, qMin(kJudgedBytes, bytes.size() - from));
    if (mostlyUtf8(judged))
        return CodePage::Windows1251;
    // Too little to tell: a few letters repeated ("жжжж", a line of one sign) score alike in
    // every page, and a long run of them would outweigh the margin.
    bool seen[128] = {};
    int distinct = 0;
    for (const char c : judged) {
        if (c < 0 && !seen[uchar(c) - 0x80]) {
            seen[uchar(c) - 0x80] = true;
            ++distinct;
        }
    }
    if (distinct < kLeastDistinctLetters)
        return CodePage::Windows1251;
    static constexpr CodePage kPages[] = { CodePage::Windows1251, CodePage::Koi8R, CodePage::Koi8U,
        CodePage::Cp866, CodePage::Iso88595, CodePage::MacCyrillic };
    const PairCounts pairs(judged);
    const double windows1251 = pairs.score(0);
    const auto high = std::count_if(judged.begin(), judged.end(), [](char c) { return c < 0; });
    CodePage best = CodePage::Windows1251;
    double bestScore = qMax(windows1251 + kMargin, kLeastPerByte * double(high));
    for (int page = 1; page < codepagetables::kSingleBytePages; ++page) {
        const double score = pairs.score(page);
        if (score > bestScore) {
            best = kPages[page];
            bestScore = score;
        }
    }
    return best;
}

CodePage detectCodePage(QByteArrayView bytes)
{
    // A UTF-16 mark is taken at its word: read in Windows-1251, each of its line breaks would
    // be written back as two (0D 00 0A 00 as 0D 0A 00 0D 0A 00), and a flaw (a lone surrogate)
    // is kept as it is anyway.
    if (const std::optional<CodePage> marked = markedCodePage(bytes)) {
        if (isUtf16(*marked) || isValidUtf8(bytes.sliced(markSize(*marked))))
            return *marked;
        return CodePage::Windows1251;
    }
    bool multiByte = false;
    if (isValidUtf8(bytes, &multiByte) && multiByte)
        return CodePage::Utf8;
    return judgeSingleByte(bytes);
}

QString codePageName(CodePage codePage)
{
    switch (codePage) {
    case CodePage::Utf8:
        return QStringLiteral("UTF-8");
    case CodePage::Utf8WithBom:
        return QStringLiteral("UTF-8 с BOM");
    case CodePage::Koi8R:
        return QStringLiteral("KOI8-R");
    case CodePage::Koi8U:
        return QStringLiteral("KOI8-U");
    case CodePage::Cp866:
        return QStringLiteral("CP866");
    case CodePage::Iso88595:
        return QStringLiteral("ISO-8859-5");
    case CodePage::MacCyrillic:
        return QStringLiteral("Mac Cyrillic");
    case CodePage::Utf16Le:
        return QStringLiteral("UTF-16 LE");
    case CodePage::Utf16Be:
        return QStringLiteral("UTF-16 BE");
    case CodePage::Windows1251:
        break;
    }
    return QStringLiteral("Windows-1251");
}

QByteArray codePageKey(CodePage codePage)
{
    switch (codePage) {
    case CodePage::Utf8:
        return "utf-8";
    case CodePage::Utf8WithBom:
        return "utf-8-bom";
    case CodePage::Koi8R:
        return "koi8-r";
    case CodePage::Koi8U:
        return "koi8-u";
    case CodePage::Cp866:
        return "cp866";
    case CodePage::Iso88595:
        return "iso-8859-5";
    case CodePage::MacCyrillic:
        return "mac-cyrillic";
    case CodePage::Utf16Le:
        return "utf-16le";
    case CodePage::Utf16Be:
        return "utf-16be";
    case CodePage::Windows1251:
        break;
    }
    return "cp1251";
}

CodePage codePageFromKey(QByteArrayView key, bool* ok)
{
    for (const CodePage codePage : allCodePages()) {
        if (key == codePageKey(codePage)) {
            if (ok)
                *ok = true;
            return codePage;
        }
    }
    if (ok)
        *ok = false;
    return CodePage::Windows1251;
}

QString PartDecoder::fromUtf8(QByteArrayView bytes)
{
    // Bytes that are not well-formed go through Qt's decoder, for its U+FFFD in their place; it
    // flags them as isValidUtf8() does (overlong forms, surrogates, code points above U+10FFFF,
    // stray and missing continuation bytes). Neither drops a U+FEFF that starts a part (as
    // QString::fromUtf8 would): only PartDecoder drops the byte-order mark, once, at the start.
    QString text(bytes.size(), Qt::Uninitialized);
    const qsizetype written = decodeWellFormed(bytes, reinterpret_cast<char16_t*>(text.data()));
    if (written >= 0) {
        text.truncate(written);
        return text;
    }
    QStringDecoder decoder(QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    text = decoder.decode(bytes);
    m_invalid = m_invalid || decoder.hasError();
    return text;
}

PartDecoder::PartDecoder(CodePage codePage, bool markFirst)
    : m_codePage(codePage)
    , m_skip(markFirst ? markSize(codePage) : 0)
{
}

QString PartDecoder::decode(QByteArrayView part, bool last)
{
    if (m_codePage == CodePage::Windows1251)
        return decodeCp1251(part); // one byte is one character: no part ever cuts one
    if (isSingleByte(m_codePage))
        return decodeSingleByte(part, highChars(m_codePage));
    const qsizetype skip = qMin(m_skip, part.size());
    m_skip -= skip;
    part = part.sliced(skip);
    return isUtf16(m_codePage) ? decodeUtf16(part, last) : decodeUtf8(part);
}

QString PartDecoder::decodeUtf16(QByteArrayView part, bool last)
{
    // The bytes cut by the last part's end come first; a part's last unit waits for the next
    // part when it is half a byte pair or a high surrogate, whose low one may follow there. At
    // the file's end a lone high surrogate is a unit like any other, and half a unit U+FFFD.
    QByteArray joined;
    if (m_carrySize > 0) {
        joined = QByteArray(reinterpret_cast<const char*>(m_carry), m_carrySize) + part;
        part = joined;
    }
    const qsizetype half = part.size() % 2;
    const bool bigEndian = m_codePage == CodePage::Utf16Be;
    const auto* bytes = reinterpret_cast<const unsigned char*>(part.data());
    qsizetype keep = last ? 0 : half;
    if (!last && part.size() - keep >= 2
        && QChar::isHighSurrogate(unitAt(bytes + part.size() - keep - 2, bigEndian)))
        keep += 2;
    if (keep > 0)
        std::memcpy(m_carry, part.data() + part.size() - keep, size_t(keep));
    m_carrySize = keep;
    const qsizetype units = (part.size() - keep) / 2;
    const bool replaced = last && half != 0;
    QString text(units + (replaced ? 1 : 0), Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < units; ++i)
        out[i] = unitAt(bytes + 2 * i, bigEndian);
    if (replaced)
        out[units] = QChar::ReplacementCharacter;
    return text;
}

QString PartDecoder::decodeUtf8(QByteArrayView part)
{
    QString head; // a sequence cut by the previous part's end, now whole
    if (m_carrySize > 0) {
        const qsizetype need = sequenceLength(m_carry[0]) - m_carrySize;
        qsizetype taken = 0;
        while (taken < need && taken < part.size() && isContinuation(uchar(part[taken])))
            m_carry[m_carrySize++] = uchar(part[taken++]);
        part = part.sliced(taken);
        // Still cut: the part held no more than the sequence's next bytes.
        if (taken < need && part.isEmpty())
            return QString();
        head = fromUtf8(QByteArrayView(m_carry, m_carrySize));
        m_carrySize = 0;
    }
    // A sequence that the part's end cuts waits for the next part: its first byte is among the
    // last three.
    qsizetype keep = 0;
    for (qsizetype back = 1; back <= qMin<qsizetype>(3, part.size()); ++back) {
        const auto b = uchar(part[part.size() - back]);
        if (isContinuation(b))
            continue;
        if (sequenceLength(b) > back)
            keep = back;
        break;
    }
    if (keep > 0) // an empty part may have no data at all
        std::memcpy(m_carry, part.data() + part.size() - keep, size_t(keep));
    m_carrySize = keep;
    const QString body = fromUtf8(part.first(part.size() - keep));
    return head.isEmpty() ? body : head + body;
}

QByteArray encodeText(QStringView text, CodePage codePage, qsizetype* firstBad, bool withMark)
{
    if (codePage == CodePage::Windows1251)
        return encodeCp1251(text, firstBad);
    if (isSingleByte(codePage))
        return encodeSingleByte(text, codePage, firstBad);
    // Every character has a UTF-8 and a UTF-16 form; a lone surrogate (half a character, pasted
    // from a broken source) has no UTF-8 form, and is reported rather than written as a "?".
    // UTF-16 writes it as the unit it is: a flawed UTF-16 file keeps its bytes.
    const qsizetype bad = isUtf16(codePage) ? -1 : firstLoneSurrogate(text);
    if (firstBad)
        *firstBad = bad;
    if (bad >= 0)
        return QByteArray();
    QByteArray bytes;
    if (isUtf16(codePage)) {
        const bool bigEndian = codePage == CodePage::Utf16Be;
        bytes.reserve(2 * text.size() + 2);
        if (withMark)
            bytes.append(bigEndian ? "\xFE\xFF" : "\xFF\xFE", 2);
        const qsizetype start = bytes.size();
        bytes.resize(start + 2 * text.size());
        auto* out = reinterpret_cast<unsigned char*>(bytes.data() + start);
        for (const QChar c : text) {
            const char16_t unit = c.unicode();
            out[bigEndian ? 0 : 1] = static_cast<unsigned char>(unit >> 8);
            out[bigEndian ? 1 : 0] = static_cast<unsigned char>(unit & 0xFF);
            out += 2;
        }
        return bytes;
    }
    bytes = text.toUtf8();
    if (codePage == CodePage::Utf8WithBom && withMark)
        bytes.prepend(reinterpret_cast<const char*>(kBom), 3);
    return bytes;
}

} // namespace platform
