// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the RTF reader, and the writer through it: whatever text is read (or the input taken
// as UTF-16 text) must come back unchanged from writing it and reading it again.
#include "platform/rtf.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void checkRoundTrip(const QString& text)
{
    const QByteArray written = platform::writeRtf(text, platform::FontValue {});
    const std::optional<QString> again = platform::readRtf(written);
    if (!again || *again != text)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<QString> text = platform::readRtf(bytes))
        checkRoundTrip(*text);
    QString units(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, size / 2 * 2);
    checkRoundTrip(units);
    return 0;
}
