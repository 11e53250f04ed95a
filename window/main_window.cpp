// SPDX-License-Identifier: GPL-3.0-or-later
// TForm1's construction, start-up sequence, refresh routines and editor event handlers.
#include "window/main_window.h"

#include "commands/command_table.h"
#include "document/memory_fit.h"
#include "platform/application.h"
#include "platform/code_page.h"
#include "platform/errors.h"
#include "platform/file_names.h"
#include "platform/ini_file.h"
#include "platform/spelling.h"
#include "recovery/disk_watch.h"
#include "recovery/recovery.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLabel>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>

const QString ProductTitle = QStringLiteral("Tarvel Text Editor (Tarv)  ver 1.3.1");
const QString AppTitle = QStringLiteral("Tarvel Text Editor  ver 1.3.1");

QString FName = QStringLiteral("NoName");
quint8 Changed = 0;
quint8 InsertMode = 1;
QString MyDir;
TForm1* Form1 = nullptr;
TForm2* Form2 = nullptr;

namespace {
const QString kNoName = QStringLiteral("NoName");
const QString kModified = QStringLiteral("Изменен");
const QString kInsert = QStringLiteral("Вставка");
const QString kOverwrite = QStringLiteral("Замена");
constexpr int kInsertKey = Qt::Key_Insert;
constexpr int kMinimumWidth = 185;

enum Panel {
    CaretPanel = 0,
    StatPanel = 1,
    ModifiedPanel = 2,
    ModePanel = 3,
    NamePanel = 4,
    CodePagePanel = 5, // shown only where the code page is not Windows-1251
};
}

void TForm1::showCodePage()
{
    // Beside the file's name, the code page it is saved in, where that is not Windows-1251.
    const platform::CodePage codePage = REdit->codePage();
    SBar->setPanelText(CodePagePanel, platform::codePageName(codePage));
    SBar->setPanelVisible(CodePagePanel, codePage != platform::CodePage::Windows1251);
}

QString fileNamePart(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString folderPart(const QString& path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

TForm1::TForm1(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent)
{
    Form1 = this;
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(AppTitle);
    setMinimumWidth(kMinimumWidth);
    move(193, 114);
    resize(592, 404);

    createEditingArea();
    createCommands();
    addLineAndZoomItems(m_codePageMenu);
    createSpelling();
    connectEditor();
    // The toolbar, the menu bar and the status bar pass a drop on to the window.
    setAcceptDrops(true);
    m_resizeSettle = new QTimer(this);
    m_resizeSettle->setSingleShot(true);
    m_resizeSettle->setInterval(150);
    connect(m_resizeSettle, &QTimer::timeout, this, &TForm1::PosCursor);
    REdit->setFocus();

    FormCreate(arguments);
}

void TForm1::createEditingArea()
{
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    REdit = new ::REdit(client);
    REdit->setAccessibleName(QStringLiteral("Текст документа")); // what a screen reader calls it
    layout->addWidget(REdit, 1);
    createStatusBar();
    layout->addWidget(SBar);
    setCentralWidget(client);

    // Measures the standard line length; never shown.
    Lab_Resize = new QLabel(QStringLiteral("1234567890"), this);
    Lab_Resize->setObjectName(QStringLiteral("Lab_Resize"));
    Lab_Resize->setTextFormat(Qt::PlainText);
    Lab_Resize->setFont(REdit->fontValue().toQFont());
    Lab_Resize->move(0, 136);
    Lab_Resize->adjustSize();
    Lab_Resize->setVisible(false);

    const QString filter = QStringLiteral("Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*");
    OpenD.filter = filter;
    SaveD.filter = filter;
    SaveD.defaultExtension = QStringLiteral("txt");
}

void TForm1::connectEditor()
{
    connect(REdit, &::REdit::changed, this, &TForm1::REditChange);
    connect(REdit, &::REdit::keyDown, this, &TForm1::REditKeyDown);
    connect(REdit, &::REdit::keyPressed, this, &TForm1::REditKeyPress);
    connect(REdit, &::REdit::keyUp, this, &TForm1::REditKeyUp);
    connect(REdit, &::REdit::mouseUp, this, &TForm1::REditMouseDown);
    connect(REdit, &::REdit::textNotFound, this, &TForm1::REditTextNotFound);
    connect(REdit, &::REdit::countingProgress, this, &TForm1::showCountingProgress);
    connect(REdit, &::REdit::loadingProgress, this, [this](int percent) {
        if (percent < 100 && m_statAfterLoading)
            SBar->setPanelText(StatPanel, QStringLiteral("Загрузка: %1%").arg(percent));
    });
    connect(REdit, &::REdit::codePageChanged, this, &TForm1::showCodePage);
    connect(REdit, &::REdit::fileDropped, this, &TForm1::openDroppedFile);
    connect(REdit, &::REdit::loadingFinished, this, [this] {
        if (m_statAfterLoading) {
            m_statAfterLoading = false;
            if (REdit->everyLineCounted() || !m_shown) {
                N_StatClick();
            } else {
                m_statAfterCounting = true;
                SBar->setPanelText(StatPanel, QStringLiteral("Строки…"));
            }
        }
    });
    // A file that ran out of memory while loading is no longer the document: an empty NoName one
    // takes its place, so that no save can write the part that came in over the file.
    connect(REdit, &::REdit::textLost, this, [this] {
        FName = kNoName;
        m_statAfterLoading = false;
        refreshSequence();
    });
    connect(REdit, &::REdit::linesCounted, this, [this] {
        if (m_statAfterCounting)
            N_StatClick();
    });
    // A line too long to be drawn as one row is shown wrapped, once the settings are applied.
    connect(
        REdit, &::REdit::lineTooLongForOneRow, this,
        [this] {
            if (!N_Wrap->isChecked())
                N_WrapClick();
        },
        Qt::QueuedConnection);
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::createStatusBar()
{
    SBar = new platform::StatusBar(this);
    SBar->setObjectName(QStringLiteral("SBar"));
    SBar->addPanel(64, Qt::AlignHCenter, QStringLiteral("250 : 250"));
    SBar->addPanel(96, Qt::AlignHCenter, QStringLiteral("15000 : 150000"));
    SBar->addPanel(58, Qt::AlignHCenter, kModified);
    SBar->addPanel(58, Qt::AlignHCenter, kInsert);
    SBar->addPanel(58, Qt::AlignLeft, QStringLiteral(" C:\\Text.txt"));
    // A document in another code page names it at the bar's right end; a Windows-1251 one, the
    // system code page of the systems the program was made for, shows the five panels alone.
    int widest = 0;
    for (const platform::CodePage codePage : platform::allCodePages())
        widest
            = qMax(widest, SBar->fontMetrics().horizontalAdvance(platform::codePageName(codePage)));
    SBar->addPanel(widest + 12, Qt::AlignHCenter, QString());
    SBar->setStretchPanel(NamePanel);
    SBar->setPanelVisible(CodePagePanel, false);
    createCodePageMenu();
    createRecentFilesMenu();
}

namespace {

// The program's arguments joined, each followed by one blank, and trimmed of characters with
// codes of 32 or less at both ends.
QString joinArguments(const QStringList& arguments, qsizetype from)
{
    QString joined;
    for (qsizetype i = from; i < arguments.size(); ++i)
        joined += arguments[i] + QLatin1Char(' ');
    qsizetype begin = 0;
    qsizetype end = joined.size();
    while (begin < end && joined.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && joined.at(end - 1).unicode() <= 32)
        --end;
    return joined.mid(begin, end - begin);
}

// A URI in place of the path names its file, as a file manager or a pasted address gives it:
// the path becomes the file's. A URI that names no file here is said, never left unopened
// without a word: the failure's text, and the path empty. A path that names a file stays that
// file, also where it reads like a URI.
QString fileOfUri(QString& path)
{
    if (path.isEmpty() || !platform::looksLikeUri(path) || platform::isRegularFile(path))
        return QString();
    const QString uri = platform::displayPath(path);
    const std::optional<QString> local = platform::pathFromFileUri(path);
    path.clear();
    if (!local) {
        return QStringLiteral("Адрес %1 не указывает на файл этого компьютера: Tarv открывает "
                              "только адреса file://")
            .arg(uri);
    }
    QString reason;
    if (!platform::isRegularFile(*local, &reason))
        return QStringLiteral("Файл %1 (адрес %2) не открыт: %3")
            .arg(platform::displayPath(*local), uri, reason);
    path = *local;
    return QString();
}

// Print mode ends with its failure: on standard error, and in a box where a desktop shows one.
void failPrintMode(const QString& message)
{
    fprintf(stderr, "tarv: %s\n", qPrintable(message));
    if (platform::Application::hasDisplay())
        platform::showErrorBox(message);
    platform::Application::terminate(1);
}

}

void TForm1::FormCreate(const QStringList& arguments)
{
    InsertMode = 1;
    REdit->clearText();
    FName = kNoName;
    const bool printMode
        = !arguments.isEmpty() && arguments.constFirst().toLower() == QLatin1String("/p");
    QString path = joinArguments(arguments, printMode ? 1 : 0);
    const QString uriFailure = fileOfUri(path);
    if (!printMode) {
        m_diskWatch = std::make_unique<DiskWatch>();
        RecoveryHost& host = *this;
        m_recovery = std::make_unique<Recovery>(host, *m_diskWatch);
        connect(REdit->document(), &QTextDocument::contentsChange, m_recovery.get(),
            &Recovery::noteEdit);
        connect(REdit, &::REdit::changed, m_recovery.get(), &Recovery::noteChange);
    }
    QString reason;
    if (!uriFailure.isEmpty()) {
        // In print mode nothing is printed, with or without a display.
        if (printMode)
            failPrintMode(uriFailure);
        else
            platform::showErrorBox(uriFailure);
    } else if (!path.isEmpty() && platform::isRegularFile(path, &reason)) {
        if (printMode)
            platform::Application::setShowMainForm(false);
        // The path keeps the bytes of a name that is not UTF-8 (see platform/file_names.h).
        const QString fullPath = platform::absolutePath(path);
        if (printMode) {
            const bool loaded = platform::runHandler(
                [&] {
                    REdit->loadFromFile(fullPath);
                    FName = fullPath;
                    REdit->printWithTitle(platform::displayPath(FName));
                    platform::Application::terminate(0);
                },
                failPrintMode);
            // After a failed print, print mode ends anyway.
            if (!loaded && FName == kNoName)
                REdit->clearText();
        } else if (memoryfit::mustCountFirst(fullPath)) {
            // The window shows first, saying what it does; the file's verdict follows.
            m_loadWhenShown = fullPath;
        } else {
            loadFromCommandLine(fullPath);
        }
    } else if (printMode && !platform::Application::hasDisplay()) {
        // With a display, the window shows the empty document instead; without one, nobody
        // would ever see that window and the program would never end.
        failPrintMode(path.isEmpty()
                ? QStringLiteral("nothing to print: /p needs the name of a file (tarv /p FILE)")
                : QStringLiteral("cannot print %1: %2")
                      .arg(platform::displayPath(platform::absolutePath(path)), reason));
    }
    platform::runHandler([this] { LoadOptions(); });
    refreshSequence();
    // Printing from a file manager or a script is not using the file in the editor.
    if (!printMode) {
        noteRecentFile();
        // The dictionaries take a moment to read: the window shows first.
        if (platform::spellingSwitchedOn())
            QTimer::singleShot(
                0, this, [this] { platform::runHandler([this] { switchSpelling(true, false); }); });
    }
}

void TForm1::loadFromCommandLine(const QString& path)
{
    const bool loaded = platform::runHandler([&] {
        REdit->loadFromFile(path);
        FName = path;
    });
    // A failed load leaves the document empty and unnamed, also when it failed part of the way
    // in (out of memory, say).
    if (!loaded && FName == kNoName)
        REdit->clearText();
}

void TForm1::loadWhenShown(int waited)
{
    // The window is on the screen first (a moment at most: one never exposed, as a minimised
    // one, waits no longer), painted with the loading panel, since the count holds the event
    // loop until the file's verdict.
    constexpr int kStepMs = 10;
    if (windowHandle() && !windowHandle()->isExposed() && waited < 1000) {
        QTimer::singleShot(kStepMs, this, [this, waited] { loadWhenShown(waited + kStepMs); });
        return;
    }
    const QString path = std::exchange(m_loadWhenShown, QString());
    m_statAfterShow = false;
    SBar->setPanelText(
        StatPanel, QStringLiteral("Загрузка: %1…").arg(fileNamePart(platform::displayPath(path))));
    repaint();
    loadFromCommandLine(path);
    refreshSequence();
    noteRecentFile();
    offerLeftovers();
}

void TForm1::offerLeftovers()
{
    // Unsaved text left by an editor that was killed comes first, once the window shows.
    if (m_recovery)
        // Run as a command: a restored file that no longer reads ends in the error box.
        QTimer::singleShot(
            0, this, [this] { platform::runHandler([this] { m_recovery->offerLeftovers(); }); });
}

void TForm1::refreshSequence()
{
    if (m_recovery) {
        m_recovery->discard();
        m_diskWatch->note(FName);
    }
    FNameTitle();
    Changed = 0;
    TextChang();
    PosCursor();
    N_StatClick();
}

void TForm1::FNameTitle()
{
    // A name that is not UTF-8 shows its Windows-1251 characters.
    const QString shown = platform::displayPath(FName);
    setWindowTitle(fileNamePart(shown) + QLatin1String(" - ") + ProductTitle);
    platform::Application::setTitle(windowTitle());
    SBar->setPanelText(NamePanel, QLatin1Char(' ') + shown);
    showCodePage();
}

void TForm1::TextChang()
{
    const bool modified = Changed == 1;
    commands::enableWhileModified(*this, modified);
    SBar->setPanelText(ModifiedPanel, modified ? kModified : QString());
}

void TForm1::FormShow()
{
    Changed = 0;
    TextChang();
}

void TForm1::PosCursor()
{
    const REdit::CaretPos caret = REdit->caretPos();
    SBar->setPanelText(CaretPanel,
        QString::number(caret.line + 1) + QLatin1String(" : ") + QString::number(caret.column + 1));
}

void TForm1::N_StatClick()
{
    m_statAfterCounting = false;
    // While the rest of a large file is still coming in, the statistics follow once it is whole.
    if (REdit->isLoading()) {
        m_statAfterLoading = true;
        SBar->setPanelText(StatPanel, QStringLiteral("Загрузка…"));
        return;
    }
    if (!m_shown && REdit->wordWrap()) {
        m_statAfterShow = true;
        SBar->setPanelText(StatPanel, QString());
        return;
    }
    // The true number of characters other than line breaks, also when the last line has no
    // line break and with word wrap on.
    SBar->setPanelText(StatPanel,
        QString::number(REdit->lineCount()) + QLatin1String(" : ")
            + QString::number(REdit->characterCount()));
}

void TForm1::markModified()
{
    if (Changed == 0) {
        Changed = 1;
        TextChang();
    }
}

void TForm1::REditChange()
{
    markModified();
    PosCursor();
    m_statAfterCounting = false;
    SBar->setPanelText(StatPanel, QString());
}

void TForm1::REditKeyUp() { PosCursor(); }
void TForm1::REditMouseDown() { PosCursor(); }
void TForm1::FormResize()
{
    if (REdit->caretPosReady()) {
        m_resizeSettle->stop();
        PosCursor();
    } else {
        m_resizeSettle->start();
    }
}

void TForm1::showCountingProgress(int percent)
{
    // A long count of display lines shows how far it got in the statistics panel, which
    // gets its own text back (or the count, from N_StatClick) when the count is done.
    if (percent >= 100) {
        if (m_counting)
            SBar->setPanelText(StatPanel, m_statBeforeCounting);
        m_counting = false;
        return;
    }
    if (!m_counting) {
        m_counting = true;
        m_statBeforeCounting = SBar->panelText(StatPanel);
    }
    SBar->setPanelText(StatPanel, QStringLiteral("Строки: %1%").arg(percent));
    SBar->repaint();
}

void TForm1::REditKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (key != kInsertKey
        || (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return;
    InsertMode = InsertMode == 1 ? 0 : 1;
    SBar->setPanelText(ModePanel, InsertMode == 1 ? kInsert : kOverwrite);
}

void TForm1::REditKeyPress(QChar character)
{
    // Overwrite typing: the character after the caret is selected, so that the typed one
    // replaces it. Backspace and Enter replace nothing.
    if (character == u'\b' || character == u'\r' || character == u'\n')
        return;
    if (REdit->selLength() == 0 && InsertMode == 0)
        REdit->setSelLength(1);
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // The narrowest window is 185 pixels wide with its frame, once the frame is known.
        const int frame = frameGeometry().width() - width();
        setMinimumWidth(qMax(1, kMinimumWidth - frame));
        FormShow();
        // A file that must be counted before it is known to fit is measured now, the window
        // and the loading panel shown meanwhile; its refusal comes in the error box over it.
        // The unsaved text left by an editor that was killed is offered after it.
        if (!m_loadWhenShown.isEmpty())
            QTimer::singleShot(0, this, [this] { loadWhenShown(0); });
        else
            offerLeftovers();
        // The layout has given the editor its width by now.
        if (m_statAfterShow) {
            m_statAfterShow = false;
            N_StatClick();
        }
    }
}

void TForm1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Asked once the activation is done: a question shown in the middle of it would take the
    // focus from the window that is still becoming active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_diskWatch)
        QTimer::singleShot(0, this, [this] { platform::runHandler([this] { askToReadAgain(); }); });
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!platform::takeDroppedFile(*event))
        event->ignore();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event)
{
    if (!platform::takeDroppedFile(*event))
        event->ignore();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const std::optional<QString> path = platform::takeDroppedFile(*event);
    if (!path) {
        event->ignore();
        return;
    }
    // After the drop, which the file manager waits for, as from the editor.
    QTimer::singleShot(0, this, [this, file = *path] { openDroppedFile(file); });
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A close request queued behind one that already went ahead changes nothing.
    if (m_closed) {
        event->accept();
        return;
    }
    TCloseAction action = TCloseAction::Hide;
    FormClose(action);
    if (action == TCloseAction::None) {
        event->ignore();
        return;
    }
    m_closed = true;
    if (m_recovery)
        m_recovery->discard(); // saved, or given up with "No"
    event->accept();
    QCoreApplication::quit();
}

QString TForm1::documentName() const { return FName; }

bool TForm1::documentModified() const { return Changed == 1; }

platform::CodePage TForm1::documentCodePage() const { return REdit->codePage(); }

const QTextDocument& TForm1::documentText()
{
    REdit->finishLoading();
    return *REdit->document();
}

QString TForm1::dialogCaption() const { return ProductTitle; }

void TForm1::fileContentRestored(const QString& path)
{
    if (path != FName || Changed != 0)
        return;
    // In the code page it was shown in, also one the user chose; detected again where the old
    // content does not read in it.
    try {
        REdit->loadFromFile(path, REdit->codePage());
    } catch (const platform::PlatformError&) {
        REdit->loadFromFile(path);
    }
    refreshSequence();
}

void TForm1::restoreText(const QString& name, platform::CodePage codePage, const QString& text)
{
    // Like a file read in: the restored text is where undo starts.
    REdit->clearText();
    REdit->setCodePage(codePage);
    FName = name;
    refreshSequence();
    REdit->replaceSelection(text);
    REdit->document()->clearUndoRedoStacks();
    // The caret stays at the end of the restored text, where the typing that was lost ended
    // most often, and the caret panel shows it there.
    REdit->ensureCursorVisible();
    PosCursor();
    // Also an empty text, kept for the code page it is to be saved in.
    markModified();
}
