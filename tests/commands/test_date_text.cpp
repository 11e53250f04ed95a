// SPDX-License-Identifier: GPL-3.0-or-later
// The date and time text for fixed locales and times, and the settings read from locales.
#include "commands/date_text.h"
#include "platform/locale_settings.h"

#include <QTest>

using platform::LocaleSettings;

// Registers LocaleSettings with Qt's meta-type system so QTest data columns and QFETCH can carry
// it by value.
Q_DECLARE_METATYPE(LocaleSettings)

namespace {

// Rows built on this rely on the defaults of LocaleSettings as they stand; if a default changes,
// expected strings such as "05.03.2005 9:07:03" change with it.
LocaleSettings dotted24() { return {}; } // dd.MM.yyyy, ':' , no leading zero, 24 hours

// A month-first date with '/' and a 12-hour clock. The designators keep their defaults, which the
// rows below expect to print as AM and PM after the time.
LocaleSettings twelveHour()
{
    LocaleSettings locale;
    locale.shortDatePattern = QStringLiteral("M/d/yyyy");
    locale.dateSeparator = QStringLiteral("/");
    locale.twelveHourClock = true;
    return locale;
}

} // namespace

class TestDateText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dateTimeText_data()
    {
        QTest::addColumn<LocaleSettings>("locale");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("expected");
        const QDate day(2005, 3, 5);
        auto at
            = [day](int h, int m, int s, int ms = 0) { return QDateTime(day, QTime(h, m, s, ms)); };

        QTest::newRow("24h, hours without leading zero")
            << dotted24() << at(9, 7, 3) << "05.03.2005 9:07:03";
        // At exactly 0:00:00 the time part is left out. The next rows show that 999 milliseconds
        // still count as midnight while one second does not.
        QTest::newRow("midnight: date alone") << dotted24() << at(0, 0, 0) << "05.03.2005";
        QTest::newRow("milliseconds do not count")
            << dotted24() << at(0, 0, 0, 999) << "05.03.2005";
        QTest::newRow("one second past midnight")
            << dotted24() << at(0, 0, 1) << "05.03.2005 0:00:01";
        QTest::newRow("24h evening") << dotted24() << at(23, 59, 59) << "05.03.2005 23:59:59";
        LocaleSettings zero = dotted24();
        zero.hoursLeadingZero = true;
        // Padding turns 9 into 09 but leaves two-digit hours such as 14 as they are.
        QTest::newRow("leading zero in hours") << zero << at(9, 7, 3) << "05.03.2005 09:07:03";
        QTest::newRow("leading zero, two-digit hours")
            << zero << at(14, 0, 0) << "05.03.2005 14:00:00";

        QTest::newRow("12h morning") << twelveHour() << at(9, 7, 3) << "3/5/2005 9:07:03 AM";
        // Hour 12 stays 12 with PM, hour 0 becomes 12 with AM, and 13:05:09 becomes 1:05:09 PM.
        QTest::newRow("12h noon is PM") << twelveHour() << at(12, 0, 0) << "3/5/2005 12:00:00 PM";
        QTest::newRow("12h half past midnight")
            << twelveHour() << at(0, 30, 0) << "3/5/2005 12:30:00 AM";
        QTest::newRow("12h last second of the morning")
            << twelveHour() << at(11, 59, 59) << "3/5/2005 11:59:59 AM";
        QTest::newRow("12h afternoon") << twelveHour() << at(13, 5, 9) << "3/5/2005 1:05:09 PM";
        QTest::newRow("12h midnight: date alone") << twelveHour() << at(0, 0, 0) << "3/5/2005";

        // The designator goes before the time and hours are padded: 21:07:03 gives 21 - 12 = 9,
        // padded to 09, after the PM designator.
        LocaleSettings first = twelveHour();
        first.designatorFirst = true;
        first.amDesignator = QStringLiteral("오전");
        first.pmDesignator = QStringLiteral("오후");
        first.hoursLeadingZero = true;
        QTest::newRow("designator first, leading zero")
            << first << at(9, 7, 3) << "3/5/2005 오전 09:07:03";
        QTest::newRow("designator first, afternoon")
            << first << at(21, 7, 3) << "3/5/2005 오후 09:07:03";

        LocaleSettings unnamed = twelveHour();
        // With both designators empty the text falls back to lowercase am and pm, so 20:00:00
        // gives "8:00:00 pm".
        unnamed.amDesignator.clear();
        unnamed.pmDesignator.clear();
        QTest::newRow("no designators: am and pm")
            << unnamed << at(20, 0, 0) << "3/5/2005 8:00:00 pm";

        LocaleSettings separators;
        // An unquoted '/' in the pattern stands for dateSeparator, and ':' in the time stands for
        // timeSeparator: "yyyy/MM/dd" with "-" gives "2005-03-05", and the time gives "9.07.03".
        separators.shortDatePattern = QStringLiteral("yyyy/MM/dd");
        separators.dateSeparator = QStringLiteral("-");
        separators.timeSeparator = QStringLiteral(".");
        QTest::newRow("slash stands for the date separator")
            << separators << at(9, 7, 3) << "2005-03-05 9.07.03";
        LocaleSettings quoted = separators;
        // Quoted text is copied verbatim, so the '/' inside quotes stays a slash while the bare
        // one becomes "-": 5 March gives "5/3-05 г.".
        quoted.shortDatePattern = QStringLiteral("d'/'M/yy 'г.'");
        QTest::newRow("quoted slash is literal") << quoted << at(0, 0, 0) << "5/3-05 г.";
        LocaleSettings named;
        named.shortDatePattern = QStringLiteral("d MMM yyyy");
        // MMM takes the month abbreviation from the names locale, and English (UK) gives "Mar".
        named.names = QLocale(QLocale::English, QLocale::UnitedKingdom);
        QTest::newRow("month names from the locale") << named << at(0, 0, 0) << "5 Mar 2005";
    }
    void dateTimeText()
    {
        QFETCH(LocaleSettings, locale);
        QFETCH(QDateTime, now);
        QFETCH(QString, expected);
        // The leading :: reaches the free dateTimeText, which this slot's own name would otherwise
        // hide.
        QCOMPARE(::dateTimeText(now, locale), expected);
    }

    // What the locale's formats say, with Qt's data for three well-known locales.
    void settingsFromLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("dateSeparator");
        QTest::addColumn<bool>("leadingZero");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<bool>("designatorFirst");
        // The flag columns are what localeSettings must derive: ru_RU gives padded 24-hour time,
        // en_US unpadded 12-hour time with the designator after it, and ko_KR 12-hour time with
        // the designator first.
        QTest::newRow("ru_RU") << QLocale(QLocale::Russian, QLocale::Russia) << "dd.MM.yyyy"
                               << "." << true << false << false;
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "M/d/yy"
                               << "/" << false << true << false;
        // The ko_KR pattern is read from Qt at run time rather than written out, so this row
        // follows the installed locale data while the separator and flags stay fixed.
        QTest::newRow("ko_KR")
            << QLocale(QLocale::Korean, QLocale::SouthKorea)
            << QLocale(QLocale::Korean, QLocale::SouthKorea).dateFormat(QLocale::ShortFormat) << "."
            << false << true << true;
    }
    void settingsFromLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, pattern);
        QFETCH(QString, dateSeparator);
        QFETCH(bool, leadingZero);
        QFETCH(bool, twelveHour);
        QFETCH(bool, designatorFirst);
        const LocaleSettings settings = platform::localeSettings(locale);
        QCOMPARE(settings.shortDatePattern, pattern);
        QCOMPARE(settings.dateSeparator, dateSeparator);
        QCOMPARE(settings.timeSeparator, QStringLiteral(":"));
        QCOMPARE(settings.hoursLeadingZero, leadingZero);
        QCOMPARE(settings.twelveHourClock, twelveHour);
        QCOMPARE(settings.designatorFirst, designatorFirst);
        // The AM designator must be the locale's AM text in upper case; the PM one is only checked
        // to be present.
        QCOMPARE(settings.amDesignator, locale.amText().toUpper());
        QVERIFY(!settings.pmDesignator.isEmpty());
        // The date comes out as the locale itself writes it.
        const QDate day(2005, 3, 5);
        // At midnight only the date is written, so this compares the derived pattern and separator
        // against QLocale's own short date for the same day.
        QCOMPARE(::dateTimeText(QDateTime(day, QTime(0, 0)), settings),
            locale.toString(day, QLocale::ShortFormat));
    }
};

QTEST_GUILESS_MAIN(TestDateText)
#include "test_date_text.moc"
