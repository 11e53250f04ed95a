// SPDX-License-Identifier: GPL-3.0-or-later
// The text forms of the settings file: how integers, rectangles, fonts, colours and switches
// are written as values and read back, with the fallbacks the readers keep for unusable text.
#pragma once

#include "platform/colors.h"
#include "platform/font_value.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace settings {

// Window bounds in screen pixels: Right is Left plus the width, Bottom is Top plus the height.
struct RectValue {
    qint32 left = 0;
    qint32 top = 0;
    qint32 right = 0;
    qint32 bottom = 0;

    bool operator==(const RectValue&) const = default;
};

// Integer text: leading blanks, then decimal with one optional sign, or "$", "x", "X", "0x", "0X"
// and up to 32 bits of hexadecimal taken as a bit pattern; nothing after the digits. nullopt when
// the text is not such a number.
std::optional<qint32> readIntegerText(QStringView text);
// Decimal, "-" before a negative number.
QString writeIntegerText(qint32 value);

// "[Left,Top,Right,Bottom]".
QString writeRectText(const RectValue& rect);
// Brackets of any pairing dropped, sides split at commas; a side that is absent or not a number
// keeps its value in fallback.
RectValue readRectText(QStringView text, const RectValue& fallback);

// "Face,Points,Styles,Pitch,Colour,Charset", such as "Fixedsys,12,,0,clWindowText,204".
QString writeFontText(const platform::FontValue& font);
// Fields split at "," and ";", applied in turn onto fallback (the current font); a field that
// cannot be used keeps its attribute, and an unusable colour field ends the reading there.
platform::FontValue readFontText(QStringView text, const platform::FontValue& fallback);

// The colour's name ("clTeal", "clWindowText", "clNone") where it has one, else "$" and eight
// upper-case hexadecimal digits ("$00F0F0F0").
QString writeColorText(platform::ColorValue color);
// A colour name in any case of its ASCII letters, or integer text; nullopt for anything else.
std::optional<platform::ColorValue> readColorText(QStringView text);

// "1" or "0".
QString writeBoolText(bool on);
// On for integer text other than 0 (a leading "0x" of a longer text read as "$"); off for zero
// and for text that is not a number.
bool readBoolText(QStringView text);

} // namespace settings
