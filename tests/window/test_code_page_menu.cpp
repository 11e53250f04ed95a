// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar's code-page menu through the real window: what it offers and checks, reading a
// file again in another code page, saving in another one, and what each refuses.
#include "editor/redit.h"
#include "platform/code_page.h"
#include "platform/cp1251.h"
#include "platform/status_bar.h"
#include "testkit/testkit.h"
#include "window/main_window.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

using testkit::Fixture;
using Kind = testkit::ScriptedDialogs::Kind;
using platform::CodePage;
using platform::MessageAnswer;

namespace {

constexpr int kModifiedPanel = 2;
constexpr int kCodePagePanel = 5;
const QString kRussian
    = QStringLiteral("Съешь же ещё этих мягких французских булок,\nда выпей чаю");
// Ukrainian text with the letters that KOI8-U holds and KOI8-R does not (і ї є ґ, І Ї Є Ґ).
const QString kUkrainian = QStringLiteral("Перелік авторів і їхніх творів подано в кінці "
                                          "книги.\nЄвген, Ґалаґан та Іван читають Її листи");

QByteArray encoded(const char* codec, const QString& text, bool mark = false)
{
    QStringEncoder encoder(
        codec, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    QString crLf = text;
    return encoder.encode(crLf.replace(u'\n', QStringLiteral("\r\n")));
}

// The code-page panel as a user sees it: empty while hidden.
QString codePagePanel(TForm1& form)
{
    return form.SBar->isPanelVisible(kCodePagePanel) ? form.SBar->panelText(kCodePagePanel)
                                                     : QString();
}

// Opens the menu with a right click on the status bar, as a user does; returns it open.
QMenu* openMenu(TForm1& form)
{
    const QPoint at(10, form.SBar->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, form.SBar->mapToGlobal(at));
    QApplication::sendEvent(form.SBar, &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QMenu* list(TForm1& form, const char* name)
{
    return form.SBar->findChild<QMenu*>(QStringLiteral("CodePageMenu"))
        ->findChild<QMenu*>(QString::fromLatin1(name));
}

// Chooses a code page in one of the two lists ("ReadInCodePage", "SaveInCodePage") as a click on
// its item would: the menu opens, closes, and the item acts.
void choose(TForm1& form, const char* listName, CodePage codePage)
{
    QMenu* menu = openMenu(form);
    QVERIFY(menu);
    menu->close();
    QAction* action
        = list(form, listName)
              ->findChild<QAction*>(QString::fromLatin1(platform::codePageKey(codePage)));
    QVERIFY(action);
    QVERIFY(action->isEnabled() && list(form, listName)->menuAction()->isEnabled());
    action->trigger();
}

// The checked item of a list, by its text; empty when none is.
QString checked(TForm1& form, const char* listName)
{
    for (const QAction* action : list(form, listName)->actions()) {
        if (action->isChecked())
            return action->text();
    }
    return QString();
}

// Lines of text beyond the part a large file shows first.
QString largeRussian() { return QString(kRussian + u'\n').repeated(12000); }

} // namespace

Q_DECLARE_METATYPE(platform::CodePage)

class TestCodePageMenu : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A right click opens two lists of the ten code pages, the document's checked in both; a
    // screen reader reads their texts, and the bar offers to open the menu.
    void menuOffersTheCodePages()
    {
        Fixture f;
        const QString path = f.write(QStringLiteral("a.txt"), encoded("KOI8-R", kRussian));
        TForm1& form = f.start({ path });
        QMenu* menu = openMenu(form);
        QVERIFY(menu);
        QCOMPARE(menu->objectName(), QStringLiteral("CodePageMenu"));
        QStringList titles;
        for (const QAction* action : menu->actions())
            titles << action->text();
        // The code-page lists come first; the menu's other commands follow them.
        QCOMPARE(titles.mid(0, 2), (QStringList { "Читать в кодировке", "Сохранять в кодировке" }));
        QVERIFY(titles.contains(QStringLiteral("Недавние файлы")));
        QVERIFY(titles.contains(QStringLiteral("Проверка орфографии")));
        const QStringList names { "Windows-1251", "KOI8-R", "KOI8-U", "CP866", "ISO-8859-5",
            "Mac Cyrillic", "UTF-8", "UTF-8 с BOM", "UTF-16 LE", "UTF-16 BE" };
        for (const char* name : { "ReadInCodePage", "SaveInCodePage" }) {
            QStringList texts;
            for (const QAction* action : list(form, name)->actions()) {
                texts << action->text();
                QVERIFY(action->isEnabled());
            }
            QCOMPARE(texts, names);
            QCOMPARE(checked(form, name), QStringLiteral("KOI8-R"));
        }
        menu->close();

        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(form.SBar);
        QVERIFY(!bar->text(QAccessible::Description).isEmpty());
        QAccessibleActionInterface* actions = bar->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
        actions->doAction(QAccessibleActionInterface::showMenuAction());
        QCOMPARE(QApplication::activePopupWidget(), menu);
        QAccessibleInterface* item
            = QAccessible::queryAccessibleInterface(list(form, "ReadInCodePage"))->child(1);
        QCOMPARE(item->text(QAccessible::Name), QStringLiteral("KOI8-R"));
        menu->close();
    }

    // A Ukrainian file from Unix, in KOI8-U: read as such (not as KOI8-R, where its і ї є ґ are
    // box drawing), named in the panel and checked in both lists; saved back byte for byte, and
    // with a typed letter that only KOI8-U holds.
    void koi8uFileOpensAndSavesBack()
    {
        Fixture f;
        const QByteArray bytes = encoded("KOI8-U", kUkrainian);
        const QString path = f.write(QStringLiteral("a.txt"), bytes);
        TForm1& form = f.start({ path });
        QTRY_VERIFY(!form.REdit->isLoading());
        QCOMPARE(form.REdit->wholeText(u"\n"), kUkrainian);
        QCOMPARE(codePagePanel(form), QStringLiteral("KOI8-U"));
        openMenu(form)->close();
        QCOMPARE(checked(form, "ReadInCodePage"), QStringLiteral("KOI8-U"));
        QCOMPARE(checked(form, "SaveInCodePage"), QStringLiteral("KOI8-U"));
        f.key(Qt::Key_F2);
        QCOMPARE(f.dialogs.errors(), QStringList());
        QCOMPARE(testkit::readBytes(path), bytes);
        f.key(Qt::Key_End, Qt::ControlModifier);
        f.type(QStringLiteral("ї"));
        f.key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(f.dialogs.errors(), QStringList());
        QCOMPARE(testkit::readBytes(path), encoded("KOI8-U", kUkrainian + u"ї"_qs));
        QCOMPARE(codePagePanel(form), QStringLiteral("KOI8-U"));
    }

    // An unnamed document has no file to read again; a Rich Text one has no code page.
    void readingAgainNeedsAPlainTextFile()
    {
        Fixture f;
        TForm1& form = f.start();
        QMenu* menu = openMenu(form);
        QVERIFY(!list(form, "ReadInCodePage")->menuAction()->isEnabled());
        QVERIFY(list(form, "SaveInCodePage")->menuAction()->isEnabled());
        QCOMPARE(checked(form, "SaveInCodePage"), QStringLiteral("Windows-1251"));
        menu->close();
        const QString rtf = f.write(QStringLiteral("a.rtf"), "{\\rtf1 text}");
        f.dialogs.files.push_back(rtf);
        f.key(Qt::Key_O, Qt::ControlModifier);
        menu = openMenu(form);
        QVERIFY(!list(form, "ReadInCodePage")->menuAction()->isEnabled());
        QVERIFY(!list(form, "SaveInCodePage")->menuAction()->isEnabled());
        menu->close();
    }

    // Reading again in the chosen code page: the text, the panel and the check follow it, the
    // document is as a file just opened, and a save gives the file's bytes back.
    void readAgain_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("detected"); // the panel before; empty: hidden
        QTest::addColumn<CodePage>("chosen");
        QTest::addColumn<QString>("text"); // empty: the bytes as Windows-1251
        QTest::addColumn<QString>("panel");
        QTest::newRow("KOI8-R read as Windows-1251")
            << encoded("KOI8-R", kRussian) << u"KOI8-R"_qs << CodePage::Windows1251 << QString()
            << QString();
        QTest::newRow("Windows-1251 read as KOI8-R")
            << encoded("windows-1251", kRussian) << QString() << CodePage::Koi8R
            << QString(QStringDecoder("KOI8-R").decode(encoded("windows-1251", kRussian)))
                   .replace(u"\r\n"_qs, u"\n"_qs)
            << u"KOI8-R"_qs;
        QTest::newRow("KOI8-U read as KOI8-R: box drawing for і ї є ґ")
            << encoded("KOI8-U", kUkrainian) << u"KOI8-U"_qs << CodePage::Koi8R
            << QString(QStringDecoder("KOI8-R").decode(encoded("KOI8-U", kUkrainian)))
                   .replace(u"\r\n"_qs, u"\n"_qs)
            << u"KOI8-R"_qs;
        QTest::newRow("KOI8-R read as KOI8-U") << encoded("KOI8-R", kRussian) << u"KOI8-R"_qs
                                               << CodePage::Koi8U << kRussian << u"KOI8-U"_qs;
        QTest::newRow("UTF-16 LE without the mark")
            << encoded("UTF-16LE", kRussian) << QString() << CodePage::Utf16Le << kRussian
            << u"UTF-16 LE"_qs;
        QTest::newRow("UTF-16 BE, its mark kept")
            << encoded("UTF-16BE", kRussian, true) << u"UTF-16 BE"_qs << CodePage::Utf16Be
            << kRussian << u"UTF-16 BE"_qs;
        // A lone surrogate is a flaw that UTF-16 keeps as it is: the file reads as its mark says,
        // and a save without an edit writes it back (read as Windows-1251, each line break
        // 0D 00 0A 00 was written as 0D 0A 00 0D 0A 00).
        QTest::newRow("UTF-16 LE with a lone surrogate")
            << encoded("UTF-16LE", u"line 1\nx"_qs, true) + QByteArray("\x00\xD8", 2)
                + encoded("UTF-16LE", u"y\nline 3\n"_qs)
            << u"UTF-16 LE"_qs << CodePage::Utf16Le
            << u"line 1\nx"_qs + QChar(0xD800) + u"y\nline 3\n"_qs << u"UTF-16 LE"_qs;
        QTest::newRow("UTF-16 BE with a lone surrogate, read as the mark says")
            << QByteArray("\xFE\xFF\0a\xDC\x00\0b", 8) << u"UTF-16 BE"_qs << CodePage::Utf16Be
            << u"a"_qs + QChar(0xDC00) + u"b"_qs << u"UTF-16 BE"_qs;
        QTest::newRow("UTF-8 chosen, the file has the mark")
            << encoded("UTF-8", kRussian, true) << u"UTF-8 с BOM"_qs << CodePage::Utf8 << kRussian
            << u"UTF-8 с BOM"_qs;
        QTest::newRow("UTF-8 с BOM chosen, the file has none")
            << encoded("UTF-8", kRussian) << u"UTF-8"_qs << CodePage::Utf8WithBom << kRussian
            << u"UTF-8"_qs;
        QTest::newRow("large CP866 read as KOI8-R, in parts")
            << encoded("IBM866", largeRussian()) << u"CP866"_qs << CodePage::Koi8R
            << QString(QStringDecoder("KOI8-R").decode(encoded("IBM866", largeRussian())))
                   .replace(u"\r\n"_qs, u"\n"_qs)
            << u"KOI8-R"_qs;
        QTest::newRow("large UTF-16 LE without the mark, in parts")
            << encoded("UTF-16LE", largeRussian()) << QString() << CodePage::Utf16Le
            << largeRussian() << u"UTF-16 LE"_qs;
    }
    void readAgain()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, detected);
        QFETCH(CodePage, chosen);
        QFETCH(QString, text);
        QFETCH(QString, panel);
        Fixture f;
        const QString path = f.write(QStringLiteral("a.txt"), bytes);
        TForm1& form = f.start({ path });
        QTRY_VERIFY(!form.REdit->isLoading());
        QCOMPARE(codePagePanel(form), detected);
        choose(form, "ReadInCodePage", chosen);
        QCOMPARE(f.dialogs.errors(), QStringList());
        QTRY_VERIFY(!form.REdit->isLoading());
        QCOMPARE(form.REdit->wholeText(u"\n"),
            text.isEmpty() ? platform::decodeCp1251(QByteArray(bytes).replace("\r\n", "\n"))
                           : text);
        QCOMPARE(codePagePanel(form), panel);
        QCOMPARE(f.panel(kModifiedPanel), QString());
        QVERIFY(!form.REdit->document()->isUndoAvailable());
        openMenu(form)->close();
        QCOMPARE(checked(form, "ReadInCodePage"), panel.isEmpty() ? u"Windows-1251"_qs : panel);
        f.key(Qt::Key_F2);
        QCOMPARE(f.dialogs.errors(), QStringList());
        // Back byte for byte; a UTF-16 file read without its mark gets it.
        const bool markAdded = chosen == CodePage::Utf16Le && !bytes.startsWith("\xFF\xFE");
        QCOMPARE(testkit::readBytes(path), markAdded ? "\xFF\xFE" + bytes : bytes);
    }

    // A changed text is offered for saving first: Cancel keeps it all, No gives it up.
    void readingAgainAsksFirst()
    {
        Fixture f;
        const QByteArray bytes = encoded("KOI8-R", kRussian);
        const QString path = f.write(QStringLiteral("a.txt"), bytes);
        TForm1& form = f.start({ path });
        f.type(QStringLiteral("x"));
        f.dialogs.answers = { MessageAnswer::Cancel, MessageAnswer::No };
        choose(form, "ReadInCodePage", CodePage::Windows1251);
        QCOMPARE(f.dialogs.count(Kind::Question), 1);
        QVERIFY(f.dialogs.last(Kind::Question)->text.startsWith(u"Сохранить изменения "_qs));
        QCOMPARE(f.text(), u'x' + kRussian);
        QCOMPARE(codePagePanel(form), QStringLiteral("KOI8-R"));
        choose(form, "ReadInCodePage", CodePage::Windows1251);
        QCOMPARE(f.dialogs.count(Kind::Question), 2);
        QCOMPARE(form.REdit->wholeText(), platform::decodeCp1251(bytes));
        QCOMPARE(codePagePanel(form), QString());
        QCOMPARE(f.panel(kModifiedPanel), QString());
        QCOMPARE(testkit::readBytes(path), bytes);
    }

    // Bytes that the chosen code page does not read would not survive a save: the reading is
    // refused, the text and its code page stay.
    void invalidBytesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<CodePage>("chosen");
        QTest::addColumn<QString>("error");
        QTest::newRow("Windows-1251 in UTF-8")
            << QByteArray("ab\xCC\xE8\xF0") << CodePage::Utf8
            << u"Файл %1 нельзя прочитать в кодировке UTF-8: байт номер 3 (0xCC) не входит ни "
               "в один ее символ, и при записи он пропал бы. Текст не изменен."_qs;
    }
    void invalidBytesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(CodePage, chosen);
        QFETCH(QString, error);
        Fixture f;
        const QString path = f.write(QStringLiteral("a.txt"), bytes);
        TForm1& form = f.start({ path });
        const QString before = form.REdit->wholeText();
        const QString panelBefore = codePagePanel(form);
        choose(form, "ReadInCodePage", chosen);
        QCOMPARE(f.dialogs.errors(), QStringList { error.arg(path) });
        QCOMPARE(form.REdit->wholeText(), before);
        QCOMPARE(codePagePanel(form), panelBefore);
    }

    // A UTF-16 file of an odd length has half a code unit at its end, which no character
    // holds: it reads as UTF-16 all the same, that byte shown as U+FFFD, and a save writes that
    // character in its place; the rest of the file is kept.
    void oddLengthUtf16()
    {
        Fixture f;
        const QString path = f.write(QStringLiteral("a.txt"),
            encoded("UTF-16LE", u"ab\nc"_qs, true) + QByteArray("\x00\xDC", 2) + 'x');
        TForm1& form = f.start({ path });
        QCOMPARE(codePagePanel(form), u"UTF-16 LE"_qs);
        QCOMPARE(form.REdit->wholeText(u"\n"), u"ab\nc"_qs + QChar(0xDC00) + QChar(0xFFFD));
        choose(form, "ReadInCodePage", CodePage::Utf16Be);
        QCOMPARE(f.dialogs.errors(), QStringList());
        QCOMPARE(codePagePanel(form), u"UTF-16 BE"_qs);
        choose(form, "ReadInCodePage", CodePage::Utf16Le);
        f.key(Qt::Key_F2);
        QCOMPARE(f.dialogs.errors(), QStringList());
        QCOMPARE(testkit::readBytes(path),
            encoded("UTF-16LE", u"ab\nc"_qs, true) + QByteArray("\x00\xDC\xFD\xFF", 4));
    }

    // Saving in another code page: the panel names it at once, the document is modified (the
    // file does not hold what a save writes), and a save writes the text in it.
    void saveInAnotherCodePage_data()
    {
        QTest::addColumn<CodePage>("chosen");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("panel");
        const QString text = u"Привет,\nмир"_qs;
        QTest::newRow("Windows-1251")
            << CodePage::Windows1251 << encoded("windows-1251", text) << QString();
        QTest::newRow("KOI8-R") << CodePage::Koi8R << encoded("KOI8-R", text) << u"KOI8-R"_qs;
        QTest::newRow("KOI8-U") << CodePage::Koi8U << encoded("KOI8-U", text) << u"KOI8-U"_qs;
        QTest::newRow("CP866") << CodePage::Cp866 << encoded("IBM866", text) << u"CP866"_qs;
        QTest::newRow("ISO-8859-5")
            << CodePage::Iso88595 << encoded("ISO-8859-5", text) << u"ISO-8859-5"_qs;
        QTest::newRow("Mac Cyrillic")
            << CodePage::MacCyrillic << encoded("x-mac-cyrillic", text) << u"Mac Cyrillic"_qs;
        QTest::newRow("UTF-8") << CodePage::Utf8 << encoded("UTF-8", text) << u"UTF-8"_qs;
        QTest::newRow("UTF-8 с BOM")
            << CodePage::Utf8WithBom << encoded("UTF-8", text, true) << u"UTF-8 с BOM"_qs;
        QTest::newRow("UTF-16 LE")
            << CodePage::Utf16Le << encoded("UTF-16LE", text, true) << u"UTF-16 LE"_qs;
        QTest::newRow("UTF-16 BE")
            << CodePage::Utf16Be << encoded("UTF-16BE", text, true) << u"UTF-16 BE"_qs;
    }
    void saveInAnotherCodePage()
    {
        QFETCH(CodePage, chosen);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, panel);
        Fixture f;
        // Read as Mac Cyrillic, which none of the rows is.
        const QString path
            = f.write(QStringLiteral("a.txt"), encoded("x-mac-cyrillic", u"Привет,\nмир"_qs));
        TForm1& form = f.start({ path });
        choose(form, "ReadInCodePage", CodePage::MacCyrillic);
        if (chosen == CodePage::MacCyrillic)
            choose(form, "SaveInCodePage", CodePage::Koi8R);
        choose(form, "SaveInCodePage", chosen);
        QCOMPARE(codePagePanel(form), panel);
        QCOMPARE(f.panel(kModifiedPanel), QStringLiteral("Изменен"));
        openMenu(form)->close();
        QCOMPARE(checked(form, "SaveInCodePage"), panel.isEmpty() ? u"Windows-1251"_qs : panel);
        f.key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(f.dialogs.errors(), QStringList());
        QCOMPARE(testkit::readBytes(path), bytes);
        QCOMPARE(f.panel(kModifiedPanel), QString());
        QCOMPARE(codePagePanel(form), panel);
    }

    // A character that the chosen code page cannot hold is refused at the save, named with its
    // line, and the file stays as it was: also when megabytes before it were written already.
    void characterTheChosenCodePageCannotHold_data()
    {
        QTest::addColumn<int>("linesBefore");
        QTest::newRow("in the first lines") << 1;
        QTest::newRow("after 6 MB") << 200'000;
    }
    void characterTheChosenCodePageCannotHold()
    {
        QFETCH(int, linesBefore);
        Fixture f;
        const QByteArray bytes = encoded(
            "UTF-8", u"Цена со скидкой, без налога\n"_qs.repeated(linesBefore) + u"5 €"_qs);
        const QString path = f.write(QStringLiteral("a.txt"), bytes);
        TForm1& form = f.start({ path });
        QTRY_VERIFY_WITH_TIMEOUT(!form.REdit->isLoading(), 60'000);
        choose(form, "SaveInCodePage", CodePage::Koi8R);
        f.key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(f.dialogs.errors(),
            QStringList { u"Символ «€» (U+20AC) в строке %1 нельзя сохранить в кодировке KOI8-R. "
                          "Файл %2 не записан; сохраните текст как RTF-файл."_qs.arg(
                              QString::number(linesBefore + 1), path) });
        QCOMPARE(testkit::readBytes(path), bytes);
        QCOMPARE(f.panel(kModifiedPanel), QStringLiteral("Изменен"));
    }
};

QTEST_MAIN(TestCodePageMenu)
#include "test_code_page_menu.moc"
