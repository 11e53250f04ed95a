// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing the settings file's place, like a desktop that redirects a program's writes away
// from its protected folder.
#include "settings/settings_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString& overridePath()
{
    static QString path;
    return path;
}
}

void setSettingsFilePathOverride(const QString& path) { overridePath() = path; }

bool canWritePath(const QString& path)
{
    // QFileInfo asks the system (access()), so a read-only mount counts as not writable for
    // root too.
    const QFileInfo info(path);
    return info.exists() && info.isWritable();
}

SettingsFilePlace settingsFilePlaceIn(const QString& executableFolder, const QString& configFolder,
    const std::function<bool(const QString&)>& canWrite)
{
    const QString name = QStringLiteral("Tarv.ini");
    const QString beside = QDir(executableFolder).filePath(name);
    // The file is replaced through a new file in its folder, so the folder must take new files.
    // Where it can, the file beside the program is the settings file, whatever a user's copy
    // left by an earlier run from a protected folder says.
    if (canWrite(executableFolder) && (!QFileInfo::exists(beside) || canWrite(beside)))
        return { beside, {} };
    // The settings found beside the program are read from there until the first write makes
    // the user's copy; nothing is copied by merely reading them (print mode writes nothing).
    return { QDir(configFolder).filePath(QStringLiteral("tarv/") + name), beside };
}

SettingsFilePlace settingsFilePlace()
{
    if (!overridePath().isEmpty())
        return { overridePath(), {} };
    return settingsFilePlaceIn(QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), canWritePath);
}
