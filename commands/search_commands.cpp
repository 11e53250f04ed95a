// The Search menu's commands: the find and replace dialogs seeded with the selected text, find
// next, and the beep for a search that finds nothing.
#include "editor/find_dialogs.h"
#include "editor/main_window.h"
#include "platform/beep.h"

namespace {

// The editor's search service, made on first use; it stays for the run with its dialogs.
SearchDialogs& searchDialogs(TForm1& form)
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
    // The caret panel follows a found or replaced text, as it follows a click.
    QObject::connect(dialogs, &SearchDialogs::selectionMoved, &form, &TForm1::PosCursor);
    return *dialogs;
}

} // namespace

void TForm1::N_FindClick() { searchDialogs(*this).openFind(REdit->selectedText()); }

void TForm1::N_FindNextClick() { searchDialogs(*this).findNext(); }

// The replace dialog gets no replacement text of its own: the user's last one stays.
void TForm1::N_ReplaceClick()
{
    searchDialogs(*this).openReplace(REdit->selectedText(), QString());
}

void TForm1::REditTextNotFound(const QString&) { platform::beep(); }
