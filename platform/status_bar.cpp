// Painting of the status bar's panels; texts are clipped, never pushing the window wider.
#include "platform/status_bar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <qdrawutil.h>

namespace platform {

namespace {
    constexpr int kBarHeight = 18;
    constexpr int kGap = 2; // between panels
}

StatusBar::StatusBar(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(qMax(kBarHeight, fontMetrics().height() + 4));
}

void StatusBar::addPanel(int width, Qt::Alignment alignment, const QString& text)
{
    m_panels.push_back({ width, alignment, text });
    update();
}

QString StatusBar::panelText(int index) const
{
    return index >= 0 && index < panelCount() ? m_panels[size_t(index)].text : QString();
}

void StatusBar::setPanelText(int index, const QString& text)
{
    if (index < 0 || index >= panelCount() || m_panels[size_t(index)].text == text)
        return;
    m_panels[size_t(index)].text = text;
    update(panelRect(index));
}

int StatusBar::panelWidth(int index) const { return m_panels[size_t(index)].width; }
Qt::Alignment StatusBar::panelAlignment(int index) const
{
    return m_panels[size_t(index)].alignment;
}

QRect StatusBar::panelRect(int index) const
{
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += m_panels[size_t(i)].width + kGap;
    const bool last = index == panelCount() - 1;
    const int width = last ? qMax(m_panels[size_t(index)].width, this->width() - left)
                           : m_panels[size_t(index)].width;
    return QRect(left, 1, width, height() - 1);
}

QSize StatusBar::sizeHint() const
{
    int width = 0;
    for (const Panel& panel : m_panels)
        width += panel.width + kGap;
    return QSize(width, height());
}

QSize StatusBar::minimumSizeHint() const { return QSize(0, height()); }

void StatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int i = 0; i < panelCount(); ++i) {
        const QRect rect = panelRect(i);
        qDrawShadePanel(&painter, rect, palette(), true, 1);
        painter.save();
        painter.setClipRect(rect.adjusted(2, 1, -2, -1));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect.adjusted(3, 0, -3, 0),
            int(m_panels[size_t(i)].alignment | Qt::AlignVCenter) | Qt::TextSingleLine,
            m_panels[size_t(i)].text);
        painter.restore();
    }
}

} // namespace platform
