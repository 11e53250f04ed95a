// SPDX-License-Identifier: GPL-3.0-or-later
// The menu and toolbar pictures: all present, distinct, sharp-edged at 1x and 2x, greyed when disabled.
#include "resources/images.h"

#include <QImage>
#include <QPixmap>
#include <QTest>

namespace {

QImage picture(int index, qreal scale, QIcon::Mode mode = QIcon::Normal)
{
    const QPixmap pixmap = tarvImage(index).pixmap(QSize(16, 16), scale, mode);
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

int coveredPixels(const QImage& image)
{
    int covered = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            covered += qAlpha(image.pixel(x, y)) > 0;
    }
    return covered;
}

} // namespace

class TestImages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyPictureIsDrawnAndDistinct_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("1x") << qreal(1);
        QTest::newRow("2x") << qreal(2);
    }

    void everyPictureIsDrawnAndDistinct()
    {
        QFETCH(qreal, scale);
        const int side = qRound(16 * scale);
        QList<QImage> images;
        for (int index = 0; index < kImageCount; ++index) {
            QVERIFY(!tarvImage(index).isNull());
            const QImage image = picture(index, scale);
            QCOMPARE(image.size(), QSize(side, side));
            // A real picture covers a good part of its square, and none fills all of it.
            const int covered = coveredPixels(image);
            QVERIFY2(covered > side * side / 8, qPrintable(QString::number(index)));
            QVERIFY2(covered < side * side, qPrintable(QString::number(index)));
            for (int other = 0; other < index; ++other)
                QVERIFY2(images.at(other) != image,
                    qPrintable(QStringLiteral("%1 = %2").arg(other).arg(index)));
            images.append(image);
        }
    }

    void indicesOutsideTheListGiveNoPicture()
    {
        QVERIFY(tarvImage(-1).isNull());
        QVERIFY(tarvImage(kImageCount).isNull());
    }

    // The blank sheet's left edge lies on a pixel boundary: fully covered on one side, empty on
    // the other, at both scales.
    void straightEdgesAreSharp()
    {
        for (const qreal scale : { 1.0, 2.0 }) {
            const QImage image = picture(0, scale);
            const int edge = qRound(3 * scale);
            const int y = qRound(8 * scale);
            QCOMPARE(qAlpha(image.pixel(edge - 1, y)), 0);
            QCOMPARE(qAlpha(image.pixel(edge, y)), 255);
        }
    }

    void disabledPicturesAreGreyAndFainter()
    {
        for (int index = 0; index < kImageCount; ++index) {
            const QImage normal = picture(index, 1);
            const QImage disabled = picture(index, 1, QIcon::Disabled);
            QCOMPARE(disabled.size(), normal.size());
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    const QRgb pixel = disabled.pixel(x, y);
                    QVERIFY(qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel));
                    QVERIFY(qAlpha(pixel) <= qAlpha(normal.pixel(x, y)));
                    // Faded, not cut out: only the faintest edge pixels may vanish.
                    QVERIFY(qAlpha(pixel) > 0 || qAlpha(normal.pixel(x, y)) < 2);
                }
            }
        }
    }
};

QTEST_MAIN(TestImages)
#include "test_images.moc"
