// Reading the settings at start-up and writing them at close.
#include "editor/main_window.h"

void TForm1::LoadOptions() { MyDir = QStringLiteral("Temp"); }
void TForm1::SaveOptions() { }
