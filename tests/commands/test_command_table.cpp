// SPDX-License-Identifier: GPL-3.0-or-later
// The menus, the context menu and the toolbar as the user sees them, and which command each key
// reaches.
#include "help/help_window.h"
#include "testkit/testkit.h"
#include "window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using testkit::Fixture;
using Kind = testkit::ScriptedDialogs::Kind;

namespace {

// One row a menu entry: "name|caption|shortcut|image", the image "i" when the item shows a
// picture; a name in brackets for a hidden item; "-" for a separator.
const char* const kFileMenu[] = {
    "N_New|Создать|Ctrl+N|i",
    "N_Open|Открыть...|Ctrl+O|i",
    "[N_Open2]|Открыть... (F3)|F3|",
    "N_Save|Сохранить|Ctrl+S|i",
    "[N_Save2]|Сохранить (F2)|F2|",
    "N_SaveAs|Сохранить как...|Alt+S|",
    "-",
    "N_PrintSetup|Настройки принтера...|Alt+P|i",
    "N_Print|Печать...|Ctrl+P|i",
    "-",
    "N_Close|Выход|Esc|i",
};
// The shortcut column is compared as text after a tab in the action's caption, so its spelling,
// such as Shift+Ctrl+Z or Ctrl+Del, must match exactly.
const char* const kEditMenu[] = {
    "N_Undo|Отменить|Ctrl+Z|i",
    "N_Redo|Вернуть|Shift+Ctrl+Z|i",
    "-",
    "N_Cut|Вырезать|Ctrl+X|i",
    "N_Copy|Копировать|Ctrl+C|i",
    "N_Paste|Вставить|Ctrl+V|i",
    "[N_Paste2]|Вставить (Shift+Ins)|Shift+Ins|",
    "N_Del|Удалить|Ctrl+Del|",
    "N_DelStr|Удалить строку|Ctrl+Y|",
    "-",
    "N_SelAll|Выделить все|Ctrl+A|",
    "N_Date|Дата/Время|F5|i",
    "-",
    "N_Stat|Всего строк и символов|F6|i",
    "N_Wrap|Переносить по словам|Ctrl+W|i",
};
// F3 is listed both on the hidden N_Open2 of the File menu and on N_FindNext;
// keysReachTheirCommands shows F3 opening when no search was made yet. N_GoTo is hidden yet
// carries Ctrl+G.
const char* const kSearchMenu[] = {
    "N_Find|Найти...|Ctrl+F|i",
    "[N_Find2]|Найти... (F7)|F7|",
    "N_FindNext|Найти далее|F3|i",
    "N_Replace|Заменить...|Ctrl+R|i",
    "[N_GoTo]|Перейти к строке…|Ctrl+G|",
};
// Each extra zoom key has a hidden item of its own, its caption naming the key it stands for.
const char* const kOptionMenu[] = {
    "N_Font|Шрифт...|Alt+F|i",
    "-",
    "N_ColFont|Цвет текста...|Ctrl+T|i",
    "N_ColBack|Цвет фона...|Ctrl+B|i",
    "-",
    "N_MaxMin|Развернуть|F4|i",
    "N_Resize|Стандартная длина строки|Alt+R|i",
    "-",
    "N_Docs|Папка докуметов...|Ctrl+D|i",
    "[N_ZoomIn]|Увеличить шрифт|Ctrl+=|",
    "[N_ZoomIn2]|Увеличить шрифт (Ctrl++)|Shift+Ctrl+=|",
    "[N_ZoomIn3]|Увеличить шрифт (Ctrl+Num +)|Ctrl+Num +|",
    "[N_ZoomOut]|Уменьшить шрифт|Ctrl+-|",
    "[N_ZoomOut2]|Уменьшить шрифт (Ctrl+Num -)|Ctrl+Num -|",
    "[N_ZoomReset]|Обычный размер шрифта|Ctrl+0|",
};
// Both Help items show a picture.
const char* const kHelpMenu[] = {
    "N_Help2|Вызов справки...|F1|i",
    "N_Site|Официальный сайт|Ctrl+I|i",
};
// The context menu follows the Edit menu with names ending in P and has no hidden Shift+Ins item.
const char* const kPopupMenu[] = {
    "N_UndoP|Отменить|Ctrl+Z|i",
    "N_RedoP|Вернуть|Shift+Ctrl+Z|i",
    "-",
    "N_CutP|Вырезать|Ctrl+X|i",
    "N_CopyP|Копировать|Ctrl+C|i",
    "N_PasteP|Вставить|Ctrl+V|i",
    "N_DelP|Удалить|Ctrl+Del|",
    "N_DelStrP|Удалить строку|Ctrl+Y|",
    "-",
    "N_SelAllP|Выделить все|Ctrl+A|",
    "N_DateP|Дата/Время|F5|i",
    "-",
    "N_StatP|Всего строк и символов|F6|i",
    "N_WrapP|Переносить по словам|Ctrl+W|i",
};

// N comes from the array itself, so a row added to a table without a menu item, or the reverse,
// fails the count.
template <size_t N> void compareMenu(const QMenu* menu, const char* const (&rows)[N])
{
    const QList<QAction*> actions = menu->actions();
    // The count includes hidden items and separators, since they are all in the menu's action
    // list.
    QCOMPARE(actions.size(), qsizetype(N));
    for (size_t i = 0; i < N; ++i) {
        const QString row = QString::fromUtf8(rows[i]);
        const QAction* action = actions[qsizetype(i)];
        // A separator row expects a separator with no text; its object name is the message.
        if (row == "-") {
            QVERIFY2(action->isSeparator() && action->text().isEmpty(),
                qPrintable(action->objectName()));
            continue;
        }
        const QStringList fields = row.split('|');
        const bool hidden = fields[0].startsWith('[');
        // Strips the brackets: "[N_Open2]" has 9 characters, so mid(1, 7) gives "N_Open2".
        const QString name = hidden ? fields[0].mid(1, fields[0].size() - 2) : fields[0];
        QCOMPARE(action->objectName(), name);
        // Hidden items stay in the action list with their shortcuts; disabledSaveTakesItsKey uses
        // the hidden F2 one.
        QCOMPARE(action->isVisible(), !hidden);
        QCOMPARE(action->text(), fields[1] + '\t' + fields[2]);
        // The picture's presence must match the fourth field; the item's name is the failure
        // message.
        QVERIFY2(action->icon().isNull() == fields[3].isEmpty(), qPrintable(name));
    }
}

// The key code is the upper-case letter's code point, the scan code the native one, the virtual
// key and native modifiers zero and the text the letter itself, so only the scan code tells which
// Latin key was meant.
QKeyEvent cyrillicKey(
    QEvent::Type type, char16_t character, quint32 scanCode, Qt::KeyboardModifiers modifiers)
{
    // What the X11 platform delivers with the Russian layout active: the Cyrillic letter as the
    // key, and the place of the key as its native scan code.
    return QKeyEvent(type, QChar(character).toUpper().unicode(), modifiers, scanCode, 0, 0,
        QString(QChar(character)));
}

// Keys that reached the editor, leaving out the modifier keys pressed on their own.
int nonModifierKeys(const QSignalSpy& spy)
{
    // Counts the keyDown calls whose first argument is no bare Ctrl, Shift or Alt, so a chord such
    // as Ctrl+Y counts as one key.
    int count = 0;
    for (const QList<QVariant>& call : spy) {
        const int key = call.at(0).toInt();
        count += key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt ? 0 : 1;
    }
    return count;
}

} // namespace

// Each test starts a Fixture and finds the menus, context menu and toolbar on the form by their
// object names.
class TestCommandTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mainMenu()
    {
        Fixture f;
        TForm1& form = f.start();
        // Five top-level entries in this order; each table is matched against the menu at its
        // index.
        const QList<QAction*> tops = form.menuBar()->actions();
        QStringList captions;
        for (const QAction* top : tops)
            captions << top->text();
        QCOMPARE(captions, (QStringList { "Файл", "Правка", "Поиск", "Настройки", "Справка" }));
        compareMenu(tops[0]->menu(), kFileMenu);
        compareMenu(tops[1]->menu(), kEditMenu);
        compareMenu(tops[2]->menu(), kSearchMenu);
        compareMenu(tops[3]->menu(), kOptionMenu);
        compareMenu(tops[4]->menu(), kHelpMenu);
    }

    void contextMenuOnRightClick()
    {
        Fixture f;
        TForm1& form = f.start();
        // The context menu event goes to the viewport at (20, 20) with its global position mapped,
        // as a right-click would deliver it.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
            form.REdit->viewport()->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(form.REdit->viewport(), &event);
        // QTRY because the popup may only show once the event loop has run.
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QCOMPARE(popup->objectName(), QStringLiteral("PopupMenu1"));
        compareMenu(popup, kPopupMenu);
        // The popup is closed before Ctrl+W so the key goes to the form, not the menu.
        popup->close();
        // The word-wrap item carries the main menu's check mark.
        f.key(Qt::Key_W, Qt::ControlModifier);
        // The closed popup's wrap item is checked along with the main menu's.
        QVERIFY(popup->findChild<QAction*>("N_WrapP")->isChecked());
        QVERIFY(form.menuBar()->findChild<QAction*>("N_Wrap")->isChecked());
    }

    void onlyTheWrapItemsShowACheckMark()
    {
        Fixture f;
        TForm1& form = f.start();
        QStringList checkable;
        // Every QAction found among the menu bar's descendants, plus those of the context menu
        // below.
        for (const QAction* action : form.menuBar()->findChildren<QAction*>()) {
            if (action->isCheckable())
                checkable << action->objectName();
        }
        for (const QAction* action : form.REdit->findChild<QMenu*>("PopupMenu1")->actions()) {
            if (action->isCheckable())
                checkable << action->objectName();
        }
        // Only the two word-wrap items are checkable.
        QCOMPARE(checkable, (QStringList { "N_Wrap", "N_WrapP" }));
    }

    void toolBar()
    {
        Fixture f;
        TForm1& form = f.start();
        // The toolbar is 24 pixels high.
        QCOMPARE(form.ToolBar1->height(), 24);
        // Buttons appear as "name:tooltip", separators by name alone.
        const QStringList expected { "TBut_New:Создать", "TBut_Open:Открыть...",
            "TBut_Save:Сохранить", "TBut_Sep1", "TBut_Cut:Вырезать", "TBut_Copy:Копировать",
            "TBut_Paste:Вставить", "TBut_Sep2", "TBut_Undo:Отменить", "TBut_Redo:Вернуть",
            "TBut_Sep3", "TBut_Find:Найти...", "TBut_FindNext:Найти далее",
            "TBut_Replace:Заменить..." };
        QStringList seen;
        // Starting at -1 lets the first widget at x 0 pass; each later one must lie further right,
        // which checks the order.
        int left = -1;
        for (QAction* action : form.ToolBar1->actions()) {
            QWidget* widget = form.ToolBar1->widgetForAction(action);
            QVERIFY(widget->x() > left);
            left = widget->x();
            if (auto* button = qobject_cast<QToolButton*>(widget)) {
                // Buttons are 23 pixels wide and separators 8.
                QCOMPARE(button->width(), 23);
                QVERIFY(button->autoRaise());
                // A button shows no text: either it has none or its style shows the icon only.
                QVERIFY(button->text().isEmpty()
                    || button->toolButtonStyle() == Qt::ToolButtonIconOnly);
                QVERIFY(!action->icon().isNull());
                seen << action->objectName() + ':' + action->toolTip();
            } else {
                QCOMPARE(widget->width(), 8);
                seen << widget->objectName();
            }
        }
        QCOMPARE(seen, expected);
        // The Save button follows the modified mark.
        QAction* save = form.ToolBar1->findChild<QAction*>("TBut_Save");
        // Save starts disabled with nothing changed, and one typed character enables it.
        QVERIFY(!save->isEnabled());
        f.type("x");
        QVERIFY(save->isEnabled());
    }

    void maxMinItemCanSwitchCaptionAndPicture()
    {
        Fixture f;
        TForm1& form = f.start();
        QAction* action = form.menuBar()->findChild<QAction*>("N_MaxMin");
        // Icons are compared through their cache keys, which change when the picture does.
        const qint64 before = action->icon().cacheKey();
        form.N_MaxMin->setCaption("Восстановить");
        form.N_MaxMin->setImageIndex(21);
        // Setting caption and image on the item reaches its QAction, whose text keeps the tab and
        // F4.
        QCOMPARE(action->text(), QStringLiteral("Восстановить\tF4"));
        QVERIFY(action->icon().cacheKey() != before);
    }

    void keysReachTheirCommands()
    {
        Fixture f;
        const QString path = f.write("a.txt", "one\r\ntwo\r\nthree");
        TForm1& form = f.start({ path });
        QSignalSpy editorKeys(form.REdit, &REdit::keyDown);

        // Ctrl+Y deletes the caret's line and does not redo.
        f.key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(f.text(), QStringLiteral("two\nthree"));
        // Ctrl+A selects all through the program's handler.
        f.key(Qt::Key_A, Qt::ControlModifier);
        // "two\nthree" is 3 + 1 + 5 = 9 characters, the break counted as one.
        QCOMPARE(form.REdit->selLength(), 9);
        // F6 fills the statistics panel that the change emptied.
        QCOMPARE(f.panel(1), QString());
        f.key(Qt::Key_F6);
        // 2 lines and 3 + 5 = 8 characters: line breaks are not counted.
        QCOMPARE(f.panel(1), QStringLiteral("2 : 8"));
        // Ctrl+Z undoes the line deletion.
        f.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.text(), QStringLiteral("one\ntwo\nthree"));
        // None of these keys reached the editor's keyDown.
        QCOMPARE(nonModifierKeys(editorKeys), 0); // taken keys never reach the editor
        // Ctrl+W toggles word wrap; both marks together.
        f.key(Qt::Key_W, Qt::ControlModifier);
        QVERIFY(form.N_Wrap->isChecked() && form.N_WrapP->isChecked());
        // F3 opens (no search made yet), Ctrl+O too, Alt+S asks for a name.
        f.dialogs.answers = { platform::MessageAnswer::No, platform::MessageAnswer::No };
        f.key(Qt::Key_F3);
        f.key(Qt::Key_O, Qt::ControlModifier);
        f.key(Qt::Key_S, Qt::AltModifier);
        QCOMPARE(f.dialogs.count(Kind::Question), 2);
        QCOMPARE(f.dialogs.count(Kind::Open), 2);
        QCOMPARE(f.dialogs.count(Kind::Save), 1);
    }

    void keysNoMenuTakesReachTheEditor()
    {
        Fixture f;
        TForm1& form = f.start({ f.write("a.txt", "abc") });
        QSignalSpy editorKeys(form.REdit, &REdit::keyDown);
        // Delete at the caret, position 0, removes 'a'.
        f.key(Qt::Key_Delete);
        QCOMPARE(f.text(), QStringLiteral("bc"));
        // Tab inserts a tab character instead of moving the focus.
        f.key(Qt::Key_Tab);
        QCOMPARE(f.text(), QStringLiteral("\tbc"));
        // After the tab the caret is at 1; Right moves past 'b' and Shift+Left selects it.
        f.key(Qt::Key_Right);
        f.key(Qt::Key_Left, Qt::ShiftModifier);
        f.key(Qt::Key_Insert, Qt::ControlModifier); // the control's own copy
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("b"));
        // The clipboard gets plain text only.
        QCOMPARE(QApplication::clipboard()->mimeData()->formats(), QStringList { "text/plain" });
        // Delete, Tab, Right, Left and Insert: five keys.
        QCOMPARE(nonModifierKeys(editorKeys), 5);
    }

    void disabledSaveTakesItsKey()
    {
        Fixture f;
        const QString path = f.write("a.txt", "abc");
        TForm1& form = f.start({ path });
        QSignalSpy editorKeys(form.REdit, &REdit::keyDown);
        // With the file removed, any save would create it again, which shows whether one ran.
        QFile::remove(path);
        // Ctrl+S while nothing changed: the disabled item takes the key and runs nothing.
        f.key(Qt::Key_S, Qt::ControlModifier);
        // The file is still absent, so no save ran.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(nonModifierKeys(editorKeys), 0);
        // F2, the hidden alias, still saves.
        f.key(Qt::Key_F2);
        // F2 writes the unchanged text back.
        QCOMPARE(testkit::readBytes(path), QByteArray("abc"));
    }

    void shortcutsWithTheRussianLayout()
    {
        Fixture f;
        const QString path = f.write("a.txt", "abc");
        TForm1& form = f.start({ path });
        // Typing sets the global Changed mark.
        f.type("x");
        QCOMPARE(Changed, quint8(1));
        // Ctrl+ы is Ctrl+S by the key's place (X11 key code 39).
        QKeyEvent save = cyrillicKey(QEvent::KeyPress, u'ы', 39, Qt::ControlModifier);
        // Sent straight to the editor so the form's handling of shortcuts decides.
        QApplication::sendEvent(form.REdit, &save);
        // The file holds the typed x and Changed is cleared.
        QCOMPARE(testkit::readBytes(path), QByteArray("xabc"));
        QCOMPARE(Changed, quint8(0));
        // Ctrl+я is Ctrl+Z (key code 52).
        QKeyEvent undo = cyrillicKey(QEvent::KeyPress, u'я', 52, Qt::ControlModifier);
        // Undoing the typed x leaves the caret at 0, where the next letter goes.
        QApplication::sendEvent(form.REdit, &undo);
        QCOMPARE(f.text(), QStringLiteral("abc"));
        // Without Ctrl the letter is typed.
        QKeyEvent typed = cyrillicKey(QEvent::KeyPress, u'ы', 39, Qt::NoModifier);
        QApplication::sendEvent(form.REdit, &typed);
        // Without Ctrl the Cyrillic letter is typed at the caret.
        QCOMPARE(f.text(), QStringLiteral("ыabc"));
    }

    void errorsOfAHandlerReachTheErrorBox()
    {
        Fixture f;
        const QString path = f.write("a.txt", "abc");
        TForm1& form = f.start({ path });
        // The file's place becomes a folder: every save fails, whatever triggered it.
        QFile::remove(path);
        // A folder where the file was: creating the file fails.
        QDir(f.path("")).mkdir("a.txt");
        // Typing first enables Save, since a disabled Save runs nothing.
        f.type("x");
        // Three ways to save: the F2 key, the menu action and the toolbar action.
        f.key(Qt::Key_F2);
        form.menuBar()->findChild<QAction*>("N_Save")->trigger();
        form.ToolBar1->findChild<QAction*>("TBut_Save")->trigger();
        // Each attempt reports the same message through the error box, three in all.
        QCOMPARE(f.dialogs.errors(), QStringList(3, "Cannot create file " + path));
        // The error box is captioned with the window title.
        QCOMPARE(f.dialogs.last(Kind::Error)->caption, form.windowTitle());
        // The window stays open and the text stays marked as changed.
        QVERIFY(form.isVisible());
        QCOMPARE(Changed, quint8(1));
    }

    void keysInTheHelpWindowActOnTheDocument()
    {
        Fixture f;
        TForm1& form = f.start({ f.write("a.txt", "abc") });
        // The whole document, "abc", is selected before the help window opens.
        form.REdit->selectAll();
        form.N_HelpClick();
        QApplication::setActiveWindow(&f.help());
        QTRY_VERIFY(f.help().isActiveWindow());
        // Ctrl+C in the help window copies the document's selection.
        QTest::keyClick(&f.help(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abc"));
        // Escape closes only the help window; the main window stays.
        QTest::keyClick(&f.help(), Qt::Key_Escape);
        QVERIFY(!f.help().isVisible());
        QVERIFY(form.isVisible());
    }
};

// Runs every private slot in order, feeding each _data slot's rows to the test of the same name.
QTEST_MAIN(TestCommandTable)
#include "test_command_table.moc"
