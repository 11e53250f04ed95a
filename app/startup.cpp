// The program's entry.
#include "app/startup.h"

#include <QApplication>

int runTarv(int argc, char* argv[])
{
    QApplication app(argc, argv);
    return 0;
}
