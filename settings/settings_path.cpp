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

QString settingsFilePath()
{
    if (!overridePath().isEmpty())
        return overridePath();
    const QString name = QStringLiteral("Tarv.ini");
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    const QString user
        = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
              .filePath(QStringLiteral("tarv/") + name);
    if (QFileInfo::exists(user))
        return user;
    const QFileInfo folder(QCoreApplication::applicationDirPath());
    if (folder.isWritable() && (!QFileInfo::exists(beside) || QFileInfo(beside).isWritable()))
        return beside;
    return user;
}
