// SPDX-License-Identifier: GPL-3.0-or-later
// The text that the date and time command inserts.
#pragma once

#include "platform/locale_settings.h"

#include <QDateTime>
#include <QString>

// The date by the locale's short-date pattern, a blank and the time (hours, minutes and seconds
// with the locale's separator, clock and designator); the time is left out at exactly 0:00:00.
QString dateTimeText(const QDateTime& now, const platform::LocaleSettings& locale);
