// SPDX-License-Identifier: GPL-3.0-or-later
// The system clipboard as plain text: the only form in which text leaves or enters the editor.
#pragma once

#include <QString>

namespace platform {

// The clipboard's plain text, or an empty string when it holds no text (a picture, files).
// Throws PlatformError "Cannot open clipboard" when there is no clipboard to read.
QString clipboardText();

// Empties the clipboard and stores the text alone (text/plain, line breaks as given).
// Throws PlatformError "Cannot open clipboard" when the clipboard cannot be written.
void setClipboardText(const QString& text);

// For tests: makes every clipboard access fail as if another program held the clipboard.
void setClipboardUnavailableForTesting(bool unavailable);

} // namespace platform
