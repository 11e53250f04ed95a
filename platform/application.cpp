// SPDX-License-Identifier: GPL-3.0-or-later
// The application object's state; the message loop itself is QApplication's.
#include "platform/application.h"

#include <QCoreApplication>

namespace platform {

namespace {
    // One instance is shared by every Application function; its defaults are an empty title, the
    // main window shown, a display present, no termination and exit code 0.
    struct State {
        QString title;
        bool showMainForm = true;
        bool hasDisplay = true;
        bool terminated = false;
        int exitCode = 0;
    };
    State& state()
    {
        static State s;
        return s;
    }
}

QString Application::title() { return state().title; }
void Application::setTitle(const QString& title) { state().title = title; }
bool Application::showMainForm() { return state().showMainForm; }
void Application::setShowMainForm(bool show) { state().showMainForm = show; }
bool Application::hasDisplay() { return state().hasDisplay; }
void Application::setHasDisplay(bool hasDisplay) { state().hasDisplay = hasDisplay; }
bool Application::terminated() { return state().terminated; }
int Application::exitCode() { return state().exitCode; }

// The flag and code are kept before the exit request, because QCoreApplication::exit does nothing
// to a loop that is not yet running.
void Application::terminate(int exitCode)
{
    state().terminated = true;
    state().exitCode = exitCode;
    QCoreApplication::exit(exitCode);
}

// Assigning a fresh State restores every default at once, the title included.
void Application::reset() { state() = State {}; }

} // namespace platform
