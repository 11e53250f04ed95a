// The program's entry: the application object, the two windows and the message loop.
#include "app/startup.h"

#include "editor/main_window.h"
#include "help/help_window.h"
#include "platform/application.h"

#include <QApplication>
#include <QSessionManager>

namespace {

// Print mode works without a desktop: with no display to connect to, Qt runs offscreen.
void chooseHeadlessPlatform(int argc, char* argv[])
{
    const bool printMode
        = argc > 1 && QString::fromLocal8Bit(argv[1]).toLower() == QLatin1String("/p");
    if (printMode && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

}

int runTarv(int argc, char* argv[])
{
    chooseHeadlessPlatform(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarv"));
    QApplication::setQuitOnLastWindowClosed(false);
    platform::Application::setTitle(AppTitle);

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    TForm1 form(arguments);
    TForm2 help;
#ifndef QT_NO_SESSIONMANAGER
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &form, [&form](QSessionManager& manager) {
            if (Changed != 1 || !manager.allowsInteraction())
                return;
            const bool goOn = form.SessionEnding();
            manager.release();
            if (!goOn)
                manager.cancel();
        });
#endif
    if (platform::Application::terminated())
        return platform::Application::exitCode();
    if (platform::Application::showMainForm())
        form.show();
    return QApplication::exec();
}
