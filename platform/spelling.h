// SPDX-License-Identifier: GPL-3.0-or-later
// Spelling against the system's Hunspell dictionaries, Russian and American English, with the
// user's own word list; and where the switch and that list are kept.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class Hunspell;

namespace platform {

// $XDG_CONFIG_HOME/tarv (~/.config/tarv when that is unset or not an absolute path).
QString configFolder();
// The personal word list, one word a line in UTF-8.
QString personalWordsPath();
// Whether spelling was switched on: a file of its own, "on" or "off", so that the settings file
// stays exactly what it has always been.
QString spellingSwitchPath();
bool spellingSwitchedOn();
// Throws PlatformError when the switch cannot be written.
void storeSpellingSwitch(bool on);

// Which words are checked: letters of one script, Cyrillic or Latin (an apostrophe inside
// counts), without digits and not an abbreviation in capitals.
enum class WordLanguage { None, Russian, English };
WordLanguage wordLanguage(QStringView word);

// The system's dictionaries, /usr/share/hunspell; tests give a folder of their own, an empty
// path goes back to the system's.
QString dictionaryFolder();
void setDictionaryFolderOverride(const QString& folder);

class SpellChecker
{
public:
    // Opens both dictionaries from the folder (the system's by default). Throws PlatformError
    // naming the dictionary that is missing or unreadable.
    explicit SpellChecker(const QString& folder = dictionaryFolder());
    ~SpellChecker();

    // Words that are not checked count as correct.
    bool isCorrect(QStringView word);
    // At most count suggestions, the dictionary's best first.
    QStringList suggestions(QStringView word, int count);
    // Adds the word to the personal list and writes the list through the save routine. Throws
    // PlatformError when it cannot be written; the word is known for this run anyway.
    void addToPersonal(const QString& word);

private:
    struct Dictionary;
    Dictionary& dictionaryFor(WordLanguage language);

    std::unique_ptr<Dictionary> m_russian;
    std::unique_ptr<Dictionary> m_english;
    QSet<QString> m_personal;
    QStringList m_personalOrder; // the list's lines as written
    QHash<QString, bool> m_known; // answers so far, so that a repaint asks no dictionary again
};

} // namespace platform
