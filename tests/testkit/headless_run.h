// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built program without a display, with command-line words given as bytes.
#pragma once

#include "testkit/testkit.h"

#include <QByteArrayList>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace testkit {

struct HeadlessRun {
    int exitCode; // -1 when the program did not end (or crashed)
    QString standardError;
    QByteArray standardOutput;
};

// The words reach the program byte for byte through a shell script: QProcess would pass a name
// that is not UTF-8 as replacement characters. The binary is the one the test was built with,
// unless another is named.
inline HeadlessRun runHeadless(const QByteArrayList& arguments,
    const QStringList& extraEnvironment = {}, const QString& folder = {},
    const QString& binary = QStringLiteral(TARV_BINARY))
{
    QTemporaryDir scriptFolder;
    QByteArray script = "exec '" + QFile::encodeName(binary).replace("'", "'\\''") + "'";
    for (const QByteArray& argument : arguments)
        script += " '" + QByteArray(argument).replace("'", "'\\''") + "'";
    const QString scriptPath = scriptFolder.filePath(QStringLiteral("run.sh"));
    writeBytes(scriptPath, script + '\n');

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const QString& entry : extraEnvironment)
        environment.insert(entry.section('=', 0, 0), entry.section('=', 1));
    process.setProcessEnvironment(environment);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(QStringLiteral("/bin/sh"), { scriptPath });
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return { -1, QStringLiteral("did not end"), {} };
    }
    const int exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return { exitCode, QString::fromUtf8(process.readAllStandardError()),
        process.readAllStandardOutput() };
}

// A native name as the test gives it to runHeadless.
inline QByteArray nativeName(const QString& path) { return QFile::encodeName(path); }

} // namespace testkit
