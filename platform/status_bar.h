// A status bar of fixed-width panels, each a sunken frame with one line of text.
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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Panel {
        int width;
        Qt::Alignment alignment;
        QString text;
    };
    std::vector<Panel> m_panels;
};

} // namespace platform
