// SPDX-License-Identifier: GPL-3.0-or-later
// The Settings menu's commands: font, colours, window size and the documents folder.
#include "platform/system_metrics.h"
#include "window/main_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QtMath>

namespace {
const QString kMaximize = QStringLiteral("Развернуть");
const QString kRestore = QStringLiteral("Восстановить");
constexpr int kMaximizeImage = 20;
constexpr int kRestoreImage = 21;
constexpr int kStatPanel = 1;
}

void TForm1::N_FontClick()
{
    const platform::FontValue current = REdit->fontValue();
    const std::optional<platform::FontChoice> choice
        = platform::dialogs().chooseFont(this, current.toQFont());
    if (!choice)
        return;
    platform::FontValue font = current;
    font.takeFrom(choice->font);
    // A stored face this desktop lacks is shown, and drawn, as a face that stands in for it: OK
    // on that face keeps the stored one, which another desktop may have.
    if (!QFontDatabase::hasFamily(current.face)
        && choice->font.family() == QFontInfo(current.toQFont()).family())
        font.face = current.face;
    // The dialog offers no effects: underline and strike-out stay, as the colour does.
    font.underline = current.underline;
    font.strikeOut = current.strikeOut;
    if (const int charset = platform::charsetOf(choice->script); charset >= 0)
        font.charset = charset;
    REdit->setFontValue(font);
    // With word wrap on, the lines are the new font's: the caret panel and a shown count follow.
    PosCursor();
    if (REdit->wordWrap() && !SBar->panelText(kStatPanel).isEmpty())
        N_StatClick();
}

void TForm1::N_ColFontClick()
{
    // A system colour is offered as the text shows it now (black or white in its place where
    // it would not read on the background); what is chosen is a fixed colour.
    const std::optional<QColor> chosen = platform::dialogs().chooseColor(this,
        platform::readableTextColor(
            REdit->textColor(), platform::toQColor(REdit->backgroundColor())));
    if (chosen)
        REdit->setTextColor(platform::fromQColor(*chosen));
}

void TForm1::N_ColBackClick()
{
    const std::optional<QColor> chosen
        = platform::dialogs().chooseColor(this, platform::toQColor(REdit->backgroundColor()));
    if (chosen)
        REdit->setBackgroundColor(platform::fromQColor(*chosen));
}

void TForm1::N_MaxMinClick()
{
    // The main menu's keys reach this window while the help window is the active one too.
    if (QApplication::activeWindow() != this || isMinimized())
        return;
    // The item shows what the command last did, not how the window came to its state.
    if (isMaximized()) {
        showNormal();
        N_MaxMin->setImageIndex(kMaximizeImage);
        N_MaxMin->setCaption(kMaximize);
    } else {
        showMaximized();
        N_MaxMin->setImageIndex(kRestoreImage);
        N_MaxMin->setCaption(kRestore);
    }
}

void TForm1::N_ResizeClick()
{
    // Seventy digits in the editor's font, one vertical scroll bar and the editing area's edges,
    // whether word wrap is on or not; the left edge and the height stay.
    // The font the text is shown in, zoomed or not.
    Lab_Resize->setFont(REdit->shownFont());
    Lab_Resize->setText(QStringLiteral("1234567890").repeated(7));
    Lab_Resize->adjustSize();
    // Our editing area also keeps a margin around the text inside its edges: counted too, so
    // that seventy characters show whole with word wrap on.
    const int textMargins = qCeil(2 * REdit->document()->documentMargin());
    resize(platform::scrollBarWidth() + Lab_Resize->width() + 2 * platform::edgeThickness() + 1
            + textMargins,
        height());
}

void TForm1::N_DocsClick()
{
    const QString title = !MyDir.isEmpty() && QFileInfo(MyDir).isDir()
        ? QStringLiteral("Текущая папка документов:\n\"") + MyDir + QStringLiteral("\".")
        : QStringLiteral("Выберите папку.");
    if (const std::optional<QString> chosen = platform::dialogs().chooseFolder(this, title))
        MyDir = *chosen;
}
