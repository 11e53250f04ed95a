// SPDX-License-Identifier: GPL-3.0-or-later
// Plain-text files in the code page they were read in, through the real window: which files show
// as UTF-8, that an unchanged file is saved back byte for byte, what a user types into a UTF-8 file
// is saved, and where the code page shows.
#include "document/file_forms.h"
#include "editor/redit.h"
#include "platform/cp1251.h"
#include "platform/status_bar.h"
#include "testkit/testkit.h"
#include "window/main_window.h"

#include <QAccessible>
#include <QStringEncoder>
#include <QTest>

using testkit::Fixture;
using Kind = testkit::ScriptedDialogs::Kind;

namespace {

constexpr int kNamePanel = 4;
constexpr int kCodePagePanel = 5;

QByteArray utf8(const char* text) { return QByteArray(text); }

// Lines of UTF-8 text well beyond the part a large file shows first; `tail` ends it.
QByteArray largeUtf8(const QByteArray& tail)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < 900'000; ++i)
        bytes += "Строка " + QByteArray::number(i) + " текста, € and a line of text\r\n";
    return bytes + tail;
}

// The code page panel as a user and a screen reader meet it: its text while shown, else empty.
QString shownCodePage(TForm1& form)
{
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(form.SBar);
    const bool shown = form.SBar->isPanelVisible(kCodePagePanel);
    if (bar->childCount() != (shown ? 6 : 5))
        return QStringLiteral("accessible panels: %1").arg(bar->childCount());
    if (!shown)
        return QString();
    const QString name = bar->child(5)->text(QAccessible::Name);
    return name == form.SBar->panelText(kCodePagePanel) ? name : QStringLiteral("named ") + name;
}

// Decodes a file as the part loader does, its parts cut after the first line feed from every
// `partSize` bytes on: returns the text and the code page, and how often the text was read again.
struct Decoded {
    QString text;
    platform::CodePage codePage;
    int readAgain = 0;
};
Decoded decodeDeciding(const QByteArray& bytes, qsizetype partSize)
{
    auto decoder = fileforms::TextDecoder::deciding(bytes, std::nullopt);
    Decoded result { {}, platform::CodePage::Windows1251 };
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype lineFeed = bytes.indexOf('\n', qMin(at + partSize, bytes.size() - 1));
        const qsizetype end = lineFeed < 0 ? bytes.size() : lineFeed + 1;
        const QString part = decoder.decode(QByteArrayView(bytes).sliced(at, end - at));
        if (decoder.readAgain()) {
            ++result.readAgain;
            result.text = decoder.decode(QByteArrayView(bytes).first(end));
        } else {
            result.text += part;
        }
        at = end;
    }
    result.codePage = decoder.codePage();
    return result;
}

} // namespace

class TestFileCodePages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The file's bytes (CR LF line breaks, as a save writes them), the text shown and the code
    // page panel; a save of the unchanged text writes the same bytes back.
    void openAndSaveBackUnchanged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text"); // empty: the bytes as Windows-1251
        QTest::addColumn<QString>("codePage"); // the panel; empty: not shown
        const QString utf = QStringLiteral("UTF-8");
        QTest::newRow("UTF-8 Cyrillic") << utf8("Привет,\r\nмир") << u"Привет,\nмир"_qs << utf;
        QTest::newRow("byte-order mark")
            << utf8("\xEF\xBB\xBFПривет\r\n") << u"Привет\n"_qs << QStringLiteral("UTF-8 с BOM");
        QTest::newRow("byte-order mark, ASCII")
            << utf8("\xEF\xBB\xBFplain") << u"plain"_qs << QStringLiteral("UTF-8 с BOM");
        QTest::newRow("ASCII only") << utf8("plain\r\ntext\r\n") << QString() << QString();
        qsizetype bad = 0;
        QTest::newRow("Windows-1251 Cyrillic")
            << platform::encodeCp1251(u"Привет, мир"_qs, &bad) << QString() << QString();
        QTest::newRow("Windows-1251 that is valid UTF-8")
            << platform::encodeCp1251(u"Рё"_qs, &bad) << u"и"_qs << utf;
        QTest::newRow("sequence cut at the end") << utf8("Привет\xD0") << QString() << QString();
        QTest::newRow("overlong") << utf8("ж\xC0\xAF") << QString() << QString();
        QTest::newRow("surrogate") << utf8("ж\xED\xA0\x80") << QString() << QString();
        QTest::newRow("large UTF-8, in parts")
            << largeUtf8("конец") << QString::fromUtf8(largeUtf8("конец")).replace("\r\n", "\n")
            << utf;
        QTest::newRow("invalid only after the first loading part")
            << largeUtf8("\xFF\r\n") << QString() << QString();
        QTest::newRow("large, ASCII first part, UTF-8 at the end")
            << QByteArray("ASCII line of text\r\n").repeated(30000) + utf8("ж")
            << QString::fromUtf8(QByteArray("ASCII line of text\n").repeated(30000) + utf8("ж"))
            << utf;
        // Each single-byte page and UTF-16 shows its name; the text reads as Russian.
        const QString russian = u"Съешь же ещё этих мягких французских булок,\nда выпей чаю"_qs;
        QString crLf = russian;
        crLf.replace(u"\n"_qs, u"\r\n"_qs);
        const std::pair<const char*, const char*> pages[]
            = { { "KOI8-R", "KOI8-R" }, { "IBM866", "CP866" }, { "ISO-8859-5", "ISO-8859-5" },
                  { "x-mac-cyrillic", "Mac Cyrillic" }, { "UTF-16LE", "UTF-16 LE" },
                  { "UTF-16BE", "UTF-16 BE" } };
        for (const auto& [codec, name] : pages) {
            QStringEncoder encoder(codec, QStringConverter::Flag::WriteBom);
            QTest::newRow(name) << QByteArray(encoder.encode(crLf)) << russian
                                << QString::fromLatin1(name);
        }
        const QString largeRussian = QString(russian + u"\n"_qs).repeated(10000);
        QString largeCrLf = largeRussian;
        largeCrLf.replace(u"\n"_qs, u"\r\n"_qs);
        QTest::newRow("large KOI8-R, in parts")
            << QByteArray(QStringEncoder("KOI8-R").encode(largeCrLf)) << largeRussian
            << QStringLiteral("KOI8-R");
        QTest::newRow("large UTF-16 LE") << QByteArray(
            QStringEncoder("UTF-16LE", QStringConverter::Flag::WriteBom).encode(largeCrLf))
                                         << largeRussian << QStringLiteral("UTF-16 LE");
    }
    void openAndSaveBackUnchanged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QString, codePage);
        Fixture f;
        const QString path = f.write(QStringLiteral("a.txt"), bytes);
        TForm1& form = f.start({ path });
        QTRY_VERIFY(!form.REdit->isLoading());
        // Never half in one code page and half in the other.
        // The text as it is (the fixture's text() shows a non-breaking space as a blank).
        QCOMPARE(form.REdit->wholeText(u"\n"),
            text.isEmpty() ? platform::decodeCp1251(QByteArray(bytes).replace("\r\n", "\n"))
                           : text);
        QCOMPARE(shownCodePage(form), codePage);
        QCOMPARE(f.panel(kNamePanel), QLatin1Char(' ') + path);
        QCOMPARE(
            form.SBar->panelRect(kNamePanel).right() == form.SBar->width() - 1, codePage.isEmpty());
        f.key(Qt::Key_F2); // Save, also of an unchanged text
        QCOMPARE(f.dialogs.errors(), QStringList());
        QCOMPARE(testkit::readBytes(path), bytes);
        QCOMPARE(shownCodePage(form), codePage);
    }

    // A large file's code page, decided part by part as it loads, is the one its whole bytes
    // read as, and so is its text; the text is read again only where a file shown as UTF-8
    // turns out not to be.
    void decidingPartByPartAgreesWithTheWholeFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("readAgain"); // with parts of 16 bytes
        QTest::addColumn<platform::CodePage>("codePage"); // of the whole file
        const QByteArray ascii = "plain line\r\n";
        QTest::newRow("ASCII only") << ascii.repeated(8) << 0 << platform::CodePage::Windows1251;
        QTest::newRow("UTF-8 from the start")
            << utf8("Привет\r\n").repeated(8) << 0 << platform::CodePage::Utf8;
        QTest::newRow("ASCII, then UTF-8")
            << ascii.repeated(8) + utf8("ж\r\n") << 0 << platform::CodePage::Utf8;
        QTest::newRow("ASCII, then Windows-1251") << ascii.repeated(8) + "\xE6\r\n"
                                                  << 0 << platform::CodePage::Windows1251;
        QTest::newRow("ASCII, then UTF-8, then invalid") << ascii.repeated(4) + utf8("ж\r\n")
                + ascii.repeated(4) + "\xE6" << 1 << platform::CodePage::Windows1251;
        QTest::newRow("UTF-8, invalid in the last byte")
            << utf8("ж\r\n").repeated(20) + "\xD0" << 1 << platform::CodePage::Windows1251;
        QTest::newRow("byte-order mark and ASCII")
            << "\xEF\xBB\xBF" + ascii.repeated(8) << 0 << platform::CodePage::Utf8WithBom;
        QTest::newRow("byte-order mark, invalid later")
            << "\xEF\xBB\xBF" + ascii.repeated(8) + "\xFF" << 1 << platform::CodePage::Windows1251;
        QTest::newRow("invalid in the first part")
            << "\xFF" + utf8("ж\r\n").repeated(8) << 0 << platform::CodePage::Windows1251;
        const QByteArray koi8 = QStringEncoder("KOI8-R").encode(u"Съешь же ещё этих булок\r\n"_qs);
        QTest::newRow("ASCII, then KOI8-R")
            << ascii.repeated(8) + koi8.repeated(4) << 0 << platform::CodePage::Koi8R;
        QTest::newRow("UTF-8, then KOI8-R") << utf8("ж\r\n") + ascii.repeated(8) + koi8.repeated(4)
                                            << 1 << platform::CodePage::Koi8R;
        QTest::newRow("UTF-16 LE")
            << QByteArray("\xFF\xFEz\0\n\0\x0A\x04", 8) << 0 << platform::CodePage::Utf16Le;
    }
    void decidingPartByPartAgreesWithTheWholeFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, readAgain);
        QFETCH(platform::CodePage, codePage);
        const platform::CodePage whole = platform::detectCodePage(bytes);
        QCOMPARE(whole, codePage);
        const QString text = fileforms::TextDecoder(whole).decode(bytes);
        for (const qsizetype partSize : { 1, 16, 1000 }) {
            const Decoded decoded = decodeDeciding(bytes, partSize);
            QCOMPARE(decoded.codePage, whole);
            QCOMPARE(decoded.text, text);
            if (partSize == 16)
                QCOMPARE(decoded.readAgain, readAgain);
        }
    }

    // The window shows a large file's first part as UTF-8; a late invalid byte makes the whole
    // text Windows-1251 before the user can act on it, unmodified and with nothing to undo.
    void lateInvalidByteShowsTheWholeFileAsWindows1251()
    {
        Fixture f;
        const QByteArray bytes = largeUtf8("\xFF\r\n");
        const QString path = f.write(QStringLiteral("a.txt"), bytes);
        TForm1& form = f.start({ path });
        QVERIFY(form.REdit->isLoading());
        QCOMPARE(shownCodePage(form), QStringLiteral("UTF-8"));
        QVERIFY(f.text().startsWith(u"Строка 0 текста, €"_qs));
        QTRY_VERIFY(!form.REdit->isLoading());
        QCOMPARE(form.REdit->wholeText(), platform::decodeCp1251(bytes));
        QCOMPARE(shownCodePage(form), QString());
        QCOMPARE(f.panel(2), QString());
        QVERIFY(!form.REdit->document()->isUndoAvailable());
        QCOMPARE(form.REdit->caretPos().line, 0);
    }

    // LF line breaks are written as CR LF, in UTF-8 as in Windows-1251; the mark stays.
    void lineBreaksAsideTheBytesStay()
    {
        Fixture f;
        const QString path = f.write(QStringLiteral("a.txt"), utf8("\xEF\xBB\xBFж\nё\n"));
        f.start({ path });
        f.key(Qt::Key_F2);
        QCOMPARE(testkit::readBytes(path), utf8("\xEF\xBB\xBFж\r\nё\r\n"));
    }

    // Every character a user types can be saved into a UTF-8 file, the euro sign included.
    void typedEuroIsSavedAsUtf8()
    {
        Fixture f;
        const QString path = f.write(QStringLiteral("a.txt"), utf8("Цена\r\n"));
        f.start({ path });
        f.key(Qt::Key_End);
        f.type(QStringLiteral(" 5 € ✓"));
        f.key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(f.dialogs.errors(), QStringList());
        QCOMPARE(testkit::readBytes(path), utf8("Цена 5 € ✓\r\n"));
    }

    // The statistics count characters, not bytes: "Привет," and "мир" are 10 of them.
    void statisticsCountCharacters()
    {
        Fixture f;
        const QString path = f.write(QStringLiteral("a.txt"), utf8("Привет,\r\nмир\r\n"));
        f.start({ path });
        QCOMPARE(f.panel(1), QStringLiteral("2 : 10"));
    }

    // Half a surrogate pair (from a broken paste) is the one thing UTF-8 cannot hold: the save
    // names it and writes nothing.
    void loneSurrogateIsRefused()
    {
        Fixture f;
        const QString path = f.write(QStringLiteral("a.txt"), utf8("ж\r\n"));
        TForm1& form = f.start({ path });
        form.REdit->moveCursor(QTextCursor::End);
        form.REdit->insertPlainText(QString(QChar(0xD800)));
        f.key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(f.dialogs.errors().size(), 1);
        QVERIFY2(f.dialogs.errors().first().contains(
                     QStringLiteral("(U+D800) в строке 2 нельзя сохранить в кодировке UTF-8")),
            qPrintable(f.dialogs.errors().first()));
        QCOMPARE(testkit::readBytes(path), utf8("ж\r\n"));
    }

    // Save As keeps the document's code page; New is Windows-1251, and its file has no panel.
    void saveAsKeepsTheCodePageAndNewIsWindows1251()
    {
        Fixture f;
        const QString path = f.write(QStringLiteral("a.txt"), utf8("\xEF\xBB\xBFж"));
        TForm1& form = f.start({ path });
        f.dialogs.files.push_back(f.path(QStringLiteral("b.txt")));
        f.key(Qt::Key_S, Qt::AltModifier);
        QCOMPARE(testkit::readBytes(f.path(QStringLiteral("b.txt"))), utf8("\xEF\xBB\xBFж"));
        QCOMPARE(shownCodePage(form), QStringLiteral("UTF-8 с BOM"));

        f.key(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(shownCodePage(form), QString());
        f.type(QStringLiteral("ж"));
        f.dialogs.files.push_back(f.path(QStringLiteral("c.txt")));
        f.key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(testkit::readBytes(f.path(QStringLiteral("c.txt"))), QByteArray("\xE6"));
        QCOMPARE(shownCodePage(form), QString());
    }

    // Opening a Windows-1251 file after a UTF-8 one takes the panel away again.
    void openAnotherFileTakesItsCodePage()
    {
        Fixture f;
        const QString a = f.write(QStringLiteral("a.txt"), utf8("ж"));
        const QString b = f.write(QStringLiteral("b.txt"), QByteArray("\xE6"));
        TForm1& form = f.start({ a });
        QCOMPARE(shownCodePage(form), QStringLiteral("UTF-8"));
        f.dialogs.files.push_back(b);
        f.key(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(f.dialogs.count(Kind::Open), 1);
        QCOMPARE(f.text(), u"ж"_qs);
        QCOMPARE(shownCodePage(form), QString());
    }
};

QTEST_MAIN(TestFileCodePages)
#include "test_file_code_pages.moc"
