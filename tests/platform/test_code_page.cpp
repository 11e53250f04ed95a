// SPDX-License-Identifier: GPL-3.0-or-later
// Which code page a file's bytes read as, decoding them in parts of every size, and writing the
// text back to the same bytes.
#include "platform/code_page.h"
#include "platform/cp1251.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTest>
#include <map>

using platform::CodePage;

Q_DECLARE_METATYPE(platform::CodePage)

namespace {

QByteArray utf8(const char* text) { return QByteArray(text); }

QByteArray cp1251(const QString& text)
{
    qsizetype bad = 0;
    return platform::encodeCp1251(text, &bad);
}

QByteArray allBytes()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    return bytes;
}

// A file valid UTF-8 far beyond the part a large file shows first, with one invalid byte late.
QByteArray invalidOnlyLate()
{
    QByteArray bytes;
    while (bytes.size() < 600'000)
        bytes += utf8("Строка текста в UTF-8, line of text\r\n");
    bytes += "\xFF\r\n";
    return bytes;
}

QByteArray utf16(const QString& text, bool bigEndian)
{
    QByteArray bytes(bigEndian ? "\xFE\xFF" : "\xFF\xFE");
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    return bytes;
}

QByteArray readFixture(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString decodeInParts(CodePage codePage, QByteArrayView bytes, qsizetype partSize)
{
    platform::PartDecoder decoder(codePage);
    QString text;
    for (qsizetype at = 0; at < bytes.size(); at += partSize) {
        const qsizetype size = qMin(partSize, bytes.size() - at);
        text += decoder.decode(bytes.sliced(at, size), at + size == bytes.size());
    }
    return text;
}

// Reads every text of a folder that holds a folder of texts for each code page (named by its
// key; the UTF-8 copy is the text each should show): each must decode to that text, or else be
// a short single-byte note or line left Windows-1251, and must encode back to its bytes. No
// Windows-1251 text reads as anything else. table gets a row for each code page: the texts read
// right of each kind.
void checkCorpus(const QDir& root, QStringList& table)
{
    std::map<QString, QString> expectedText; // by file name, from the UTF-8 copy
    const QStringList names
        = QDir(root.filePath(u"utf-8"_qs)).entryList({ u"*.txt"_qs }, QDir::Files, QDir::Name);
    QVERIFY2(names.size() >= 20, qPrintable(root.path()));
    for (const QString& name : names)
        expectedText[name] = QString::fromUtf8(readFixture(root.filePath(u"utf-8/"_qs + name)));
    for (const CodePage codePage : platform::allCodePages()) {
        const QString key = QString::fromLatin1(platform::codePageKey(codePage));
        if (!root.exists(key))
            continue;
        std::map<QString, std::pair<int, int>> byKind; // right, all
        for (const QString& name :
            QDir(root.filePath(key)).entryList({ u"*.txt"_qs }, QDir::Files)) {
            const QByteArray bytes = readFixture(root.filePath(key + u'/' + name));
            QVERIFY2(!bytes.isEmpty(), qPrintable(key + u'/' + name));
            const CodePage read = platform::detectCodePage(bytes);
            const QString kind = name.section(u'-', 0, 0);
            const QString text = platform::PartDecoder(read).decode(bytes);
            qsizetype bad = 0;
            QCOMPARE(platform::encodeText(text, read, &bad), bytes);
            const bool right = text == expectedText[name];
            ++byKind[kind].second;
            byKind[kind].first += right ? 1 : 0;
            if (right)
                continue;
            const QString what = root.dirName() + u'/' + key + u'/' + name + u" read as "
                + platform::codePageName(read);
            // Only a single-byte text can be too short to tell, and then it stays Windows-1251.
            QVERIFY2(platform::isSingleByte(codePage) && codePage != CodePage::Windows1251,
                qPrintable(what));
            QVERIFY2(read == CodePage::Windows1251, qPrintable(what));
            QVERIFY2(kind == u"note" || kind == u"line", qPrintable(what));
        }
        QString row = platform::codePageName(codePage).leftJustified(14);
        for (const auto& [kind, count] : byKind)
            row += u"  %1 %2/%3"_qs.arg(kind).arg(count.first).arg(count.second);
        table << row;
    }
}

} // namespace

class TestCodePage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The file's bytes, the code page they read as and the text they show (for Windows-1251:
    // every byte as its own character); each writes back to the same bytes.
    void readAsAndWrittenBack_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<CodePage>("codePage");
        QTest::addColumn<QString>("text");
        const auto row
            = [](const char* name, const QByteArray& bytes, CodePage codePage,
                  const QString& text = QString()) {
                  QTest::newRow(name)
                      << bytes << codePage
                      << (codePage == CodePage::Windows1251 ? platform::decodeCp1251(bytes) : text);
              };
        row("empty", {}, CodePage::Windows1251);
        row("ASCII only", "plain\r\nASCII\ttext\n", CodePage::Windows1251);
        row("all 256 byte values", allBytes(), CodePage::Windows1251);
        row("Cyrillic UTF-8", utf8("Привет, мир\r\n"), CodePage::Utf8, u"Привет, мир\r\n"_qs);
        row("three- and four-byte sequences", utf8("€ № \xF0\x9F\x98\x80"), CodePage::Utf8,
            QStringLiteral("€ № ") + QString::fromUcs4(U"\U0001F600", 1));
        row("NUL among UTF-8", QByteArray("a\0b ", 4) + utf8("ж"), CodePage::Utf8,
            QString(u"a\0b ж"_qs));
        row("edges around the surrogates and the overlong forms",
            "\xC2\x80\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80", CodePage::Utf8,
            QString::fromUcs4(U"\u0080\u0800\uD7FF\uE000\U00010000", 5));
        row("highest code point and U+FFFF", "\xF4\x8F\xBF\xBF\xEF\xBF\xBF", CodePage::Utf8,
            QString::fromUcs4(U"\U0010FFFF\uFFFF", 2));
        row("byte-order mark and Cyrillic", utf8("\xEF\xBB\xBFПривет"), CodePage::Utf8WithBom,
            u"Привет"_qs);
        row("byte-order mark and ASCII", "\xEF\xBB\xBFplain", CodePage::Utf8WithBom, u"plain"_qs);
        row("byte-order mark alone", "\xEF\xBB\xBF", CodePage::Utf8WithBom, u""_qs);
        row("two byte-order marks: the second is text", "\xEF\xBB\xBF\xEF\xBB\xBFx",
            CodePage::Utf8WithBom, u"\uFEFFx"_qs);
        row("byte-order mark then an invalid byte", "\xEF\xBB\xBF\xD0\x9F\xFF",
            CodePage::Windows1251);
        row("Windows-1251 Cyrillic", cp1251(u"Привет, мир"_qs), CodePage::Windows1251);
        // "Рё" in Windows-1251 is D0 B8, the UTF-8 form of "и": alone, it reads as UTF-8 and still
        // writes back the same bytes; among other Windows-1251 letters it cannot.
        row("Windows-1251 pair that is valid UTF-8, alone", cp1251(u"Рё"_qs), CodePage::Utf8,
            u"и"_qs);
        row("Windows-1251 pair that is valid UTF-8, in a text", cp1251(u"Рёва плакала"_qs),
            CodePage::Windows1251);
        row("two-byte sequence cut at the end", utf8("Привет") + '\xD0', CodePage::Windows1251);
        row("three-byte sequence cut at the end", utf8("Привет \xE2\x82"), CodePage::Windows1251);
        row("four-byte sequence cut at the end", utf8("ж \xF0\x9F\x98"), CodePage::Windows1251);
        row("sequence cut by a line break", utf8("ж \xE2\x82\r\n"), CodePage::Windows1251);
        row("overlong two-byte slash", utf8("ж \xC0\xAF"), CodePage::Windows1251);
        row("overlong two-byte, C1", utf8("ж \xC1\xBF"), CodePage::Windows1251);
        row("overlong three-byte", utf8("ж \xE0\x80\xAF"), CodePage::Windows1251);
        row("overlong four-byte", utf8("ж \xF0\x80\x80\xAF"), CodePage::Windows1251);
        row("surrogate", utf8("ж \xED\xA0\x80"), CodePage::Windows1251);
        row("surrogate pair encoded as two sequences", utf8("\xED\xA0\xBD\xED\xB8\x80"),
            CodePage::Windows1251);
        row("above U+10FFFF", utf8("ж \xF4\x90\x80\x80"), CodePage::Windows1251);
        row("F5 lead byte", utf8("ж \xF5\x80\x80\x80"), CodePage::Windows1251);
        row("stray continuation byte", utf8("ж \x80"), CodePage::Windows1251);
        row("invalid only after the first loading part", invalidOnlyLate(), CodePage::Windows1251);
        const QString russian = u"Съешь же ещё этих мягких французских булок, да выпей чаю"_qs;
        row("KOI8-R", QStringEncoder("KOI8-R").encode(russian), CodePage::Koi8R, russian);
        row("CP866", QStringEncoder("IBM866").encode(russian), CodePage::Cp866, russian);
        row("ISO-8859-5", QStringEncoder("ISO-8859-5").encode(russian), CodePage::Iso88595,
            russian);
        row("Mac Cyrillic", QStringEncoder("x-mac-cyrillic").encode(russian), CodePage::MacCyrillic,
            russian);
        row("Windows-1251 Russian", cp1251(russian), CodePage::Windows1251);
        // A few Windows-1251 words then one repeated over the judged bytes: the repeated word
        // fits a language (Serbian) that lacks the few words' "я", which is still no reason to
        // read them as Mac Cyrillic, where "я" is "€".
        row("Windows-1251 few words, then one repeated",
            cp1251(u"короткая 0\r\nкороткая 1\r\n"_qs + u"слово word "_qs.repeated(8000)),
            CodePage::Windows1251);
        const QString ukrainian = u"Перелік авторів і їхніх творів, Євген та Ґалаґан"_qs;
        row("KOI8-U", QStringEncoder("KOI8-U").encode(ukrainian), CodePage::Koi8U, ukrainian);
        row("Windows-1251 Ukrainian", cp1251(ukrainian), CodePage::Windows1251);
        const QString serbian = u"Љубав, њега и ђак: џеп ћерке је пун"_qs;
        row("Mac Cyrillic Serbian", QStringEncoder("x-mac-cyrillic").encode(serbian),
            CodePage::MacCyrillic, serbian);
        row("Windows-1251 Serbian", cp1251(serbian), CodePage::Windows1251);
        const QString table = u"┌──────┬─────┐\r\n│ Цена │ 100 │\r\n└──────┴─────┘"_qs;
        row("CP866 table", QStringEncoder("IBM866").encode(table), CodePage::Cp866, table);
        row("KOI8-R table", QStringEncoder("KOI8-R").encode(table), CodePage::Koi8R, table);
        // Short texts whose letters score a little better in another page than in Windows-1251:
        // less than the margin is no evidence, and they stay Windows-1251. Windows-1251 words
        // whose capitals are Mac Cyrillic signs, and a Mac Cyrillic note whose only capital is
        // its first letter (too short to tell).
        row("Windows-1251, two words", cp1251(u"Съешь же"_qs), CodePage::Windows1251);
        row("Windows-1251, two names", cp1251(u"Юля и Яна"_qs), CodePage::Windows1251);
        row("Mac Cyrillic note of two words",
            QStringEncoder("x-mac-cyrillic").encode(u"Чтобы посмотреть,"_qs),
            CodePage::Windows1251);
        // One letter repeated scores better as a capital in KOI8-R, but tells nothing.
        row("Windows-1251 letter repeated", cp1251(QString(5000, u'ж')), CodePage::Windows1251);
        row("Windows-1251 letters repeated", cp1251(QString(3000, u'й') + u" да да"_qs),
            CodePage::Windows1251);
        const QString emoji = u"Привет \U0001F600\r\n"_qs;
        row("UTF-16 LE", utf16(emoji, false), CodePage::Utf16Le, emoji);
        row("UTF-16 BE", utf16(emoji, true), CodePage::Utf16Be, emoji);
        row("UTF-16 LE mark alone", "\xFF\xFE", CodePage::Utf16Le, QString());
        // A surrogate without its other half is a flaw that UTF-16 keeps as the unit it is.
        const QString high = u"a"_qs + QChar(0xD83D) + u"b\r\n"_qs;
        row("UTF-16 lone high surrogate", utf16(high, false), CodePage::Utf16Le, high);
        const QString low = u"a"_qs + QChar(0xDE00);
        row("UTF-16 lone low surrogate", utf16(low, true), CodePage::Utf16Be, low);
        const QString last = u"a\r\n"_qs + QChar(0xD83D);
        row("UTF-16 high surrogate last", utf16(last, false), CodePage::Utf16Le, last);
    }
    void readAsAndWrittenBack()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(CodePage, codePage);
        QFETCH(QString, text);
        QCOMPARE(platform::detectCodePage(bytes), codePage);
        platform::PartDecoder decoder(codePage);
        QCOMPARE(decoder.decode(bytes, true), text);
        QCOMPARE(decoder.pendingBytes(), 0);
        QVERIFY(!decoder.sawInvalid());
        // Decoding validates as the validator does: a large file is checked that way as it loads.
        platform::PartDecoder strict(CodePage::Utf8);
        strict.decode(bytes);
        QCOMPARE(strict.sawInvalid() || strict.pendingBytes() > 0, !platform::isValidUtf8(bytes));
        qsizetype bad = 0;
        QCOMPARE(platform::encodeText(text, codePage, &bad), bytes);
        QCOMPARE(bad, -1);
    }

    // Parts of every small size cut sequences and the byte-order mark anywhere: the text is the
    // same as decoded whole.
    void partsCutSequencesAnywhere_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Cyrillic") << utf8("Съешь же ещё этих мягких булок\r\n");
        QTest::newRow("three- and four-byte") << utf8("€№\xF0\x9F\x98\x80€ \xF4\x8F\xBF\xBFz");
        QTest::newRow("byte-order mark") << utf8("\xEF\xBB\xBF\xEF\xBB\xBFЁж€");
        QTest::newRow("U+FEFF starting a line") << utf8("ж\n\xEF\xBB\xBFx\n\xEF\xBB\xBF");
        QTest::newRow("UTF-16 LE pairs") << utf16(u"\U0001F600ж\U0001F601\r\n"_qs, false);
        QTest::newRow("UTF-16 BE pairs") << utf16(u"ж\U0001F600\U0001F601"_qs, true);
        QTest::newRow("UTF-16 lone surrogates") << utf16(
            QString(QChar(0xDC00)) + u"ж"_qs + QChar(0xD800) + u"\U0001F600"_qs + QChar(0xD800),
            false);
        QTest::newRow("UTF-16 odd length") << utf16(u"ж\U0001F600"_qs, true) + 'x';
    }
    void partsCutSequencesAnywhere()
    {
        QFETCH(QByteArray, bytes);
        const CodePage codePage = platform::detectCodePage(bytes);
        QVERIFY(codePage != CodePage::Windows1251);
        const QString whole = platform::PartDecoder(codePage).decode(bytes, true);
        for (qsizetype size = 1; size <= 7; ++size)
            QCOMPARE(decodeInParts(codePage, bytes, size), whole);
    }

    // Bytes that are not UTF-8 never reach this decoder from a file (such a file reads as
    // Windows-1251); handed to it anyway, they show as U+FFFD and the rest is kept.
    void invalidBytesInUtf8DecodeAsReplacement()
    {
        platform::PartDecoder decoder(CodePage::Utf8);
        QString text = decoder.decode(utf8("a\xD0"));
        QVERIFY(!decoder.sawInvalid()); // a cut sequence may still be completed
        text += decoder.decode(utf8("b\xFF"));
        QCOMPARE(text, u"a\uFFFDb\uFFFD"_qs);
        QVERIFY(decoder.sawInvalid());
    }

    void typedCharactersEncode()
    {
        qsizetype bad = 0;
        // "€" has a Windows-1251 byte; "✓" has none, and Windows-1251 refuses the text.
        QCOMPARE(platform::encodeText(u"€"_qs, CodePage::Windows1251, &bad), QByteArray("\x88"));
        platform::encodeText(u"ok ✓"_qs, CodePage::Windows1251, &bad);
        QCOMPARE(bad, 3);
        QCOMPARE(platform::encodeText(u"ok ✓"_qs, CodePage::Utf8, &bad), utf8("ok ✓"));
        QCOMPARE(bad, -1);
        QCOMPARE(platform::encodeText(u"€"_qs, CodePage::Utf8WithBom, &bad), utf8("\xEF\xBB\xBF€"));
        // KOI8-R has box drawing but no "€".
        platform::encodeText(u"Ёж €"_qs, CodePage::Koi8R, &bad);
        QCOMPARE(bad, 3);
        QCOMPARE(platform::encodeText(u"Ё"_qs, CodePage::Cp866, &bad), QByteArray("\xF0"));
        QCOMPARE(
            platform::encodeText(u"я"_qs, CodePage::Utf16Be, &bad), QByteArray("\xFE\xFF\x04\x4F"));
        QCOMPARE(
            platform::encodeText(u"я"_qs, CodePage::Utf16Le, &bad, false), QByteArray("\x4F\x04"));
    }

    // Our own tables of the single-byte pages are the code pages as Qt's ICU codecs know them
    // (beyond ASCII: ICU's IBM866 moves a few control characters about).
    void tablesAgreeWithQt()
    {
        const QByteArray bytes = allBytes().sliced(0x80);
        const std::pair<CodePage, const char*> pages[] = { { CodePage::Koi8R, "KOI8-R" },
            { CodePage::Koi8U, "KOI8-U" }, { CodePage::Cp866, "IBM866" },
            { CodePage::Iso88595, "ISO-8859-5" }, { CodePage::MacCyrillic, "x-mac-cyrillic" } };
        for (const auto& [codePage, name] : pages) {
            QStringDecoder qt(name);
            QVERIFY(qt.isValid());
            QCOMPARE(platform::PartDecoder(codePage).decode(bytes), qt.decode(bytes));
        }
    }

    // Russian texts from Debian's documentation (notes of a few words, lines, paragraphs, whole
    // documents), converted with iconv into each code page: every one reads as its own code page
    // (or as another in which its bytes read the same), decodes to the same text and encodes
    // back to its bytes. No Windows-1251 text reads as anything else; the single-byte texts that
    // give too little evidence stay Windows-1251.
    void russianCorpus()
    {
        const QDir root(QStringLiteral(TARV_FIXTURES "/code_pages"));
        QStringList table;
        checkCorpus(root, table);
        if (QTest::currentTestFailed())
            return;
        const QStringList typographic = QDir(root.filePath(u"cp1251-typographic"_qs))
                                            .entryList({ u"*.txt"_qs }, QDir::Files, QDir::Name);
        QVERIFY(typographic.size() >= 50);
        for (const QString& name : typographic) {
            const QByteArray bytes = readFixture(root.filePath(u"cp1251-typographic/"_qs + name));
            QVERIFY2(platform::detectCodePage(bytes) == CodePage::Windows1251, qPrintable(name));
        }
        qInfo().noquote() << "Russian, read right by code page and kind:\n" + table.join(u'\n');
    }

    // The same kinds of text in the other Cyrillic languages, in every single-byte page that
    // holds all of a text's letters (Ukrainian in KOI8-U, Serbian in ISO-8859-5 and Mac Cyrillic,
    // Bulgarian in all of them...), and tables drawn with pseudo-graphics in CP866 and KOI8-R
    // (a price list, a timetable, a report, a menu): read, decoded and written back as above.
    void otherLanguagesAndTables_data()
    {
        QTest::addColumn<QString>("folder");
        for (const char* language : { "uk", "be", "bg", "sr" })
            QTest::newRow(language) << u"languages/"_qs + QLatin1String(language);
        QTest::newRow("tables") << u"tables"_qs;
    }
    void otherLanguagesAndTables()
    {
        QFETCH(QString, folder);
        QStringList table;
        checkCorpus(QDir(QStringLiteral(TARV_FIXTURES "/code_pages/") + folder), table);
        qInfo().noquote() << folder + u", read right by code page and kind:\n" + table.join(u'\n');
    }

    // Half a surrogate pair is no character: UTF-8 refuses it rather than write a "?".
    void loneSurrogateIsRefused()
    {
        qsizetype bad = 0;
        const QString high = u"ab"_qs + QChar(0xD83D) + u"c"_qs;
        platform::encodeText(high, CodePage::Utf8, &bad);
        QCOMPARE(bad, 2);
        const QString low = QString(QChar(0xDE00)) + u"x"_qs;
        platform::encodeText(low, CodePage::Utf8WithBom, &bad);
        QCOMPARE(bad, 0);
        const QString atEnd = u"x"_qs + QChar(0xD83D);
        platform::encodeText(atEnd, CodePage::Utf8, &bad);
        QCOMPARE(bad, 1);
        // UTF-16 writes it as the unit it is: a flawed UTF-16 file keeps its bytes.
        QCOMPARE(platform::encodeText(high, CodePage::Utf16Be, &bad, false),
            QByteArray("\0a\0b\xD8\x3D\0c", 8));
        QCOMPARE(bad, -1);
    }

    void keysNameEachCodePage()
    {
        for (const CodePage codePage : platform::allCodePages()) {
            bool ok = false;
            QCOMPARE(platform::codePageFromKey(platform::codePageKey(codePage), &ok), codePage);
            QVERIFY(ok);
        }
        bool ok = true;
        QCOMPARE(platform::codePageFromKey("koi8-ru", &ok), CodePage::Windows1251);
        QVERIFY(!ok);
    }
};

QTEST_GUILESS_MAIN(TestCodePage)
#include "test_code_page.moc"
