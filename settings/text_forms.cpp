// SPDX-License-Identifier: GPL-3.0-or-later
// Readers and writers of the settings file's text forms.
#include "settings/text_forms.h"

#include <QList>
#include <array>

namespace settings {

namespace {

    // One row of the name table: a UTF-16 literal with static storage, read in place by
    // writeColorText and readColorText, and the colour value it stands for.
    struct NamedColor {
        const char16_t* name;
        platform::ColorValue value;
    };

    // Marks a system colour by OR-ing the flag into its index, so clWindow is system(5),
    // kSystemColorBit | 5, and cannot equal any of the plain colours in the rows above it.
    constexpr platform::ColorValue system(platform::ColorValue index)
    {
        return platform::kSystemColorBit | index;
    }

    // To add a name: one row; writeColorText gives a value the first name that has it.
    constexpr std::array<NamedColor, 42> kNamedColors { {
        { u"clBlack", 0x00000000u },
        { u"clMaroon", 0x00000080u },
        { u"clGreen", 0x00008000u },
        { u"clOlive", 0x00008080u },
        { u"clNavy", 0x00800000u },
        { u"clPurple", 0x00800080u },
        { u"clTeal", 0x00808000u },
        { u"clGray", 0x00808080u },
        { u"clSilver", 0x00C0C0C0u },
        { u"clRed", 0x000000FFu },
        { u"clLime", 0x0000FF00u },
        { u"clYellow", 0x0000FFFFu },
        { u"clBlue", 0x00FF0000u },
        { u"clFuchsia", 0x00FF00FFu },
        { u"clAqua", 0x00FFFF00u },
        { u"clWhite", 0x00FFFFFFu },
        // The system colours, in the order of their indexes 0 to 24.
        { u"clScrollBar", system(0) },
        { u"clBackground", system(1) },
        { u"clActiveCaption", system(2) },
        { u"clInactiveCaption", system(3) },
        { u"clMenu", system(4) },
        { u"clWindow", system(5) },
        { u"clWindowFrame", system(6) },
        { u"clMenuText", system(7) },
        { u"clWindowText", system(8) },
        { u"clCaptionText", system(9) },
        { u"clActiveBorder", system(10) },
        { u"clInactiveBorder", system(11) },
        { u"clAppWorkSpace", system(12) },
        { u"clHighlight", system(13) },
        { u"clHighlightText", system(14) },
        { u"clBtnFace", system(15) },
        { u"clBtnShadow", system(16) },
        { u"clGrayText", system(17) },
        { u"clBtnText", system(18) },
        { u"clInactiveCaptionText", system(19) },
        { u"clBtnHighlight", system(20) },
        { u"cl3DDkShadow", system(21) },
        { u"cl3DLight", system(22) },
        { u"clInfoText", system(23) },
        { u"clInfoBk", system(24) },
        { u"clNone", platform::kClNone },
    } };

    // Only a to z are shifted (for example 'b', 98, becomes 'B', 66), so letters outside ASCII
    // must match exactly.
    char16_t asciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

    bool equalIgnoringAsciiCase(QStringView a, QStringView b)
    {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (asciiUpper(a[i].unicode()) != asciiUpper(b[i].unicode()))
                return false;
        }
        return true;
    }

    // Gives -1 for any character that is not a hexadecimal digit; readIntegerText rejects the
    // whole text on it.
    int hexDigit(QChar c)
    {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    }

    // Trimmed of the characters with codes 0 to 32 at both ends.
    QStringView trimmedControls(QStringView text)
    {
        // Slices the view rather than copying, so the result points into the caller's text.
        while (!text.isEmpty() && text.front().unicode() <= 32)
            text = text.sliced(1);
        while (!text.isEmpty() && text.back().unicode() <= 32)
            text.chop(1);
        return text;
    }

    // One side of a rectangle: only the first ten characters count.
    void readSide(QStringView text, qint32& side)
    {
        // Trimmed first, then cut to ten characters: "  12345678901" reads as 1234567890. Text
        // that is not a number leaves side as it was.
        if (const auto value = readIntegerText(trimmedControls(text).left(10)))
            side = *value;
    }

    bool isOpenBracket(QChar c) { return c == u'(' || c == u'[' || c == u'{'; }
    bool isCloseBracket(QChar c) { return c == u')' || c == u']' || c == u'}'; }

} // namespace

// Only blanks are skipped at the start, not tabs; any character after the digits, trailing blanks
// included, makes the text unreadable.
std::optional<qint32> readIntegerText(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    if (i == text.size())
        return std::nullopt;

    // "$1F" starts its digits at 1, "0x1F" at 2; a lone "0" or "0y" falls through to decimal.
    qsizetype hexStart = -1;
    if (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')
        hexStart = i + 1;
    else if (text[i] == u'0' && i + 1 < text.size() && (text[i + 1] == u'x' || text[i + 1] == u'X'))
        hexStart = i + 2;
    if (hexStart >= 0) {
        if (hexStart == text.size())
            return std::nullopt;
        quint64 value = 0;
        for (qsizetype j = hexStart; j < text.size(); ++j) {
            const int digit = hexDigit(text[j]);
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + quint64(digit);
            // Checked after every digit, so the 64-bit value never grows past 32 bits: "$FFFFFFFF"
            // passes and is read back as the bit pattern -1, while "$100000000" is rejected.
            if (value > 0xFFFFFFFFu)
                return std::nullopt;
        }
        return qint32(quint32(value));
    }

    const bool negative = text[i] == u'-';
    if (text[i] == u'-' || text[i] == u'+')
        ++i;
    if (i == text.size())
        return std::nullopt;
    // The magnitude is kept in 64 bits and allowed to reach 2^31, so "-2147483648" can be read
    // before the sign is applied.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > qint64(1) << 31)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // "2147483648" reaches 2^31 and passes the loop, but it is rejected here; "-2147483648"
    // becomes -2^31 and is kept.
    if (value > 0x7FFFFFFF)
        return std::nullopt;
    return qint32(value);
}

QString writeIntegerText(qint32 value) { return QString::number(value); }

QString writeRectText(const RectValue& rect)
{
    return u'[' + writeIntegerText(rect.left) + u',' + writeIntegerText(rect.top) + u','
        + writeIntegerText(rect.right) + u',' + writeIntegerText(rect.bottom) + u']';
}

RectValue readRectText(QStringView text, const RectValue& fallback)
{
    RectValue rect = fallback;
    // The brackets only need to be some opening and some closing bracket, so "(1,2,3,4]" is
    // unwrapped too.
    if (text.size() >= 2 && isOpenBracket(text.front()) && isCloseBracket(text.back()))
        text = text.sliced(1, text.size() - 2);
    // Each side is read only when the comma ending it is found: "[10,20,30]" sets left and top,
    // while right and bottom keep the fallback, because the third comma is missing.
    const qsizetype first = text.indexOf(u',');
    if (first < 0)
        return rect;
    readSide(text.first(first), rect.left);
    const qsizetype second = text.indexOf(u',', first + 1);
    if (second < 0)
        return rect;
    readSide(text.sliced(first + 1, second - first - 1), rect.top);
    const qsizetype third = text.indexOf(u',', second + 1);
    if (third < 0)
        return rect;
    readSide(text.sliced(second + 1, third - second - 1), rect.right);
    // The bottom takes everything after the third comma, so "1,2,3,4,5" gives "4,5", which is not
    // a number and keeps the fallback.
    readSide(text.sliced(third + 1), rect.bottom);
    return rect;
}

QString writeFontText(const platform::FontValue& font)
{
    // The styles letters are always written in the order B, I, U, S, and an empty field means none
    // of them.
    QString styles;
    if (font.bold)
        styles += u'B';
    if (font.italic)
        styles += u'I';
    if (font.underline)
        styles += u'U';
    if (font.strikeOut)
        styles += u'S';
    return font.face + u',' + writeIntegerText(font.points) + u',' + styles + u','
        + writeIntegerText(font.pitch) + u',' + writeColorText(font.color) + u','
        + writeIntegerText(font.charset);
}

platform::FontValue readFontText(QStringView text, const platform::FontValue& fallback)
{
    constexpr qsizetype kMaxFaceLength = 31;
    // Empty fields between separators are kept in their places, as in "Arial,,B". A trailing
    // separator adds no empty field: "Arial,10," has only two fields and keeps the fallback's
    // styles.
    QList<QStringView> fields;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u',' || text[i] == u';') {
            fields.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    if (start < text.size())
        fields.append(text.sliced(start));

    platform::FontValue font = fallback;
    for (qsizetype index = 0; index < fields.size() && index < 6; ++index) {
        const QStringView field = trimmedControls(fields[index]);
        switch (index) {
        case 0:
            if (!field.isEmpty()) {
                // The face is cut to 31 UTF-16 units. If the cut would keep a high surrogate as
                // unit 31, that unit is dropped as well, so no half of a pair is left.
                qsizetype length = qMin(field.size(), kMaxFaceLength);
                if (length < field.size() && field[length - 1].isHighSurrogate())
                    --length;
                font.face = field.first(length).toString();
            }
            break;
        case 1:
            if (const auto points = readIntegerText(field))
                font.points = *points;
            break;
        case 2: {
            // A styles field that is present replaces all four flags, so "Arial,10,,0" clears
            // them. When the field is absent, the fallback's styles are kept.
            font.bold = font.italic = font.underline = font.strikeOut = false;
            for (const QChar c : field) {
                switch (asciiUpper(c.unicode())) {
                case u'B':
                    font.bold = true;
                    break;
                case u'I':
                    font.italic = true;
                    break;
                case u'U':
                    font.underline = true;
                    break;
                case u'S':
                    font.strikeOut = true;
                    break;
                default:
                    break;
                }
            }
            break;
        }
        case 3:
            if (const auto pitch = readIntegerText(field))
                font.pitch = *pitch;
            break;
        case 4:
            if (const auto color = readColorText(field))
                font.color = *color;
            else
                return font; // the character set is not read after an unusable colour
            break;
        case 5:
            // Only the low byte is kept: 460 becomes 204.
            if (const auto charset = readIntegerText(field))
                font.charset = *charset & 0xFF;
            break;
        }
    }
    return font;
}

QString writeColorText(platform::ColorValue color)
{
    // This is a linear search, and the first row holding the value wins.
    for (const NamedColor& named : kNamedColors) {
        if (named.value == color)
            return QString::fromUtf16(named.name);
    }
    // Colours without a name are written as eight upper-case digits: 0x00F0F0F0 becomes
    // "$00F0F0F0".
    return u'$' + QStringLiteral("%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<platform::ColorValue> readColorText(QStringView text)
{
    // Names are tried before numbers. Integer text is then taken as a 32-bit pattern, so "-1"
    // gives 0xFFFFFFFF.
    for (const NamedColor& named : kNamedColors) {
        if (equalIgnoringAsciiCase(text, QStringView(named.name)))
            return named.value;
    }
    if (const auto value = readIntegerText(text))
        return platform::ColorValue(quint32(*value));
    return std::nullopt;
}

QString writeBoolText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

bool readBoolText(QStringView text)
{
    // "0x10" is read as "$10", which is 16, so the switch is on. "0x" alone is not longer than two
    // characters, goes to readIntegerText, is rejected, and counts as off.
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
        return readIntegerText(QString(u'$' + text.sliced(2))).value_or(0) != 0;
    return readIntegerText(text).value_or(0) != 0;
}

} // namespace settings
