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

// "Tarv.ini" in the executable's folder wherever it can be written there and the program was
// not installed. Elsewhere (an installed program, whoever runs it, or a folder that cannot be
// written) "tarv/Tarv.ini" in the user's configuration folder, read in its absence from the file
// beside the program: the user's copy is made by the first write.
SettingsFilePlace settingsFilePlace();

// The rule behind settingsFilePlace() for any executable folder and configuration folder.
// installed tells whether the folder is an installed program's (isInstalledProgramFolder());
// canWrite whether a folder can take new files, or an existing file can be replaced.
SettingsFilePlace settingsFilePlaceIn(const QString& executableFolder, const QString& configFolder,
    bool installed, const std::function<bool(const QString&)>& canWrite);

// Whether a program in folder was put there by a package or an install: one of the system's
// folders of programs (/usr/bin, /usr/local/bin and their kin), the install prefix's bin folder
// the build was configured with, or a bin folder of any other prefix, told by the desktop entry
// that the install rules put beside it in that prefix (`cmake --install build --prefix P`). A
// build folder or any folder of the program's own is none of these.
bool isInstalledProgramFolder(const QString& folder);

// Whether the current user may write there: a folder that exists, or a file that exists.
bool canWritePath(const QString& path);

// Makes settingsFilePlace() answer this path (tests give each window its own file); an empty
// path goes back to the rule above.
void setSettingsFilePathOverride(const QString& path);
