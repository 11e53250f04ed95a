// The Search menu's commands.
#include "editor/main_window.h"

#include <QApplication>

void TForm1::N_FindClick() { }
void TForm1::N_FindNextClick() { }
void TForm1::N_ReplaceClick() { }
void TForm1::REditTextNotFound(const QString&) { QApplication::beep(); }
