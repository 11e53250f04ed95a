// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: its title, the show-main-window switch and the terminate request.
#pragma once

#include <QString>

namespace platform {

class Application
{
public:
    // The title names the program on the taskbar and captions the default error box.
    static QString title();
    static void setTitle(const QString& title);

    // Whether the main window is shown when the message loop starts (print mode turns it off).
    static bool showMainForm();
    static void setShowMainForm(bool show);

    // Whether a window can be seen at all: false where the program runs without a display
    // (on the offscreen platform), so that nothing waits for a user who cannot see it.
    static bool hasDisplay();
    static void setHasDisplay(bool hasDisplay);

    // Asks the message loop to end; a request made before the loop runs ends it as it starts.
    static void terminate(int exitCode = 0);
    static bool terminated();
    static int exitCode();

    // Starts from scratch (each test builds its own windows).
    static void reset();
};

} // namespace platform
