// SPDX-License-Identifier: GPL-3.0-or-later
// A label that acts as a link: a hand cursor, a click that runs its handler, and a screen reader
// that reads it as a link it can press.
#pragma once

#include <QLabel>

class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);

Q_SIGNALS:
    // A left-button click: pressed and released over the label.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};
