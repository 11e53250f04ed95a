// SPDX-License-Identifier: GPL-3.0-or-later
// The command table: every menu item, context-menu item and toolbar button, in menu order.
// Menus, toolbar, the shortcut texts and the key dispatch are all built from these rows; a
// command's caption, picture, shortcut and handler are written once, in its main-menu row.
#include "commands/command_table.h"

#include "commands/menu_view.h"
#include "window/main_window.h"

#include <QToolBar>
#include <iterator>
#include <string_view>

using commands::alt;
using commands::ctrl;
using platform::kCtrl;
using platform::kShift;
using namespace commands;

namespace {

using Member = platform::MenuItem* TForm1::*;
using ButtonMember = platform::ToolButton* TForm1::*;
using Click = void (TForm1::*)();

// What a command's row says beyond caption, picture, shortcut and handler; the flags add up.
enum Trait : unsigned {
    plain = 0,
    checkable = 1, // shows a check mark, which its handler sets
    whileModified = 2, // enabled only while the text is modified (there is nothing else to save)
};

struct Row {
    int level; // 0 for a top-level item, 1 for a sub-item
    const char* name;
    const char* caption; // "-" for a separator
    int image; // -1 for none
    platform::ShortcutValue shortcut;
    bool visible;
    Click handler;
    Member member; // where the window keeps the item, if it names it
    unsigned traits = plain; // Trait flags, shared by the items that show this one
};

constexpr bool shown = true;
constexpr bool hidden = false;

// The main menu, depth-first in menu order. To add a command, add its row under its top-level
// item (level 0) with its handler and, where they apply, its traits; a hidden row still takes
// its shortcut.
constexpr Row kMainMenu[] = {
    { 0, "N_File", "Файл", -1, 0, shown, nullptr, &TForm1::N_File },
    { 1, "N_New", "Создать", 0, ctrl('N'), shown, &TForm1::N_NewClick, &TForm1::N_New },
    { 1, "N_Open", "Открыть...", 1, ctrl('O'), shown, &TForm1::N_OpenClick, &TForm1::N_Open },
    { 1, "N_Open2", "Открыть... (F3)", -1, VK_F3, hidden, &TForm1::N_OpenClick, &TForm1::N_Open2 },
    { 1, "N_Save", "Сохранить", 2, ctrl('S'), shown, &TForm1::N_SaveClick, &TForm1::N_Save,
        whileModified },
    { 1, "N_Save2", "Сохранить (F2)", -1, VK_F2, hidden, &TForm1::N_SaveClick, &TForm1::N_Save2 },
    { 1, "N_SaveAs", "Сохранить как...", -1, alt('S'), shown, &TForm1::N_SaveAsClick,
        &TForm1::N_SaveAs },
    { 1, "N_Sep11", "-", -1, 0, shown, nullptr, nullptr },
    { 1, "N_PrintSetup", "Настройки принтера...", 3, alt('P'), shown, &TForm1::N_PrintSetupClick,
        &TForm1::N_PrintSetup },
    { 1, "N_Print", "Печать...", 4, ctrl('P'), shown, &TForm1::N_PrintClick, &TForm1::N_Print },
    { 1, "N_Sep12", "-", -1, 0, shown, nullptr, nullptr },
    { 1, "N_Close", "Выход", 5, VK_ESCAPE, shown, &TForm1::N_CloseClick, &TForm1::N_Close },
    { 0, "N_Edit", "Правка", -1, 0, shown, nullptr, &TForm1::N_Edit },
    { 1, "N_Undo", "Отменить", 6, ctrl('Z'), shown, &TForm1::N_UndoClick, &TForm1::N_Undo },
    { 1, "N_Redo", "Вернуть", 7, kShift | ctrl('Z'), shown, &TForm1::N_RedoClick, &TForm1::N_Redo },
    { 1, "N_Sep21", "-", -1, 0, shown, nullptr, nullptr },
    { 1, "N_Cut", "Вырезать", 8, ctrl('X'), shown, &TForm1::N_CutClick, &TForm1::N_Cut },
    { 1, "N_Copy", "Копировать", 9, ctrl('C'), shown, &TForm1::N_CopyClick, &TForm1::N_Copy },
    { 1, "N_Paste", "Вставить", 10, ctrl('V'), shown, &TForm1::N_PasteClick, &TForm1::N_Paste },
    { 1, "N_Paste2", "Вставить (Shift+Ins)", -1, kShift | VK_INSERT, hidden, &TForm1::N_PasteClick,
        &TForm1::N_Paste2 },
    { 1, "N_Del", "Удалить", -1, kCtrl | VK_DELETE, shown, &TForm1::N_DelClick, &TForm1::N_Del },
    { 1, "N_DelStr", "Удалить строку", -1, ctrl('Y'), shown, &TForm1::N_DelStrClick,
        &TForm1::N_DelStr },
    { 1, "N_Sep22", "-", -1, 0, shown, nullptr, nullptr },
    { 1, "N_SelAll", "Выделить все", -1, ctrl('A'), shown, &TForm1::N_SelAllClick,
        &TForm1::N_SelAll },
    { 1, "N_Date", "Дата/Время", 11, VK_F5, shown, &TForm1::N_DateClick, &TForm1::N_Date },
    { 1, "N_Sep23", "-", -1, 0, shown, nullptr, nullptr },
    { 1, "N_Stat", "Всего строк и символов", 12, VK_F6, shown, &TForm1::N_StatClick,
        &TForm1::N_Stat },
    { 1, "N_Wrap", "Переносить по словам", 13, ctrl('W'), shown, &TForm1::N_WrapClick,
        &TForm1::N_Wrap, checkable },
    { 0, "N_Poisk", "Поиск", -1, 0, shown, nullptr, &TForm1::N_Poisk },
    { 1, "N_Find", "Найти...", 14, ctrl('F'), shown, &TForm1::N_FindClick, &TForm1::N_Find },
    { 1, "N_Find2", "Найти... (F7)", -1, VK_F7, hidden, &TForm1::N_FindClick, &TForm1::N_Find2 },
    { 1, "N_FindNext", "Найти далее", 15, VK_F3, shown, &TForm1::N_FindNextClick,
        &TForm1::N_FindNext },
    { 1, "N_Replace", "Заменить...", 16, ctrl('R'), shown, &TForm1::N_ReplaceClick,
        &TForm1::N_Replace },
    // Beyond the menus: shown in the status bar's context menu, reached by keys from here.
    { 1, "N_GoTo", "Перейти к строке…", -1, ctrl('G'), hidden, &TForm1::N_GoToClick,
        &TForm1::N_GoTo },
    { 0, "N_Option", "Настройки", -1, 0, shown, nullptr, &TForm1::N_Option },
    { 1, "N_Font", "Шрифт...", 17, alt('F'), shown, &TForm1::N_FontClick, &TForm1::N_Font },
    { 1, "N_Sep41", "-", -1, 0, shown, nullptr, nullptr },
    { 1, "N_ColFont", "Цвет текста...", 18, ctrl('T'), shown, &TForm1::N_ColFontClick,
        &TForm1::N_ColFont },
    { 1, "N_ColBack", "Цвет фона...", 19, ctrl('B'), shown, &TForm1::N_ColBackClick,
        &TForm1::N_ColBack },
    { 1, "N_Sep42", "-", -1, 0, shown, nullptr, nullptr },
    { 1, "N_MaxMin", "Развернуть", 20, VK_F4, shown, &TForm1::N_MaxMinClick, &TForm1::N_MaxMin },
    { 1, "N_Resize", "Стандартная длина строки", 22, alt('R'), shown, &TForm1::N_ResizeClick,
        &TForm1::N_Resize },
    { 1, "N_Sep43", "-", -1, 0, shown, nullptr, nullptr },
    { 1, "N_Docs", "Папка докуметов...", 23, ctrl('D'), shown, &TForm1::N_DocsClick,
        &TForm1::N_Docs },
    // Beyond the menus: the zoom of this session, shown in the status bar's context menu.
    { 1, "N_ZoomIn", "Увеличить шрифт", -1, kCtrl | VK_OEM_PLUS, hidden, &TForm1::N_ZoomInClick,
        &TForm1::N_ZoomIn },
    { 1, "N_ZoomIn2", "Увеличить шрифт (Ctrl++)", -1, kShift | kCtrl | VK_OEM_PLUS, hidden,
        &TForm1::N_ZoomInClick, nullptr },
    { 1, "N_ZoomIn3", "Увеличить шрифт (Ctrl+Num +)", -1, kCtrl | VK_ADD, hidden,
        &TForm1::N_ZoomInClick, nullptr },
    { 1, "N_ZoomOut", "Уменьшить шрифт", -1, kCtrl | VK_OEM_MINUS, hidden, &TForm1::N_ZoomOutClick,
        &TForm1::N_ZoomOut },
    { 1, "N_ZoomOut2", "Уменьшить шрифт (Ctrl+Num -)", -1, kCtrl | VK_SUBTRACT, hidden,
        &TForm1::N_ZoomOutClick, nullptr },
    { 1, "N_ZoomReset", "Обычный размер шрифта", -1, ctrl('0'), hidden, &TForm1::N_ZoomResetClick,
        &TForm1::N_ZoomReset },
    { 0, "N_Help", "Справка", -1, 0, shown, nullptr, &TForm1::N_Help },
    { 1, "N_Help2", "Вызов справки...", 24, VK_F1, shown, &TForm1::N_HelpClick, &TForm1::N_Help2 },
    { 1, "N_Site", "Официальный сайт", 25, ctrl('I'), shown, &TForm1::N_SiteClick,
        &TForm1::N_Site },
};

// The main-menu row of this name; a name that is not in the main menu stops the build.
consteval const Row* mainItem(std::string_view name)
{
    for (const Row& row : kMainMenu) {
        if (name == row.name)
            return &row;
    }
    throw "no main-menu item has this name";
}

struct PopupRow {
    const char* name; // its own name, by which the window and the tests know it
    const Row* shows; // the main-menu item whose caption, picture, shortcut, handler it shows
    Member member = nullptr; // where the window keeps the item, if it names it
};

// The editor's context menu: the Edit menu without its hidden item. To add an entry, name the
// main-menu item it shows (a separator too); its own name is that name with a P. It is an item
// of its own: the context menu takes its shortcut first, while the editor has the focus.
constexpr PopupRow kPopupMenu[] = {
    { "N_UndoP", mainItem("N_Undo") },
    { "N_RedoP", mainItem("N_Redo") },
    { "N_Sep21P", mainItem("N_Sep21") },
    { "N_CutP", mainItem("N_Cut") },
    { "N_CopyP", mainItem("N_Copy") },
    { "N_PasteP", mainItem("N_Paste") },
    { "N_DelP", mainItem("N_Del") },
    { "N_DelStrP", mainItem("N_DelStr") },
    { "N_Sep22P", mainItem("N_Sep22") },
    { "N_SelAllP", mainItem("N_SelAll") },
    { "N_DateP", mainItem("N_Date") },
    { "N_Sep23P", mainItem("N_Sep23") },
    { "N_StatP", mainItem("N_Stat") },
    { "N_WrapP", mainItem("N_Wrap"), &TForm1::N_WrapP },
};

struct ButtonRow {
    const char* name;
    const Row* shows; // the main-menu item whose caption (as the hint), picture, handler it shows
    ButtonMember member = nullptr; // where the window keeps the button, if it names it
};

// The toolbar, left to right. To add a button, name the main-menu item it shows; a row that
// shows none is a separating gap.
constexpr ButtonRow kToolBar[] = {
    { "TBut_New", mainItem("N_New") },
    { "TBut_Open", mainItem("N_Open") },
    { "TBut_Save", mainItem("N_Save"), &TForm1::TBut_Save },
    { "TBut_Sep1", nullptr },
    { "TBut_Cut", mainItem("N_Cut") },
    { "TBut_Copy", mainItem("N_Copy") },
    { "TBut_Paste", mainItem("N_Paste") },
    { "TBut_Sep2", nullptr },
    { "TBut_Undo", mainItem("N_Undo") },
    { "TBut_Redo", mainItem("N_Redo") },
    { "TBut_Sep3", nullptr },
    { "TBut_Find", mainItem("N_Find") },
    { "TBut_FindNext", mainItem("N_FindNext") },
    { "TBut_Replace", mainItem("N_Replace") },
};

platform::Handler handlerOf(TForm1& form, Click click)
{
    if (!click)
        return {};
    return [&form, click] { (form.*click)(); };
}

// The item that shows the row's command under the given name.
std::unique_ptr<platform::MenuItem> makeItem(TForm1& form, const char* name, const Row& row)
{
    return std::make_unique<platform::MenuItem>(QString::fromLatin1(name),
        QString::fromUtf8(row.caption), row.image, row.shortcut, row.visible,
        handlerOf(form, row.handler), (row.traits & checkable) != 0);
}

std::unique_ptr<platform::MenuItem> buildMainMenu(TForm1& form)
{
    auto root = std::make_unique<platform::MenuItem>(QStringLiteral("MainMenu1"), QString());
    platform::MenuItem* top = nullptr;
    for (const Row& row : kMainMenu) {
        platform::MenuItem* parent = row.level == 0 ? root.get() : top;
        platform::MenuItem* added = parent->add(makeItem(form, row.name, row));
        if (row.level == 0)
            top = added;
        if (row.member)
            form.*row.member = added;
    }
    return root;
}

std::unique_ptr<platform::MenuItem> buildPopupMenu(TForm1& form)
{
    auto root = std::make_unique<platform::MenuItem>(QStringLiteral("PopupMenu1"), QString());
    for (const PopupRow& row : kPopupMenu) {
        platform::MenuItem* added = root->add(makeItem(form, row.name, *row.shows));
        if (row.member)
            form.*row.member = added;
    }
    return root;
}

// Calls visit on every item below the menu, depth-first: the order of the rows they came from.
template <typename Visit> void forEachItem(const platform::MenuItem& menu, Visit& visit)
{
    for (const auto& item : menu.items()) {
        visit(*item);
        forEachItem(*item, visit);
    }
}

bool followsModified(const Row* row) { return row && (row->traits & whileModified); }

} // namespace

QString commands::shortcutText(platform::ShortcutValue shortcut)
{
    QString text;
    if (shortcut & platform::kShift)
        text += QLatin1String("Shift+");
    if (shortcut & platform::kCtrl)
        text += QLatin1String("Ctrl+");
    if (shortcut & platform::kAlt)
        text += QLatin1String("Alt+");
    const int key = shortcut & 0xFF;
    if (key >= VK_F1 && key <= VK_F1 + 23)
        return text + QLatin1Char('F') + QString::number(key - VK_F1 + 1);
    switch (key) {
    case VK_ESCAPE:
        return text + QLatin1String("Esc");
    case VK_INSERT:
        return text + QLatin1String("Ins");
    case VK_DELETE:
        return text + QLatin1String("Del");
    case VK_OEM_PLUS:
        return text + QLatin1Char('=');
    case VK_OEM_MINUS:
        return text + QLatin1Char('-');
    case VK_ADD:
        return text + QLatin1String("Num +");
    case VK_SUBTRACT:
        return text + QLatin1String("Num -");
    default:
        return text + QChar(key);
    }
}

void commands::enableWhileModified(TForm1& form, bool modified)
{
    if (!form.MainMenu1)
        return; // the commands are not built yet
    // The menus and the toolbar hold their items in the order of the rows they came from.
    const Row* row = std::begin(kMainMenu);
    auto visit = [&](platform::MenuItem& item) {
        if (followsModified(row))
            item.setEnabled(modified);
        ++row;
    };
    forEachItem(*form.MainMenu1, visit);
    for (size_t i = 0; i < std::size(kPopupMenu); ++i) {
        if (followsModified(kPopupMenu[i].shows))
            form.PopupMenu1->items()[i]->setEnabled(modified);
    }
    for (size_t i = 0; i < std::size(kToolBar); ++i) {
        if (followsModified(kToolBar[i].shows))
            form.toolButtons()[i]->setEnabled(modified);
    }
}

void TForm1::createCommands()
{
    MainMenu1 = buildMainMenu(*this);
    PopupMenu1 = buildPopupMenu(*this);
    for (const ButtonRow& row : kToolBar) {
        const QString name = QString::fromLatin1(row.name);
        if (!row.shows) {
            m_toolButtons.push_back(std::make_unique<platform::ToolButton>(
                name, QString(), -1, platform::Handler(), true));
            continue;
        }
        m_toolButtons.push_back(
            std::make_unique<platform::ToolButton>(name, QString::fromUtf8(row.shows->caption),
                row.shows->image, handlerOf(*this, row.shows->handler)));
        if (row.member)
            this->*row.member = m_toolButtons.back().get();
    }
    ToolBar1 = commands::renderCommands(*this);
}
