// SPDX-License-Identifier: GPL-3.0-or-later
// Spelling through the real window: off by default with the editing area's menu as it always was,
// the switch in the status bar's menu kept between runs, misspelled words underlined, their
// suggestions and "Добавить в словарь" in the menu, the personal word list, a missing dictionary.
#include "editor/redit.h"
#include "platform/code_page.h"
#include "platform/spelling.h"
#include "platform/status_bar.h"
#include "testkit/testkit.h"
#include "window/main_window.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>
#include <QTextBlock>

using testkit::Fixture;

namespace {

const QString kText = QStringLiteral(
    "Превед медвед, hello wrld.\nГОСТ, ФЫВАП и QWZX, abc123 и 2026год, Pусский, don't, Москва.\n");

QMenu* statusMenu(TForm1& form)
{
    const QPoint at(10, form.SBar->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, form.SBar->mapToGlobal(at));
    QApplication::sendEvent(form.SBar, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu)
        menu->close();
    return menu;
}

QAction* spellingSwitch(TForm1& form)
{
    return statusMenu(form)->findChild<QAction*>(QStringLiteral("Spelling"));
}

// The words underlined, in order.
QStringList underlined(TForm1& form)
{
    QStringList words;
    for (const QTextEdit::ExtraSelection& selection : form.REdit->extraSelections()) {
        if (selection.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            words << selection.cursor.selectedText();
    }
    return words;
}

// A right click on the word's middle; the menu's items as a user reads them ("-" a separator).
QStringList contextMenuAt(TForm1& form, const QString& word, QMenu** shown = nullptr)
{
    const int at = form.REdit->document()->find(word).selectionStart() + 1;
    QTextCursor cursor(form.REdit->document());
    cursor.setPosition(at);
    const QPoint point = form.REdit->cursorRect(cursor).center();
    QContextMenuEvent event(
        QContextMenuEvent::Mouse, point, form.REdit->viewport()->mapToGlobal(point));
    QApplication::sendEvent(form.REdit->viewport(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return { QStringLiteral("no menu") };
    QStringList items;
    for (const QAction* action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    if (shown)
        *shown = menu;
    else
        menu->close();
    return items;
}

void choose(QMenu* menu, const QString& text)
{
    menu->close();
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            action->trigger();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("not in the menu: ") + text));
}

} // namespace

class TestSpelling : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Off by default: nothing underlined, the editing area's menu exactly as without spelling, no
    // file written and the settings file without a trace of it.
    void offByDefault()
    {
        Fixture f;
        TForm1& form = f.start();
        f.type(kText);
        QTest::qWait(300);
        QCOMPARE(underlined(form), QStringList());
        QVERIFY(spellingSwitch(form)->isCheckable());
        QVERIFY(!spellingSwitch(form)->isChecked());
        // A screen reader reads the item and whether it is checked.
        QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(statusMenu(form));
        QAccessibleInterface* item = nullptr;
        for (int i = 0; i < menu->childCount(); ++i) {
            if (menu->child(i)->text(QAccessible::Name) == u"Проверка орфографии"_qs)
                item = menu->child(i);
        }
        QVERIFY(item);
        QVERIFY(item->state().checkable);
        QVERIFY(!item->state().checked);
        QStringList own;
        for (const QAction* action :
            form.REdit->findChild<QMenu*>(QStringLiteral("PopupMenu1"))->actions())
            own << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(contextMenuAt(form, u"wrld"_qs), own);
        QVERIFY(own.size() > 3);
        f.dialogs.answers = { platform::MessageAnswer::No };
        f.stop();
        QVERIFY(!QFile::exists(f.path(u"config/tarv/spelling"_qs)));
        QVERIFY(!testkit::readBytes(f.iniPath()).toLower().contains("spell"));
    }

    // Switched on: the words of each language checked against it, words with digits, capital
    // abbreviations and words of two scripts left alone; a right click on one underlined puts
    // its suggestions and "Добавить в словарь" above the menu's own items; a suggestion replaces
    // the word. Switched off, the underline goes and the menu is its own again.
    void misspelledWordsAreUnderlined()
    {
        Fixture f;
        TForm1& form = f.start();
        f.type(kText);
        spellingSwitch(form)->trigger();
        QCOMPARE(f.dialogs.errors(), QStringList());
        QVERIFY(spellingSwitch(form)->isChecked());
        QCOMPARE(underlined(form), (QStringList { u"Превед"_qs, u"медвед"_qs, u"wrld"_qs }));
        QCOMPARE(testkit::readBytes(f.path(u"config/tarv/spelling"_qs)), QByteArray("on\n"));

        const QStringList own = contextMenuAt(form, u"hello"_qs);
        QMenu* menu = nullptr;
        const QStringList items = contextMenuAt(form, u"wrld"_qs, &menu);
        const qsizetype add = items.indexOf(u"Добавить в словарь"_qs);
        QVERIFY2(add >= 1 && add <= 5, qPrintable(items.join(u'|')));
        QVERIFY(items.mid(0, add).contains(u"world"_qs));
        QCOMPARE(items.at(add + 1), u"-"_qs);
        QCOMPARE(items.mid(add + 2), own);
        choose(menu, u"world"_qs);
        QCOMPARE(f.text(), QString(kText).replace(u"wrld"_qs, u"world"_qs));
        QCOMPARE(f.panel(2), u"Изменен"_qs);
        QTRY_COMPARE(underlined(form), (QStringList { u"Превед"_qs, u"медвед"_qs }));
        QVERIFY(contextMenuAt(form, u"медвед"_qs).mid(0, 5).contains(u"медведь"_qs));

        // What is typed is checked too.
        f.key(Qt::Key_End, Qt::ControlModifier);
        f.type(u"ошибкка"_qs);
        QTRY_COMPARE(underlined(form), (QStringList { u"Превед"_qs, u"медвед"_qs, u"ошибкка"_qs }));

        spellingSwitch(form)->trigger();
        QCOMPARE(underlined(form), QStringList());
        QCOMPARE(contextMenuAt(form, u"медвед"_qs), own);
        QCOMPARE(testkit::readBytes(f.path(u"config/tarv/spelling"_qs)), QByteArray("off\n"));
    }

    // Only the text on screen is checked: a word further down is underlined once it scrolls
    // into view, and the menu key offers the suggestions of the word at the caret.
    void onlyTheScreenIsChecked()
    {
        Fixture f;
        const QString path = f.write(u"long.txt"_qs,
            (QString(u"Привет, мир.\n"_qs).repeated(3000) + u"Последняя строкка\n"_qs).toUtf8());
        TForm1& form = f.start({ path });
        QTRY_VERIFY(!form.REdit->isLoading());
        spellingSwitch(form)->trigger();
        QCOMPARE(underlined(form), QStringList());
        f.key(Qt::Key_End, Qt::ControlModifier);
        QTRY_COMPARE(underlined(form), QStringList { u"строкка"_qs });
        f.key(Qt::Key_Up);
        f.key(Qt::Key_End);
        f.key(Qt::Key_Left);
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QApplication::sendEvent(form.REdit, &key);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QStringList items;
        for (const QAction* action : menu->actions())
            items << action->text();
        menu->close();
        QVERIFY2(items.mid(0, 5).contains(u"строка"_qs), qPrintable(items.join(u'|')));
    }

    // "Добавить в словарь" keeps the word in the personal list, written whole; the next run has
    // spelling on again and knows the word.
    void thePersonalWordList()
    {
        Fixture f;
        const QString path = f.write(u"a.txt"_qs, kText.toUtf8());
        TForm1& form = f.start({ path });
        spellingSwitch(form)->trigger();
        for (const QString& word : { u"медвед"_qs, u"wrld"_qs }) {
            QMenu* menu = nullptr;
            contextMenuAt(form, word, &menu);
            choose(menu, u"Добавить в словарь"_qs);
        }
        QCOMPARE(f.dialogs.errors(), QStringList());
        QCOMPARE(underlined(form), QStringList { u"Превед"_qs });
        QCOMPARE(testkit::readBytes(f.path(u"config/tarv/words"_qs)),
            QString(u"медвед\nwrld\n"_qs).toUtf8());
        QCOMPARE(f.panel(2), QString());
        f.stop();

        TForm1& again = f.start({ path });
        QVERIFY(spellingSwitch(again)->isChecked());
        QTRY_COMPARE(underlined(again), QStringList { u"Превед"_qs });
    }

    // A dictionary in a single-byte encoding (its .aff's SET): the words go to it and the
    // suggestions come back in that encoding.
    void dictionariesInTheirOwnEncoding()
    {
        Fixture f;
        QDir().mkpath(f.path(u"dictionaries"_qs));
        testkit::writeBytes(f.path(u"dictionaries/ru_RU.aff"_qs),
            "SET KOI8-R\nTRY оеаинтсрвлкмдпуяыьгзбчйхжшюцщэфъё\n");
        testkit::writeBytes(f.path(u"dictionaries/ru_RU.dic"_qs),
            "2\n"
                + platform::encodeText(
                    u"привет\nмир\n", platform::CodePage::Koi8R, nullptr, false));
        testkit::writeBytes(
            f.path(u"dictionaries/en_US.aff"_qs), "SET ISO8859-1\nTRY esianrtolcdugmphbyfvkwz\n");
        testkit::writeBytes(f.path(u"dictionaries/en_US.dic"_qs), "2\nhello\ncaf\xe9\n");
        platform::setDictionaryFolderOverride(f.path(u"dictionaries"_qs));
        const auto back = qScopeGuard([] { platform::setDictionaryFolderOverride(QString()); });
        TForm1& form = f.start();
        f.type(u"привет превет мир hello helo café cafe"_qs);
        spellingSwitch(form)->trigger();
        QCOMPARE(f.dialogs.errors(), QStringList());
        QCOMPARE(underlined(form), (QStringList { u"превет"_qs, u"helo"_qs, u"cafe"_qs }));
        QCOMPARE(contextMenuAt(form, u"превет"_qs).constFirst(), u"привет"_qs);
        QCOMPARE(contextMenuAt(form, u"cafe"_qs).constFirst(), u"café"_qs);
    }

    // A missing dictionary is told once, and spelling stays off, also at the next start.
    void aMissingDictionary()
    {
        Fixture f;
        QDir().mkpath(f.path(u"dictionaries"_qs));
        platform::setDictionaryFolderOverride(f.path(u"dictionaries"_qs));
        TForm1& form = f.start();
        f.type(kText);
        spellingSwitch(form)->trigger();
        QCOMPARE(f.dialogs.errors().size(), 1);
        QVERIFY(f.dialogs.errors().constFirst().contains(u"ru_RU"_qs));
        QVERIFY(!spellingSwitch(form)->isChecked());
        QCOMPARE(underlined(form), QStringList());
        f.stop();
        f.start();
        platform::setDictionaryFolderOverride(QString());
        QCOMPARE(f.dialogs.errors().size(), 1);
        QVERIFY(!spellingSwitch(f.form())->isChecked());
    }
};

QTEST_MAIN(TestSpelling)
#include "test_spelling.moc"
