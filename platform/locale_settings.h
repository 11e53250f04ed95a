// SPDX-License-Identifier: GPL-3.0-or-later
// The user's locale settings for writing dates and times, as the system gives them.
#pragma once

#include <QLocale>
#include <QString>

namespace platform {

struct LocaleSettings {
    // The short-date pattern in QLocale's notation (d, dd, M, MM, yy, yyyy, 'quoted text'); an
    // unquoted "/" stands for the date separator.
    QString shortDatePattern = QStringLiteral("dd.MM.yyyy");
    QString dateSeparator = QStringLiteral(".");
    QString timeSeparator = QStringLiteral(":");
    bool hoursLeadingZero = false; // hours always with two digits
    bool twelveHourClock = false; // 12, 1, ... 11 with a designator, else 0 to 23
    QString amDesignator = QStringLiteral("AM"); // empty when the locale gives none
    QString pmDesignator = QStringLiteral("PM");
    bool designatorFirst = false; // the designator stands before the time
    QLocale names = QLocale::c(); // month and day names, where the pattern asks for them
};

// The settings of the user's locale (the one LC_ALL, LC_TIME or LANG names).
LocaleSettings systemLocaleSettings();

// The settings read from a locale's short date and time formats.
LocaleSettings localeSettings(const QLocale& locale);

} // namespace platform
