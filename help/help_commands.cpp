// SPDX-License-Identifier: GPL-3.0-or-later
// The Help menu's commands.
#include "help/help_window.h"
#include "help/maker.h"
#include "platform/desktop_services.h"
#include "window/main_window.h"

void TForm1::N_HelpClick()
{
    if (!Form2)
        return;
    // Shown as it was left (scroll position included), in front, and no longer minimised.
    Form2->setWindowState(Form2->windowState() & ~Qt::WindowMinimized);
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
}

void TForm1::N_SiteClick() { platform::openAddress(this, maker::webAddress(maker::Host)); }
