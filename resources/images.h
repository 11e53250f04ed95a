// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon and the 26 menu and toolbar pictures, drawn in code: crisp at any scale.
#pragma once

#include <QIcon>

class QPainter;

constexpr int kImageCount = 26;

// The picture at index 0 to 25 of the image list (0 blank sheet, 1 open folder, 2 diskette, ...,
// 25 web page). Each is designed on a 16 x 16 grid and painted afresh for the size and display
// scale asked for; the disabled mode is a greyed, faded copy. A null icon for any other index.
QIcon tarvImage(int index);

// The program's own icon (windows, the desktop's menus), drawn on the same grid.
QIcon programIcon();
// Paints the program's icon on a square of this many pixels at the painter's origin: the
// installed icon files are made by this.
void paintProgramIcon(QPainter& painter, int side);
