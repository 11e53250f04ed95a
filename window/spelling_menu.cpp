// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar's "Проверка орфографии": spelling in the editing area, off until the user
// switches it on, the choice kept between runs in a file of its own.
#include "window/main_window.h"

#include "platform/errors.h"
#include "platform/spelling.h"
#include "window/spell_underline.h"

#include <QAction>
#include <QMenu>

void TForm1::createSpelling()
{
    auto* popup = REdit->findChild<QMenu*>(QStringLiteral("PopupMenu1"));
    m_spelling = new SpellUnderline(*REdit, *popup);
    m_spelling->setParent(this);
    m_spellingAction = m_codePageMenu->addAction(QStringLiteral("Проверка орфографии"));
    m_spellingAction->setObjectName(QStringLiteral("Spelling"));
    m_spellingAction->setCheckable(true);
    connect(m_spellingAction, &QAction::triggered, this,
        [this](bool on) { platform::runHandler([&] { switchSpelling(on, true); }); });
}

void TForm1::switchSpelling(bool on, bool store)
{
    try {
        m_spelling->setEnabled(on);
    } catch (const platform::PlatformError&) {
        // A missing dictionary is told once: the switch is kept off, and the next start says
        // nothing.
        m_spellingAction->setChecked(false);
        platform::runHandler([] { platform::storeSpellingSwitch(false); }, [](const QString&) {});
        throw;
    }
    m_spellingAction->setChecked(on);
    if (store)
        platform::storeSpellingSwitch(on);
}
