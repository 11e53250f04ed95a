// The help window.
#include "help/help_window.h"

#include "editor/main_window.h"

TForm2::TForm2(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    Form2 = this;
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Помощь"));
    resize(392, 423);
}

TForm2::~TForm2()
{
    if (Form2 == this)
        Form2 = nullptr;
}
