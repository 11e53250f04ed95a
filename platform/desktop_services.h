// SPDX-License-Identifier: GPL-3.0-or-later
// Services of the desktop: opening a web or mail address with its default program, and the free
// fonts that stand in for the Windows fonts the program's windows name.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace platform {

// Hands the address ("http://...", "mailto:...") to the desktop's default handler for it, on
// behalf of the owner window. Nothing is reported when no program takes it: the window stays as
// it was.
void openAddress(QWidget* owner, const QString& address);

// Where addresses go instead of the desktop while set, so that tests see what would be opened;
// an empty function gives them back to the desktop.
using AddressOpener = std::function<void(QWidget* owner, const QString& address)>;
void setAddressOpener(AddressOpener opener);

// Makes the stand-in fonts that Debian keeps outside the system's font folders known to the
// program (Wine's Tahoma, metric-compatible with Tahoma). Fonts that fontconfig substitutes
// itself (Times New Roman by Liberation Serif) need nothing here. Safe to call more than once; a
// missing file leaves that font to fontconfig's default.
void addSubstituteFonts();

} // namespace platform
