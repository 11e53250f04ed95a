// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar's "Недавние файлы": the files used last with this program, from the desktop's
// list of recently used files, which every file opened or saved joins.
#include "window/main_window.h"

#include "platform/errors.h"
#include "platform/file_names.h"
#include "platform/recent_files.h"

#include <QAction>
#include <QMenu>
#include <cstdio>

namespace {

constexpr int kRecentCount = 10;

} // namespace

void TForm1::createRecentFilesMenu()
{
    m_codePageMenu->addSeparator();
    m_recentMenu = m_codePageMenu->addMenu(QStringLiteral("Недавние файлы"));
    m_recentMenu->setObjectName(QStringLiteral("RecentFiles"));
    connect(m_recentMenu, &QMenu::aboutToShow, this, &TForm1::updateRecentFilesMenu);
    // Filled now as well, so that a screen reader finds the items before the submenu opens.
    connect(m_codePageMenu, &QMenu::aboutToShow, this, &TForm1::updateRecentFilesMenu);
}

void TForm1::updateRecentFilesMenu()
{
    m_recentMenu->clear();
    QStringList files;
    // An unreadable list shows an empty menu; the error was told when the list was written.
    platform::runHandler([&] { files = platform::recentFiles(kRecentCount); },
        [](const QString& message) { fprintf(stderr, "tarv: %s\n", qPrintable(message)); });
    for (const QString& path : files) {
        QAction* action = m_recentMenu->addAction(platform::displayPath(path));
        action->setData(path);
        connect(action, &QAction::triggered, this,
            [this, path] { platform::runHandler([&] { openRecentFile(path); }); });
    }
    if (files.isEmpty())
        m_recentMenu->addAction(QStringLiteral("(нет)"))->setEnabled(false);
}

void TForm1::openRecentFile(const QString& path)
{
    if (!saveChangesPrompt())
        return;
    QString reason;
    if (!platform::isRegularFile(path, &reason)) {
        // Gone or no longer a file: it leaves the menu, and the user is told why it did.
        platform::runHandler([&] { platform::forgetRecentFile(path); }, [](const QString&) {});
        throw platform::PlatformError(
            platform::cannotOpenFile(path) + QStringLiteral(": ") + reason);
    }
    REdit->loadFromFile(path);
    FName = path;
    refreshSequence();
    noteRecentFile();
}

void TForm1::noteRecentFile()
{
    if (FName == QLatin1String("NoName"))
        return;
    // A list that cannot be written must not put a box in front of every open and save: the
    // first failure of a run is shown, the later ones go to standard error.
    platform::runHandler([] { platform::noteRecentFile(FName); },
        [this](const QString& message) {
            if (m_recentFailureShown) {
                fprintf(stderr, "tarv: %s\n", qPrintable(message));
                return;
            }
            m_recentFailureShown = true;
            platform::showErrorBox(message);
        });
}
