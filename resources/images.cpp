// SPDX-License-Identifier: GPL-3.0-or-later
// The menu and toolbar pictures, painted as shapes on a 16 x 16 grid for whatever size is asked.
#include "resources/images.h"

#include "platform/colors.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace {

constexpr qreal kGrid = 16;
// Path boolean operations flatten curves against whole coordinates: on this finer grid the error
// stays under a quarter pixel up to 64-pixel pictures. Much finer grids make them slow (seconds).
constexpr qreal kFine = 8;

// A material: the lit and the shaded end of its fill and the colour of its outline.
struct Tone {
    QColor light;
    QColor dark;
    QColor line;
};

const Tone kPaper { QColor(0xffffff), QColor(0xdfe5ec), QColor(0x6b7683) };
const Tone kFold { QColor(0xf6f8fa), QColor(0xbfc8d3), QColor(0x6b7683) };
const Tone kFolder { QColor(0xffe48c), QColor(0xf0b13a), QColor(0x9c6912) };
const Tone kFolderBack { QColor(0xf3c453), QColor(0xd39521), QColor(0x9c6912) };
const Tone kBlue { QColor(0x7fb6f2), QColor(0x2c67bd), QColor(0x1b417c) };
const Tone kRed { QColor(0xf8897f), QColor(0xcf332b), QColor(0x861b16) };
const Tone kGreen { QColor(0x93db8d), QColor(0x3c9c43), QColor(0x215f28) };
const Tone kMetal { QColor(0xf4f6f8), QColor(0xa0aab6), QColor(0x4c5662) };
const Tone kDark { QColor(0x6e7a8a), QColor(0x252c35), QColor(0x14181d) };
const Tone kGlass { QColor(0xc6e6ff), QColor(0x3a82cc), QColor(0x1b417c) };
const Tone kBrown { QColor(0xe2b073), QColor(0xa2672f), QColor(0x5f3a15) };
const Tone kYellow { QColor(0xfff27e), QColor(0xf1be00), QColor(0x937400) };
const Tone kInk { QColor(0x4a5563), QColor(0x1e242c), QColor(0x1e242c) };

const QColor kTextLine(0x8d9aab);

QPainterPath toFine(const QPainterPath& path)
{
    return QTransform::fromScale(kFine, kFine).map(path);
}

QPainterPath fromFine(const QPainterPath& path)
{
    return QTransform::fromScale(1 / kFine, 1 / kFine).map(path);
}

QPainterPath united(const QPainterPath& a, const QPainterPath& b)
{
    return fromFine(toFine(a).united(toFine(b)));
}

QPainterPath subtracted(const QPainterPath& a, const QPainterPath& b)
{
    return fromFine(toFine(a).subtracted(toFine(b)));
}

QPainterPath intersected(const QPainterPath& a, const QPainterPath& b)
{
    return fromFine(toFine(a).intersected(toFine(b)));
}

// The area covered by a pen of this width drawn along the path.
QPainterPath stroked(const QPainterPath& path, qreal width, Qt::PenCapStyle cap = Qt::FlatCap,
    Qt::PenJoinStyle join = Qt::MiterJoin)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width * kFine);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(join);
    stroker.setMiterLimit(8);
    return fromFine(stroker.createStroke(toFine(path)).simplified());
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

QPainterPath rect(qreal x0, qreal y0, qreal x1, qreal y1)
{
    QPainterPath path;
    path.addRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)));
    return path;
}

QPainterPath rounded(qreal x0, qreal y0, qreal x1, qreal y1, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)), radius, radius);
    return path;
}

QPainterPath ellipse(qreal x0, qreal y0, qreal x1, qreal y1)
{
    QPainterPath path;
    path.addEllipse(QRectF(QPointF(x0, y0), QPointF(x1, y1)));
    return path;
}

QPainterPath mirrored(const QPainterPath& path)
{
    return QTransform(-1, 0, 0, 1, kGrid, 0).map(path);
}

// The painter in grid units, with the outline width that keeps edges on whole device pixels.
class Canvas
{
public:
    Canvas(QPainter& painter, qreal unit)
        : m_painter(painter)
        , m_unit(unit)
        , m_line(unit >= 2 ? std::round(unit * 0.5) / unit : 1)
    {
    }

    // Device pixels per grid unit: a drawing may pick a pixel-exact form at the smallest size.
    qreal unit() const { return m_unit; }
    qreal line() const { return m_line; }

    // Light falls from the top left: a fill runs from the lit colour there to the shaded one.
    static QBrush gradient(const QRectF& box, const QColor& light, const QColor& dark)
    {
        QLinearGradient gradient(
            box.topLeft(), QPointF(box.left() + box.width() * 0.35, box.bottom()));
        gradient.setColorAt(0, light);
        gradient.setColorAt(1, dark);
        return gradient;
    }

    void fill(const QPainterPath& path, const QBrush& brush) { m_painter.fillPath(path, brush); }

    // Fills the shape and draws its outline inside its edge, so straight edges on the grid stay
    // sharp at every scale.
    void shape(const QPainterPath& outer, const Tone& tone)
    {
        fill(outer, gradient(outer.boundingRect(), tone.light, tone.dark));
        outline(outer, tone.line);
    }

    void outline(const QPainterPath& outer, const QColor& colour)
    {
        fill(band(outer, m_line), colour);
    }

    // The strip of this width just inside the edge of a shape.
    static QPainterPath band(const QPainterPath& outer, qreal width)
    {
        return intersected(outer, stroked(outer, 2 * width));
    }

    // A light rim around a shape laid over another, so that it stands apart from what is below.
    void halo(const QPainterPath& shape, qreal width = 1)
    {
        fill(stroked(shape, 2 * width, Qt::RoundCap, Qt::RoundJoin), QColor(255, 255, 255, 230));
    }

private:
    QPainter& m_painter;
    qreal m_unit;
    qreal m_line;
};

// A sheet of paper with its top right corner folded over, optionally with lines of text.
void sheet(Canvas& c, qreal x0, qreal y0, qreal x1, qreal y1, qreal foldSize, bool text)
{
    c.shape(polygon({ { x0, y0 }, { x1 - foldSize, y0 }, { x1, y0 + foldSize }, { x1, y1 },
                { x0, y1 } }),
        kPaper);
    c.shape(
        polygon({ { x1 - foldSize, y0 }, { x1, y0 + foldSize }, { x1 - foldSize, y0 + foldSize } }),
        kFold);
    if (!text)
        return;
    for (qreal y = y0 + 3; y + 2 <= y1; y += 2) {
        const qreal right = y < y0 + foldSize + 1 ? x1 - foldSize - 1 : x1 - 2;
        c.fill(rect(x0 + 2, y, right, y + 1), kTextLine);
    }
}

// A thick arrow shaft bending up and back to the left, ending in a head at the left.
QPainterPath undoArrow()
{
    QPainterPath centre;
    centre.moveTo(13.5, 15);
    centre.lineTo(13.5, 14);
    centre.arcTo(QRectF(0.5, 7.5, 13, 13), 0, 90);
    QPainterPath arrow = stroked(centre, 3);
    return united(arrow, polygon({ { 2.5, 7.5 }, { 7, 3 }, { 7, 12 } }));
}

// The outline of a question mark: a hook of this stroke width, its stem on stemX, over a dot.
QPainterPath questionMark(
    qreal stemX, qreal top, qreal radius, qreal width, qreal stemBottom, qreal dotRadius)
{
    const qreal cx = stemX + 0.3;
    const qreal cy = top + width / 2 + radius;
    const QRectF circle(cx - radius, cy - radius, 2 * radius, 2 * radius);
    QPainterPath centre;
    centre.arcMoveTo(circle, 165);
    centre.arcTo(circle, 165, -200);
    centre.cubicTo(QPointF(cx + 0.4 * radius, cy + 0.75 * radius),
        QPointF(stemX, cy + 0.8 * radius), QPointF(stemX, cy + 1.35 * radius));
    centre.lineTo(stemX, stemBottom);
    const QPainterPath mark = stroked(centre, width);
    const qreal dotY = stemBottom + dotRadius + width * 0.4;
    return united(
        mark, ellipse(stemX - dotRadius, dotY - dotRadius, stemX + dotRadius, dotY + dotRadius));
}

// A capital A between top and bottom, centred on cx, with legs of this thickness.
QPainterPath letterA(qreal cx, qreal top, qreal bottom, qreal halfWidth, qreal thickness)
{
    QPainterPath legs;
    legs.moveTo(cx - halfWidth + thickness / 2, bottom + 2);
    legs.lineTo(cx, top - thickness);
    legs.lineTo(cx + halfWidth - thickness / 2, bottom + 2);
    QPainterPath glyph = stroked(legs, thickness);
    const qreal barY = top + (bottom - top) * 0.62;
    glyph = united(
        glyph, rect(cx - halfWidth * 0.6, barY, cx + halfWidth * 0.6, barY + thickness * 0.7));
    return intersected(glyph, rect(cx - halfWidth - 1, top, cx + halfWidth + 1, bottom));
}

// Small letters as pixel masks, so that they are sharp at the smallest size; with a halo, a
// white rim one pixel wide lifts them off what is below.
void pixelGlyph(Canvas& c, qreal x, qreal y, std::initializer_list<const char*> rows,
    const QBrush& colour, bool halo = false)
{
    QPainterPath path;
    QPainterPath rim;
    qreal row = y;
    for (const char* text : rows) {
        for (int i = 0; text[i] != 0; ++i) {
            if (text[i] == 'X') {
                path.addRect(QRectF(x + i, row, 1, 1));
                rim.addRect(QRectF(x + i - 1, row - 1, 3, 3));
            }
        }
        row += 1;
    }
    if (halo)
        c.fill(rim.simplified(), QColor(255, 255, 255, 230));
    c.fill(path.simplified(), colour);
}

enum class Letter { A, B, C };

// Lower-case a, b and c on a box four units wide from the x-height at y to the baseline five
// units lower (b rises two more). At the smallest size they are pixel masks; larger, round.
void smallLetter(Canvas& c, Letter letter, qreal x, qreal y, const QColor& colour)
{
    if (c.unit() < 1.5) {
        switch (letter) {
        case Letter::A:
            pixelGlyph(c, x, y, { ".XX.", "...X", ".XXX", "X..X", ".XXX" }, colour);
            break;
        case Letter::B:
            pixelGlyph(
                c, x, y - 2, { "X...", "X...", "XXX.", "X..X", "X..X", "X..X", "XXX." }, colour);
            break;
        case Letter::C:
            pixelGlyph(c, x, y, { ".XXX", "X...", "X...", "X...", ".XXX" }, colour);
            break;
        }
        return;
    }
    const QPainterPath bowl
        = subtracted(ellipse(x, y, x + 4, y + 5), ellipse(x + 1, y + 1, x + 3, y + 4));
    QPainterPath glyph;
    switch (letter) {
    case Letter::A: {
        QPainterPath arch;
        arch.moveTo(x + 0.7, y + 0.5);
        arch.cubicTo(QPointF(x + 1.8, y + 0.2), QPointF(x + 3.5, y + 0.1), QPointF(x + 3.5, y + 2));
        arch.lineTo(x + 3.5, y + 5);
        const QPainterPath lower
            = subtracted(ellipse(x, y + 2, x + 4, y + 5), ellipse(x + 1, y + 3, x + 3, y + 4));
        glyph = united(stroked(arch, 1), lower);
        break;
    }
    case Letter::B:
        glyph = united(bowl, rect(x, y - 2, x + 1, y + 5));
        break;
    case Letter::C:
        glyph = subtracted(bowl, rect(x + 2.2, y + 1.7, x + 4.1, y + 3.3));
        break;
    }
    c.fill(glyph, colour);
}

// Binoculars: two barrels of this width with a gap between them, from top to bottom.
void binoculars(Canvas& c, qreal x, qreal top, qreal bottom, qreal width, qreal gap)
{
    c.shape(rect(x + width, top + 4, x + width + gap, top + 7), kDark);
    for (const qreal left : { x, x + width + gap }) {
        c.shape(rounded(left + 1, top, left + width - 1, top + 4, 0.8), kDark);
        c.shape(rounded(left, top + 3, left + width, bottom, 1.5), kDark);
        const QPainterPath lens
            = ellipse(left + 1, bottom - width + 1.5, left + width - 1, bottom - 1);
        c.fill(lens, Canvas::gradient(lens.boundingRect(), kGlass.light, kGlass.dark));
        c.fill(
            ellipse(left + 1.6, bottom - width + 2.2, left + width / 2, bottom - width / 2 - 0.2),
            QColor(255, 255, 255, 200));
    }
}

// A printer with a sheet going in at the top and one coming out at the front.
void printer(Canvas& c)
{
    sheet(c, 4, 1, 12, 8, 0, false);
    c.shape(rounded(1, 6, 15, 13, 1.5), kMetal);
    c.fill(rect(3, 8, 13, 9), kMetal.line);
    c.fill(rect(11, 10, 13, 11), QColor(0x35b04a));
    c.shape(rect(4, 11, 12, 15), kPaper);
    c.fill(rect(6, 13, 10, 14), kTextLine);
}

QPainterPath folderBack()
{
    return polygon({ { 1, 2 }, { 6, 2 }, { 7, 3 }, { 15, 3 }, { 15, 14 }, { 1, 14 } });
}

void drawNew(Canvas& c) { sheet(c, 3, 1, 13, 15, 4, false); }

void drawOpen(Canvas& c)
{
    c.shape(folderBack(), kFolderBack);
    sheet(c, 3, 4, 12, 10, 0, false);
    c.shape(polygon({ { 4, 7 }, { 16, 7 }, { 13, 14 }, { 1, 14 } }), kFolder);
}

void drawSave(Canvas& c)
{
    c.shape(polygon({ { 1, 1 }, { 14, 1 }, { 15, 2 }, { 15, 15 }, { 1, 15 } }), kBlue);
    c.shape(rect(4, 1, 12, 6), kMetal);
    c.fill(rect(9, 2, 11, 5), kBlue.line);
    c.shape(rect(3, 8, 13, 15), kPaper);
    c.fill(rect(5, 10, 11, 11), kTextLine);
    c.fill(rect(5, 12, 11, 13), kTextLine);
}

void drawPrintSetup(Canvas& c)
{
    printer(c);
    if (c.unit() < 1.5) {
        pixelGlyph(c, 10, 0, { ".XXXX.", "XX..XX", "...XX.", "..XX..", "......", "..XX.." },
            kBlue.dark, true);
        return;
    }
    const QPainterPath mark = questionMark(12, 0, 2, 2, 6.5, 1);
    c.halo(mark);
    c.fill(mark, Canvas::gradient(mark.boundingRect(), kBlue.light, kBlue.dark));
    c.outline(mark, kBlue.line);
}

void drawPrint(Canvas& c) { printer(c); }

void drawClose(Canvas& c)
{
    c.shape(rounded(1, 1, 15, 15, 2), kRed);
    if (c.unit() < 1.5) {
        pixelGlyph(c, 4, 4,
            { "XX....XX", "XXX..XXX", ".XXXXXX.", "..XXXX..", "..XXXX..", ".XXXXXX.", "XXX..XXX",
                "XX....XX" },
            Qt::white);
        return;
    }
    QPainterPath cross;
    cross.moveTo(5, 5);
    cross.lineTo(11, 11);
    cross.moveTo(11, 5);
    cross.lineTo(5, 11);
    c.fill(stroked(cross, 2.2, Qt::SquareCap), Qt::white);
}

void drawUndo(Canvas& c) { c.shape(undoArrow(), kBlue); }

void drawRedo(Canvas& c) { c.shape(mirrored(undoArrow()), kBlue); }

void drawCut(Canvas& c)
{
    if (c.unit() < 1.5) {
        // Diagonal steps of whole pixels, the lit side left, the blade crossing over in front.
        for (int y = 0; y < 10; ++y) {
            c.fill(rect(y + 2, y, y + 3, y + 1), kMetal.dark);
            c.fill(rect(y + 3, y, y + 4, y + 1), kMetal.line);
        }
        for (int y = 0; y < 10; ++y) {
            c.fill(rect(12 - y, y, 13 - y, y + 1), kMetal.dark);
            c.fill(rect(13 - y, y, 14 - y, y + 1), kMetal.line);
        }
    } else {
        // The same blades as the pixel steps above, drawn round.
        QPainterPath bladeA;
        bladeA.moveTo(3, 0.5);
        bladeA.lineTo(12, 9.5);
        QPainterPath bladeB;
        bladeB.moveTo(13, 0.5);
        bladeB.lineTo(4, 9.5);
        c.shape(stroked(bladeA, 2.2, Qt::RoundCap), kMetal);
        c.shape(stroked(bladeB, 2.2, Qt::RoundCap), kMetal);
        c.fill(ellipse(7.25, 4.75, 8.75, 6.25), kMetal.line);
    }
    for (const qreal cx : { 4.5, 11.5 }) {
        const QPainterPath ring
            = subtracted(ellipse(cx - 3, 9, cx + 3, 15), ellipse(cx - 1.5, 10.5, cx + 1.5, 13.5));
        c.shape(ring, kRed);
    }
}

void drawCopy(Canvas& c)
{
    sheet(c, 1, 1, 10, 12, 3, true);
    sheet(c, 6, 4, 15, 15, 3, true);
}

void drawPaste(Canvas& c)
{
    c.shape(rounded(1, 2, 13, 15, 1.5), kBrown);
    c.shape(rounded(4, 1, 10, 5, 1), kMetal);
    sheet(c, 7, 6, 15, 16, 3, true);
}

void drawClock(Canvas& c)
{
    const QPainterPath face = ellipse(0, 0, 15, 15);
    c.shape(face, kBlue);
    const QPainterPath dial = ellipse(1.5, 1.5, 13.5, 13.5);
    c.fill(dial, Canvas::gradient(dial.boundingRect(), kPaper.light, kPaper.dark));
    for (const QRectF& tick :
        { QRectF(7, 2, 1, 1), QRectF(12, 7, 1, 1), QRectF(7, 12, 1, 1), QRectF(2, 7, 1, 1) })
        c.fill(rect(tick.left(), tick.top(), tick.right(), tick.bottom()), kTextLine);
    c.fill(rect(7, 3.5, 8, 8), kInk.dark);
    c.fill(rect(7, 7, 11, 8), kInk.dark);
    c.fill(rect(7, 7, 8, 8), kRed.dark);
}

void drawStat(Canvas& c)
{
    const QPainterPath sigma = polygon({ { 3, 1 }, { 13, 1 }, { 13, 5 }, { 11.5, 5 }, { 11, 3 },
        { 6.5, 3 }, { 10, 8 }, { 6.5, 13 }, { 11, 13 }, { 11.5, 11 }, { 13, 11 }, { 13, 15 },
        { 3, 15 }, { 3, 14 }, { 7, 8 }, { 3, 2 } });
    c.fill(sigma, Canvas::gradient(sigma.boundingRect(), kInk.light, kInk.dark));
}

void drawWrap(Canvas& c)
{
    c.fill(rect(1, 2, 15, 3), kTextLine.darker(130));
    c.fill(rect(1, 5, 7, 6), kTextLine.darker(130));
    c.fill(rect(7, 13, 15, 14), kTextLine.darker(130));
    QPainterPath centre;
    centre.moveTo(8, 6);
    centre.lineTo(11, 6);
    centre.arcTo(QRectF(9, 6, 4, 4), 90, -90);
    centre.arcTo(QRectF(9, 7, 4, 4), 0, -90);
    centre.lineTo(6, 11);
    const QPainterPath arrow
        = united(stroked(centre, 2), polygon({ { 2, 11 }, { 6, 7.5 }, { 6, 14.5 } }));
    c.fill(arrow, Canvas::gradient(arrow.boundingRect(), kBlue.light, kBlue.dark));
}

void drawFind(Canvas& c) { binoculars(c, 1, 1, 15, 6, 2); }

void drawFindNext(Canvas& c)
{
    binoculars(c, 0, 0, 11, 5, 1);
    const QPainterPath arrow = polygon(
        { { 7, 11 }, { 12, 11 }, { 12, 9 }, { 15.5, 12.5 }, { 12, 16 }, { 12, 14 }, { 7, 14 } });
    const QPainterPath clipped = intersected(arrow, rect(0, 0, 16, 16));
    c.halo(clipped);
    c.shape(clipped, kGreen);
}

void drawReplace(Canvas& c)
{
    const QColor ink = kInk.dark;
    smallLetter(c, Letter::A, 1, 3, ink);
    smallLetter(c, Letter::B, 6, 3, ink);
    smallLetter(c, Letter::A, 7, 10, ink);
    smallLetter(c, Letter::C, 12, 10, kRed.dark);
    c.fill(rect(1, 8, 2, 12), kBlue.dark);
    c.fill(rect(1, 11, 4, 12), kBlue.dark);
    if (c.unit() < 1.5)
        pixelGlyph(c, 4, 9, { "X..", "XX.", "XXX", "XX.", "X.." }, kBlue.dark);
    else
        c.fill(polygon({ { 4, 8.5 }, { 7, 11.5 }, { 4, 14.5 } }), kBlue.dark);
}

void drawFont(Canvas& c)
{
    if (c.unit() < 1.5) {
        pixelGlyph(
            c, 0, 8, { "..X..", ".XXX.", ".X.X.", "XX.XX", "XXXXX", "X...X", "X...X" }, kBlue.dark);
    } else {
        c.fill(letterA(2.5, 8, 15, 2.7, 1.3), kBlue.dark);
    }
    const QPainterPath large = letterA(10.5, 1, 15, 5.5, 2.5);
    c.fill(large, Canvas::gradient(large.boundingRect(), kInk.light, kInk.dark));
}

void drawFontColour(Canvas& c)
{
    const QPainterPath glyph = letterA(8, 0, 11, 6, 2.5);
    c.fill(glyph, Canvas::gradient(glyph.boundingRect(), kInk.light, kInk.dark));
    c.shape(rect(1, 12, 15, 16), kRed);
}

void drawBackColour(Canvas& c)
{
    // Drawn upright, then tipped to the right so that paint runs over the lip.
    QTransform tilt;
    tilt.translate(6.5, 6.5);
    tilt.rotate(40);
    tilt.translate(-7, -8);
    QPainterPath handle;
    handle.moveTo(3, 5);
    handle.cubicTo(3, -1.5, 11, -1.5, 11, 5);
    c.fill(stroked(tilt.map(handle), 1.1), kMetal.line);
    c.shape(tilt.map(polygon({ { 3, 5 }, { 11, 5 }, { 10, 13 }, { 4, 13 } })), kMetal);
    c.shape(tilt.map(ellipse(3, 3.5, 11, 6.5)), kMetal);
    c.fill(tilt.map(ellipse(4, 4.2, 10, 5.8)), kYellow.dark);
    const QPointF lip = tilt.map(QPointF(10.8, 5));
    const QPainterPath flow = united(polygon({ lip + QPointF(-1.5, -0.8), lip + QPointF(1.3, -0.3),
                                         { lip.x() + 1.3, 9.5 }, { lip.x() - 0.2, 9.5 } }),
        ellipse(lip.x() - 0.9, 8.2, lip.x() + 1.9, 11));
    c.shape(flow, kYellow);
    c.shape(rect(1, 12, 15, 16), kYellow);
}

// A window: a frame with a blue title bar over a white client area.
void window(Canvas& c, qreal x0, qreal y0, qreal x1, qreal y1)
{
    const QPainterPath frame = rect(x0, y0, x1, y1);
    c.fill(frame, Canvas::gradient(frame.boundingRect(), kPaper.light, kPaper.dark));
    const QPainterPath title = rect(x0, y0, x1, y0 + 3);
    c.fill(title, Canvas::gradient(title.boundingRect(), kBlue.light, kBlue.dark));
    c.outline(frame, kBlue.line);
    c.fill(rect(x1 - 3, y0 + 1, x1 - 2, y0 + 2), Qt::white);
}

void drawMaximize(Canvas& c) { window(c, 1, 2, 15, 14); }

void drawRestore(Canvas& c)
{
    window(c, 5, 1, 15, 10);
    window(c, 1, 5, 11, 15);
}

void drawResize(Canvas& c)
{
    for (const qreal y : { 1, 4, 7, 10, 13 })
        c.fill(rect(1, y, 15, y + 1), kTextLine);
    const QPainterPath arrow = polygon({ { 1.5, 7.5 }, { 5, 4 }, { 5, 6 }, { 11, 6 }, { 11, 4 },
        { 14.5, 7.5 }, { 11, 11 }, { 11, 9 }, { 5, 9 }, { 5, 11 } });
    c.halo(arrow);
    c.shape(arrow, kBlue);
}

void drawDocuments(Canvas& c)
{
    c.shape(folderBack(), kFolderBack);
    sheet(c, 4, 1, 13, 9, 2, true);
    c.shape(rect(1, 6, 15, 14), kFolder);
}

void drawHelp(Canvas& c)
{
    if (c.unit() < 1.5) {
        const QBrush blue
            = Canvas::gradient(QRectF(4, 2, 8, 12), kBlue.light.darker(120), kBlue.line);
        pixelGlyph(c, 4, 2,
            { "..XXXX..", ".XXXXXX.", "XXX..XXX", "XX....XX", ".....XXX", "....XXX.", "...XXX..",
                "...XX...", "...XX...", "........", "...XX...", "...XX..." },
            blue);
        return;
    }
    const QPainterPath mark = questionMark(7.5, 0, 3.7, 3, 10.5, 1.7);
    c.fill(mark, Canvas::gradient(mark.boundingRect(), kBlue.light, kBlue.dark));
    c.outline(mark, kBlue.line);
}

void drawSite(Canvas& c)
{
    sheet(c, 1, 1, 11, 15, 3, true);
    const QPainterPath globe = ellipse(6, 6, 16, 16);
    c.halo(globe);
    QRadialGradient sea(QPointF(9, 9), 8);
    sea.setColorAt(0, kGlass.light);
    sea.setColorAt(1, kGlass.dark);
    c.fill(globe, sea);
    QPainterPath land = polygon({ { 8, 8 }, { 11, 7.5 }, { 12, 9 }, { 10.5, 10.5 }, { 11, 12.5 },
        { 9, 14 }, { 8.5, 11.5 }, { 7, 10 } });
    land = united(land, polygon({ { 13, 11 }, { 15.5, 10.5 }, { 15.5, 13 }, { 13.5, 14.5 } }));
    const QPainterPath clippedLand = intersected(land, globe);
    c.fill(clippedLand, Canvas::gradient(clippedLand.boundingRect(), kGreen.light, kGreen.dark));
    c.outline(globe, kGlass.line);
}

// The program's own picture: a written sheet and a pencil laid across its lower right corner.
void drawProgram(Canvas& c)
{
    sheet(c, 1, 0, 12, 15, 4, true);
    // The pencil is drawn lying along the x axis with its point at the origin, then turned up to
    // the right so that the point rests near the bottom of the sheet.
    const QTransform place = QTransform().translate(5.5, 15.25).rotate(-45);
    const QPainterPath whole = place.map(
        polygon({ { 0, 0 }, { 3.5, -1.75 }, { 12, -1.75 }, { 12, 1.75 }, { 3.5, 1.75 } }));
    c.halo(whole);
    c.shape(place.map(polygon({ { 3.5, -1.75 }, { 9.5, -1.75 }, { 9.5, 1.75 }, { 3.5, 1.75 } })),
        kYellow);
    c.shape(
        place.map(polygon({ { 9.5, -1.75 }, { 12, -1.75 }, { 12, 1.75 }, { 9.5, 1.75 } })), kRed);
    c.shape(place.map(polygon({ { 0, 0 }, { 3.5, -1.75 }, { 3.5, 1.75 } })), kBrown);
    c.fill(place.map(polygon({ { 0, 0 }, { 1.4, -0.7 }, { 1.4, 0.7 } })), kInk.dark);
}

using Drawing = void (*)(Canvas&);

// In image-list order: the index of a picture is its place here.
constexpr std::array<Drawing, kImageCount> kDrawings = { drawNew, drawOpen, drawSave,
    drawPrintSetup, drawPrint, drawClose, drawUndo, drawRedo, drawCut, drawCopy, drawPaste,
    drawClock, drawStat, drawWrap, drawFind, drawFindNext, drawReplace, drawFont, drawFontColour,
    drawBackColour, drawMaximize, drawRestore, drawResize, drawDocuments, drawHelp, drawSite };

// Greys and fades a picture the way disabled toolbar buttons show theirs.
void makeDisabled(QImage& image)
{
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const int grey = 110 + qGray(pixel) * 120 / 255;
            line[x] = qRgba(grey, grey, grey, qAlpha(pixel) * 6 / 10);
        }
    }
}

// Paints the picture on a square of this many device pixels at the painter's origin.
void paintDrawing(QPainter& painter, Drawing drawing, int side)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal unit = side / kGrid;
    painter.scale(unit, unit);
    Canvas canvas(painter, unit);
    drawing(canvas);
}

QImage drawnImage(Drawing drawing, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintDrawing(painter, drawing, side);
    return image;
}

// The pictures are drawn for a light toolbar: their dark parts (the binoculars, the letters)
// would vanish on a dark one. A picture of which less than this part of the pixels stands out
// from a dark toolbar by platform::kGraphicContrast gets a light rim. At 16 pixels the pictures
// that keep to the dark toolbar have half or more of their pixels standing out (the sheets, the
// folders, the printer), those that do not a third or less (binoculars, letters, the arrows).
constexpr double kStandingOut = 0.4;
const QColor kRim(255, 255, 255, 220);

// The part of the picture's covered pixels that stand out from this background.
double standingOut(const QImage& image, const QColor& background)
{
    int covered = 0;
    int standing = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha < 128)
                continue;
            ++covered;
            // The pixel as it shows over the background (the image is premultiplied).
            const QColor shown(qRed(line[x]) + background.red() * (255 - alpha) / 255,
                qGreen(line[x]) + background.green() * (255 - alpha) / 255,
                qBlue(line[x]) + background.blue() * (255 - alpha) / 255);
            standing += platform::contrastRatio(shown, background) >= platform::kGraphicContrast;
        }
    }
    return covered == 0 ? 1 : double(standing) / covered;
}

// Whether the drawing needs a rim on this dark background: judged at the toolbar's 16 pixels,
// so that a picture looks the same at every size.
bool needsRim(Drawing drawing, const QColor& background)
{
    return standingOut(drawnImage(drawing, int(kGrid)), background) < kStandingOut;
}

// Lays a light rim of this many pixels around the picture's covered part, under it.
QImage withRim(const QImage& image, int width)
{
    const int side = image.width();
    QImage rim(image.size(), QImage::Format_ARGB32_Premultiplied);
    rim.fill(Qt::transparent);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(rim.scanLine(y));
        for (int x = 0; x < side; ++x) {
            int alpha = 0;
            for (int dy = -width; dy <= width; ++dy) {
                for (int dx = -width; dx <= width; ++dx) {
                    const int u = x + dx;
                    const int v = y + dy;
                    if (u < 0 || v < 0 || u >= side || v >= side
                        || dx * dx + dy * dy > width * width + width)
                        continue;
                    alpha = std::max(alpha, qAlpha(image.pixel(u, v)));
                }
            }
            const int a = alpha * kRim.alpha() / 255;
            line[x] = qPremultiply(qRgba(kRim.red(), kRim.green(), kRim.blue(), a));
        }
    }
    QPainter painter(&rim);
    painter.drawImage(0, 0, image);
    painter.end();
    return rim;
}

// The picture for a toolbar and menus of this palette: as drawn on a light one, with a rim where
// it would not stand out from a dark one.
QImage renderImage(Drawing drawing, int side, QIcon::Mode mode, const QColor& darkBackground)
{
    QImage image = drawnImage(drawing, side);
    if (darkBackground.isValid() && needsRim(drawing, darkBackground))
        image = withRim(image, std::max(1, qRound(side / kGrid)));
    if (mode == QIcon::Disabled)
        makeDisabled(image);
    return image;
}

class ImageEngine : public QIconEngine
{
public:
    // onToolbars: the picture is shown on the toolbar and in the menus, whose palette it keeps
    // to; the program's icon is shown by the desktop.
    ImageEngine(Drawing drawing, const QString& name, bool onToolbars = true)
        : m_drawing(drawing)
        , m_name(name)
        , m_onToolbars(onToolbars)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1;
        QPixmap picture = pixmap((QSizeF(rect.size()) * scale).toSize(), mode, state);
        picture.setDevicePixelRatio(scale);
        painter->drawPixmap(rect.topLeft(), picture);
    }

    // The size is in device pixels: QIcon scales it by the display's pixel ratio before asking.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        if (size.isEmpty())
            return QPixmap();
        if (mode != QIcon::Disabled)
            mode = QIcon::Normal;
        // The toolbar's colour where the scheme is dark; none on a light one.
        QColor darkBackground;
        if (m_onToolbars && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            const QPalette palette = QGuiApplication::palette();
            if (platform::isDarkPalette(palette))
                darkBackground = palette.color(QPalette::Window);
        }
        QString key = QStringLiteral("tarv-image-%1-%2x%3-%4")
                          .arg(m_name)
                          .arg(size.width())
                          .arg(size.height())
                          .arg(int(mode));
        if (darkBackground.isValid())
            key += QLatin1String("-on-") + darkBackground.name();
        QPixmap result;
        if (!QPixmapCache::find(key, &result)) {
            const int side = std::min(size.width(), size.height());
            const QImage image = renderImage(m_drawing, side, mode, darkBackground);
            result = QPixmap(size);
            result.fill(Qt::transparent);
            QPainter painter(&result);
            painter.drawImage((size.width() - side) / 2, (size.height() - side) / 2, image);
            painter.end();
            QPixmapCache::insert(key, result);
        }
        return result;
    }

    QIconEngine* clone() const override { return new ImageEngine(m_drawing, m_name, m_onToolbars); }
    QString key() const override { return QStringLiteral("TarvImage"); }
    bool isNull() override { return false; }

private:
    Drawing m_drawing;
    QString m_name; // tells the cached pixmaps of the pictures apart
    bool m_onToolbars;
};

} // namespace

QIcon tarvImage(int index)
{
    if (index < 0 || index >= kImageCount)
        return QIcon();
    return QIcon(new ImageEngine(kDrawings[size_t(index)], QString::number(index)));
}

QIcon programIcon()
{
    return QIcon(new ImageEngine(drawProgram, QStringLiteral("program"), false));
}

void paintProgramIcon(QPainter& painter, int side)
{
    painter.save();
    paintDrawing(painter, drawProgram, side);
    painter.restore();
}
