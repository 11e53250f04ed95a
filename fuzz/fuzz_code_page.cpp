// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the code-page rule and its codecs: whatever code page a file's bytes read as, decoding
// them (whole, and in parts cut anywhere) and encoding the text gives back the same bytes; every
// single-byte page, UTF-8 wherever the bytes are valid in it and UTF-16 wherever they are whole
// code units (lone surrogates too), does the same for any bytes; a reread in a code page the
// user picks either refuses the bytes at a true flaw or writes them back; and Qt's decoder, which
// checks a large file as it loads, agrees with the validator.
#include "platform/code_page.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The bytes read in the code page, whole and in parts of partSize, give the same text; it
// encodes back to the bytes where the code page can hold them at all.
void roundTrip(QByteArrayView bytes, platform::CodePage codePage, qsizetype partSize, bool valid)
{
    platform::PartDecoder decoder(codePage);
    const QString text = decoder.decode(bytes, true);
    platform::PartDecoder inParts(codePage);
    QString joined;
    for (qsizetype at = 0; at < bytes.size(); at += partSize) {
        const qsizetype size = qMin(partSize, bytes.size() - at);
        joined += inParts.decode(bytes.sliced(at, size), at + size == bytes.size());
    }
    if (joined != text)
        std::abort();
    if (!valid)
        return;
    if (decoder.sawInvalid() || decoder.pendingBytes() != 0)
        std::abort();
    qsizetype bad = 0;
    if (platform::encodeText(text, codePage, &bad) != bytes || bad != -1)
        std::abort();
}

// A reread in a code page the user picks: bytes that are not refused read and write back to
// themselves (a UTF-16 file read without its mark gains it), and everything before the first
// refused byte is valid in the code page.
void chosenReading(QByteArrayView bytes, platform::CodePage chosen)
{
    const platform::ChosenReading reading = platform::readingIn(bytes, chosen);
    const qsizetype mark = reading.markFirst ? platform::markSize(reading.codePage) : 0;
    if (reading.flawAt >= 0) {
        const QByteArrayView before = bytes.sliced(mark, reading.flawAt - mark);
        if (!platform::isUtf8(chosen) || reading.flawAt < mark || reading.flawAt >= bytes.size()
            || !platform::isValidUtf8(before))
            std::abort();
        return;
    }
    // Half a UTF-16 unit at the end cannot come back: it reads as U+FFFD.
    if (platform::isUtf16(chosen) && (bytes.size() - mark) % 2 != 0)
        return;
    platform::PartDecoder decoder(reading.codePage, reading.markFirst);
    const QString text = decoder.decode(bytes, true);
    if (decoder.sawInvalid() || decoder.pendingBytes() != 0)
        std::abort();
    qsizetype bad = 0;
    const QByteArray back = platform::encodeText(text, reading.codePage, &bad);
    const QByteArray markBytes = platform::encodeText(QStringView(), reading.codePage, nullptr);
    if (bad != -1 || back != (reading.markFirst ? QByteArray() : markBytes) + bytes.toByteArray())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using platform::CodePage;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Parts of a size taken from the first byte.
    const qsizetype partSize = size > 0 ? 1 + data[0] % 7 : 1;
    const CodePage detected = platform::detectCodePage(bytes);
    // A UTF-16 mark is taken whatever follows it; only half a unit at the end cannot come back.
    const bool halfUnitLeft
        = platform::isUtf16(detected) && (bytes.size() - platform::markSize(detected)) % 2 != 0;
    roundTrip(bytes, detected, partSize, !halfUnitLeft);
    for (const CodePage codePage : platform::allCodePages()) {
        const qsizetype mark = platform::markSize(codePage);
        const bool marked = platform::markedCodePage(bytes) == codePage;
        bool valid = mark == 0 && codePage != CodePage::Utf8;
        if (codePage == CodePage::Utf8)
            valid = platform::isValidUtf8(bytes) && !bytes.startsWith("\xEF\xBB\xBF");
        else if (codePage == CodePage::Utf8WithBom)
            valid = marked && platform::isValidUtf8(bytes.sliced(mark));
        else if (mark > 0)
            valid = marked && (bytes.size() - mark) % 2 == 0;
        roundTrip(bytes, codePage, partSize, valid);
    }
    for (const CodePage codePage : platform::allCodePages())
        chosenReading(bytes, codePage);
    platform::PartDecoder strict(CodePage::Utf8);
    strict.decode(bytes);
    if ((strict.sawInvalid() || strict.pendingBytes() > 0) == platform::isValidUtf8(bytes))
        std::abort();
    return 0;
}
