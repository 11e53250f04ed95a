// SPDX-License-Identifier: GPL-3.0-or-later
// TForm2, the help window: created hidden at start-up, shown by the help command.
#pragma once

#include <QWidget>

class LinkLabel;
class QFrame;
class QLabel;
class QPlainTextEdit;

class TForm2 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    // Components, in the order the window declares them.
    QPlainTextEdit* Memo1 = nullptr; // the help text, the one control that takes the focus
    QFrame* Pan_Info = nullptr; // the banner over the top of the text
    QLabel* Img_Info = nullptr; // the banner's gradient, drawn once
    QLabel* Lab_TownDate = nullptr;
    LinkLabel* Lab_Site = nullptr;
    LinkLabel* Lab_Post = nullptr;
    QLabel* Lab_PName = nullptr;

    // Fills in the banner's texts and draws its gradient; runs once, at creation.
    void FormCreate();
    void Lab_SiteClick();
    void Lab_PostClick();
    // A key that no menu took: Esc closes (hides) the window.
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);

    // The first time the window is shown it comes up centred on the desktop.
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createComponents();
    void drawGradient();

    bool m_placed = false; // shown before: keeps the place the user left it at
};
