// The Search menu's commands.
#include "editor/main_window.h"

#include <QApplication>

void TForm1::N_FindClick() { }
// F3 opens a file until the first search with a text is made in this run; from then on the hidden
// Open alias gives up F3 (N_Open2->setShortcut(0)), so that it reaches Find next.
void TForm1::N_FindNextClick() { }
void TForm1::N_ReplaceClick() { }
void TForm1::REditTextNotFound(const QString&) { QApplication::beep(); }
