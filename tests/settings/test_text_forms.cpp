// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file's text forms: the file a first close writes, what start-up makes of stored
// lines, and each reader's edge cases.
#include "platform/ini_file.h"
#include "settings/text_forms.h"
#include "testkit/testkit.h"

#include <QTemporaryDir>
#include <QTest>

using platform::ColorValue;
using platform::FontValue;
using platform::IniFile;
using settings::RectValue;

namespace {

// Every key these tests read or write lives under this one section; the expected file in
// firstCloseWritesTheDefaultFile begins with its header [Option].
const QString kSection = QStringLiteral("Option");
// Fallback bounds for the rect reader: each field that a stored PosSize line cannot supply keeps
// its value from here, one field at a time, as the rows ending in 200, 800 or 600 show.
const RectValue kDefaultBounds { 200, 200, 800, 600 };
// Has no colour name, so it is written as $00F0F0F0; it is also what a stored BackColor falls back
// to when it does not read as a colour.
constexpr ColorValue kDefaultBackColor = 15790320;

// A current font whose pitch, colour and character set differ from the stored ones, so that the
// rows show which fields were read and which stayed.
FontValue currentFont()
{
    // Starts from the default font, which firstCloseWritesTheDefaultFile shows as Fixedsys, 12, no
    // styles, pitch 0, clWindowText, character set 204; only the last three fields are changed
    // here.
    FontValue font;
    font.pitch = 2;
    // 0x000000FF is written as clRed (see colorWriter), the name the expected rows use.
    font.color = 0x000000FFu;
    font.charset = 0;
    return font;
}

// What start-up makes of a key, written back in its own text form (as the next close would).
QString loadedAndWrittenBack(const IniFile& ini, const QString& key)
{
    // The fallback given to readString is the default's own text form, so an absent key reads back
    // as the default, while a present but partly unreadable line goes through readRectText field
    // by field.
    if (key == u"PosSize") {
        const QString text = ini.readString(kSection, key, settings::writeRectText(kDefaultBounds));
        return settings::writeRectText(settings::readRectText(text, kDefaultBounds));
    }
    if (key == u"FontEd") {
        // The current font serves both as the absent-key fallback and as the reader's fallback, so
        // any field a stored line does not supply keeps the current font's value.
        const QString text = ini.readString(kSection, key, settings::writeFontText(currentFont()));
        return settings::writeFontText(settings::readFontText(text, currentFont()));
    }
    if (key == u"BackColor") {
        const QString text
            = ini.readString(kSection, key, settings::writeColorText(kDefaultBackColor));
        // A BackColor that readColorText rejects, such as teal without the cl prefix, becomes the
        // default and is written back as $00F0F0F0.
        return settings::writeColorText(settings::readColorText(text).value_or(kDefaultBackColor));
    }
    if (key == u"WordWrap")
        return settings::writeBoolText(settings::readBoolText(ini.readString(kSection, key, "0")));
    // Other keys, such as MyDir, are plain text and pass through unchanged, with Temp when absent.
    return ini.readString(kSection, key, QStringLiteral("Temp"));
}

} // namespace

// Each test drives the readers and writers from settings/text_forms.h, either directly or through
// an IniFile in a temporary folder; each data-driven test pairs a _data function that adds rows
// with a function of the same name that QFETCHes them.
class TestTextForms : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstCloseWritesTheDefaultFile()
    {
        // The folder and the Tarv.ini in it go away when the test ends, so each test starts
        // without a settings file.
        QTemporaryDir dir;
        IniFile ini(dir.filePath("Tarv.ini"));
        // The keys are written in this order and the expected text lists them in the same order,
        // so the comparison also checks that the file keeps that order.
        ini.writeString(kSection, "PosSize", settings::writeRectText(kDefaultBounds));
        ini.writeString(kSection, "FontEd", settings::writeFontText(FontValue()));
        ini.writeString(kSection, "BackColor", settings::writeColorText(kDefaultBackColor));
        ini.writeString(kSection, "WordWrap", settings::writeBoolText(false));
        ini.writeString(kSection, "MyDir", "Temp");

        const QStringList expected {
            "[Option]",
            "PosSize=[200,200,800,600]",
            "FontEd=Fixedsys,12,,0,clWindowText,204",
            "BackColor=$00F0F0F0",
            "WordWrap=0",
            "MyDir=Temp",
        };
        // Compares the whole text: one section header, key=value with no blanks around the equals
        // sign, and a newline after every line, the last one included.
        QCOMPARE(QString::fromUtf8(testkit::readBytes(ini.path())), expected.join('\n') + '\n');
    }

    void absentFileGivesTheDefaults()
    {
        QTemporaryDir dir;
        // Nothing is written, so every readString in loadedAndWrittenBack returns the default
        // passed to it.
        const IniFile ini(dir.filePath("Tarv.ini"));
        QCOMPARE(loadedAndWrittenBack(ini, "PosSize"), "[200,200,800,600]");
        // The font falls back to currentFont rather than the default FontValue, so it is compared
        // against that font's own text.
        QCOMPARE(loadedAndWrittenBack(ini, "FontEd"), settings::writeFontText(currentFont()));
        QCOMPARE(loadedAndWrittenBack(ini, "BackColor"), "$00F0F0F0");
        QCOMPARE(loadedAndWrittenBack(ini, "WordWrap"), "0");
        QCOMPARE(loadedAndWrittenBack(ini, "MyDir"), "Temp");
    }

    void storedLines_data()
    {
        QTest::addColumn<QString>("storedLine");
        QTest::addColumn<QString>("result");
        // Each row is named after its stored line, so a failing row reports the line it came from.
        const auto row = [](const char* line, const char* result) {
            QTest::newRow(line) << QString::fromUtf8(line) << QString::fromUtf8(result);
        };
        // Brackets of another kind and blanks around the numbers are accepted; the writer gives
        // square brackets and no blanks.
        row("PosSize=( 10 , 20 , 610 , 420 )", "[10,20,610,420]");
        // Fields the line does not supply keep kDefaultBounds: left and top are read as 10 and 20,
        // and the rest stay 800 and 600.
        row("PosSize=10,20", "[10,200,800,600]");
        // The text after the third comma, 40,50, is not one integer, so the fourth value stays 600
        // instead of taking 40.
        row("PosSize=10,20,30,40,50", "[10,20,30,600]");
        // An opening bracket with no closing one stays with the first field, which then fails to
        // read and keeps 200; the other three fields are read.
        row("PosSize=[10,20,610,420", "[200,20,610,420]");
        row("PosSize=", "[200,200,800,600]");
        // The current font is pitch 2, clRed, character set 0.
        row("FontEd=Courier New;10;bu", "Courier New,10,BU,2,clRed,0");
        // Pink is not a colour, so clRed stays, and the character set after it is not taken
        // either: 204 becomes the current 0.
        row("FontEd=Arial,10,,0,Pink,204", "Arial,10,,0,clRed,0");
        // Colour names match whatever their ASCII case and are written back in their own spelling.
        row("BackColor=clteal", "clTeal");
        // A decimal number equal to a named colour is written back as that name.
        row("BackColor=16777215", "clWhite");
        row("BackColor=teal", "$00F0F0F0");
        // Any integer other than zero is on and writes back as 1, whatever its sign or base.
        row("WordWrap=5", "1");
        row("WordWrap=-1", "1");
        row("WordWrap=0x1", "1");
        // Text that is not an integer is off, even a word such as true.
        row("WordWrap=true", "0");
        row("WordWrap=on", "0");
        // 0x with no digits after it is not an integer, so it is off.
        row("WordWrap=0x", "0");
    }

    void storedLines()
    {
        QFETCH(QString, storedLine);
        QFETCH(QString, result);
        QTemporaryDir dir;
        const IniFile ini(dir.filePath("Tarv.ini"));
        // The file holds only the section header and this one line, so every other key is absent.
        testkit::writeBytes(ini.path(), "[Option]\n" + storedLine.toUtf8() + "\n");
        // The key is the text before the first equals sign of the row's line.
        QCOMPARE(loadedAndWrittenBack(ini, storedLine.section('=', 0, 0)), result);
    }

    void clTealReadsAsItsValue()
    {
        // Neither expected value is 0, so the value_or fallback cannot make a failed read pass.
        QCOMPARE(settings::readColorText(u"clteal").value_or(0), ColorValue(0x00808000));
        QCOMPARE(settings::readColorText(u"16777215").value_or(0), ColorValue(0x00FFFFFF));
    }

    void integerText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint32>("value");
        const auto ok = [](const char* text, qint32 value) {
            QTest::newRow(text) << QString::fromUtf8(text) << true << value;
        };
        // A bad row carries 0 only to fill the value column; integerText reads that column only
        // when the row is valid.
        const auto bad = [](const char* text) {
            QTest::newRow(text) << QString::fromUtf8(text) << false << 0;
        };
        ok("0", 0);
        ok("-0", 0);
        ok("+12", 12);
        ok("   12", 12);
        ok("2147483647", 2147483647);
        // Casting the unsigned pattern gives the most negative qint32 without the literal
        // 2147483648, which does not fit an int.
        ok("-2147483648", qint32(0x80000000u));
        ok("000000000000042", 42);
        // Hex after $ is taken as a 32-bit pattern, so $FFFFFFFF is -1 rather than out of range;
        // leading zeros beyond eight digits are allowed.
        ok("$FFFFFFFF", -1);
        ok("$80000008", qint32(0x80000008u));
        ok("$0000000000ff", 255);
        // A lone x or X introduces hex just as 0x or 0X does.
        ok("x1f", 31);
        ok("X1F", 31);
        ok("0x7fffffff", 2147483647);
        ok("0X10", 16);
        // Leading blanks are skipped, but only spaces and only before the number: a trailing space
        // or a leading tab fails.
        ok("  $10", 16);
        bad("");
        bad("   ");
        bad("+");
        bad("-");
        bad("2147483648");
        bad("-2147483649");
        bad("99999999999999999999");
        // Nine significant hex digits need more than 32 bits, so this fails.
        bad("$100000000");
        bad("12 ");
        bad("\t12");
        // A sign cannot be combined with any hex prefix, whichever comes first.
        bad("-$5");
        bad("+0x5");
        bad("$-1");
        bad("$");
        bad("x");
        bad("0x");
        bad("0x 1");
        bad("1e3");
        bad("12a");
        bad("$fg");
        bad("\xD9\xA1"); // ARABIC-INDIC DIGIT ONE is not a digit here
    }

    void integerText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint32, value);
        const std::optional<qint32> read = settings::readIntegerText(text);
        QCOMPARE(read.has_value(), valid);
        if (valid) {
            QCOMPARE(*read, value);
            // The writer's text must also read back to the value; -7 is no row's expected value,
            // so a failed read cannot pass.
            QCOMPARE(
                settings::readIntegerText(settings::writeIntegerText(value)).value_or(-7), value);
        }
    }

    void rectText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        const auto row = [](const char* text, const char* result) {
            QTest::newRow(text) << QString::fromUtf8(text) << QString::fromUtf8(result);
        };
        row("[1,2,3,4]", "[1,2,3,4]");
        row("1,2,3,4", "[1,2,3,4]");
        row("{1,2,3,4)", "[1,2,3,4]");
        // Each field is read as integer text, so signs and both hex prefixes work here: $10 is 16
        // and x20 is 32.
        row("(-1,-2,$10,x20]", "[-1,-2,16,32]");
        row("[]", "[200,200,800,600]");
        row("[", "[200,200,800,600]");
        // A lone value with no comma is not taken at all, while 10 followed by a comma sets left
        // and leaves the rest as defaults.
        row("10", "[200,200,800,600]");
        row("10,", "[10,200,800,600]");
        row(",,,", "[200,200,800,600]");
        // An overlong number keeps its first ten characters: 12345678901 becomes 1234567890, and
        // with a minus sign the ten include the sign, giving -123456789.
        row("[12345678901,2,3,4]", "[1234567890,2,3,4]");
        row("-12345678901,2,3,4", "[-123456789,2,3,4]");
        // Blanks around the field go before the ten-character cut, so the digits still give
        // 1234567890.
        row("  12345678901  ,2,3,4", "[1234567890,2,3,4]");
        // Tabs and control characters up to 0x1F around a field are trimmed like spaces.
        row("\t5\t,\x01"
            "6\x1F,7,8",
            "[5,6,7,8]");
        row("1,2,3,4,", "[1,2,3,600]");
        // A blank after the closing bracket leaves both brackets in the text, so the first and
        // last fields fail to read and keep 200 and 600.
        row("[1,2,3,4] ", "[200,2,3,600]");
        // Each field fails on its own: a and b keep 200 and 800, while 2 and 4 are read.
        row("a,2,b,4", "[200,2,800,4]");
        // A blank inside a field makes it unreadable, so 1 2 fails, left stays 200, and 5 is the
        // fourth value.
        row("1 2,3,4,5", "[200,3,4,5]");
    }

    void rectText()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QCOMPARE(settings::writeRectText(settings::readRectText(text, kDefaultBounds)), result);
    }

    void fontText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        const auto row = [](const char* text, const char* result) {
            QTest::newRow(text) << QString::fromUtf8(text) << QString::fromUtf8(result);
        };
        // The current font is "Fixedsys,12,,2,clRed,0".
        row("", "Fixedsys,12,,2,clRed,0");
        row("Arial", "Arial,12,,2,clRed,0");
        row(" Courier New , 9 ", "Courier New,9,,2,clRed,0");
        // An empty face keeps the current face.
        row(",14", "Fixedsys,14,,2,clRed,0");
        // An empty size keeps 12, and style letters are upper-cased.
        row("a,,b", "a,12,B,2,clRed,0");
        // Only B, I, U and S count as style letters, in any case: Underline holds u and i, so it
        // gives IU, and the writer orders styles as B, I, U, S.
        row("X,abc,Underline", "X,12,IU,2,clRed,0");
        row("X,10,sUbI", "X,10,BIUS,2,clRed,0");
        row("X,10,\xC4\xB1", "X,10,,2,clRed,0"); // dotless i upper-cases to I outside ASCII only
        // The character set is kept to one byte: 300 is written as 44, that is 300 minus 256.
        row("X,10,,1,clBlue,300", "X,10,,1,clBlue,44");
        row("X,10,,0,$80000008,$CC", "X,10,,0,clWindowText,204");
        row("X,10,,0,,5", "X,10,,0,clRed,0");
        // An unreadable pitch keeps the current 2 but reading goes on, so clNone and 186 are still
        // taken, unlike after an unreadable colour.
        row("X,10,,zz,clNone,186", "X,10,,2,clNone,186");
        row("X,10,,0,clBlue,", "X,10,,0,clBlue,0");
        row("X,10,,0,clBlue,,", "X,10,,0,clBlue,0");
        // Fields after the sixth are ignored.
        row("X,10,,0,clBlue,161,7,extra", "X,10,,0,clBlue,161");
        // Semicolons and commas may be mixed in one line.
        row("X;10,B;1;clLime;0", "X,10,B,1,clLime,0");
        // A 36-character face is cut to its first 31 characters.
        row("123456789012345678901234567890123456",
            "1234567890123456789012345678901,12,,2,clRed,0");
    }

    void fontText()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QCOMPARE(settings::writeFontText(settings::readFontText(text, currentFont())), result);
    }

    void fontWriterGivesStylesInOrder()
    {
        // Every field differs from the default font, so the round trip below checks each one.
        FontValue font;
        font.face = "Courier New";
        font.points = -9;
        font.strikeOut = font.underline = font.italic = font.bold = true;
        font.pitch = 1;
        font.color = 0x00123456;
        font.charset = 0;
        QCOMPARE(settings::writeFontText(font), "Courier New,-9,BIUS,1,$00123456,0");
        // Reading the writer's text back over a default fallback gives the same font, so no field
        // of the result comes from the fallback.
        QCOMPARE(settings::readFontText(settings::writeFontText(font), FontValue()), font);
    }

    void colorText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<ColorValue>("value");
        const auto ok = [](const char* text, ColorValue value) {
            QTest::newRow(text) << QString::fromUtf8(text) << true << value;
        };
        const auto bad = [](const char* text) {
            QTest::newRow(text) << QString::fromUtf8(text) << false << ColorValue(0);
        };
        ok("clTeal", 0x00808000);
        ok("CLTEAL", 0x00808000);
        ok("clBlack", 0);
        ok("clWhite", 0x00FFFFFF);
        ok("clScrollBar", 0x80000000);
        ok("clwindowtext", 0x80000008);
        ok("clInfoBk", 0x80000018);
        ok("cl3DDkShadow", 0x80000015);
        ok("clNone", 0x1FFFFFFF);
        ok("$80000008", 0x80000008);
        ok("$FFFFFFFF", 0xFFFFFFFF);
        // Signed integer text is accepted too: -1 has the same 32 bits as $FFFFFFFF.
        ok("-1", 0xFFFFFFFF);
        ok("15790320", 15790320);
        bad("teal");
        bad("");
        // Names are matched exactly, with no trimming on either side.
        bad("clTeal ");
        bad(" clTeal");
        bad("Pink");
        bad("clBlac\xE2\x84\xAA"); // KELVIN SIGN folds to k only outside ASCII
    }

    void colorText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(ColorValue, value);
        const std::optional<ColorValue> read = settings::readColorText(text);
        QCOMPARE(read.has_value(), valid);
        if (valid)
            QCOMPARE(*read, value);
    }

    void colorWriter_data()
    {
        QTest::addColumn<ColorValue>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("light grey") << ColorValue(15790320) << "$00F0F0F0";
        QTest::newRow("black") << ColorValue(0) << "clBlack";
        QTest::newRow("red") << ColorValue(0x000000FF) << "clRed";
        QTest::newRow("window text") << ColorValue(0x80000008) << "clWindowText";
        QTest::newRow("info background") << ColorValue(0x80000018) << "clInfoBk";
        // The next value after clInfoBk has no name, so it is written in the $ form.
        QTest::newRow("beyond the system colours") << ColorValue(0x80000019) << "$80000019";
        QTest::newRow("none") << ColorValue(0x1FFFFFFF) << "clNone";
        QTest::newRow("upper-case digits") << ColorValue(0xABCDEF12) << "$ABCDEF12";
        // The $ form always has eight upper-case hex digits, zero-padded on the left.
        QTest::newRow("leading zeros") << ColorValue(0x00000001) << "$00000001";
    }

    void colorWriter()
    {
        QFETCH(ColorValue, value);
        QFETCH(QString, text);
        QCOMPARE(settings::writeColorText(value), text);
        // Each written text must also read back to its value; 0xDEAD is no row's value, so a
        // failed read cannot pass.
        QCOMPARE(settings::readColorText(text).value_or(0xDEADu), value);
    }

    void boolText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("on");
        // The rows follow the integer rules: text that reads as a nonzero integer is on, and text
        // that does not read, such as one with a trailing blank, 00x1, -0x1 or the overflowing
        // $100000000, is off.
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("0X10") << "0X10" << true;
        QTest::newRow("0x0") << "0x0" << false;
        QTest::newRow("0x00000000F") << "0x00000000F" << true;
        QTest::newRow("x1") << "x1" << true;
        QTest::newRow("leading blank") << " 1" << true;
        QTest::newRow("trailing blank") << "1 " << false;
        QTest::newRow("00x1") << "00x1" << false;
        QTest::newRow("-0x1") << "-0x1" << false;
        QTest::newRow("$100000000") << "$100000000" << false;
    }

    void boolText()
    {
        QFETCH(QString, text);
        QFETCH(bool, on);
        QCOMPARE(settings::readBoolText(text), on);
    }
};

// Runs the tests without creating a QApplication, since none of them needs one.
QTEST_APPLESS_MAIN(TestTextForms)
#include "test_text_forms.moc"
