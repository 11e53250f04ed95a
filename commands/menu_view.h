// SPDX-License-Identifier: GPL-3.0-or-later
// Puts the command table on screen (menu bar, context menu, toolbar) and dispatches keys to it.
#pragma once

class QToolBar;
class TForm1;

namespace commands {

// Renders the window's main menu, its editor's context menu and its toolbar, keeps them in step
// with the items, and installs the key dispatcher. Returns the toolbar.
QToolBar* renderCommands(TForm1& form);

} // namespace commands
