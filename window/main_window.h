// SPDX-License-Identifier: GPL-3.0-or-later
// TForm1, the main window: menus, toolbar, the editing control REdit and the status bar, with
// the program-wide document state that every handler reads and writes.
#pragma once

#include "editor/redit.h"
#include "platform/dialogs.h"
#include "platform/menu.h"
#include "platform/status_bar.h"
#include "recovery/recovery_host.h"

#include <QMainWindow>
#include <QString>
#include <memory>

class DiskWatch;
class QAction;
class SpellUnderline;
class Recovery;
class QLabel;
class QMenu;
class QToolBar;
class TForm1;
class QTimer;
class TForm2;

namespace platform {
class IniFile;
}

// "Tarvel Text Editor (Tarv)  ver 1.3.1" ends the caption and heads the prompts.
extern const QString ProductTitle;
// The application title until the first refresh, and the window's design-time caption.
extern const QString AppTitle;

// The document state, one document per run.
extern QString FName; // full path of the file last loaded or stored, or "NoName"
extern quint8 Changed; // 1 while the text differs from what was last cleared, loaded or stored
extern quint8 InsertMode; // 1 insert, 0 overwrite
extern QString MyDir; // the documents folder, offered by the file dialogs
extern TForm1* Form1;
extern TForm2* Form2;

// What the close event tells the window to do.
enum class TCloseAction { None, Hide, Free, Minimize };

class TForm1 : public QMainWindow, private RecoveryHost
{
    Q_OBJECT
public:
    // Creates the window and runs its start-up sequence (FormCreate) with these arguments.
    explicit TForm1(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // The commands, one handler per menu item: the command table's rows name them.
    // File commands.
    void N_NewClick();
    void N_OpenClick();
    void N_SaveClick();
    void N_SaveAsClick();
    void N_PrintSetupClick();
    void N_PrintClick();
    void N_CloseClick();
    // Edit commands.
    void N_UndoClick();
    void N_RedoClick();
    void N_CutClick();
    void N_CopyClick();
    void N_PasteClick();
    void N_DelClick();
    void N_DelStrClick();
    void N_SelAllClick();
    void N_DateClick();
    void N_StatClick();
    void N_WrapClick();
    // Search commands.
    void N_FindClick();
    void N_FindNextClick();
    void N_ReplaceClick();
    // Beyond the menus: go to a line, and the font's zoom for this session.
    void N_GoToClick();
    void N_ZoomInClick();
    void N_ZoomOutClick();
    void N_ZoomResetClick();
    // Appearance and window commands.
    void N_FontClick();
    void N_ColFontClick();
    void N_ColBackClick();
    void N_MaxMinClick();
    void N_ResizeClick();
    void N_DocsClick();
    // Help commands.
    void N_HelpClick();
    void N_SiteClick();

    // The desktop session is ending: the save-changes prompt, when the session lets the program
    // ask. False asks the session not to end.
    bool sessionEnding();

    // ToolBar1's buttons, in order.
    const std::vector<std::unique_ptr<platform::ToolButton>>& toolButtons() const
    {
        return m_toolButtons;
    }

    // Components, in the order the window declares them. They stay public: the menus, the
    // toolbar and the key dispatch are built from them outside the class, and the tests reach
    // them as a user does.
    platform::MenuItem* N_File = nullptr;
    platform::MenuItem* N_New = nullptr;
    platform::MenuItem* N_Open = nullptr;
    platform::MenuItem* N_Open2 = nullptr;
    platform::MenuItem* N_Save = nullptr;
    platform::MenuItem* N_Save2 = nullptr;
    platform::MenuItem* N_SaveAs = nullptr;
    platform::MenuItem* N_PrintSetup = nullptr;
    platform::MenuItem* N_Print = nullptr;
    platform::MenuItem* N_Close = nullptr;
    platform::MenuItem* N_Edit = nullptr;
    platform::MenuItem* N_Undo = nullptr;
    platform::MenuItem* N_Redo = nullptr;
    platform::MenuItem* N_Cut = nullptr;
    platform::MenuItem* N_Copy = nullptr;
    platform::MenuItem* N_Paste = nullptr;
    platform::MenuItem* N_Paste2 = nullptr;
    platform::MenuItem* N_Del = nullptr;
    platform::MenuItem* N_DelStr = nullptr;
    platform::MenuItem* N_SelAll = nullptr;
    platform::MenuItem* N_Date = nullptr;
    platform::MenuItem* N_Stat = nullptr;
    platform::MenuItem* N_Wrap = nullptr;
    platform::MenuItem* N_Poisk = nullptr;
    platform::MenuItem* N_Find = nullptr;
    platform::MenuItem* N_Find2 = nullptr;
    platform::MenuItem* N_FindNext = nullptr;
    platform::MenuItem* N_Replace = nullptr;
    platform::MenuItem* N_GoTo = nullptr;
    platform::MenuItem* N_Option = nullptr;
    platform::MenuItem* N_Font = nullptr;
    platform::MenuItem* N_ColFont = nullptr;
    platform::MenuItem* N_ColBack = nullptr;
    platform::MenuItem* N_MaxMin = nullptr;
    platform::MenuItem* N_Resize = nullptr;
    platform::MenuItem* N_Docs = nullptr;
    platform::MenuItem* N_ZoomIn = nullptr;
    platform::MenuItem* N_ZoomOut = nullptr;
    platform::MenuItem* N_ZoomReset = nullptr;
    platform::MenuItem* N_Help = nullptr;
    platform::MenuItem* N_Help2 = nullptr;
    platform::MenuItem* N_Site = nullptr;
    platform::MenuItem* N_WrapP = nullptr;
    QToolBar* ToolBar1 = nullptr;
    platform::ToolButton* TBut_Save = nullptr;
    ::REdit* REdit = nullptr;
    std::unique_ptr<platform::MenuItem> MainMenu1; // the main menu's top-level items
    std::unique_ptr<platform::MenuItem> PopupMenu1; // the editor's context menu
    platform::StatusBar* SBar = nullptr;
    QLabel* Lab_Resize = nullptr; // measures the standard line length; never shown

    // The settings object, open from start-up until a close goes ahead. Public like the rest of
    // the document state (FName, Changed): a test releases it as a close does.
    std::unique_ptr<platform::IniFile> IniFile;
    // The recovery copy of unsaved text; none in print mode.
    Recovery* recovery() const { return m_recovery.get(); }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Files dropped anywhere on the window open as on the editor (see openDroppedFile).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The window's own events.
    void FormCreate(const QStringList& arguments);
    void FormShow();
    void FormResize();
    void FormClose(TCloseAction& action);
    // The editor's events.
    void REditChange();
    void REditKeyUp();
    void REditMouseDown();
    void REditKeyPress(QChar character);
    void REditKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void REditTextNotFound(const QString& text);
    // Open's second step, after the save-changes prompt: the open dialog and the load.
    void OpenFile();
    // The window became active: a file another program changed is offered to be read again.
    void askToReadAgain();
    // Open's load: the file becomes the document.
    void openPath(const QString& path);
    // A file dropped on the window (from a file manager) opens as Open opens the chosen one,
    // the save-changes prompt first.
    void openDroppedFile(const QString& path);
    // Start-up's load of the file named on the command line, its failure in the error box.
    void loadFromCommandLine(const QString& path);
    // Loads m_loadWhenShown once the window is on the screen, having waited `waited` ms so far.
    void loadWhenShown(int waited);
    // Offers the recovery copies left by editors that no longer run, once the window shows.
    void offerLeftovers();

    // After start-up, New, Open and Save: the caption and every panel from the document state,
    // the document unmodified.
    void refreshSequence();
    void FNameTitle();
    void TextChang();
    // The text differs from the file from now on: the modified mark shows.
    void markModified();
    void PosCursor();
    // Settings: read once at start-up, written once when a close goes ahead.
    void LoadOptions();
    void SaveOptions();

    // The save-changes prompt: true when the calling operation goes on.
    bool saveChangesPrompt();
    // The initial folder of the file dialogs.
    QString initialFolder() const;
    // Builds the menus, the context menu and the toolbar from the command table.
    void createCommands();
    void createStatusBar();
    // The status bar's context menu: the code page to read the file again in, and the one to
    // save it in (window/code_page_menu.cpp).
    void createCodePageMenu();
    void updateCodePageMenu();
    void readInCodePage(platform::CodePage codePage);
    void saveInCodePage(platform::CodePage codePage);
    // The same menu's "Недавние файлы", and the desktop's list of recently used files that every
    // file opened or saved joins (window/recent_files_menu.cpp).
    void createRecentFilesMenu();
    void updateRecentFilesMenu();
    void openRecentFile(const QString& path);
    void noteRecentFile();
    // The same menu's "Проверка орфографии" (window/spelling_menu.cpp).
    void createSpelling();
    void switchSpelling(bool on, bool store);
    // The code-page panel, shown where the code page is not Windows-1251.
    void showCodePage();
    void showCountingProgress(int percent);
    // The status bar's context menu's commands beyond the code pages: go to a line and zoom
    // (commands/line_and_zoom_commands.cpp).
    void addLineAndZoomItems(QMenu* menu);
    // The zoomed font shows: the caret panel and a shown count follow, without a pause.
    void zoomTo(int points);
    // The start-up sequence's parts.
    void createEditingArea();
    void connectEditor();

    // What the recovery copies ask of the window.
    QString documentName() const override;
    bool documentModified() const override;
    platform::CodePage documentCodePage() const override;
    const QTextDocument& documentText() override;
    QWidget* dialogOwner() override { return this; }
    QString dialogCaption() const override;
    void restoreText(
        const QString& name, platform::CodePage codePage, const QString& text) override;
    void fileContentRestored(const QString& path) override;

    platform::FileDialogRequest OpenD;
    platform::FileDialogRequest SaveD;
    std::vector<std::unique_ptr<platform::ToolButton>> m_toolButtons; // ToolBar1's buttons
    bool m_shown = false;
    // A file named on the command line whose characters must be counted before it is known to
    // fit (seconds for gigabytes not yet read): loaded once the window shows.
    QString m_loadWhenShown;
    // While the window is being resized with word wrap on, the caret panel waits for the
    // resizing to settle when its display line would take longer than a moment to find.
    QTimer* m_resizeSettle = nullptr;
    bool m_counting = false;
    bool m_statAfterLoading = false;
    // With word wrap on, lines are counted at the editor's width, which it has only once the
    // window is shown: a count asked for before that is made then.
    bool m_statAfterShow = false;
    // The statistics asked for by the end of loading wait until the lines are counted in idle
    // time: a very long wrapped line takes seconds to lay out.
    bool m_statAfterCounting = false;
    QString m_statBeforeCounting;
    QMenu* m_codePageMenu = nullptr; // the status bar's context menu
    QMenu* m_recentMenu = nullptr; // its "Недавние файлы"
    bool m_recentFailureShown = false; // the recent files' list failed once and the user was told
    SpellUnderline* m_spelling = nullptr; // spelling in the editing area
    QAction* m_spellingAction = nullptr; // its switch in the status bar's menu
    bool m_closed = false; // a close went ahead; later close requests are ignored
    bool m_settingsRefused = false; // a close was held back by settings that could not be written
    bool m_askingToReadAgain = false; // the question is up; the window's activations wait
    // The changed-on-disk watch and the recovery copies; none in print mode.
    std::unique_ptr<DiskWatch> m_diskWatch;
    std::unique_ptr<Recovery> m_recovery;
};

// The file-name part of a path: the text after its last slash.
QString fileNamePart(const QString& path);
// The folder part of a path: everything up to and including its last slash.
QString folderPart(const QString& path);
