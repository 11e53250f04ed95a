// The Edit menu's commands.
#include "editor/main_window.h"

void TForm1::N_UndoClick() { REdit->undo(); }
void TForm1::N_RedoClick() { REdit->redo(); }
void TForm1::N_CutClick() { REdit->cut(); }
void TForm1::N_CopyClick() { REdit->copy(); }
void TForm1::N_PasteClick() { REdit->paste(); }
void TForm1::N_DelClick() { REdit->deleteSelection(); }

void TForm1::N_DelStrClick() { REdit->deleteLine(REdit->caretPos().line); }

void TForm1::N_SelAllClick() { REdit->selectAll(); }

void TForm1::N_DateClick() { }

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
    if (kept == 0) {
        Changed = 0;
        TextChang();
    }
}
