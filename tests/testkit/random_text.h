// SPDX-License-Identifier: GPL-3.0-or-later
// Random texts and edits for the tests that compare the count of display lines with Qt's layout.
#pragma once

#include <QRandomGenerator>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>

namespace testkit {

// Random text: Russian and Latin words, blanks, tabs, punctuation, empty lines, words longer
// than a display line and characters that the layout treats specially.
inline QString randomText(QRandomGenerator& random, int lines, bool plain = false)
{
    // Words as in prose and logs: letters, digits and punctuation between blanks.
    static const QStringList plainWords { "и", "в", "не", "человек", "Москва,", "the", "of",
        "word.", "WARN", "request=42", "Объявление;", "x", "ёлка:", "ЁЖ", "100.5", "user_id", "a*b",
        "#1", "@me", "<tag>", "~^`&", "   " };
    static const QStringList words { "и", "в", "не", "человек", "Москва", "the", "of", "word",
        "WARN", "request=42", "path=/api/v1/items", "Объявление", "x", "ёлка", "—", "a-b",
        "long-hyphenated-word", "\t", "  ", "100.5", "(скобки)", "«кавычки»", "e\u0301",
        "soft\u00adhyphen", "non\u00a0breaking", "tab\tstop" };
    QString text;
    for (int i = 0; i < lines; ++i) {
        const int kind = random.bounded(10);
        if (kind == 0) {
            // an empty line
        } else if (kind == 1) {
            text += QString(random.bounded(20, 400), QLatin1Char('w')); // one long word
        } else {
            const int count = random.bounded(1, kind == 2 ? 120 : 25);
            for (int w = 0; w < count; ++w) {
                if (w > 0)
                    text += QLatin1Char(' ');
                const QStringList& from = plain ? plainWords : words;
                text += from.at(random.bounded(from.size()));
            }
        }
        if (i + 1 < lines || random.bounded(2) == 0)
            text += QLatin1Char('\n');
    }
    return text;
}

// Edits of every kind at random places: typing, deleting, splitting and joining lines.
inline void randomEdit(QTextDocument* doc, QRandomGenerator& random)
{
    QTextCursor cursor(doc);
    const int last = doc->characterCount() - 1;
    cursor.setPosition(int(random.bounded(last + 1)));
    switch (random.bounded(5)) {
    case 0:
        cursor.insertText(QStringLiteral("вставка and more words "));
        break;
    case 1:
        cursor.insertText(QStringLiteral("\n"));
        break;
    case 2:
        cursor.insertText(randomText(random, random.bounded(1, 5)));
        break;
    case 3:
        cursor.setPosition(
            qMin(last, cursor.position() + int(random.bounded(1, 300))), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        break;
    default:
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.deleteChar(); // joins the line with the next one
        break;
    }
}

} // namespace testkit
