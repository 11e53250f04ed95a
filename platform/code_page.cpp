// Code-page detection, the part-by-part decoder and the encoder of plain-text files.
#include "platform/code_page.h"

#include "platform/cp1251.h"

#include <QStringDecoder>
#include <cstdint>
#include <cstring>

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
            const qsizetype length = sequenceLength(b);
            if (length < 3 || end - p < length)
                return -1;
            if (!secondByteFits(b, p[1]) || !isContinuation(p[2]))
                return -1;
            if (length == 3) {
                *out++ = char16_t(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            } else {
                if (!isContinuation(p[3]))
                    return -1;
                const char32_t c = (char32_t(b & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12)
                    | (char32_t(p[2] & 0x3F) << 6) | char32_t(p[3] & 0x3F);
                *out++ = QChar::highSurrogate(c);
                *out++ = QChar::lowSurrogate(c);
            }
            p += length;
        }
        return out - start;
    }

} // namespace

bool isValidUtf8(QByteArrayView bytes, bool* multiByte)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    bool multi = false;
    while (p < end) {
        while (end - p >= 8 && eightAscii(p))
            p += 8;
        if (p == end)
            break;
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        const qsizetype length = sequenceLength(b);
        if (length == 1 || end - p < length)
            return false; // a stray continuation byte, C0, C1, F5 to FF, or a cut sequence
        if (!secondByteFits(b, p[1]))
            return false;
        for (qsizetype i = 2; i < length; ++i) {
            if (!isContinuation(p[i]))
                return false;
        }
        p += length;
        multi = true;
    }
    if (multiByte)
        *multiByte = multi;
    return true;
}

CodePage detectCodePage(QByteArrayView bytes)
{
    if (startsWithBom(bytes))
        return isValidUtf8(bytes.sliced(3)) ? CodePage::Utf8WithBom : CodePage::Windows1251;
    bool multiByte = false;
    return isValidUtf8(bytes, &multiByte) && multiByte ? CodePage::Utf8 : CodePage::Windows1251;
}

QString codePageName(CodePage codePage)
{
    switch (codePage) {
    case CodePage::Utf8:
        return QStringLiteral("UTF-8");
    case CodePage::Utf8WithBom:
        return QStringLiteral("UTF-8 с BOM");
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
    case CodePage::Windows1251:
        break;
    }
    return "cp1251";
}

CodePage codePageFromKey(QByteArrayView key, bool* ok)
{
    for (const CodePage codePage :
        { CodePage::Windows1251, CodePage::Utf8, CodePage::Utf8WithBom }) {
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

PartDecoder::PartDecoder(CodePage codePage)
    : m_codePage(codePage)
    , m_skip(codePage == CodePage::Utf8WithBom ? 3 : 0)
{
}

QString PartDecoder::decode(QByteArrayView part)
{
    if (m_codePage == CodePage::Windows1251)
        return decodeCp1251(part); // one byte is one character: no part ever cuts one
    const qsizetype skip = qMin(m_skip, part.size());
    m_skip -= skip;
    part = part.sliced(skip);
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

QByteArray encodeText(QStringView text, CodePage codePage, qsizetype* firstBad)
{
    if (codePage == CodePage::Windows1251)
        return encodeCp1251(text, firstBad);
    // Every character has a UTF-8 form; a lone surrogate (half a character, pasted from a broken
    // source) has none, and is reported rather than written as a "?".
    const char16_t* const begin = text.utf16();
    const char16_t* const end = begin + text.size();
    for (const char16_t* c = begin; c < end; ++c) {
        if ((*c & 0xF800) != 0xD800)
            continue;
        if ((*c & 0xFC00) == 0xD800 && c + 1 < end && (c[1] & 0xFC00) == 0xDC00) {
            ++c;
            continue;
        }
        if (firstBad)
            *firstBad = c - begin;
        return QByteArray();
    }
    if (firstBad)
        *firstBad = -1;
    if (codePage == CodePage::Utf8)
        return text.toUtf8();
    return text.toUtf8().prepend(reinterpret_cast<const char*>(kBom), 3);
}

} // namespace platform
