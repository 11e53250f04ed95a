// SPDX-License-Identifier: GPL-3.0-or-later
// Colour values as the settings file stores them: 0x00BBGGRR, or a system colour.
#pragma once

#include <QColor>
#include <QtGlobal>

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

} // namespace platform
