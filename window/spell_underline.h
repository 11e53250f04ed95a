// SPDX-License-Identifier: GPL-3.0-or-later
// Spelling in the editing area: a red wavy underline under the misspelled words on screen, and
// their suggestions at the top of the editing area's context menu.
#pragma once

#include <QObject>
#include <QPoint>
#include <memory>

class QAction;
class QMenu;
class QTimer;
class REdit;

namespace platform {
class SpellChecker;
}

class SpellUnderline : public QObject
{
    Q_OBJECT
public:
    // popup: the editing area's context menu, which gets the suggestions above its own items.
    SpellUnderline(REdit& editor, QMenu& popup);
    ~SpellUnderline() override;

    // Opens the dictionaries (the first time) and underlines the words on screen; throws
    // PlatformError when a dictionary is missing, and stays off then.
    void setEnabled(bool on);
    bool isEnabled() const { return m_checker != nullptr && m_on; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Underlines the misspelled words between the first and the last character on screen only:
    // the rest of a large text is never looked at.
    void underlineVisible();
    void scheduleUnderline(int delay);
    // The editing area's context menu: the word under the click, its suggestions and "Добавить
    // в словарь" above the menu's own items, for as long as the menu is open.
    void addSuggestions();
    void removeSuggestions();

    REdit& m_editor;
    QMenu& m_popup;
    std::unique_ptr<platform::SpellChecker> m_checker;
    bool m_on = false;
    QTimer* m_timer = nullptr;
    int m_lastVisible = 0; // the last character on screen at the last underline
    QPoint m_menuPoint; // where the context menu was asked for, in the viewport
    QList<QAction*> m_added; // what the context menu got
};
