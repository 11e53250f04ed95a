// SPDX-License-Identifier: GPL-3.0-or-later
// The RTF reader and writer: word processors' documents, the \uc and destination rules, damaged
// input, and the writer's round trip through the reader.
#include "platform/cp1251.h"
#include "platform/rtf.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using platform::readRtf;
using platform::writeRtf;

namespace {

// A missing fixture stops the whole test program with qFatal instead of failing just the row.
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(TARV_FIXTURES "/rtf/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Returns a marker string when readRtf gives no value, so a refused document shows up as a
// readable QCOMPARE mismatch. A document with no text still compares as an empty string.
QString readOrFail(const QByteArray& bytes)
{
    const std::optional<QString> text = readRtf(bytes);
    if (!text)
        return QStringLiteral("<not RTF>");
    return *text;
}

// Every character of Windows-1251 (controls, NUL, CR and LF included) and some beyond it.
QString everyCharacter()
{
    // All 256 byte values, decoded as Windows-1251, followed by CJK characters, a character
    // outside the basic plane, combining marks, U+FFFD, U+FEFF and lone surrogates, which the
    // writer must carry through as they are.
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    return platform::decodeCp1251(bytes)
        + QString::fromUtf8(
            "中文字 😀 e\u0301 \u0410\u0308 \u2116 \u20AC \u00E9\u00FC \uFFFD \uFEFF")
        + QChar(0xD800) + u"x" + QChar(0xDFFF); // lone surrogates
}

} // namespace

// Checks readRtf on fixtures and hand-written snippets, and writeRtf by reading its output back.
// readRtf returns no value only when the input is refused as not RTF.
class TestRtf : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Expected text ends paragraphs with "\n" and keeps tabs. Bullets come out as "•\t". No line
    // break follows the last paragraph.
    void readsWordProcessorDocuments_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::newRow("wordpad, Russian, bullets")
            << "wordpad_russian_bullets.rtf"
            << QString::fromUtf8("Привет, мир!\nСтрока\tс табуляцией\n"
                                 "•\tПервый пункт\n•\tВторой пункт\n"
                                 "Latin café № 5, её");
        QTest::newRow("writer, Latin, field, CJK with \\uc2")
            << "writer_latin_fields_cjk.rtf"
            << QString::fromUtf8("Café crème brûlée — Straße\nSee the example page.\n"
                                 "中文 and “quoted”");
        QTest::newRow("word, Russian, table, footnote, header, pictures")
            << "word_russian_table_footnote.rtf"
            << QString::fromUtf8("Москва\u00A0— столица России. “Война и мир”, 1869\u20111870.\n"
                                 "Таблица:\nГород\tНаселение\nМосква\t13\u00A0000\u00A0000\n"
                                 "Рисунок: конец.");
        QTest::newRow("abiword, Russian, hyperlink")
            << "abiword_russian_hyperlink.rtf"
            << QString::fromUtf8("Смотрите страница примера, там всё.\nКонец.");
        // Each font's charset chooses the code page for its text, and fonts that have none fall
        // back to \ansicpg.
        QTest::newRow("charset of each font, \\ansicpg where none")
            << "charsets_per_font.rtf"
            << QString::fromUtf8("Аб\nÀé\nąš\nαβ\nığ\nА\nА\ną\n日本\néй\nА");
    }

    void readsWordProcessorDocuments()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QCOMPARE(readOrFail(fixture(file)), text);
    }

    void readsRules_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        const auto row = [](const char* name, const QByteArray& rtf, const char* utf8) {
            QTest::newRow(name) << rtf << QString::fromUtf8(utf8);
        };
        // \uN and the fallback that follows it.
        row("\\u with a one-character fallback", R"({\rtf1 a\u1041?b})", "aБb");
        row("\\'hh counts as one fallback character", R"({\rtf1\uc2 \u1041\'c1\'c1b})", "Бb");
        // \par is the skipped fallback here, so no line break appears.
        row("a control word counts as one", R"({\rtf1 \u1041\par b})", "Бb");
        row("\\uc0 skips nothing", R"({\rtf1\uc0 \u1041 b})", "Бb");
        // The skip stops at the brace: only "a" is dropped of the three characters, so b and c are
        // kept.
        row("a brace ends the skip", R"({\rtf1\uc3 \u1041 a{b}c})", "Бbc");
        row("\\uc holds in its group", R"({\rtf1{\uc2 x}\u1041 ab})", "xБb");
        // Negative values are read as N+65536: -10179 gives 0xD83D and -8704 gives 0xDE00, a
        // surrogate pair for U+1F600. Each value has its own "?" fallback.
        row("negative \\u, surrogate pair", R"({\rtf1 \u-10179?\u-8704?!})", "😀!");
        row("\\u beyond U+FFFF", R"({\rtf1 \u128512?})", "😀");
        // The \bin data is the fallback: its two raw bytes "}}" are skipped and close no group.
        row("\\bin as fallback skips its data", R"({\rtf1 \u1041\bin2 }}b})", "Бb");
        // Destinations.
        row("unknown \\* destination", R"({\rtf1{\*\unknown hidden}shown})", "shown");
        // An unknown word without \* only drops itself. The group's text stays.
        row("unknown word's text kept", R"({\rtf1{\unknownword kept}})", "kept");
        row("field result kept, instruction not",
            R"({\rtf1{\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}}})", "link");
        row("field without \\*", R"({\rtf1{\field{\fldinst PAGE}{\fldrslt 7}}})", "7");
        row("field result marked with \\*",
            R"({\rtf1{\field{\*\fldinst{HYPERLINK "x"}}{\*\fldrslt{link}}}})", "link");
        // A \fldrslt inside a skipped group stays hidden: being skipped is inherited by nested
        // groups.
        row("\\* result inside a skipped group", R"({\rtf1 a{\*\unknown{\*\fldrslt hidden}}b})",
            "ab");
        // Only the inner \* group is skipped; the text around it in the outer group is kept.
        row("\\* marks only its own group", R"({\rtf1{\*\fldrslt x{\*\other y}z}})", "xz");
        // \objclass and \objdata are dropped and the object's \result is kept.
        row("object's result kept",
            R"({\rtf1 a{\object\objemb{\*\objclass P}{\*\objdata 01}{\result b}}c})", "abc");
        // Under \info, a \result is dropped along with everything else in \info.
        row("\\result outside an object", R"({\rtf1{\info{\result x}}y})", "y");
        row("picture in hex", R"({\rtf1 a{\pict\pngblip 89504e47}b})", "ab");
        // \bin3 takes " }{" as data wait — \bin3 takes the three bytes "}{\" as data, so only the
        // next "}" closes the picture.
        row("picture with \\bin holding braces", R"({\rtf1 a{\pict\bin3 }{\}b})", "ab");
        row("info, header, footer, footnote",
            R"({\rtf1 {\info{\title T}}{\header H}{\footer F}{\footnote N}body})", "body");
        row("tables of colours and styles",
            R"({\rtf1{\colortbl;\red1\green2\blue3;}{\stylesheet{\s0 Normal;}}x})", "x");
        // Control symbols and special characters.
        row("symbols", R"({\rtf1 a\~b\_c\-d\\\{\}})", "a\u00A0b\u2011c\u00ADd\\{}");
        row("line, tab, paragraph", R"({\rtf1 a\line b\tab c\par d})", "a\nb\tc\nd");
        row("quotes, dashes, bullet",
            R"({\rtf1 \emdash\endash\lquote\rquote\ldblquote\rdblquote\bullet})", "—–‘’“”•");
        // A backslash followed by a line break in the source acts as a paragraph mark.
        row("backslash before a line break", "{\\rtf1 a\\\r\nb}", "a\nb");
        // Raw CR and LF bytes in the source add no text.
        row("line breaks in the source are not text", "{\\rtf1 a\r\nb\nc}", "abc");
        row("tab byte in the source", "{\\rtf1 a\tb}", "a\tb");
        // \cell gives a tab and \row a line break. A \cell just before \row adds no tab of its
        // own: "b\cell\row" gives "b\n".
        row("table cells and rows", R"({\rtf1 a\cell b\cell\row c\cell\row d})", "a\tb\nc\nd");
        // The last paragraph mark.
        row("last \\par adds no line", R"({\rtf1 x\par})", "x");
        row("two \\par: one empty line", R"({\rtf1 x\par\par})", "x\n");
        row("no \\par", R"({\rtf1 x})", "x");
        row("\\line at the end is kept", R"({\rtf1 x\line})", "x\n");
        // Skipped groups after the final \par do not stop it from counting as the last one.
        row("last \\par before skipped groups", R"({\rtf1 x\par{\*\datastore 01}})", "x");
        // Code pages.
        row("no \\ansicpg: Windows-1252", R"({\rtf1\ansi{\fonttbl{\f0 A;}}\f0 caf\'e9})", "café");
        row("\\mac", R"({\rtf1\mac caf\'8e})", "café");
        // A later \ansi keeps the code page that \ansicpg1251 set.
        row("\\ansi after \\ansicpg", R"({\rtf1\ansicpg1251\ansi \'c0})", "А");
        row("\\ansicpg1251 without a font table", R"({\rtf1\ansi\ansicpg1251 \'c0\'df})", "АЯ");
        // Font entries that are not in groups are still read: \f1 (charset 204) and \f0 (charset
        // 0) decode the same byte \'c0 differently.
        row("font table without groups",
            R"({\rtf1\ansi{\fonttbl\f0\fcharset0 A;\f1\fcharset204 B;}\f1\'c0\f0\'c0})", "АÀ");
        // Raw bytes above 0x7F are decoded with the document's code page.
        row("8-bit bytes in the text", "{\\rtf1\\ansi\\ansicpg1251 \xcf\xf0}", "Пр");
    }

    void readsRules()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QCOMPARE(readOrFail(rtf), text);
    }

    // The header must come first, in lower case, with no byte-order mark. Leading blanks are
    // allowed, as the damaged-document rows show.
    void refusesWhatIsNotRtf_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("blanks") << QByteArray(" \r\n\t");
        QTest::newRow("plain text") << QByteArray("Hello {\\rtf1 x}");
        QTest::newRow("cut header") << QByteArray("{\\rt");
        QTest::newRow("upper case") << QByteArray("{\\RTF1 x}");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\\rtf1 x}");
        QTest::newRow("Windows-1251 text") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2");
    }

    void refusesWhatIsNotRtf()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!readRtf(bytes).has_value());
    }

    // Damaged input still gives the text read up to the point of damage, and never a refusal.
    void readsDamagedDocuments_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        const auto row = [](const char* name, const QByteArray& rtf, const char* utf8) {
            QTest::newRow(name) << rtf << QString::fromUtf8(utf8);
        };
        row("blanks before the header", " \r\n\t{\\rtf1 x}", "x");
        row("header only", "{\\rtf", "");
        // Stray closing braces after the outer group are ignored, and text after them is still
        // read.
        row("stray closing braces", R"({\rtf1 a}}b}})", "ab");
        row("missing closing braces", R"({\rtf1 a{\b b)", "ab");
        // A font table that is never closed stays a skipped destination to the end, so "b" and "c"
        // are lost.
        row("unclosed skipped destination", R"({\rtf1 a{\fonttbl{\f0 A;}b\par c)", "a");
        row("cut in a control word", R"({\rtf1 a\pa)", "a");
        row("cut after a backslash", "{\\rtf1 a\\", "a");
        row("cut in \\'hh", R"({\rtf1\ansicpg1251 a\'c)", "a");
        row("cut in a fallback", R"({\rtf1\uc2 a\u1041\'c1)", "aБ");
        // A \' with no hex digits produces nothing, and the letters after it are read as text.
        row("\\'hh without digits", R"({\rtf1 a\'zb})", "azb");
        // \bin that reaches past the end uses up the rest of the input, the "}b" included.
        row("\\bin beyond the end", R"({\rtf1 a\bin999999 xyz}b)", "a");
        row("\\bin with a huge number", R"({\rtf1 a\bin99999999999999999999 x)", "a");
        // A negative \bin count skips nothing.
        row("\\bin negative", R"({\rtf1 a\bin-5 b})", "ab");
        row("huge \\u", R"({\rtf1 \u99999999999999999999?x})", "\uFFFDx");
        row("\\u below -32768", R"({\rtf1 \u-99999?x})", "\uFFFDx");
        row("huge \\uc", R"({\rtf1\uc99999999999 \u1041 abc}d})", "Бd");
        row("huge font number and size",
            R"({\rtf1\f99999999999999\fs999999999999999999999 x\f-99999999999 y})", "xy");
        row("very long control word", "{\\rtf1 \\" + QByteArray(100000, 'a') + " x}", "x");
        // The length is given explicitly because the literal holds a NUL. NUL and the other
        // control bytes add no text.
        row("control bytes and NUL",
            QByteArray("{\\rtf1 a\0b\x01\x1f"
                       "c}",
                14),
            "abc");
        // With no code page named, Windows-1252 applies: 0xFF reads as ÿ and 0x80 as €.
        row("high bytes, no code page named", "{\\rtf1 a\xff\x80}", "aÿ€");
    }

    void readsDamagedDocuments()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QCOMPARE(readOrFail(rtf), text);
    }

    // The third row nests deeper than the row name says the reader keeps. The closing braces must
    // still bring it back out so that " end" is read.
    void readsDeeplyNestedGroups_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("closed");
        QTest::newRow("100,000 levels") << 100000 << true;
        QTest::newRow("100,000 levels left open") << 100000 << false;
        QTest::newRow("beyond the levels kept") << 1100000 << true;
    }

    void readsDeeplyNestedGroups()
    {
        QFETCH(int, depth);
        QFETCH(bool, closed);
        // The space after \b ends the control word and is not text, so "deep" follows "a"
        // directly.
        QByteArray rtf = "{\\rtf1 a" + QByteArray(depth, '{') + "\\b deep";
        if (closed)
            rtf += QByteArray(depth, '}') + " end}";
        QCOMPARE(readOrFail(rtf), closed ? QStringLiteral("adeep end") : QStringLiteral("adeep"));
    }

    // Speed is measured in bench/; here the whole of a large document must come through.
    void readsSeveralMegabytesWhole()
    {
        const QByteArray paragraph = "{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\insrsid1 "
                                     "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 world \\u1041\\'c1 "
                                     "plain text of some length, as most documents hold}\\par\r\n";
        QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 A;}}";
        rtf.reserve(8 << 20);
        int paragraphs = 0;
        // Paragraphs are added until the document reaches 8 << 20 = 8,388,608 bytes.
        while (rtf.size() < (8 << 20)) {
            rtf += paragraph;
            ++paragraphs;
        }
        rtf += '}';
        const std::optional<QString> text = readRtf(rtf);
        QVERIFY(text.has_value());
        // n paragraphs give n - 1 line breaks, because the last \par adds none.
        QCOMPARE(text->count(u'\n'), paragraphs - 1);
        const QString one = QString::fromUtf8("Привет world Б plain text of some length, as most "
                                              "documents hold\n");
        QCOMPARE(*text, one.repeated(paragraphs).chopped(1));
    }

    // About 4 << 20 characters are written and read back. QVERIFY is used instead of QCOMPARE so a
    // failure does not print megabytes.
    void writesAndRereadsSeveralMegabytes()
    {
        const QString line = QString::fromUtf8("Строка текста\twith Latin, 中文 and {braces}\n");
        QString text;
        while (text.size() < (4 << 20))
            text += line;
        const QByteArray rtf = writeRtf(text, platform::FontValue {});
        const std::optional<QString> back = readRtf(rtf);
        QVERIFY(back == text);
    }

    // Ten points is written as \fs20 (half-points). The colour is held as 0x00BBGGRR, so
    // 0x000080FF becomes red 255, green 128, blue 0.
    void writesOneFontDocument()
    {
        platform::FontValue font;
        font.face = QStringLiteral("Courier New");
        font.points = 10;
        font.bold = true;
        font.italic = true;
        font.color = 0x000080FFu; // orange: red 0xFF, green 0x80
        const QByteArray rtf = writeRtf(QString::fromUtf8("Привет\tмир {x}\\\n中"), font);
        QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251\\deff0"));
        QVERIFY(rtf.contains("{\\fonttbl{\\f0\\fnil\\fcharset204 Courier New;}}"));
        QVERIFY(rtf.contains("{\\colortbl ;\\red255\\green128\\blue0;}"));
        QVERIFY(rtf.contains("\\f0\\fs20\\b\\i\\cf1 "));
        QVERIFY(
            rtf.contains("\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\tab \\'ec\\'e8\\'f0 \\{x\\}\\\\\\par\n"
                         "\\u20013?\\par\n}"));
        // The output holds only printable ASCII and LF.
        for (const char c : rtf)
            QVERIFY(uchar(c) >= 0x20 ? uchar(c) < 0x7F : c == '\n');
    }

    // A default FontValue gives no colour table and no \cf, and its size is written as \fs24.
    void writesPlainFontWithoutColourOrStyle()
    {
        platform::FontValue font; // the default: a system colour, no style
        font.face = QString::fromUtf8("Шрифт{;}\\");
        const QByteArray rtf = writeRtf(u"x", font);
        QVERIFY(!rtf.contains("colortbl"));
        QVERIFY(!rtf.contains("\\cf"));
        QVERIFY(rtf.contains("\\fs24 x\\par"));
        // The face name is escaped: ";" is written as \'3b, so it cannot end the font entry early.
        QVERIFY(rtf.contains("\\fcharset204 \\'d8\\'f0\\'e8\\'f4\\'f2\\{\\'3b\\}\\\\;}}"));
        QCOMPARE(readOrFail(rtf), QStringLiteral("x"));
    }

    void roundTrips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        // The writer ends every line with \par and the reader drops the last one, so lone and
        // trailing line breaks must survive that pairing.
        QTest::newRow("one line break") << QStringLiteral("\n");
        QTest::newRow("two line breaks") << QStringLiteral("\n\n");
        QTest::newRow("line break at the end") << QStringLiteral("a\n");
        QTest::newRow("tab then digit") << QStringLiteral("\t5\t");
        QTest::newRow("RTF syntax as text") << QStringLiteral("\\par {\\rtf1 \\u1041?} \\'c0");
        QTest::newRow("blanks at the edges") << QStringLiteral("  a  \n  ");
        // The reader drops raw CR and control bytes, so these characters come back only if the
        // writer escapes them.
        QTest::newRow("CR, NUL, controls") << QStringLiteral("x\r\ny") + QChar(0) + QChar(0x1F);
        QTest::newRow("every Windows-1251 character and beyond") << everyCharacter();
        QTest::newRow("Russian text") << QString::fromUtf8("Съешь же ещё этих мягких "
                                                           "французских булок, да выпей чаю.\n"
                                                           "«Ёлка» — №1\n");
    }

    void roundTrips()
    {
        QFETCH(QString, text);
        platform::FontValue font;
        QCOMPARE(readOrFail(writeRtf(text, font)), text);
    }

    // Converts the written file to UTF-8 text with an installed office suite and compares the
    // result. The test is skipped when no such converter is on PATH.
    void writtenFileConvertsWithAnotherReader()
    {
        const QString office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
        if (office.isEmpty())
            QSKIP("libreoffice is not installed: the written file is checked by our reader only");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString text = QString::fromUtf8("Привет, мир\tTab\nLine two 中文 ё");
        QFile file(dir.filePath(QStringLiteral("doc.rtf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(writeRtf(text, platform::FontValue {}));
        file.close();
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(office,
            { QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), dir.path(),
                file.fileName() });
        // The wait is two minutes, since the converter can take a long time to start.
        QVERIFY(process.waitForFinished(120000));
        QFile converted(dir.filePath(QStringLiteral("doc.txt")));
        QVERIFY(converted.open(QIODevice::ReadOnly));
        QString result = QString::fromUtf8(converted.readAll());
        // The converter's byte-order mark, CR LF line ends and surrounding blank lines are removed
        // before comparing.
        result.remove(QChar(0xFEFF));
        result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(result.trimmed(), text);
    }
};

QTEST_APPLESS_MAIN(TestRtf)
#include "test_rtf.moc"
