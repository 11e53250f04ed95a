// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar's context menu, where a user corrects the code page the program chose: reading
// the file again in another one, and the one that later saves write.
#include "window/main_window.h"

#include "document/file_forms.h"
#include "platform/code_page.h"
#include "platform/errors.h"
#include "recovery/recovery.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <functional>

namespace {

// A submenu of the nine code pages, one of them checked; each item's name is its file key.
QMenu* addCodePageList(QMenu* menu, const QString& title, const QString& name,
    const std::function<void(platform::CodePage)>& chosen)
{
    QMenu* list = menu->addMenu(title);
    list->setObjectName(name);
    auto* group = new QActionGroup(list);
    for (const platform::CodePage codePage : platform::allCodePages()) {
        QAction* action = list->addAction(platform::codePageName(codePage));
        action->setObjectName(QString::fromLatin1(platform::codePageKey(codePage)));
        action->setCheckable(true);
        action->setData(int(codePage));
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, list,
            [chosen, codePage] { platform::runHandler([&] { chosen(codePage); }); });
    }
    return list;
}

} // namespace

void TForm1::createCodePageMenu()
{
    m_codePageMenu = new QMenu(SBar);
    m_codePageMenu->setObjectName(QStringLiteral("CodePageMenu"));
    m_codePageMenu->setAccessibleName(QStringLiteral("Кодировка"));
    addCodePageList(m_codePageMenu, QStringLiteral("Читать в кодировке"),
        QStringLiteral("ReadInCodePage"), [this](platform::CodePage c) { readInCodePage(c); });
    addCodePageList(m_codePageMenu, QStringLiteral("Сохранять в кодировке"),
        QStringLiteral("SaveInCodePage"), [this](platform::CodePage c) { saveInCodePage(c); });
    connect(m_codePageMenu, &QMenu::aboutToShow, this, &TForm1::updateCodePageMenu);
    SBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SBar, &QWidget::customContextMenuRequested, m_codePageMenu,
        [this](const QPoint& at) { m_codePageMenu->popup(SBar->mapToGlobal(at)); });
    // A screen reader tells of the menu, and offers to open it (the bar's "showMenu" action).
    SBar->setAccessibleDescription(QStringLiteral("Контекстное меню: кодировка файла"));
}

void TForm1::updateCodePageMenu()
{
    // A Rich Text document has no code page; an unnamed one has no file to read again.
    const bool richText = fileforms::isRichTextName(FName);
    auto* read = m_codePageMenu->findChild<QMenu*>(QStringLiteral("ReadInCodePage"));
    auto* save = m_codePageMenu->findChild<QMenu*>(QStringLiteral("SaveInCodePage"));
    read->menuAction()->setEnabled(FName != QLatin1String("NoName") && !richText);
    save->menuAction()->setEnabled(!richText);
    const int current = int(REdit->codePage());
    for (QMenu* list : { read, save }) {
        for (QAction* action : list->actions())
            action->setChecked(action->data().toInt() == current);
    }
}

void TForm1::readInCodePage(platform::CodePage codePage)
{
    if (FName == QLatin1String("NoName") || fileforms::isRichTextName(FName)
        || !saveChangesPrompt())
        return;
    // Through the same load as Open, large files in parts; bytes that the code page does not
    // read are refused there, the text left as it is.
    REdit->loadFromFile(FName, codePage);
    refreshSequence();
}

void TForm1::saveInCodePage(platform::CodePage codePage)
{
    // A large file still coming in must not change the code page after the user chose it.
    REdit->finishLoading();
    if (codePage == REdit->codePage())
        return;
    REdit->setCodePage(codePage);
    showCodePage();
    // The file on disk is no longer what a save would write: the document is modified, and its
    // recovery copy records the choice.
    markModified();
    if (m_recovery)
        m_recovery->noteChange();
}
