// TForm2, the help window: created hidden at start-up, shown by the help command.
#pragma once

#include <QWidget>

class TForm2 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;
};
