// SPDX-License-Identifier: GPL-3.0-or-later
// Virtual-key codes of Qt's keys and the depth-first shortcut search.
#include "platform/key_dispatch.h"

#include <QKeyEvent>

namespace platform {

namespace {

    // X11 (evdev) key codes of the letter and digit keys, by their place on the keyboard.
    ShortcutValue fromScanCode(quint32 scanCode)
    {
        // Each row lists its keys in keyboard order, starting at key code first; a code belongs to
        // the row when first <= code < first + length, e.g. code 12 in the digit row gives index
        // 2, so '3'.
        struct Row {
            quint32 first; // key code of the row's first key
            const char* keys;
        };
        static constexpr Row kRows[] = {
            { 10, "1234567890" },
            { 24, "QWERTYUIOP" },
            { 38, "ASDFGHJKL" },
            { 52, "ZXCVBNM" },
        };
        for (const Row& row : kRows) {
            const quint32 length = quint32(qstrlen(row.keys));
            if (scanCode >= row.first && scanCode < row.first + length)
                return ShortcutValue(row.keys[scanCode - row.first]);
        }
        // No row holds the code: 0, which shortcutOf reads as a key without a shortcut value.
        return 0;
    }

    ShortcutValue virtualKey(const QKeyEvent& event)
    {
        const int key = event.key();
        // Qt's codes for A to Z and 0 to 9 are the same as their uppercase ASCII codes, so they
        // are returned unchanged.
        if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
            return ShortcutValue(key);
        // The function keys are consecutive in both numberings: F1 gives 0x70, F5 gives 0x70 + 4 =
        // 0x74, up to F24.
        if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
            return ShortcutValue(0x70 + (key - Qt::Key_F1));
        switch (key) {
        case Qt::Key_Backspace:
            return 0x08;
        case Qt::Key_Tab:
        // Backtab is what Qt reports for Shift+Tab; it maps to Tab, and shortcutOf adds the Shift
        // bit from the modifiers.
        case Qt::Key_Backtab:
            return 0x09;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 0x0D;
        case Qt::Key_Escape:
            return 0x1B;
        case Qt::Key_Space:
            return 0x20;
        case Qt::Key_PageUp:
            return 0x21;
        case Qt::Key_PageDown:
            return 0x22;
        case Qt::Key_End:
            return 0x23;
        case Qt::Key_Home:
            return 0x24;
        case Qt::Key_Left:
            return 0x25;
        case Qt::Key_Up:
            return 0x26;
        case Qt::Key_Right:
            return 0x27;
        case Qt::Key_Down:
            return 0x28;
        case Qt::Key_Insert:
            return 0x2D;
        case Qt::Key_Delete:
            return 0x2E;
        // The =/+ and -/_ keys, and the keypad's + and - keys (Windows tells them apart).
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            return (event.modifiers() & Qt::KeypadModifier) ? 0x6B : 0xBB;
        case Qt::Key_Minus:
            return (event.modifiers() & Qt::KeypadModifier) ? 0x6D : 0xBD;
        default:
            // Another layout's letter (Cyrillic, say): the key's place tells which letter key.
            return fromScanCode(event.nativeScanCode());
        }
    }

} // namespace

ShortcutValue shortcutOf(const QKeyEvent& event)
{
    const ShortcutValue key = virtualKey(event);
    // A key without a code gives 0 whatever the modifiers, so a bare modifier press never matches
    // a shortcut.
    if (key == 0)
        return 0;
    // The modifier bits are ORed above the key code, e.g. Ctrl+Shift+S gives 0x53 | 0x2000 |
    // 0x4000 = 0x6053.
    ShortcutValue value = key;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & Qt::ShiftModifier)
        value |= kShift;
    if (modifiers & Qt::ControlModifier)
        value |= kCtrl;
    if (modifiers & Qt::AltModifier)
        value |= kAlt;
    return value;
}

MenuItem* findShortcut(const MenuItem& menu, ShortcutValue shortcut)
{
    // Items without a shortcut hold 0, so a search for 0 would match them; it returns nullptr at
    // once instead.
    if (shortcut == 0)
        return nullptr;
    // Each item is tested before its children, so an earlier sibling's whole subtree wins over a
    // later sibling; visibility and enabled state play no part here.
    for (const auto& item : menu.items()) {
        if (item->shortcut() == shortcut)
            return item.get();
        if (MenuItem* found = findShortcut(*item, shortcut))
            return found;
    }
    return nullptr;
}

bool isEffectivelyEnabled(const MenuItem& item)
{
    // Walks the parent pointers up to the root, whose parent is null; one disabled ancestor is
    // enough to give false.
    for (const MenuItem* at = &item; at; at = at->parent()) {
        if (!at->isEnabled())
            return false;
    }
    return true;
}

} // namespace platform
