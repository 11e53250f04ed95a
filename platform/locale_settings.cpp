// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the date and time settings out of the locale's short date and time formats.
#include "platform/locale_settings.h"

#include <vector>

namespace platform {

namespace {

    // A format pattern split into fields (runs of one letter) and literal text between them.
    struct Piece {
        QChar letter; // null for literal text
        int count = 0; // letters in the field
        QString text; // the literal text, quotes resolved
    };

    // Runs of one letter become one field piece, and every other character becomes literal text,
    // adjacent characters merged into one piece: "dd.MM.yyyy" gives d×2, ".", M×2, ".", y×4.
    std::vector<Piece> splitPattern(const QString& pattern)
    {
        std::vector<Piece> pieces;
        // A new literal piece is opened only after a field or at the start, so all the text
        // between two fields ends up in one piece.
        auto literal = [&pieces](QChar c) {
            if (pieces.empty() || !pieces.back().letter.isNull())
                pieces.push_back({});
            pieces.back().text += c;
        };
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            const QChar c = pattern.at(i);
            if (c == u'\'') {
                // '' is a quote; 'text' is literal text.
                if (i + 1 < pattern.size() && pattern.at(i + 1) == u'\'') {
                    literal(c);
                    ++i;
                    continue;
                }
                // Inside quotes, '' stands for one quote; a quote that is never closed makes the
                // rest of the pattern literal text.
                for (++i; i < pattern.size(); ++i) {
                    if (pattern.at(i) == u'\'') {
                        if (i + 1 < pattern.size() && pattern.at(i + 1) == u'\'') {
                            literal(u'\'');
                            ++i;
                            continue;
                        }
                        break;
                    }
                    literal(pattern.at(i));
                }
            } else if (c.isLetter()) {
                // A different letter, or a letter after literal text, opens a new field, so "ddMM"
                // gives two fields.
                if (pieces.empty() || pieces.back().letter != c)
                    pieces.push_back({ c, 0, {} });
                ++pieces.back().count;
            } else {
                literal(c);
            }
        }
        return pieces;
    }

} // namespace

LocaleSettings localeSettings(const QLocale& locale)
{
    LocaleSettings settings;
    settings.names = locale;
    settings.shortDatePattern = locale.dateFormat(QLocale::ShortFormat);
    // The first literal piece that is not all blanks gives its first character, e.g. "yyyy-MM-dd"
    // gives "-"; a pattern whose literals are only blanks keeps "/".
    settings.dateSeparator = QStringLiteral("/");
    for (const Piece& piece : splitPattern(settings.shortDatePattern)) {
        const QString separator = piece.text.trimmed();
        if (piece.letter.isNull() && !separator.isEmpty()) {
            settings.dateSeparator = separator.left(1);
            break;
        }
    }

    const std::vector<Piece> time = splitPattern(locale.timeFormat(QLocale::ShortFormat));
    // Indices of the first hours field and the first designator field; -1 where the pattern has
    // none.
    int hours = -1;
    int designator = -1;
    for (int i = 0; i < int(time.size()); ++i) {
        const QChar letter = time[i].letter;
        if (hours < 0 && (letter == u'h' || letter == u'H'))
            hours = i;
        if (designator < 0 && (letter == u'a' || letter == u'A'))
            designator = i;
    }
    settings.timeSeparator = QStringLiteral(":");
    if (hours >= 0) {
        // "h" or "H" gives false; "hh" or "HH" gives true.
        settings.hoursLeadingZero = time[hours].count >= 2;
        // The separator is taken only from a literal that lies directly between the hours and a
        // minutes field: "HH:mm" gives ":", "h.mm" gives "."; unlike the date separator it is not
        // trimmed.
        if (hours + 2 < int(time.size()) && time[hours + 1].letter.isNull()
            && time[hours + 2].letter == u'm' && !time[hours + 1].text.isEmpty())
            settings.timeSeparator = time[hours + 1].text;
    }
    settings.twelveHourClock = designator >= 0;
    // For "a h:mm" the pieces are a, " ", h, ":", mm, so the designator (0) comes before the hours
    // (2) and this is true.
    settings.designatorFirst = designator >= 0 && hours >= 0 && designator < hours;
    settings.amDesignator = locale.amText();
    settings.pmDesignator = locale.pmText();
    if (designator >= 0) {
        // The pattern's letter case says how the designator is written, as QLocale writes it.
        const bool upper = time[designator].letter == u'A';
        settings.amDesignator
            = upper ? settings.amDesignator.toUpper() : settings.amDesignator.toLower();
        settings.pmDesignator
            = upper ? settings.pmDesignator.toUpper() : settings.pmDesignator.toLower();
    }
    return settings;
}

LocaleSettings systemLocaleSettings() { return localeSettings(QLocale::system()); }

} // namespace platform
