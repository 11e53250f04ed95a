// SPDX-License-Identifier: GPL-3.0-or-later
// The Search menu's commands: the find and replace dialogs seeded with the selected text, find
// next, and the beep for a search that finds nothing.
#include "platform/beep.h"
#include "window/find_dialogs.h"
#include "window/main_window.h"

namespace {

// The editor's search service, made on first use; it stays for the run with its dialogs.
// The window hands in its own caret-panel refresh as selectionMoved: the caret panel follows a
// found or replaced text, as it follows a click.
SearchDialogs& searchDialogs(TForm1& form, void (TForm1::*selectionMoved)())
{
    auto* dialogs = form.REdit->findChild<SearchDialogs*>(QString(), Qt::FindDirectChildrenOnly);
    if (dialogs)
        return *dialogs;
    dialogs = new SearchDialogs(*form.REdit);
    // F3 opens a file until the first search with a text is made in this run; from then on the
    // hidden Open alias gives up F3, so that it reaches Find next.
    QObject::connect(dialogs, &SearchDialogs::searched, &form, [&form] {
        if (form.N_Open2)
            form.N_Open2->setShortcut(0);
    });
    QObject::connect(dialogs, &SearchDialogs::selectionMoved, &form, selectionMoved);
    return *dialogs;
}

} // namespace

void TForm1::N_FindClick()
{
    searchDialogs(*this, &TForm1::PosCursor).openFind(REdit->selectedText());
}

void TForm1::N_FindNextClick() { searchDialogs(*this, &TForm1::PosCursor).findNext(); }

// The replace dialog gets no replacement text of its own: the user's last one stays.
void TForm1::N_ReplaceClick()
{
    searchDialogs(*this, &TForm1::PosCursor).openReplace(REdit->selectedText(), QString());
}

void TForm1::REditTextNotFound(const QString&) { platform::beep(); }
