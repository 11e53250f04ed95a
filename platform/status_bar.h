// SPDX-License-Identifier: GPL-3.0-or-later
// A status bar of fixed-width panels, each a sunken frame with one line of text, each readable by
// a screen reader as a text element of its own. A context menu (Qt::CustomContextMenu) is offered
// to a screen reader as the bar's "show menu" action.
#pragma once

#include <QAccessible>
#include <QString>
#include <QWidget>
#include <vector>

namespace platform {

class StatusBar : public QWidget
{
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    // Panels are laid out left to right; the stretching panel (the last one, unless another is
    // named) takes the rest of the bar's width, and the panels after it keep theirs at the bar's
    // right end.
    void addPanel(int width, Qt::Alignment alignment, const QString& text);
    void setStretchPanel(int index);
    // A hidden panel takes no room, and a screen reader does not meet it.
    void setPanelVisible(int index, bool visible);
    bool isPanelVisible(int index) const;
    int panelCount() const { return int(m_panels.size()); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);
    QRect panelRect(int index) const;
    int panelWidth(int index) const;
    Qt::Alignment panelAlignment(int index) const;

    // Whether the panel is too narrow for its whole text (its tool tip then shows it).
    bool isPanelClipped(int index) const;
    int panelAt(const QPoint& position) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void sendPanelEvent(int index, QAccessible::Event type);
    QRect textRect(int index) const;
    QRect clipRect(int index) const;
    int textFlags(int index) const;

    struct Panel {
        int width;
        Qt::Alignment alignment;
        QString text;
        bool visible = true;
    };
    std::vector<Panel> m_panels;
    int m_stretch = -1; // the stretching panel; -1 for the last
};

} // namespace platform
