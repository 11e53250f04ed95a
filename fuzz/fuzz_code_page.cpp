// Fuzzes the code-page rule and its codec: whatever code page a file's bytes read as, decoding
// them (whole, and in parts cut anywhere) and encoding the text gives back the same bytes; and
// Qt's decoder, which checks a large file as it loads, agrees with the validator.
#include "platform/code_page.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const platform::CodePage codePage = platform::detectCodePage(bytes);
    platform::PartDecoder decoder(codePage);
    const QString text = decoder.decode(bytes);
    if (decoder.sawInvalid() || decoder.pendingBytes() != 0)
        std::abort();
    qsizetype bad = 0;
    if (platform::encodeText(text, codePage, &bad) != bytes || bad != -1)
        std::abort();
    // Parts of a size taken from the first byte.
    const qsizetype partSize = size > 0 ? 1 + data[0] % 7 : 1;
    platform::PartDecoder inParts(codePage);
    QString joined;
    for (qsizetype at = 0; at < bytes.size(); at += partSize)
        joined += inParts.decode(bytes.sliced(at, qMin(partSize, bytes.size() - at)));
    if (joined != text)
        std::abort();
    platform::PartDecoder strict(platform::CodePage::Utf8);
    strict.decode(bytes);
    if ((strict.sawInvalid() || strict.pendingBytes() > 0) == platform::isValidUtf8(bytes))
        std::abort();
    return 0;
}
