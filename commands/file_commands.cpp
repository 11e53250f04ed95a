// SPDX-License-Identifier: GPL-3.0-or-later
// The File menu's commands, the save-changes prompt and the main window's close event.
#include "window/main_window.h"

#include "help/help_window.h"
#include "platform/errors.h"
#include "platform/file_names.h"
#include "platform/printer.h"
#include "recovery/disk_watch.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

bool TForm1::saveChangesPrompt()
{
    if (Changed != 1)
        return true;
    switch (platform::dialogs().askYesNoCancel(this, ProductTitle,
        QStringLiteral("Сохранить изменения ") + platform::displayPath(FName)
            + QStringLiteral(" ?"))) {
    case platform::MessageAnswer::Cancel:
        return false;
    case platform::MessageAnswer::No:
        return true;
    case platform::MessageAnswer::Yes:
        break;
    }
    N_SaveClick();
    // A save that stored nothing (its Save As dialog cancelled) keeps the text: stop.
    return Changed == 0;
}

QString TForm1::initialFolder() const
{
    const QString folder = folderPart(FName);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    if (!MyDir.isEmpty() && QFileInfo(MyDir).isDir())
        return QFileInfo(MyDir).absoluteFilePath();
    return QDir::currentPath();
}

void TForm1::N_NewClick()
{
    if (!saveChangesPrompt())
        return;
    REdit->clearText();
    FName = QStringLiteral("NoName");
    refreshSequence();
}

void TForm1::N_OpenClick()
{
    if (!saveChangesPrompt())
        return;
    OpenFile();
}

void TForm1::OpenFile()
{
    OpenD.initialFolder = initialFolder();
    OpenD.fileName.clear();
    const std::optional<QString> chosen = platform::dialogs().openFileName(this, OpenD);
    if (!chosen)
        return;
    openPath(QFileInfo(*chosen).absoluteFilePath());
}

void TForm1::openPath(const QString& path)
{
    REdit->loadFromFile(path);
    FName = path;
    refreshSequence();
    noteRecentFile();
}

void TForm1::openDroppedFile(const QString& path)
{
    // A command like Open: its failure goes to the error box.
    platform::runHandler([this, &path] {
        if (saveChangesPrompt())
            openPath(path);
    });
}

void TForm1::N_SaveClick()
{
    if (FName == QLatin1String("NoName")) {
        N_SaveAsClick();
        return;
    }
    if (m_diskWatch && m_diskWatch->changedOnDisk(FName)) {
        // Asked about here, the change is not asked about again when the window becomes active.
        m_diskWatch->told(FName);
        if (platform::dialogs().askYesNo(this, ProductTitle,
                QStringLiteral("Файл ") + platform::displayPath(FName)
                    + QStringLiteral(" изменен другой программой после того, как был открыт или "
                                     "сохранен. Заменить его текстом из окна ?"),
                platform::MessageAnswer::No)
            != platform::MessageAnswer::Yes)
            return;
    }
    REdit->saveToFile(FName);
    refreshSequence();
    noteRecentFile();
}

void TForm1::askToReadAgain()
{
    if (m_askingToReadAgain || FName == QLatin1String("NoName") || !isActiveWindow()
        || QApplication::activeModalWidget() || !m_diskWatch->untoldChange(FName))
        return;
    m_diskWatch->told(FName);
    m_askingToReadAgain = true;
    // Reading an unmodified text again loses nothing; a modified one keeps its changes unless
    // the user says otherwise.
    const bool modified = Changed == 1;
    const platform::MessageAnswer answer = platform::dialogs().askYesNo(this, ProductTitle,
        QStringLiteral("Файл ") + platform::displayPath(FName)
            + QStringLiteral(" изменен другой программой. Прочитать его заново")
            + (modified ? QStringLiteral(", потеряв изменения, сделанные в окне ?")
                        : QStringLiteral(" ?")),
        modified ? platform::MessageAnswer::No : platform::MessageAnswer::Yes);
    m_askingToReadAgain = false;
    if (answer != platform::MessageAnswer::Yes)
        return;
    // Through the same load as Open: the code page is told from the new bytes.
    REdit->loadFromFile(FName);
    refreshSequence();
}

void TForm1::N_SaveAsClick()
{
    SaveD.initialFolder = initialFolder();
    SaveD.fileName = FName;
    const std::optional<QString> chosen = platform::dialogs().saveFileName(this, SaveD);
    if (!chosen)
        return;
    const QString path = QFileInfo(platform::withDefaultExtension(*chosen, SaveD.defaultExtension))
                             .absoluteFilePath();
    // The new name is kept only once the text is stored under it.
    const QString previous = FName;
    FName = path;
    try {
        N_SaveClick();
    } catch (...) {
        FName = previous;
        throw;
    }
}

void TForm1::N_PrintSetupClick()
{
    // What is chosen there stays with the printer and applies to later printing.
    platform::dialogs().printerSetup(this, platform::currentPrinter());
}

void TForm1::N_PrintClick()
{
    if (!platform::dialogs().print(this, platform::currentPrinter()))
        return;
    REdit->printWithTitle(fileNamePart(platform::displayPath(FName)));
}

void TForm1::N_CloseClick()
{
    // Esc in the help window hides that window; from anywhere else Exit closes the main window.
    if (isActiveWindow() || !Form2 || !Form2->isActiveWindow())
        close();
    else
        Form2->close();
}

void TForm1::FormClose(TCloseAction& action)
{
    bool goOn = false;
    if (!platform::runHandler([&] { goOn = saveChangesPrompt(); }) || !goOn) {
        action = TCloseAction::None;
        return;
    }
    action = TCloseAction::Free;
    if (platform::runHandler([this] { SaveOptions(); }) || m_settingsRefused)
        return;
    // The first refusal keeps the window open, so that the user can make the place writable;
    // a failure that does not go away must not keep the user from ending the program, so the
    // next close goes ahead after the message.
    m_settingsRefused = true;
    action = TCloseAction::None;
}

bool TForm1::sessionEnding()
{
    // Without this the modified text would be lost when the user logs off: the platform ends
    // the program without a close event. The settings are not written then.
    bool goOn = false;
    if (!platform::runHandler([&] { goOn = saveChangesPrompt(); }))
        return false;
    return goOn;
}
