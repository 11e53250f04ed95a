// SPDX-License-Identifier: GPL-3.0-or-later
// Turning key presses into shortcut values and finding the menu item that takes one.
#pragma once

#include "platform/menu.h"

class QKeyEvent;

namespace platform {

// The key's shortcut value: its Windows virtual-key code plus the Shift, Ctrl and Alt bits; 0 for
// keys that have no code. Letter and digit keys are taken by their place on the keyboard, so the
// same key gives the same value whichever keyboard layout is active.
ShortcutValue shortcutOf(const QKeyEvent& event);

// The first item, depth-first in menu order and hidden items included, whose shortcut is the
// value; nullptr when none has it.
MenuItem* findShortcut(const MenuItem& menu, ShortcutValue shortcut);

// Whether the item and every item above it are enabled.
bool isEffectivelyEnabled(const MenuItem& item);

} // namespace platform
