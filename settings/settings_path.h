// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings file "Tarv.ini" lives.
#pragma once

#include <QString>
#include <functional>

// Where the settings are kept.
struct SettingsFilePlace {
    QString path; // the file the settings are written to, and read from once it exists
    QString readFallback; // read in its stead while it does not exist; empty for none
};

// "Tarv.ini" in the executable's folder wherever it can be written there. Elsewhere (an
// installed program) "tarv/Tarv.ini" in the user's configuration folder, read in its absence
// from the file beside the program: the user's copy is made by the first write.
SettingsFilePlace settingsFilePlace();

// The rule behind settingsFilePlace() for any executable folder and configuration folder.
// canWrite tells whether a folder can take new files, or an existing file can be replaced.
SettingsFilePlace settingsFilePlaceIn(const QString& executableFolder, const QString& configFolder,
    const std::function<bool(const QString&)>& canWrite);

// Whether the current user may write there: a folder that exists, or a file that exists.
bool canWritePath(const QString& path);

// Makes settingsFilePlace() answer this path (tests give each window its own file); an empty
// path goes back to the rule above.
void setSettingsFilePathOverride(const QString& path);
