// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing the settings file's place, like a desktop that redirects a program's writes away
// from its protected folder.
#include "settings/settings_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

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

bool isInstalledProgramFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    // (/bin and /sbin are /usr's on a merged system; the canonical path names those.)
    static const QStringList systemFolders { "/usr/bin", "/usr/sbin", "/usr/games",
        "/usr/local/bin", "/usr/local/sbin", "/usr/local/games", "/bin", "/sbin" };
    if (systemFolders.contains(canonical))
        return true;
    if (canonical == QFileInfo(QStringLiteral(TARV_INSTALL_BINDIR)).canonicalFilePath())
        return true;
    // Another prefix: the folder is its bin folder, and the prefix holds the desktop entry.
    const QString binary = QStringLiteral("/" TARV_INSTALL_BINDIR_IN_PREFIX);
    if (!canonical.endsWith(binary))
        return false;
    const QString prefix = canonical.chopped(binary.size());
    return QFileInfo(prefix + QStringLiteral("/" TARV_INSTALL_DESKTOP_ENTRY_IN_PREFIX)).isFile();
}

SettingsFilePlace settingsFilePlaceIn(const QString& executableFolder, const QString& configFolder,
    bool installed, const std::function<bool(const QString&)>& canWrite)
{
    const QString name = QStringLiteral("Tarv.ini");
    const QString beside = QDir(executableFolder).filePath(name);
    // The file is replaced through a new file in its folder, so the folder must take new files.
    // Where it can, the file beside the program is the settings file, whatever a user's copy
    // left by an earlier run from a protected folder says. An installed program's folder
    // belongs to its package, which root could write into: a file left there would be no
    // package's, and removing the package would leave it behind.
    if (!installed && canWrite(executableFolder)
        && (!QFileInfo::exists(beside) || canWrite(beside)))
        return { beside, {} };
    // The settings found beside the program are read from there until the first write makes
    // the user's copy; nothing is copied by merely reading them (print mode writes nothing).
    return { QDir(configFolder).filePath(QStringLiteral("tarv/") + name), beside };
}

SettingsFilePlace settingsFilePlace()
{
    if (!overridePath().isEmpty())
        return { overridePath(), {} };
    const QString folder = QCoreApplication::applicationDirPath();
    return settingsFilePlaceIn(folder,
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
        isInstalledProgramFolder(folder), canWritePath);
}
