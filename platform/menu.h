// SPDX-License-Identifier: GPL-3.0-or-later
// The menu item model: menus, context menus and toolbars are built from these items, and keys are
// dispatched against them.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

using Handler = std::function<void()>;

// A shortcut value: the Windows virtual-key code in the low byte, plus these modifier bits.
using ShortcutValue = quint16;
// The modifier bits lie above the low byte, so ORing them in keeps the key code: Ctrl+S is 0x53 |
// 0x4000 = 0x4053.
constexpr ShortcutValue kShift = 0x2000;
constexpr ShortcutValue kCtrl = 0x4000;
constexpr ShortcutValue kAlt = 0x8000;

// A node of a menu tree: a parent owns its children through unique_ptr and each child keeps a
// plain pointer back to it, valid as long as the parent lives.
class MenuItem
{
public:
    // A shortcut of 0 means the item has none; enabled and checked are not parameters and start as
    // true and false.
    MenuItem(QString name, QString caption, int imageIndex = -1, ShortcutValue shortcut = 0,
        bool visible = true, Handler handler = {}, bool checkable = false)
        : m_name(std::move(name))
        , m_caption(std::move(caption))
        , m_imageIndex(imageIndex)
        , m_shortcut(shortcut)
        , m_visible(visible)
        , m_checkable(checkable)
        , m_handler(std::move(handler))
    {
    }

    const QString& name() const { return m_name; }
    const QString& caption() const { return m_caption; }
    int imageIndex() const { return m_imageIndex; }
    ShortcutValue shortcut() const { return m_shortcut; }
    bool isVisible() const { return m_visible; }
    bool isEnabled() const { return m_enabled; }
    bool isCheckable() const { return m_checkable; } // shown with room for a check mark
    bool isChecked() const { return m_checked; }
    // An item is a separator only while its caption is exactly "-", so setCaption can turn an item
    // into one or back.
    bool isSeparator() const { return m_caption == QLatin1String("-"); }
    const Handler& handler() const { return m_handler; }
    // Unlike the setters below, this does not go through set, so onChanged is not called.
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // Each of these setters goes through set, so onChanged fires only when the value actually
    // changes.
    void setEnabled(bool enabled) { set(m_enabled, enabled); }
    void setChecked(bool checked) { set(m_checked, checked); }
    void setCaption(const QString& caption) { set(m_caption, caption); }
    void setImageIndex(int index) { set(m_imageIndex, index); }
    void setShortcut(ShortcutValue shortcut) { set(m_shortcut, shortcut); }

    MenuItem* parent() const { return m_parent; }
    const std::vector<std::unique_ptr<MenuItem>>& items() const { return m_items; }
    // Takes ownership and sets the child's parent; the returned pointer stays valid when the
    // vector grows, since each item lives in its own heap allocation.
    MenuItem* add(std::unique_ptr<MenuItem> item)
    {
        item->m_parent = this;
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }

    // Called after a field that the screen shows has changed (the rendering follows it).
    std::function<void(MenuItem&)> onChanged;

private:
    // The field is assigned before the callback runs, so onChanged already sees the new value;
    // writing an equal value does nothing.
    template <typename T> void set(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        if (onChanged)
            onChanged(*this);
    }

    QString m_name;
    QString m_caption;
    int m_imageIndex;
    ShortcutValue m_shortcut;
    bool m_visible;
    bool m_checkable;
    bool m_enabled = true;
    bool m_checked = false;
    Handler m_handler;
    MenuItem* m_parent = nullptr;
    std::vector<std::unique_ptr<MenuItem>> m_items;
};

// A flat toolbar entry without children; of its state only the enabled flag can change, and only
// that change calls onChanged.
class ToolButton
{
public:
    ToolButton(QString name, QString hint, int imageIndex, Handler handler, bool separator = false)
        : m_name(std::move(name))
        , m_hint(std::move(hint))
        , m_imageIndex(imageIndex)
        , m_handler(std::move(handler))
        , m_separator(separator)
    {
    }

    const QString& name() const { return m_name; }
    const QString& hint() const { return m_hint; }
    int imageIndex() const { return m_imageIndex; }
    const Handler& handler() const { return m_handler; }
    bool isSeparator() const { return m_separator; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled)
    {
        if (m_enabled == enabled)
            return;
        m_enabled = enabled;
        if (onChanged)
            onChanged(*this);
    }

    std::function<void(ToolButton&)> onChanged;

private:
    QString m_name;
    QString m_hint;
    int m_imageIndex;
    Handler m_handler;
    bool m_separator;
    bool m_enabled = true;
};

} // namespace platform
