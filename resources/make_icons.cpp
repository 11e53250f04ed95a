// SPDX-License-Identifier: GPL-3.0-or-later
// Build tool: writes the program's icon into a hicolor icon theme folder, as PNG files of the
// sizes desktops ask for and as one scalable SVG, all painted by the code the window uses.
#include "resources/images.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

namespace {

constexpr int kSizes[] = { 16, 22, 24, 32, 48, 64, 128, 256 };
// The SVG keeps the outline widths of the largest picture: it is meant to be shown large.
constexpr int kSvgSide = 256;

bool writePng(const QString& theme, int side)
{
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(theme).arg(side);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paintProgramIcon(painter, side);
    }
    return QDir().mkpath(folder) && image.save(folder + QStringLiteral("/tarv.png"));
}

bool writeSvg(const QString& theme)
{
    const QString folder = theme + QStringLiteral("/scalable/apps");
    if (!QDir().mkpath(folder))
        return false;
    QSvgGenerator svg;
    svg.setFileName(folder + QStringLiteral("/tarv.svg"));
    svg.setSize(QSize(kSvgSide, kSvgSide));
    svg.setViewBox(QRect(0, 0, kSvgSide, kSvgSide));
    svg.setTitle(QStringLiteral("Tarv"));
    svg.setDescription(QStringLiteral("The icon of the Tarv text editor"));
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    paintProgramIcon(painter, kSvgSide);
    return painter.end();
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s THEME-FOLDER\n", argv[0]);
        return 2;
    }
    // Painting shapes on images needs no application object and no display.
    const QString theme = QString::fromLocal8Bit(argv[1]);
    bool done = writeSvg(theme);
    for (const int side : kSizes)
        done = writePng(theme, side) && done;
    if (!done)
        std::fprintf(stderr, "%s: could not write the icons into %s\n", argv[0], argv[1]);
    return done ? 0 : 1;
}
