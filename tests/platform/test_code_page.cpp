// Which code page a file's bytes read as, decoding them in parts of every size, and writing the
// text back to the same bytes.
#include "platform/code_page.h"
#include "platform/cp1251.h"

#include <QTest>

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

QString decodeInParts(CodePage codePage, QByteArrayView bytes, qsizetype partSize)
{
    platform::PartDecoder decoder(codePage);
    QString text;
    for (qsizetype at = 0; at < bytes.size(); at += partSize)
        text += decoder.decode(bytes.sliced(at, qMin(partSize, bytes.size() - at)));
    return text;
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
    }
    void readAsAndWrittenBack()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(CodePage, codePage);
        QFETCH(QString, text);
        QCOMPARE(platform::detectCodePage(bytes), codePage);
        platform::PartDecoder decoder(codePage);
        QCOMPARE(decoder.decode(bytes), text);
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
    }
    void partsCutSequencesAnywhere()
    {
        QFETCH(QByteArray, bytes);
        const CodePage codePage = platform::detectCodePage(bytes);
        QVERIFY(codePage != CodePage::Windows1251);
        const QString whole = platform::PartDecoder(codePage).decode(bytes);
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
    }

    void keysNameEachCodePage()
    {
        for (const CodePage codePage :
            { CodePage::Windows1251, CodePage::Utf8, CodePage::Utf8WithBom }) {
            bool ok = false;
            QCOMPARE(platform::codePageFromKey(platform::codePageKey(codePage), &ok), codePage);
            QVERIFY(ok);
        }
        bool ok = true;
        QCOMPARE(platform::codePageFromKey("koi8-r", &ok), CodePage::Windows1251);
        QVERIFY(!ok);
    }
};

QTEST_GUILESS_MAIN(TestCodePage)
#include "test_code_page.moc"
