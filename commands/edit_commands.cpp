// SPDX-License-Identifier: GPL-3.0-or-later
// The Edit menu's commands: undo and redo, the plain-text clipboard, deletion, date and time, and
// the word-wrap toggle.
#include "commands/date_text.h"
#include "platform/clipboard.h"
#include "platform/locale_settings.h"
#include "window/main_window.h"

void TForm1::N_UndoClick() { REdit->undo(); }
void TForm1::N_RedoClick() { REdit->redo(); }

// Cut and copy put the selection on the clipboard as plain text alone, line breaks as '\n'.
// Without a selection the clipboard keeps what it holds; cut removes the text only once the
// clipboard has it.
void TForm1::N_CutClick()
{
    if (!REdit->textCursor().hasSelection())
        return;
    platform::setClipboardText(REdit->selectedText());
    REdit->deleteSelection();
}

void TForm1::N_CopyClick()
{
    if (REdit->textCursor().hasSelection())
        platform::setClipboardText(REdit->selectedText());
}

// Pastes the clipboard's plain text and leaves the clipboard as it is, so that a picture or
// formatted text that another program put there survives.
void TForm1::N_PasteClick()
{
    const QString text = platform::clipboardText();
    if (!text.isEmpty())
        REdit->replaceSelection(text);
}

void TForm1::N_DelClick() { REdit->deleteSelection(); }

void TForm1::N_DelStrClick() { REdit->deleteLine(REdit->caretPos().line); }

void TForm1::N_SelAllClick() { REdit->selectAll(); }

// Inserts the date and time directly: the clipboard is not involved.
void TForm1::N_DateClick()
{
    REdit->replaceSelection(
        dateTimeText(QDateTime::currentDateTime(), platform::systemLocaleSettings()));
}

// Switching the wrap leaves the text cursor, and with it the caret and the selection, where it
// was; the view scrolls to it.
void TForm1::N_WrapClick()
{
    const quint8 kept = Changed;
    if (!N_Wrap->isChecked()) {
        REdit->setScrollBars(REdit::ScrollBars::Vertical);
        REdit->setWordWrap(true);
        N_Wrap->setChecked(true);
        N_WrapP->setChecked(true);
    } else {
        REdit->setScrollBars(REdit::ScrollBars::Both);
        REdit->setWordWrap(false);
        N_Wrap->setChecked(false);
        N_WrapP->setChecked(false);
    }
    REdit->ensureCursorVisible();
    if (kept == 0) {
        Changed = 0;
        TextChang();
    }
}
