// SPDX-License-Identifier: GPL-3.0-or-later
// The code pages of plain-text files: which one a file's bytes read as, decoding them part by
// part, and encoding a document back into the code page it was read in.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace platform {

// A plain-text document's code page: decided once, when its file is read, and kept for saving it
// back (or changed by the user). New documents are Windows-1251.
enum class CodePage {
    Windows1251, // one byte a character, every byte value kept
    Utf8, // UTF-8 without a byte-order mark
    Utf8WithBom, // UTF-8 after the byte-order mark EF BB BF
    Koi8R, // the single-byte pages below keep every byte value too
    Koi8U,
    Cp866,
    Iso88595,
    MacCyrillic,
    Utf16Le, // UTF-16 after the byte-order mark FF FE
    Utf16Be, // UTF-16 after the byte-order mark FE FF
};

// Every code page, in the order a user is offered them.
const QList<CodePage>& allCodePages();

// Well-formed UTF-8 as the Unicode standard defines it: no overlong form, no surrogate, nothing
// above U+10FFFF, no sequence cut short (also not at the very end). multiByte, when given, tells
// whether a sequence of more than one byte was seen.
bool isValidUtf8(QByteArrayView bytes, bool* multiByte = nullptr);
// The offset of the first byte that starts no well-formed sequence (isValidUtf8's rule), or -1.
qsizetype utf8FlawAt(QByteArrayView bytes, bool* multiByte = nullptr);
// The length of the well-formed UTF-8 sequence that starts at bytes[0] (a byte of 0x80 or
// above), of the `available` bytes there; 0 where none starts. The Unicode standard's table of
// well-formed sequences, written once: everything here that reads UTF-8 asks it.
qsizetype utf8SequenceLength(const unsigned char* bytes, qsizetype available);

// The code page named by a byte-order mark at the start of the bytes (UTF-8 with its mark,
// UTF-16 LE or BE), if they start with one, and the mark's size in bytes (0 for the others).
std::optional<CodePage> markedCodePage(QByteArrayView bytes);
qsizetype markSize(CodePage codePage);
// The three kinds of code page: one byte a character, UTF-8 (with its mark or without), UTF-16.
bool isSingleByte(CodePage codePage);
bool isUtf8(CodePage codePage);
bool isUtf16(CodePage codePage);

// A file read again in a code page the user chose. The chosen page's byte-order mark at the
// start of the bytes is not text; a UTF-8 file that starts with the mark is "UTF-8 с BOM"
// whichever of the two was chosen (the mark is part of the file, not of the choice), one that
// does not start with it is "UTF-8". A UTF-16 file without the mark is read from its first byte
// (and gets the mark when saved); UTF-16 reads any bytes, as PartDecoder says. flawAt: where the
// bytes are not valid UTF-8 (for UTF-8 only), or -1; such bytes would not survive a save, and
// are not read.
struct ChosenReading {
    CodePage codePage;
    bool markFirst; // the bytes start with the code page's byte-order mark
    qsizetype flawAt;
};
ChosenReading readingIn(QByteArrayView bytes, CodePage chosen);

// The single-byte code page that Russian text in the bytes reads clearly as: each of Windows-1251,
// KOI8-R, CP866, ISO-8859-5 and Mac Cyrillic is scored by how Russian its letters look in it
// (letter pairs, the signs beside letters, where capitals stand), judged from at most
// kJudgedBytes from the first byte beyond ASCII: the evidence is clear long before. Windows-1251
// when the bytes are ASCII, too short to tell, or another page is not clearly better, and for
// UTF-8 with a flaw (nine in ten of the bytes beyond ASCII in well-formed sequences), which
// reads as nothing and is kept byte for byte.
constexpr qsizetype kJudgedBytes = 64 * 1024;
CodePage judgeSingleByte(QByteArrayView bytes);

// The code page a plain-text file's bytes read as, from all of them, in this order: a UTF-16
// byte-order mark (LE or BE), whatever follows it; the UTF-8 mark when the rest after it is
// valid UTF-8, else Windows-1251; UTF-8 when all of the bytes are valid UTF-8 and hold at least
// one multi-byte sequence; else judgeSingleByte(). Either way every byte survives a load and a
// save: a file is only read as UTF-8 when it is wholly valid in it, UTF-16 keeps every code unit
// (see PartDecoder), and the single-byte pages map each of their 256 bytes to a character of its
// own. Only a UTF-16 file of an odd length cannot come back whole: its last byte is half a unit.
CodePage detectCodePage(QByteArrayView bytes);

// The name a user sees: "Windows-1251", "UTF-8", "UTF-8 с BOM", "KOI8-R", "CP866", "ISO-8859-5",
// "Mac Cyrillic", "UTF-16 LE", "UTF-16 BE".
QString codePageName(CodePage codePage);
// The name in a file we write and read back ("cp1251", "utf-8", "utf-8-bom", "koi8-r", "cp866",
// "iso-8859-5", "mac-cyrillic", "utf-16le", "utf-16be"); an unknown name gives Windows-1251 and
// sets *ok to false.
QByteArray codePageKey(CodePage codePage);
CodePage codePageFromKey(QByteArrayView key, bool* ok = nullptr);

// Decodes a file's bytes in its code page, all at once or part by part: a part may end anywhere,
// also inside a UTF-8 sequence or a UTF-16 character, whose first bytes wait here for the next
// part. A byte-order mark is not text. UTF-16 is taken unit by unit as it is: a surrogate
// without its other half (a flaw of the file) stays in the text as that unit, and is written
// back as it was; half a unit at the file's end (an odd length) becomes U+FFFD. Bytes that are
// not valid UTF-8 (never the case for a file that detectCodePage() read as UTF-8) each become
// U+FFFD, and sawInvalid() tells of them: decoding validates as it goes, at no further cost.
class PartDecoder
{
public:
    // markFirst: the bytes start with the code page's byte-order mark (always so for a code
    // page that detectCodePage() gave), which is dropped.
    explicit PartDecoder(CodePage codePage = CodePage::Windows1251, bool markFirst = true);
    // last: the part ends the file. Until then a UTF-16 part's last unit waits for the next
    // part when it is a high surrogate, whose low one may follow there, or half a unit.
    QString decode(QByteArrayView part, bool last = false);
    // Bytes of a sequence cut by the last part's end, still waiting for the rest.
    qsizetype pendingBytes() const { return m_carrySize; }
    bool sawInvalid() const { return m_invalid; }

private:
    QString fromUtf8(QByteArrayView bytes);
    QString decodeUtf8(QByteArrayView part);
    QString decodeUtf16(QByteArrayView part, bool last);

    CodePage m_codePage;
    bool m_invalid = false;
    qsizetype m_skip = 0; // the byte-order mark's bytes still to drop
    unsigned char m_carry[4] = {}; // a sequence cut by a part's end
    qsizetype m_carrySize = 0;
};

// Encodes a text (its line breaks as the file holds them) in the code page, its byte-order mark
// first unless withMark is false (for a text encoded in runs). Returns the index of the first
// character that the code page cannot hold in firstBad (and stops there), or -1 when all of it
// was encoded: for a single-byte page any character beyond its 256; for UTF-8 only a lone
// surrogate, which is no character at all. UTF-16 writes every code unit as it is, also a lone
// surrogate read from a flawed UTF-16 file, which thus keeps its bytes.
QByteArray encodeText(
    QStringView text, CodePage codePage, qsizetype* firstBad, bool withMark = true);

} // namespace platform
