// SPDX-License-Identifier: GPL-3.0-or-later
// Go to a line and the font's zoom for this session: their handlers, and their items in the
// status bar's context menu. The keys are the command table's hidden rows.
#include "commands/command_table.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "window/main_window.h"

#include <QAction>
#include <QMenu>

namespace {

constexpr int kStatPanel = 1;
// The zoom's bounds in points, and its step: one point, as in the font dialog's sizes. A stored
// size outside the bounds is shown as it is until the first step.
constexpr int kSmallestZoom = 6;
constexpr int kLargestZoom = 72;

const QString kGoToCaption = QStringLiteral("Перейти к строке");

// The size `steps` zoom steps away from `points` (larger for positive steps), within the bounds;
// a step never moves away from them.
int zoomedSize(int points, int steps)
{
    if (steps > 0 && points < kLargestZoom)
        return qBound(kSmallestZoom, points + steps, kLargestZoom);
    if (steps < 0 && points > kSmallestZoom)
        return qBound(kSmallestZoom, points + steps, kLargestZoom);
    return points;
}

} // namespace

void TForm1::N_GoToClick()
{
    // The lines the caret panel counts: display lines from 1, word wrap on or off. Counting
    // them finishes a large file's loading, as the statistics do.
    const qint64 lines = REdit->lineCount();
    const std::optional<qint64> number = platform::dialogs().askLineNumber(
        this, kGoToCaption, lines, qint64(REdit->caretPos().line) + 1);
    if (!number)
        return;
    REdit->goToLine(*number - 1);
    PosCursor();
}

void TForm1::N_ZoomInClick() { zoomTo(zoomedSize(REdit->shownPoints(), 1)); }

void TForm1::N_ZoomOutClick() { zoomTo(zoomedSize(REdit->shownPoints(), -1)); }

void TForm1::N_ZoomResetClick() { zoomTo(REdit->fontValue().toQFont().pointSize()); }

void TForm1::zoomTo(int points)
{
    if (points == REdit->shownPoints())
        return;
    REdit->setShownPoints(points);
    // The caret stays in view, as the text grows or shrinks around it.
    REdit->ensureCursorVisible();
    // With word wrap on, the lines are the zoomed font's. As after a resize, the caret panel
    // follows at once where its line is known and when the zooming settles otherwise, and a
    // shown count once the lines are counted in idle time: a large text never holds the window.
    FormResize();
    if (!REdit->wordWrap() || REdit->isLoading() || m_counting
        || SBar->panelText(kStatPanel).isEmpty())
        return;
    if (REdit->everyLineCounted()) {
        N_StatClick();
    } else {
        m_statAfterCounting = true;
        SBar->setPanelText(kStatPanel, QStringLiteral("Строки…"));
    }
}

void TForm1::addLineAndZoomItems(QMenu* menu)
{
    menu->addSeparator();
    // Each item shows its command's caption and shortcut from the command table.
    auto add
        = [this, menu](const platform::MenuItem* item, const char* name, void (TForm1::*click)()) {
              QAction* action = menu->addAction(
                  item->caption() + QLatin1Char('\t') + commands::shortcutText(item->shortcut()));
              action->setObjectName(QString::fromLatin1(name));
              connect(action, &QAction::triggered, this,
                  [this, click] { platform::runHandler([&] { (this->*click)(); }); });
              return action;
          };
    add(N_GoTo, "GoToLine", &TForm1::N_GoToClick);
    QAction* larger = add(N_ZoomIn, "ZoomIn", &TForm1::N_ZoomInClick);
    QAction* smaller = add(N_ZoomOut, "ZoomOut", &TForm1::N_ZoomOutClick);
    QAction* stored = add(N_ZoomReset, "ZoomReset", &TForm1::N_ZoomResetClick);
    connect(menu, &QMenu::aboutToShow, this, [this, larger, smaller, stored] {
        const int points = REdit->shownPoints();
        larger->setEnabled(points < kLargestZoom);
        smaller->setEnabled(points > kSmallestZoom);
        stored->setEnabled(points != REdit->fontValue().toQFont().pointSize());
    });
    SBar->setAccessibleDescription(
        SBar->accessibleDescription() + QStringLiteral(", переход к строке, размер шрифта"));
    connect(REdit, &::REdit::zoomWheel, this, [this](int steps) {
        platform::runHandler([&] { zoomTo(zoomedSize(REdit->shownPoints(), steps)); });
    });
}
