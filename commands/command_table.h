// SPDX-License-Identifier: GPL-3.0-or-later
// Shortcut values of the command table and their texts, and the commands that follow the
// modified state.
#pragma once

#include "platform/menu.h"

#include <QString>

class TForm1;

namespace commands {

// Windows virtual-key codes that the command table uses.
enum VirtualKey : platform::ShortcutValue {
    VK_ESCAPE = 0x1B,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_F1 = 0x70,
    VK_F2 = 0x71,
    VK_F3 = 0x72,
    VK_F4 = 0x73,
    VK_F5 = 0x74,
    VK_F6 = 0x75,
    VK_F7 = 0x76,
    VK_ADD = 0x6B, // the keypad's +
    VK_SUBTRACT = 0x6D, // the keypad's -
    VK_OEM_PLUS = 0xBB, // the =/+ key
    VK_OEM_MINUS = 0xBD, // the -/_ key
};

constexpr platform::ShortcutValue ctrl(char letter)
{
    return platform::kCtrl | platform::ShortcutValue(letter);
}
constexpr platform::ShortcutValue alt(char letter)
{
    return platform::kAlt | platform::ShortcutValue(letter);
}

// The text a menu shows at an item's right: "Ctrl+N", "Shift+Ctrl+Z", "F4", "Esc", "Ctrl+Del".
QString shortcutText(platform::ShortcutValue shortcut);

// Enables the items and buttons of the commands that the table marks as acting only on a
// modified text (Save) while it is modified, and disables them otherwise.
void enableWhileModified(TForm1& form, bool modified);

} // namespace commands
