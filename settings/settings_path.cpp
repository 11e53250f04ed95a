// Choosing the settings file's place, like a desktop that redirects a program's writes away
// from its protected folder.
#include "settings/settings_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

QString settingsFilePathIn(const QString& executableFolder, const QString& configFolder,
    const std::function<bool(const QString&)>& canWrite)
{
    const QString name = QStringLiteral("Tarv.ini");
    const QString beside = QDir(executableFolder).filePath(name);
    const QString user = QDir(configFolder).filePath(QStringLiteral("tarv/") + name);
    if (QFileInfo::exists(user))
        return user;
    // The file is replaced through a new file in its folder, so the folder must take new files.
    if (canWrite(executableFolder) && (!QFileInfo::exists(beside) || canWrite(beside)))
        return beside;
    // The settings found beside the program go on from a copy in the user's folder.
    if (QFileInfo::exists(beside) && QDir().mkpath(QFileInfo(user).absolutePath()))
        QFile::copy(beside, user);
    return user;
}

QString settingsFilePath()
{
    if (!overridePath().isEmpty())
        return overridePath();
    return settingsFilePathIn(QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), canWritePath);
}
