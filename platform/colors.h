// SPDX-License-Identifier: GPL-3.0-or-later
// Colour values as the settings file stores them: 0x00BBGGRR, or a system colour.
#pragma once

#include <QColor>
#include <QtGlobal>

class QPalette;

namespace platform {

// A 32-bit colour: 0x00BBGGRR (red in the low byte), or 0x80000000 plus a system-colour index
// (0 to 24), which follows the desktop's colour scheme; 0x1FFFFFFF is "no colour".
using ColorValue = quint32;

constexpr ColorValue kSystemColorBit = 0x80000000u;
constexpr ColorValue kClNone = 0x1FFFFFFFu;
constexpr ColorValue kClWindowText = kSystemColorBit | 8u;
constexpr ColorValue kClBtnFace = kSystemColorBit | 15u;

constexpr bool isSystemColor(ColorValue value) { return (value & kSystemColorBit) != 0; }

// The colour on screen now: a system colour is resolved through the application palette.
QColor toQColor(ColorValue value);
// A plain 0x00BBGGRR value of an opaque colour.
ColorValue fromQColor(const QColor& color);

// The contrast of two opaque colours as WCAG 2 measures it: from 1 (the same lightness) to 21
// (black on white).
double contrastRatio(const QColor& a, const QColor& b);
// The least contrast of text with its background (WCAG 2, level AA), and of a picture's parts
// with what is behind them.
constexpr double kTextContrast = 4.5;
constexpr double kGraphicContrast = 3.0;

// A dark colour scheme: its window colour darker than the window's text (light text on dark).
bool isDarkPalette(const QPalette& palette);

// The colour that text of this value is drawn in on this background. A fixed colour (one the
// user chose) is drawn as it is. A system colour follows the scheme, which need not go with the
// background: where its colour in the scheme has less than kTextContrast against an opaque
// background, black or white takes its place, whichever contrasts more (at least 4.58 : 1).
QColor readableTextColor(ColorValue text, const QColor& background);

} // namespace platform
