// The Settings menu's commands: font, colours, window size and the documents folder.
#include "editor/main_window.h"

void TForm1::N_FontClick() { }
void TForm1::N_ColFontClick() { }
void TForm1::N_ColBackClick() { }
void TForm1::N_MaxMinClick() { }
void TForm1::N_ResizeClick() { }
void TForm1::N_DocsClick() { }
