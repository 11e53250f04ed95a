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

} // namespace platform
