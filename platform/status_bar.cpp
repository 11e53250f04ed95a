// SPDX-License-Identifier: GPL-3.0-or-later
// Painting of the status bar's panels; texts are clipped, never pushing the window wider.
#include "platform/status_bar.h"

#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>
#include <qdrawutil.h>

#include <map>

namespace platform {

namespace {
    constexpr int kBarHeight = 18;
    constexpr int kGap = 2; // between panels

    // A visible panel's place among the visible panels, its index as an accessible child.
    int ordinalOf(const StatusBar* bar, int index)
    {
        if (!bar->isPanelVisible(index))
            return -1;
        int ordinal = 0;
        for (int i = 0; i < index; ++i)
            ordinal += bar->isPanelVisible(i) ? 1 : 0;
        return ordinal;
    }

    // A panel as a screen reader sees it: a piece of static text named by the panel's whole
    // text, where the panel is on screen.
    class PanelAccessible : public QAccessibleInterface
    {
    public:
        PanelAccessible(StatusBar* bar, int index)
            : m_bar(bar)
            , m_index(index)
        {
        }

        bool isValid() const override
        {
            return m_bar && m_index < m_bar->panelCount() && m_bar->isPanelVisible(m_index);
        }
        QObject* object() const override { return nullptr; }
        QWindow* window() const override
        {
            return m_bar ? m_bar->window()->windowHandle() : nullptr;
        }
        QAccessibleInterface* parent() const override
        {
            return QAccessible::queryAccessibleInterface(m_bar);
        }
        QAccessibleInterface* child(int) const override { return nullptr; }
        int childCount() const override { return 0; }
        int indexOfChild(const QAccessibleInterface*) const override { return -1; }
        QAccessibleInterface* childAt(int, int) const override { return nullptr; }
        QString text(QAccessible::Text type) const override
        {
            return type == QAccessible::Name && isValid() ? m_bar->panelText(m_index) : QString();
        }
        void setText(QAccessible::Text, const QString&) override { }
        QRect rect() const override
        {
            if (!isValid())
                return QRect();
            const QRect local = m_bar->panelRect(m_index);
            return QRect(m_bar->mapToGlobal(local.topLeft()), local.size());
        }
        QAccessible::Role role() const override { return QAccessible::StaticText; }
        QAccessible::State state() const override
        {
            QAccessible::State state;
            state.readOnly = true;
            state.invisible = !m_bar || !m_bar->isVisible();
            return state;
        }

    private:
        QPointer<StatusBar> m_bar;
        int m_index;
    };

    // The bar holds no child widgets: its panels are made its accessible children. They are
    // kept for the bar's lifetime, so that a reader's handle to a panel stays valid.
    class StatusBarAccessible : public QAccessibleWidget
    {
    public:
        explicit StatusBarAccessible(StatusBar* bar)
            : QAccessibleWidget(bar, QAccessible::StatusBar)
        {
        }

        ~StatusBarAccessible() override
        {
            for (const auto& [index, id] : m_panels)
                QAccessible::deleteAccessibleInterface(id);
        }

        // The children are the visible panels, in their order.
        int childCount() const override
        {
            int count = 0;
            for (int i = 0; i < bar()->panelCount(); ++i)
                count += bar()->isPanelVisible(i) ? 1 : 0;
            return count;
        }

        QAccessibleInterface* child(int ordinal) const override
        {
            return panel(panelIndex(ordinal));
        }

        int indexOfChild(const QAccessibleInterface* child) const override
        {
            for (const auto& [index, id] : m_panels) {
                if (QAccessible::accessibleInterface(id) == child)
                    return ordinalOf(bar(), index);
            }
            return -1;
        }

        QAccessibleInterface* childAt(int x, int y) const override
        {
            return panel(bar()->panelAt(bar()->mapFromGlobal(QPoint(x, y))));
        }

        // A bar with a context menu offers to open it, as a right click does.
        QStringList actionNames() const override
        {
            QStringList names = QAccessibleWidget::actionNames();
            if (bar()->isEnabled() && bar()->contextMenuPolicy() == Qt::CustomContextMenu)
                names << showMenuAction();
            return names;
        }

        void doAction(const QString& action) override
        {
            if (action == showMenuAction() && actionNames().contains(action))
                Q_EMIT bar()->customContextMenuRequested(bar()->rect().center());
            else
                QAccessibleWidget::doAction(action);
        }

    private:
        StatusBar* bar() const { return static_cast<StatusBar*>(widget()); }

        int panelIndex(int ordinal) const
        {
            for (int i = 0; i < bar()->panelCount() && ordinal >= 0; ++i) {
                if (bar()->isPanelVisible(i) && ordinal-- == 0)
                    return i;
            }
            return -1;
        }

        QAccessibleInterface* panel(int index) const
        {
            if (index < 0 || index >= bar()->panelCount() || !bar()->isPanelVisible(index))
                return nullptr;
            auto found = m_panels.find(index);
            if (found == m_panels.end()) {
                auto* panel = new PanelAccessible(bar(), index);
                found = m_panels.emplace(index, QAccessible::registerAccessibleInterface(panel))
                            .first;
            }
            return QAccessible::accessibleInterface(found->second);
        }

        mutable std::map<int, QAccessible::Id> m_panels; // panel index, registered interface
    };

    // A tool tip takes text that looks like markup for markup: the panel's text is shown as it
    // is, on one line.
    QString tipText(const QString& text)
    {
        return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
    }

    QAccessibleInterface* makeAccessible(const QString& className, QObject* object)
    {
        if (className == QLatin1String(StatusBar::staticMetaObject.className()))
            return new StatusBarAccessible(static_cast<StatusBar*>(object));
        return nullptr;
    }
}

StatusBar::StatusBar(QWidget* parent)
    : QWidget(parent)
{
    static const bool factoryInstalled = (QAccessible::installFactory(makeAccessible), true);
    Q_UNUSED(factoryInstalled)
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(qMax(kBarHeight, fontMetrics().height() + 4));
    // The bar paints all of itself, the window's colour between and inside the panels: a new
    // text in a panel repaints the panel alone, not the window behind it as well.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StatusBar::addPanel(int width, Qt::Alignment alignment, const QString& text)
{
    m_panels.push_back({ width, alignment, text, true, textWidthOf(text) });
    update();
}

int StatusBar::textWidthOf(const QString& text) const
{
    // The text is laid out 3 pixels inside the panel's frame on each side (see textRect()).
    return fontMetrics().horizontalAdvance(text) + 6;
}

int StatusBar::shownWidth(int index) const
{
    // The stretching panel takes what the others leave, and clips what does not fit.
    const Panel& panel = m_panels[size_t(index)];
    return index == stretchIndex() ? panel.width : qMax(panel.width, panel.textWidth);
}

int StatusBar::stretchIndex() const
{
    return m_stretch >= 0 && m_stretch < panelCount() ? m_stretch : panelCount() - 1;
}

void StatusBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        for (Panel& panel : m_panels)
            panel.textWidth = textWidthOf(panel.text);
        update();
    }
    QWidget::changeEvent(event);
}

void StatusBar::setStretchPanel(int index)
{
    m_stretch = index;
    update();
}

void StatusBar::setPanelVisible(int index, bool visible)
{
    if (index < 0 || index >= panelCount() || isPanelVisible(index) == visible)
        return;
    // A screen reader learns of a panel that goes from the one that leaves, and of one that comes
    // from the one that has come.
    if (!visible)
        sendPanelEvent(index, QAccessible::ObjectHide);
    m_panels[size_t(index)].visible = visible;
    update();
    if (visible)
        sendPanelEvent(index, QAccessible::ObjectShow);
}

bool StatusBar::isPanelVisible(int index) const
{
    return index >= 0 && index < panelCount() && m_panels[size_t(index)].visible;
}

void StatusBar::sendPanelEvent(int index, QAccessible::Event type)
{
    QAccessibleEvent event(this, type);
    event.setChild(ordinalOf(this, index));
    QAccessible::updateAccessibility(&event);
}

QString StatusBar::panelText(int index) const
{
    return index >= 0 && index < panelCount() ? m_panels[size_t(index)].text : QString();
}

void StatusBar::setPanelText(int index, const QString& text)
{
    if (index < 0 || index >= panelCount() || m_panels[size_t(index)].text == text)
        return;
    const int before = shownWidth(index);
    m_panels[size_t(index)].text = text;
    m_panels[size_t(index)].textWidth = textWidthOf(text);
    // A panel that grows or shrinks moves the panels after it.
    if (shownWidth(index) != before)
        update();
    else
        update(panelRect(index));
    // A screen reader keeps the names it has read: it learns of the new text from this.
    if (isPanelVisible(index))
        sendPanelEvent(index, QAccessible::NameChanged);
}

bool StatusBar::isPanelClipped(int index) const
{
    if (!isPanelVisible(index))
        return false;
    const QRect laidOut
        = fontMetrics().boundingRect(textRect(index), textFlags(index), panelText(index));
    const QRect shown = clipRect(index);
    return laidOut.left() < shown.left() || laidOut.right() > shown.right();
}

int StatusBar::panelAt(const QPoint& position) const
{
    for (int i = 0; i < panelCount(); ++i) {
        if (panelRect(i).contains(position))
            return i;
    }
    return -1;
}

int StatusBar::panelWidth(int index) const { return shownWidth(index); }
Qt::Alignment StatusBar::panelAlignment(int index) const
{
    return m_panels[size_t(index)].alignment;
}

QRect StatusBar::panelRect(int index) const
{
    if (!isPanelVisible(index))
        return QRect();
    const int stretch = stretchIndex();
    // The stretching panel takes what the others and the gaps between them leave.
    int others = -kGap;
    for (int i = 0; i < panelCount(); ++i) {
        if (isPanelVisible(i))
            others += kGap + (i == stretch ? 0 : shownWidth(i));
    }
    const auto widthOf = [&](int i) {
        return i == stretch ? qMax(m_panels[size_t(i)].width, this->width() - others)
                            : shownWidth(i);
    };
    int left = 0;
    for (int i = 0; i < index; ++i) {
        if (isPanelVisible(i))
            left += widthOf(i) + kGap;
    }
    return QRect(left, 1, widthOf(index), height() - 1);
}

// The text is laid out in this rectangle of the panel and clipped a pixel outside it.
QRect StatusBar::textRect(int index) const { return panelRect(index).adjusted(3, 0, -3, 0); }
QRect StatusBar::clipRect(int index) const { return panelRect(index).adjusted(2, 1, -2, -1); }
int StatusBar::textFlags(int index) const
{
    return int(m_panels[size_t(index)].alignment | Qt::AlignVCenter) | Qt::TextSingleLine;
}

QSize StatusBar::sizeHint() const
{
    int width = 0;
    for (int i = 0; i < panelCount(); ++i)
        width += isPanelVisible(i) ? shownWidth(i) + kGap : 0;
    return QSize(width, height());
}

QSize StatusBar::minimumSizeHint() const { return QSize(0, height()); }

bool StatusBar::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    // A clipped panel shows its whole text as its tool tip; a panel that shows it all has none.
    const auto* help = static_cast<QHelpEvent*>(event);
    const int index = panelAt(help->pos());
    if (isPanelClipped(index))
        QToolTip::showText(help->globalPos(), tipText(panelText(index)), this, panelRect(index));
    else
        QToolTip::hideText();
    return true;
}

void StatusBar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().brush(backgroundRole()));
    for (int i = 0; i < panelCount(); ++i) {
        if (!isPanelVisible(i))
            continue;
        // A key repaints the caret panel alone: laying out the other panels' texts again would
        // cost as much as the rest of the key's work in the window.
        const QRect rect = panelRect(i);
        if (!event->region().intersects(rect))
            continue;
        qDrawShadePanel(&painter, rect, palette(), true, 1);
        painter.save();
        painter.setClipRect(clipRect(i));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(textRect(i), textFlags(i), m_panels[size_t(i)].text);
        painter.restore();
    }
}

} // namespace platform
