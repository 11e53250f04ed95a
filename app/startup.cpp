// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: the application object, the two windows and the message loop.
#include "app/startup.h"

#include "app/usage.h"
#include "help/help_window.h"
#include "platform/application.h"
#include "platform/desktop_services.h"
#include "platform/file_names.h"
#include "resources/images.h"
#include "window/main_window.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSessionManager>
#include <QTranslator>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace {

// The words of the command line as the program takes them. An empty word is no argument, as an
// empty pair of quotes is skipped where an argument would begin; the words keep their bytes,
// so that a file name that is not UTF-8 still names its file.
QStringList programArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '\0')
            arguments << platform::pathFromNative(argv[i]);
    }
    return arguments;
}

bool isPrintMode(const QStringList& arguments)
{
    return !arguments.isEmpty() && arguments.constFirst().toLower() == QLatin1String("/p");
}

// No display to connect to: neither an X display nor a Wayland one is named, nor a platform.
bool noDisplayNamed()
{
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// Print mode works without a desktop: with no display to connect to, Qt runs offscreen.
void chooseHeadlessPlatform(const QStringList& arguments)
{
    if (isPrintMode(arguments) && noDisplayNamed())
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The window needs a display; the one line that says so, and how to print without one.
const char kNoDisplay[] = "tarv: дисплей не найден, окно редактора открыть негде (напечатать файл "
                          "без дисплея: tarv /p ФАЙЛ)\n";

const char kDisplayFailed[] = "tarv: не удалось подключиться к дисплею, окно редактора открыть "
                              "негде (напечатать файл без дисплея: tarv /p ФАЙЛ)\n";

// A Wayland session may be reached without WAYLAND_DISPLAY: Qt then connects to its default
// socket.
bool waylandSession()
{
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

// While the application object connects to the display: a display that does not answer (a
// DISPLAY left over from a closed session) ends the program with a line like the one above and
// exit code 1, after the toolkit's own words on why, instead of the toolkit's abort.
QtMessageHandler g_previousHandler = nullptr;

void startupMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (type == QtFatalMsg) {
        std::fputs(kDisplayFailed, stderr);
        std::_Exit(1);
    }
}

// Prints the text on standard output; a text that could not be written whole (a full disk, a
// closed pipe) is an error, as in other programs.
int printUsage(const QByteArray& text)
{
    const bool written
        = std::fwrite(text.constData(), 1, size_t(text.size()), stdout) == size_t(text.size())
        && std::fflush(stdout) == 0;
    if (written)
        return 0;
    std::fprintf(stderr, "tarv: %s\n", std::strerror(errno));
    return 1;
}

}

int runTarv(int argc, char* argv[])
{
    // Large buffers (the bytes of a save, a file's parts) go back to the system once freed. By
    // default glibc raises its threshold for that after the first such buffer is freed and keeps
    // the later ones in its heap: saving a 16 MB file kept 16 MB more resident for the rest of
    // the run.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // The words of the command line are the program's alone: Qt is given none of them, so that
    // a file named like one of its options ("-reverse", "-style") is opened, not obeyed.
    const QStringList arguments = programArguments(argc, argv);
    // "--help" and "--version" are answered before anything else: no display, no settings.
    if (const std::optional<QByteArray> usage = usageText(arguments))
        return printUsage(*usage);
    chooseHeadlessPlatform(arguments);
    if (!isPrintMode(arguments) && noDisplayNamed() && !waylandSession()) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
    int qtArgc = 1;
    g_previousHandler = qInstallMessageHandler(startupMessage);
    QApplication app(qtArgc, argv);
    qInstallMessageHandler(g_previousHandler);
    QApplication::setApplicationName(QStringLiteral("tarv"));
    // Desktops match the windows to the installed desktop entry and its icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(TARV_APP_ID));
    QApplication::setWindowIcon(programIcon());
    QApplication::setQuitOnLastWindowClosed(false);
    const QString platformName = QGuiApplication::platformName();
    platform::Application::setHasDisplay(
        platformName != QLatin1String("offscreen") && platformName != QLatin1String("minimal"));
    platform::Application::setTitle(AppTitle);
    platform::addSubstituteFonts();
    // The interface is Russian: so are the buttons and texts of the system's own dialogs.
    QTranslator translator;
    if (translator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&translator);

    TForm1 form(arguments);
    TForm2 help;
#ifndef QT_NO_SESSIONMANAGER
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &form, [&form](QSessionManager& manager) {
            if (Changed != 1 || !manager.allowsInteraction())
                return;
            const bool goOn = form.sessionEnding();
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
