// The code pages of plain-text files: which one a file's bytes read as, decoding them part by
// part, and encoding a document back into the code page it was read in.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace platform {

// A plain-text document's code page: decided once, when its file is read, and kept for saving it
// back. New documents are Windows-1251.
enum class CodePage {
    Windows1251, // one byte a character, every byte value kept
    Utf8, // UTF-8 without a byte-order mark
    Utf8WithBom, // UTF-8 after the byte-order mark EF BB BF
};

// Well-formed UTF-8 as the Unicode standard defines it: no overlong form, no surrogate, nothing
// above U+10FFFF, no sequence cut short (also not at the very end). multiByte, when given, tells
// whether a sequence of more than one byte was seen.
bool isValidUtf8(QByteArrayView bytes, bool* multiByte = nullptr);

// The code page a plain-text file's bytes read as, from all of them: UTF-8 with its byte-order
// mark when they start with EF BB BF and the rest is valid UTF-8; UTF-8 when all of them are
// valid UTF-8 and hold at least one multi-byte sequence; Windows-1251 otherwise (ASCII only, any
// invalid byte anywhere, a sequence cut at the end, a byte-order mark followed by invalid bytes).
// Either way every byte survives a load and a save: a file is only read as UTF-8 when it is
// wholly valid UTF-8, which encodes back to the same bytes.
CodePage detectCodePage(QByteArrayView bytes);

// The name a user sees: "Windows-1251", "UTF-8", "UTF-8 с BOM".
QString codePageName(CodePage codePage);
// The name in a file we write and read back ("cp1251", "utf-8", "utf-8-bom"); an unknown name
// gives Windows-1251 and sets *ok to false.
QByteArray codePageKey(CodePage codePage);
CodePage codePageFromKey(QByteArrayView key, bool* ok = nullptr);

// Decodes a file's bytes in its code page, all at once or part by part: a part may end anywhere,
// also inside a UTF-8 sequence, whose first bytes wait here for the next part. A UTF-8 file's
// byte-order mark is not text. Bytes that are not valid UTF-8 (never the case for a file that
// detectCodePage() read as UTF-8) each become U+FFFD, and sawInvalid() tells of them: decoding
// validates as it goes, at no further cost.
class PartDecoder
{
public:
    explicit PartDecoder(CodePage codePage = CodePage::Windows1251);
    QString decode(QByteArrayView part);
    // Bytes of a sequence cut by the last part's end, still waiting for the rest.
    qsizetype pendingBytes() const { return m_carrySize; }
    bool sawInvalid() const { return m_invalid; }

private:
    QString fromUtf8(QByteArrayView bytes);

    CodePage m_codePage;
    bool m_invalid = false;
    qsizetype m_skip = 0; // the byte-order mark's bytes still to drop
    unsigned char m_carry[4] = {}; // a sequence cut by a part's end
    qsizetype m_carrySize = 0;
};

// Encodes a text (its line breaks as the file holds them) in the code page: a UTF-8 document with
// its byte-order mark first. Returns the index of the first character that the code page cannot
// hold in firstBad (and stops there), or -1 when all of it was encoded: for Windows-1251 any
// character beyond its 256; for UTF-8 only a lone surrogate, which is no character at all.
QByteArray encodeText(QStringView text, CodePage codePage, qsizetype* firstBad);

} // namespace platform
