// The 26 pictures of the menus and the toolbar.
#pragma once

#include <QIcon>

constexpr int kImageCount = 26;

// Picture number index (0 to 25), drawn for any size and display scale.
QIcon tarvImage(int index);
