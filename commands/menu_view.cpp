// SPDX-License-Identifier: GPL-3.0-or-later
// Menus and toolbar as Qt widgets, and the dispatcher that offers every key press to the menus
// before the focused control sees it. Qt's own shortcuts are not used: they ignore hidden actions
// and refuse keys that two actions share.
#include "commands/menu_view.h"

#include "commands/command_table.h"
#include "help/help_window.h"
#include "platform/errors.h"
#include "platform/key_dispatch.h"
#include "resources/images.h"
#include "window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace commands {

namespace {

    void runItem(const platform::MenuItem& item)
    {
        if (!platform::isEffectivelyEnabled(item) || !item.handler())
            return;
        const platform::Handler handler = item.handler(); // the handler may rebuild the item
        platform::runHandler(handler);
    }

    QString actionText(const platform::MenuItem& item)
    {
        if (item.shortcut() == 0)
            return item.caption();
        return item.caption() + QLatin1Char('\t') + shortcutText(item.shortcut());
    }

    void syncAction(QAction* action, const platform::MenuItem& item)
    {
        if (item.isSeparator())
            return; // a separator line shows no text
        action->setText(actionText(item));
        action->setEnabled(item.isEnabled());
        action->setChecked(item.isChecked());
        action->setIcon(item.imageIndex() >= 0 ? tarvImage(item.imageIndex()) : QIcon());
    }

    QAction* makeAction(QWidget* owner, platform::MenuItem& item)
    {
        auto* action = new QAction(owner);
        action->setObjectName(item.name());
        if (item.isSeparator())
            action->setSeparator(true);
        action->setVisible(item.isVisible());
        action->setCheckable(item.isCheckable());
        action->setIconVisibleInMenu(true);
        syncAction(action, item);
        QObject::connect(action, &QAction::triggered, owner, [&item] { runItem(item); });
        item.onChanged = [action](platform::MenuItem& changed) { syncAction(action, changed); };
        return action;
    }

    void fillMenu(QMenu* menu, platform::MenuItem& parent)
    {
        for (const auto& item : parent.items())
            menu->addAction(makeAction(menu, *item));
    }

    // Offers key presses in our windows to the menus, in the order the program relies on: the
    // focused control's context menu, the focused window's main menu, then the main window's.
    class KeyDispatcher : public QObject
    {
    public:
        explicit KeyDispatcher(TForm1& form)
            : QObject(&form)
            , m_form(form)
        {
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
                return false;
            auto* widget = qobject_cast<QWidget*>(watched);
            if (!widget || (!widget->isWindow() && widget != QApplication::focusWidget()))
                return false;
            // Keys in dialogs and open menus are theirs.
            if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
                return false;
            QWidget* window = widget->window();
            const bool inMain = window == &m_form;
            const bool inHelp = Form2 && window == Form2;
            if (!inMain && !inHelp)
                return false;
            auto* key = static_cast<QKeyEvent*>(event);
            const platform::ShortcutValue value = platform::shortcutOf(*key);
            platform::MenuItem* item = nullptr;
            if (inMain && (widget == m_form.REdit || m_form.REdit->isAncestorOf(widget)))
                item = platform::findShortcut(*m_form.PopupMenu1, value);
            if (!item && m_form.isEnabled())
                item = platform::findShortcut(*m_form.MainMenu1, value);
            if (!item)
                return false;
            // The key is taken: the control must not act on it, not even as an override.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            runItem(*item);
            return true;
        }

    private:
        TForm1& m_form;
    };

} // namespace

QToolBar* renderCommands(TForm1& form)
{
    QMenuBar* bar = form.menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    for (const auto& top : form.MainMenu1->items()) {
        QMenu* menu = bar->addMenu(top->caption());
        menu->setObjectName(top->name());
        fillMenu(menu, *top);
        platform::MenuItem* item = top.get();
        item->onChanged = [menu](platform::MenuItem& changed) {
            menu->setTitle(changed.caption());
            menu->setEnabled(changed.isEnabled());
        };
    }

    auto* popup = new QMenu(form.REdit);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    fillMenu(popup, *form.PopupMenu1);
    form.REdit->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(form.REdit, &QWidget::customContextMenuRequested, popup,
        [popup, &form](const QPoint& at) { popup->popup(form.REdit->mapToGlobal(at)); });

    auto* toolBar = new QToolBar(&form);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setFixedHeight(24);
    toolBar->setContentsMargins(0, 0, 0, 0);
    toolBar->layout()->setContentsMargins(0, 0, 0, 0);
    toolBar->layout()->setSpacing(0);
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar->toggleViewAction()->setVisible(false);
    for (const auto& button : form.toolButtons()) {
        if (button->isSeparator()) {
            // An etched line in an 8-pixel gap, as flat toolbars separate their groups.
            auto* gap = new QFrame(toolBar);
            gap->setFrameShape(QFrame::VLine);
            gap->setFrameShadow(QFrame::Sunken);
            gap->setObjectName(button->name());
            gap->setFixedSize(8, 22);
            toolBar->addWidget(gap);
            continue;
        }
        auto* action = toolBar->addAction(tarvImage(button->imageIndex()), QString());
        action->setObjectName(button->name());
        action->setToolTip(button->hint());
        action->setEnabled(button->isEnabled());
        platform::ToolButton* model = button.get();
        QObject::connect(action, &QAction::triggered, toolBar, [model] {
            if (model->isEnabled() && model->handler())
                platform::runHandler(model->handler());
        });
        model->onChanged
            = [action](platform::ToolButton& changed) { action->setEnabled(changed.isEnabled()); };
        if (auto* tool = qobject_cast<QToolButton*>(toolBar->widgetForAction(action))) {
            tool->setObjectName(button->name());
            tool->setAccessibleName(button->hint()); // a picture alone reads as nothing
            tool->setFixedSize(23, 22);
            tool->setAutoRaise(true);
        }
    }
    form.addToolBar(Qt::TopToolBarArea, toolBar);
    qApp->installEventFilter(new KeyDispatcher(form));
    return toolBar;
}

} // namespace commands
