// The command table: every menu item, context-menu item and toolbar button, in menu order.
// To add a command, add its row here with its handler; menus, toolbar, the shortcut texts and
// the key dispatch are all built from these rows.
#include "commands/command_table.h"

#include "commands/menu_view.h"
#include "editor/main_window.h"

#include <QToolBar>

using commands::alt;
using commands::ctrl;
using platform::kCtrl;
using platform::kShift;
using namespace commands;

namespace {

using Member = platform::MenuItem* TForm1::*;
using Click = void (TForm1::*)();

struct Row {
    int level; // 0 for a top-level item, 1 for a sub-item
    const char* name;
    const char* caption; // "-" for a separator
    int image; // -1 for none
    platform::ShortcutValue shortcut;
    bool visible;
    Click handler;
    Member member; // where the window keeps the item, if it names it
};

constexpr bool shown = true;
constexpr bool hidden = false;

// The main menu, depth-first in menu order.
const Row kMainMenu[] = {
    { 0, "N_File", "Файл", -1, 0, shown, nullptr, &TForm1::N_File },
    { 1, "N_New", "Создать", 0, ctrl('N'), shown, &TForm1::N_NewClick, &TForm1::N_New },
    { 1, "N_Open", "Открыть...", 1, ctrl('O'), shown, &TForm1::N_OpenClick, &TForm1::N_Open },
    { 1, "N_Open2", "Открыть... (F3)", -1, VK_F3, hidden, &TForm1::N_OpenClick, &TForm1::N_Open2 },
    { 1, "N_Save", "Сохранить", 2, ctrl('S'), shown, &TForm1::N_SaveClick, &TForm1::N_Save },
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
        &TForm1::N_Wrap },
    { 0, "N_Poisk", "Поиск", -1, 0, shown, nullptr, &TForm1::N_Poisk },
    { 1, "N_Find", "Найти...", 14, ctrl('F'), shown, &TForm1::N_FindClick, &TForm1::N_Find },
    { 1, "N_Find2", "Найти... (F7)", -1, VK_F7, hidden, &TForm1::N_FindClick, &TForm1::N_Find2 },
    { 1, "N_FindNext", "Найти далее", 15, VK_F3, shown, &TForm1::N_FindNextClick,
        &TForm1::N_FindNext },
    { 1, "N_Replace", "Заменить...", 16, ctrl('R'), shown, &TForm1::N_ReplaceClick,
        &TForm1::N_Replace },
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
    { 0, "N_Help", "Справка", -1, 0, shown, nullptr, &TForm1::N_Help },
    { 1, "N_Help2", "Вызов справки...", 24, VK_F1, shown, &TForm1::N_HelpClick, &TForm1::N_Help2 },
    { 1, "N_Site", "Официальный сайт", 25, ctrl('I'), shown, &TForm1::N_SiteClick,
        &TForm1::N_Site },
};

// The editor's context menu: the Edit menu without its hidden item.
const Row kPopupMenu[] = {
    { 0, "N_UndoP", "Отменить", 6, ctrl('Z'), shown, &TForm1::N_UndoClick, nullptr },
    { 0, "N_RedoP", "Вернуть", 7, kShift | ctrl('Z'), shown, &TForm1::N_RedoClick, nullptr },
    { 0, "N_Sep21P", "-", -1, 0, shown, nullptr, nullptr },
    { 0, "N_CutP", "Вырезать", 8, ctrl('X'), shown, &TForm1::N_CutClick, nullptr },
    { 0, "N_CopyP", "Копировать", 9, ctrl('C'), shown, &TForm1::N_CopyClick, nullptr },
    { 0, "N_PasteP", "Вставить", 10, ctrl('V'), shown, &TForm1::N_PasteClick, nullptr },
    { 0, "N_DelP", "Удалить", -1, kCtrl | VK_DELETE, shown, &TForm1::N_DelClick, nullptr },
    { 0, "N_DelStrP", "Удалить строку", -1, ctrl('Y'), shown, &TForm1::N_DelStrClick, nullptr },
    { 0, "N_Sep22P", "-", -1, 0, shown, nullptr, nullptr },
    { 0, "N_SelAllP", "Выделить все", -1, ctrl('A'), shown, &TForm1::N_SelAllClick, nullptr },
    { 0, "N_DateP", "Дата/Время", 11, VK_F5, shown, &TForm1::N_DateClick, nullptr },
    { 0, "N_Sep23P", "-", -1, 0, shown, nullptr, nullptr },
    { 0, "N_StatP", "Всего строк и символов", 12, VK_F6, shown, &TForm1::N_StatClick, nullptr },
    { 0, "N_WrapP", "Переносить по словам", 13, ctrl('W'), shown, &TForm1::N_WrapClick,
        &TForm1::N_WrapP },
};

struct ButtonRow {
    const char* name;
    const char* hint; // nullptr for a separator
    int image;
    Click handler;
};

const ButtonRow kToolBar[] = {
    { "TBut_New", "Создать", 0, &TForm1::N_NewClick },
    { "TBut_Open", "Открыть...", 1, &TForm1::N_OpenClick },
    { "TBut_Save", "Сохранить", 2, &TForm1::N_SaveClick },
    { "TBut_Sep1", nullptr, -1, nullptr },
    { "TBut_Cut", "Вырезать", 8, &TForm1::N_CutClick },
    { "TBut_Copy", "Копировать", 9, &TForm1::N_CopyClick },
    { "TBut_Paste", "Вставить", 10, &TForm1::N_PasteClick },
    { "TBut_Sep2", nullptr, -1, nullptr },
    { "TBut_Undo", "Отменить", 6, &TForm1::N_UndoClick },
    { "TBut_Redo", "Вернуть", 7, &TForm1::N_RedoClick },
    { "TBut_Sep3", nullptr, -1, nullptr },
    { "TBut_Find", "Найти...", 14, &TForm1::N_FindClick },
    { "TBut_FindNext", "Найти далее", 15, &TForm1::N_FindNextClick },
    { "TBut_Replace", "Заменить...", 16, &TForm1::N_ReplaceClick },
};

template <size_t N>
std::unique_ptr<platform::MenuItem> buildMenu(TForm1& form, const char* name, const Row (&rows)[N])
{
    auto root = std::make_unique<platform::MenuItem>(QString::fromLatin1(name), QString());
    platform::MenuItem* top = nullptr;
    for (const Row& row : rows) {
        platform::Handler handler;
        if (row.handler)
            handler = [&form, click = row.handler] { (form.*click)(); };
        auto item = std::make_unique<platform::MenuItem>(QString::fromLatin1(row.name),
            QString::fromUtf8(row.caption), row.image, row.shortcut, row.visible,
            std::move(handler));
        platform::MenuItem* parent = row.level == 0 ? root.get() : top;
        platform::MenuItem* added = parent->add(std::move(item));
        if (row.level == 0)
            top = added;
        if (row.member)
            form.*row.member = added;
    }
    return root;
}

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
    default:
        return text + QChar(key);
    }
}

void TForm1::CreateCommands()
{
    MainMenu1 = buildMenu(*this, "MainMenu1", kMainMenu);
    PopupMenu1 = buildMenu(*this, "PopupMenu1", kPopupMenu);
    for (const ButtonRow& row : kToolBar) {
        platform::Handler handler;
        if (row.handler)
            handler = [this, click = row.handler] { (this->*click)(); };
        ToolButtons.push_back(std::make_unique<platform::ToolButton>(QString::fromLatin1(row.name),
            row.hint ? QString::fromUtf8(row.hint) : QString(), row.image, std::move(handler),
            row.hint == nullptr));
        if (ToolButtons.back()->name() == QLatin1String("TBut_Save"))
            TBut_Save = ToolButtons.back().get();
    }
    ToolBar1 = commands::renderCommands(*this);
}
