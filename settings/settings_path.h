// Where the settings file "Tarv.ini" lives.
#pragma once

#include <QString>
#include <functional>

// "Tarv.ini" in the executable's folder; where that folder cannot be written (an installed
// program), "tarv/Tarv.ini" in the user's configuration folder instead, and a copy found there
// is used first.
QString settingsFilePath();

// The rule behind settingsFilePath() for any executable folder and configuration folder.
// canWrite tells whether a folder can take new files, or an existing file can be replaced.
QString settingsFilePathIn(const QString& executableFolder, const QString& configFolder,
    const std::function<bool(const QString&)>& canWrite);

// Whether the current user may write there: a folder that exists, or a file that exists.
bool canWritePath(const QString& path);

// Makes settingsFilePath() answer this path (tests give each window its own file); an empty
// path goes back to the rule above.
void setSettingsFilePathOverride(const QString& path);
