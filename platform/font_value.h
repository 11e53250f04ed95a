// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's font as the program keeps it: every attribute the settings file stores,
// pitch and character set included, even where Qt's font has no such field.
#pragma once

#include "platform/colors.h"

#include <QFont>
#include <QFontDatabase>
#include <QString>

namespace platform {

enum class FontPitch { Default = 0, Variable = 1, Fixed = 2 };

struct FontValue {
    QString face = QStringLiteral("Fixedsys");
    int points = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int pitch = 0; // 0 default, 1 variable, 2 fixed, as stored (other numbers kept as read)
    ColorValue color = kClWindowText;
    int charset = 204; // 204 is the Cyrillic set

    bool operator==(const FontValue&) const = default;

    // The Qt font to show text in (the colour is separate: it is the text's colour).
    QFont toQFont() const;
    // Takes face, size and style from a Qt font (as the font dialog gives it); pitch, colour and
    // character set stay as they were.
    void takeFrom(const QFont& font);
};

// The character set number that stands for a script (204 for Cyrillic, 0 for Latin), or -1
// where the script has none, "Any" included.
int charsetOf(QFontDatabase::WritingSystem script);

} // namespace platform
