// SPDX-License-Identifier: GPL-3.0-or-later
// Spelling through Hunspell: each dictionary's own encoding (its .aff's SET) for the words passed
// to it and the suggestions read back.
#include "platform/spelling.h"

#include "platform/code_page.h"
#include "platform/errors.h"
#include "platform/safe_save.h"

#include <QDir>
#include <QFile>
#include <hunspell.hxx>
#include <optional>

namespace platform {

namespace {

    // Answers kept before the cache starts again: enough for many screens of text.
    constexpr qsizetype kKnownLimit = 200000;

    bool isCyrillic(QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; }
    bool isLatin(QChar c)
    {
        // ASCII letters, and every code from U+00C0 to U+024F (Latin-1 Supplement and Latin
        // Extended-A and B), so "café" and "naïve" count as Latin.
        return (c.unicode() < 0x80 && c.isLetter())
            || (c.unicode() >= 0xC0 && c.unicode() <= 0x24F);
    }
    // The plain apostrophe and the typographic one, U+2019; both are skipped by wordLanguage and
    // the second is turned into the first before a dictionary is asked.
    bool isApostrophe(QChar c) { return c == u'\'' || c == u'\u2019'; }

} // namespace

QString configFolder()
{
    // An empty or relative value does not start with '/', so it falls back: XDG_CONFIG_HOME="cfg"
    // with HOME=/home/u gives /home/u/.config/tarv.
    QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!folder.startsWith(QLatin1Char('/')))
        folder = qEnvironmentVariable("HOME") + QStringLiteral("/.config");
    return folder + QStringLiteral("/tarv");
}

namespace {
    QString g_dictionaryFolder;
} // namespace

QString dictionaryFolder()
{
    // An empty override, the default or one set back to "", means the system's folder.
    return g_dictionaryFolder.isEmpty() ? QStringLiteral("/usr/share/hunspell")
                                        : g_dictionaryFolder;
}

void setDictionaryFolderOverride(const QString& folder) { g_dictionaryFolder = folder; }

QString personalWordsPath() { return configFolder() + QStringLiteral("/words"); }
QString spellingSwitchPath() { return configFolder() + QStringLiteral("/spelling"); }

bool spellingSwitchedOn()
{
    QFile file(spellingSwitchPath());
    // A missing or unreadable file reads as off; trimming accepts "on\n" as written by
    // storeSpellingSwitch, while "On" or "yes" count as off.
    return file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == "on";
}

namespace {

    void saveInConfigFolder(const QString& path, const QByteArray& bytes)
    {
        // mkpath makes any missing parents too; the refusal names the file being saved, not the
        // folder that could not be made.
        if (!QDir().exists(configFolder()) && !QDir().mkpath(configFolder()))
            throw PlatformError(cannotCreateFile(path));
        saveFileBytes(path, bytes);
    }

} // namespace

void storeSpellingSwitch(bool on)
{
    saveInConfigFolder(spellingSwitchPath(), on ? "on\n" : "off\n");
}

// Apostrophes are skipped, so "don't" is English. "ГОСТ" has no lower-case letter and more than
// one character, so it is None, while "Я" is Russian. A word mixing scripts, or with no letters at
// all (empty, or only apostrophes), has cyrillic equal to latin and is None.
WordLanguage wordLanguage(QStringView word)
{
    bool cyrillic = false;
    bool latin = false;
    bool lower = false;
    for (const QChar c : word) {
        if (isApostrophe(c))
            continue;
        if (isCyrillic(c))
            cyrillic = true;
        else if (isLatin(c))
            latin = true;
        else
            return WordLanguage::None; // a digit, or a letter of another script
        lower = lower || c.isLower();
    }
    // An abbreviation ("ГОСТ", "HTML"); a single capital is a word like any other.
    if ((!lower && word.size() > 1) || cyrillic == latin)
        return WordLanguage::None;
    return cyrillic ? WordLanguage::Russian : WordLanguage::English;
}

struct SpellChecker::Dictionary {
    std::unique_ptr<Hunspell> hunspell;
    std::optional<CodePage> codePage; // none: ISO 8859-1
    QByteArray encode(QStringView word) const
    {
        if (!codePage)
            return word.toString().toLatin1();
        qsizetype bad = -1;
        return encodeText(word, *codePage, &bad, false);
    }
    QString decode(const std::string& bytes) const
    {
        if (!codePage)
            return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
        return PartDecoder(*codePage, false).decode(QByteArrayView(bytes.data(), bytes.size()));
    }
};

SpellChecker::SpellChecker(const QString& folder)
    : m_russian(std::make_unique<Dictionary>())
    , m_english(std::make_unique<Dictionary>())
{
    // Russian is opened first, so when both dictionaries are missing the Russian one is named.
    for (auto [dictionary, name] :
        { std::pair { m_russian.get(), "ru_RU" }, std::pair { m_english.get(), "en_US" } }) {
        const QString aff = folder + u'/' + QLatin1String(name) + QStringLiteral(".aff");
        const QString dic = folder + u'/' + QLatin1String(name) + QStringLiteral(".dic");
        if (!QFile::exists(aff) || !QFile::exists(dic))
            throw PlatformError(QStringLiteral("Нет словаря %1 (%2): проверка орфографии выключена")
                                    .arg(QLatin1String(name), dic));
        dictionary->hunspell
            = std::make_unique<Hunspell>(QFile::encodeName(aff), QFile::encodeName(dic));
        // Upper-cased so that "utf-8" and "UTF-8" match alike; ISO8859-1 leaves codePage empty
        // (Latin-1), and any other name refuses the dictionary.
        const QByteArray set
            = QByteArray::fromStdString(dictionary->hunspell->get_dict_encoding()).toUpper();
        if (set == "UTF-8")
            dictionary->codePage = CodePage::Utf8;
        else if (set == "KOI8-R")
            dictionary->codePage = CodePage::Koi8R;
        else if (set == "MICROSOFT-CP1251" || set == "CP1251")
            dictionary->codePage = CodePage::Windows1251;
        else if (set == "ISO8859-5")
            dictionary->codePage = CodePage::Iso88595;
        else if (set != "ISO8859-1")
            throw PlatformError(
                QStringLiteral("Словарь %1 в кодировке %2, которую Tarv не читает: проверка "
                               "орфографии выключена")
                    .arg(dic, QString::fromLatin1(set)));
    }
    // A missing list leaves the personal words empty; blank lines and repeats are dropped, and the
    // first-seen order is kept so addToPersonal rewrites the lines as they were.
    QFile file(personalWordsPath());
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QString word = QString::fromUtf8(line).trimmed();
            if (!word.isEmpty() && !m_personal.contains(word)) {
                m_personal.insert(word);
                m_personalOrder << word;
            }
        }
    }
}

SpellChecker::~SpellChecker() = default;

SpellChecker::Dictionary& SpellChecker::dictionaryFor(WordLanguage language)
{
    return language == WordLanguage::Russian ? *m_russian : *m_english;
}

bool SpellChecker::isCorrect(QStringView word)
{
    const WordLanguage language = wordLanguage(word);
    if (language == WordLanguage::None)
        return true;
    QString key = word.toString();
    // The dictionaries know the typographic apostrophe as the plain one.
    key.replace(u'\u2019', u'\'');
    // The key, not the raw word, is cached, so "don’t" and "don't" share one answer.
    if (const auto known = m_known.constFind(key); known != m_known.cend())
        return *known;
    // The whole cache is dropped once it passes kKnownLimit entries, not just the oldest, and
    // refills as words are asked again.
    if (m_known.size() > kKnownLimit)
        m_known.clear();
    const Dictionary& dictionary = dictionaryFor(language);
    // The lower-case lookup lets a listed "tarv" accept "Tarv" at a sentence start; a listed
    // "Tarv" does not accept "tarv".
    bool correct = m_personal.contains(key) || m_personal.contains(key.toLower())
        || dictionary.hunspell->spell(dictionary.encode(key).toStdString());
    m_known.insert(key, correct);
    return correct;
}

QStringList SpellChecker::suggestions(QStringView word, int count)
{
    const WordLanguage language = wordLanguage(word);
    if (language == WordLanguage::None)
        return {};
    const Dictionary& dictionary = dictionaryFor(language);
    QStringList found;
    for (const std::string& bytes :
        dictionary.hunspell->suggest(dictionary.encode(word).toStdString())) {
        // A count of 0 gives no suggestions; the dictionary's own order is kept, so the first
        // count are its best.
        if (found.size() == count)
            break;
        found << dictionary.decode(bytes);
    }
    return found;
}

void SpellChecker::addToPersonal(const QString& word)
{
    if (m_personal.contains(word))
        return;
    // The word is known in memory before the list is saved, so when saveInConfigFolder throws it
    // still counts as correct for this run.
    m_personal.insert(word);
    m_personalOrder << word;
    m_known.insert(word, true);
    // The whole list is rewritten each time, one word a line with a final newline, in the order
    // the words were first seen.
    saveInConfigFolder(personalWordsPath(), (m_personalOrder.join(u'\n') + u'\n').toUtf8());
}

} // namespace platform
