// SPDX-License-Identifier: GPL-3.0-or-later
// The one error type of the platform layer, and the place that runs handlers and reports it.
#pragma once

#include <QString>
#include <functional>
#include <stdexcept>

class QWidget;

namespace platform {

// A failure with the platform's own words, such as "Cannot open file /tmp/a.txt".
class PlatformError : public std::runtime_error
{
public:
    explicit PlatformError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The error of a handler that ran out of memory.
QString outOfMemory();

// "Cannot open file %s" with the path in place of %s; likewise the others.
QString cannotOpenFile(const QString& path);
QString cannotCreateFile(const QString& path);
QString unableToWriteTo(const QString& path);

// The system's text for an error number ("No space left on device").
QString reasonFor(int error);

// Shows the default error box for a message, captioned with the application title.
void showErrorBox(const QString& message);

// Runs one handler. A PlatformError (or any other exception, running out of memory included)
// ends the handler at its step and its message goes to report, by default the error box; the
// program goes on. Returns false when the handler failed.
bool runHandler(const std::function<void()>& handler,
    const std::function<void(const QString&)>& report = showErrorBox);

} // namespace platform
