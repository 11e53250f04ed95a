// The Help menu's commands.
#include "editor/main_window.h"
#include "help/help_window.h"

void TForm1::N_HelpClick()
{
    if (Form2) {
        Form2->show();
        Form2->raise();
        Form2->activateWindow();
    }
}

void TForm1::N_SiteClick() { }
