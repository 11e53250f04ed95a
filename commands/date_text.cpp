// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the date and time text from the locale's settings.
#include "commands/date_text.h"

namespace {

// The pattern with each unquoted "/" turned into the quoted date separator.
QString withDateSeparator(const QString& pattern, const QString& separator)
{
    // The separator is wrapped in single quotes, with any quote inside doubled, so that the
    // locale's formatter prints it as literal text; e.g. a separator "." becomes "'.'".
    QString quoted = separator;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    quoted = QLatin1Char('\'') + quoted + QLatin1Char('\'');
    QString result;
    bool inQuote = false;
    // A "/" inside quotes is literal text of the pattern and stays; e.g. "dd/MM/yyyy" with "."
    // gives "dd'.'MM'.'yyyy".
    for (const QChar c : pattern) {
        if (c == u'\'')
            inQuote = !inQuote; // '' inside or outside quotes toggles twice: still a quote
        if (c == u'/' && !inQuote)
            result += quoted;
        else
            result += c;
    }
    return result;
}

} // namespace

QString dateTimeText(const QDateTime& now, const platform::LocaleSettings& locale)
{
    const QString date = locale.names.toString(
        now.date(), withDateSeparator(locale.shortDatePattern, locale.dateSeparator));
    const QTime time = now.time();
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return date;

    int hours = time.hour();
    if (locale.twelveHourClock) {
        // The twelve-hour clock maps hour 0 to 12 and 15 to 3; hour 12 stays 12.
        hours %= 12;
        if (hours == 0)
            hours = 12;
    }
    // Only the hours' width follows the locale; minutes and seconds always take two digits, e.g.
    // 9:05:07 without a leading zero.
    QString clock = QString::number(hours).rightJustified(locale.hoursLeadingZero ? 2 : 1, u'0')
        + locale.timeSeparator + QString::number(time.minute()).rightJustified(2, u'0')
        + locale.timeSeparator + QString::number(time.second()).rightJustified(2, u'0');
    if (locale.twelveHourClock) {
        const bool am = time.hour() < 12;
        QString designator = am ? locale.amDesignator : locale.pmDesignator;
        // A locale without a designator still gets "am" or "pm".
        if (designator.isEmpty())
            designator = am ? QStringLiteral("am") : QStringLiteral("pm");
        clock = locale.designatorFirst ? designator + QLatin1Char(' ') + clock
                                       : clock + QLatin1Char(' ') + designator;
    }
    return date + QLatin1Char(' ') + clock;
}
