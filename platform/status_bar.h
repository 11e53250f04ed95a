// SPDX-License-Identifier: GPL-3.0-or-later
// A status bar of panels of set widths, each a sunken frame with one line of text, each readable
// by a screen reader as a text element of its own. A panel grows to show a text longer than its
// width whole (the line and character counts of a large file), and is as set again once its text
// fits. A context menu (Qt::CustomContextMenu) is offered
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
    // The width the panel is shown with: its set width, or its text's where that is wider.
    int panelWidth(int index) const;
    Qt::Alignment panelAlignment(int index) const;

    // Whether the panel is too narrow for its whole text (its tool tip then shows it): only the
    // stretching panel can be, in a bar too narrow for it.
    bool isPanelClipped(int index) const;
    int panelAt(const QPoint& position) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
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
        int textWidth = 0; // what the text needs, its margins included
    };
    int textWidthOf(const QString& text) const;
    int shownWidth(int index) const;
    int stretchIndex() const;
    std::vector<Panel> m_panels;
    int m_stretch = -1; // the stretching panel; -1 for the last
};

} // namespace platform
