// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the settings file: the ini parser and writer on arbitrary file bytes, and every text-form
// reader on arbitrary values; checks that what is written reads back.
#include "platform/cp1251.h"
#include "platform/ini_file.h"
#include "settings/text_forms.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// A failed condition halts the run with a trap, which the fuzzer reports as a crash; unlike the
// other fuzzers, it does not go through std::abort.
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The results are thrown away: the check is only that every reader gets through any text without
// crashing.
void readAll(const QString& text)
{
    const settings::RectValue fallback { 200, 200, 800, 600 };
    (void)settings::readIntegerText(text);
    (void)settings::readRectText(text, fallback);
    (void)settings::readFontText(text, platform::FontValue());
    (void)settings::readColorText(text);
    (void)settings::readBoolText(text);
}

// Line breaks are not blanks here, because plainValue removes them first.
bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; }

// A value that reads back exactly: no line breaks, no quotes, no blanks at the ends.
QString plainValue(QByteArrayView bytes)
{
    // At most the first 40 bytes are decoded; removing the quote characters keeps the value from
    // being read back as quoted.
    QString value = platform::decodeCp1251(bytes.first(qMin<qsizetype>(bytes.size(), 40)));
    value.remove(u'\r');
    value.remove(u'\n');
    value.remove(u'"');
    value.remove(u'\'');
    while (!value.isEmpty() && isBlank(value.front()))
        value.remove(0, 1);
    while (!value.isEmpty() && isBlank(value.back()))
        value.chop(1);
    return value;
}

// Four 32-bit numbers need 16 bytes, so shorter inputs check no writer.
void checkWritersReadBack(const uint8_t* data, size_t size)
{
    if (size < 16)
        return;
    qint32 numbers[4];
    // The first 16 bytes are copied in the machine's byte order.
    std::memcpy(numbers, data, sizeof numbers);

    for (const qint32 number : numbers) {
        check(settings::readIntegerText(settings::writeIntegerText(number)) == number);
        const auto color = platform::ColorValue(quint32(number));
        check(settings::readColorText(settings::writeColorText(color)) == color);
    }
    check(settings::readBoolText(settings::writeBoolText(numbers[0] & 1)) == bool(numbers[0] & 1));

    // Sides of more than ten characters are cut on reading, so only shorter ones round-trip.
    const settings::RectValue rect { numbers[0] % 1000000000, numbers[1] % 1000000000,
        numbers[2] % 1000000000, numbers[3] % 1000000000 };
    check(settings::readRectText(settings::writeRectText(rect), {}) == rect);

    platform::FontValue font;
    // The face comes from the bytes after the four numbers and is cut to 31 characters; taking out
    // ',' and ';' and trimming characters up to U+0020 can leave it empty, and an empty face ends
    // the check.
    font.face = plainValue(QByteArrayView(data + 16, size - 16)).left(31);
    font.face.remove(u',');
    font.face.remove(u';');
    while (!font.face.isEmpty() && font.face.back().unicode() <= 32)
        font.face.chop(1);
    while (!font.face.isEmpty() && font.face.front().unicode() <= 32)
        font.face.remove(0, 1);
    if (font.face.isEmpty())
        return;
    // Example: numbers[1] = 0x0305 sets bold and underline (bits 0 and 2) and charset 3 (bits 8 to
    // 15).
    font.points = numbers[0];
    font.bold = numbers[1] & 1;
    font.italic = numbers[1] & 2;
    font.underline = numbers[1] & 4;
    font.strikeOut = numbers[1] & 8;
    font.pitch = numbers[2];
    font.color = platform::ColorValue(quint32(numbers[3]));
    font.charset = (numbers[1] >> 8) & 0xFF;
    check(settings::readFontText(settings::writeFontText(font), platform::FontValue()) == font);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString section = QStringLiteral("Option");
    const QString keys[] = { "PosSize", "FontEd", "BackColor", "WordWrap", "MyDir" };

    for (const QString& key : keys) {
        // Any key, present or not, must give a value no longer than the limit, and that value goes
        // through every reader.
        const QString value = platform::IniFile::readStringFromBytes(bytes, section, key, "dflt");
        check(value.size() <= platform::IniFile::kMaxValueLength);
        readAll(value);
    }
    // The whole file, taken both as CP1251 and as UTF-8, is also fed to the readers.
    readAll(platform::decodeCp1251(bytes));
    readAll(QString::fromUtf8(bytes));

    // A write changes the one key, reads back, and leaves the other keys as they were.
    const QString value = plainValue(bytes);
    const QString before = platform::IniFile::readStringFromBytes(bytes, section, "PosSize", "-");
    const QByteArray written
        = platform::IniFile::writeStringToBytes(bytes, section, "MyDir", value);
    check(platform::IniFile::readStringFromBytes(written, section, "MyDir", "-") == value);
    check(platform::IniFile::readStringFromBytes(written, section, "PosSize", "-") == before);
    // Writing the value that is already there gives back the same bytes.
    check(platform::IniFile::writeStringToBytes(written, section, "MyDir", value) == written);

    checkWritersReadBack(data, size);
    return 0;
}
