// A status bar of fixed-width panels, each a sunken frame with one line of text, each readable by
// a screen reader as a text element of its own.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

namespace platform {

class StatusBar : public QWidget
{
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    // Panels are laid out left to right; the last one takes the rest of the bar's width.
    void addPanel(int width, Qt::Alignment alignment, const QString& text);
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
    QRect textRect(int index) const;
    QRect clipRect(int index) const;
    int textFlags(int index) const;

    struct Panel {
        int width;
        Qt::Alignment alignment;
        QString text;
    };
    std::vector<Panel> m_panels;
};

} // namespace platform
