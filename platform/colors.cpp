// SPDX-License-Identifier: GPL-3.0-or-later
// Turning colour values into Qt colours, system colours through the palette.
#include "platform/colors.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
    // The palette entry that stands for each system-colour index 0 to 24.
    QColor systemColor(int index)
    {
        const QPalette palette = QGuiApplication::palette();
        switch (index) {
        case 0: // scroll bar
        case 15: // button face
        case 4: // menu
        case 10: // active border
        case 11: // inactive border
            return palette.color(QPalette::Button);
        case 1: // desktop
        case 12: // application work space
            return palette.color(QPalette::Dark);
        case 2: // active caption
        case 13: // highlight
            return palette.color(QPalette::Highlight);
        case 3: // inactive caption
            return palette.color(QPalette::Inactive, QPalette::Highlight);
        case 5: // window
            return palette.color(QPalette::Base);
        case 6: // window frame
        case 21: // 3-D dark shadow
            return palette.color(QPalette::Shadow);
        case 7: // menu text
        case 8: // window text
            return palette.color(QPalette::Text);
        case 9: // caption text
        case 14: // highlight text
            return palette.color(QPalette::HighlightedText);
        case 16: // button shadow
            return palette.color(QPalette::Mid);
        case 17: // grey text
            return palette.color(QPalette::Disabled, QPalette::Text);
        case 18: // button text
            return palette.color(QPalette::ButtonText);
        case 19: // inactive caption text
            return palette.color(QPalette::Inactive, QPalette::HighlightedText);
        case 20: // button highlight
            return palette.color(QPalette::Light);
        case 22: // 3-D light
            return palette.color(QPalette::Midlight);
        case 23: // tool tip text
            return palette.color(QPalette::ToolTipText);
        case 24: // tool tip background
            return palette.color(QPalette::ToolTipBase);
        default:
            return palette.color(QPalette::Text);
        }
    }
}

QColor toQColor(ColorValue value)
{
    if (value == kClNone)
        return QColor(Qt::transparent);
    if (isSystemColor(value))
        return systemColor(int(value & 0xFFu));
    return QColor(int(value & 0xFFu), int((value >> 8) & 0xFFu), int((value >> 16) & 0xFFu));
}

ColorValue fromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return ColorValue(rgb.red()) | (ColorValue(rgb.green()) << 8) | (ColorValue(rgb.blue()) << 16);
}

namespace {
    // The relative luminance of WCAG 2: the sRGB channels made linear, weighted as the eye sees.
    double luminance(const QColor& color)
    {
        const auto linear = [](double channel) {
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        const QColor rgb = color.toRgb();
        return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF())
            + 0.0722 * linear(rgb.blueF());
    }
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isDarkPalette(const QPalette& palette)
{
    return luminance(palette.color(QPalette::Window))
        < luminance(palette.color(QPalette::WindowText));
}

QColor readableTextColor(ColorValue text, const QColor& background)
{
    const QColor color = toQColor(text);
    if (!isSystemColor(text) || background.alpha() != 255
        || contrastRatio(color, background) >= kTextContrast)
        return color;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

} // namespace platform
