// Where the settings file "Tarv.ini" lives.
#pragma once

#include <QString>

// "Tarv.ini" in the executable's folder; where that folder cannot be written (an installed
// program), the user's configuration folder instead, and a copy found there is used first.
QString settingsFilePath();

// Makes settingsFilePath() answer this path (tests give each window its own file); an empty
// path goes back to the rule above.
void setSettingsFilePathOverride(const QString& path);
