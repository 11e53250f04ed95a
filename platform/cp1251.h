// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows-1251 code page: documents are stored in it, byte for byte.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Decodes Windows-1251 bytes. Every byte value maps to one character (0x98, unassigned in the
// code page, maps to U+0098), so decoding and encoding are a bijection over all 256 values.
QString decodeCp1251(QByteArrayView bytes);

// The byte for a character, or -1 when Windows-1251 cannot hold it.
int cp1251Byte(char16_t character);

// Encodes text as Windows-1251. Returns the index of the first character that the code page
// cannot hold in firstBad (and stops there), or -1 when all of it was encoded.
QByteArray encodeCp1251(QStringView text, qsizetype* firstBad);

} // namespace platform
