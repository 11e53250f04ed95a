// SPDX-License-Identifier: GPL-3.0-or-later
// Mapping the stored font onto Qt's font.
#include "platform/font_value.h"

namespace platform {

QFont FontValue::toQFont() const
{
    QFont font(face);
    // Faces of the other desktop ("Fixedsys", "Courier New") may be missing here: the style
    // hint makes the fallback a fixed-pitch face where the stored face was one.
    const bool fixed = pitch == int(FontPitch::Fixed)
        || face.compare(u"Fixedsys", Qt::CaseInsensitive) == 0
        || face.contains(u"Courier", Qt::CaseInsensitive);
    font.setStyleHint(fixed ? QFont::TypeWriter : QFont::AnyStyle);
    font.setFixedPitch(fixed);
    font.setPointSize(points > 0 ? points : 12);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    return font;
}

void FontValue::takeFrom(const QFont& font)
{
    face = font.family();
    if (font.pointSize() > 0)
        points = font.pointSize();
    bold = font.bold();
    italic = font.italic();
    underline = font.underline();
    strikeOut = font.strikeOut();
}

int charsetOf(QFontDatabase::WritingSystem script)
{
    // The character sets of the other desktop's fonts, by the script they were made for.
    switch (script) {
    case QFontDatabase::Latin:
        return 0;
    case QFontDatabase::Symbol:
        return 2;
    case QFontDatabase::Japanese:
        return 128;
    case QFontDatabase::Korean:
        return 129;
    case QFontDatabase::SimplifiedChinese:
        return 134;
    case QFontDatabase::TraditionalChinese:
        return 136;
    case QFontDatabase::Greek:
        return 161;
    case QFontDatabase::Vietnamese:
        return 163;
    case QFontDatabase::Hebrew:
        return 177;
    case QFontDatabase::Arabic:
        return 178;
    case QFontDatabase::Cyrillic:
        return 204;
    case QFontDatabase::Thai:
        return 222;
    default:
        return -1;
    }
}

} // namespace platform
