// SPDX-License-Identifier: GPL-3.0-or-later
// Runs handlers and shows their errors in the default error box.
#include "platform/errors.h"

#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/file_names.h"

#include <QApplication>

#include <cstring>
#include <new>

namespace platform {

PlatformError::PlatformError(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

QString reasonFor(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString outOfMemory() { return QStringLiteral("Недостаточно памяти: действие не выполнено"); }

// The path as the user reads it: a name that is not UTF-8 shows its Windows-1251 characters.
QString cannotOpenFile(const QString& path)
{
    return QStringLiteral("Cannot open file %1").arg(displayPath(path));
}

QString cannotCreateFile(const QString& path)
{
    return QStringLiteral("Cannot create file %1").arg(displayPath(path));
}

QString unableToWriteTo(const QString& path)
{
    return QStringLiteral("Unable to write to %1").arg(displayPath(path));
}

void showErrorBox(const QString& message)
{
    dialogs().errorBox(QApplication::activeWindow(), Application::title(), message);
}

bool runHandler(
    const std::function<void()>& handler, const std::function<void(const QString&)>& report)
{
    try {
        handler();
        return true;
    } catch (const PlatformError& error) {
        report(error.message());
    } catch (const std::bad_alloc&) {
        report(outOfMemory());
    } catch (const std::exception& error) {
        report(QString::fromLocal8Bit(error.what()));
    }
    return false;
}

} // namespace platform
