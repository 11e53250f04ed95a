// SPDX-License-Identifier: GPL-3.0-or-later
// A dark colour scheme on the real window: the editing text reads on its background, every
// toolbar picture stands out from the dark toolbar, a colour the user chose is kept, and the
// light scheme shows what it always showed.
#include "platform/colors.h"
#include "resources/images.h"
#include "testkit/testkit.h"
#include "window/main_window.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

using testkit::Fixture;

namespace {

// A dark scheme as Qt's Fusion style and qt6ct's dark schemes give it: light text on dark grey.
QPalette darkPalette()
{
    QPalette palette(QColor(0x42, 0x42, 0x45), QColor(0x35, 0x35, 0x35));
    for (const auto group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::WindowText, Qt::white);
        palette.setColor(group, QPalette::Text, Qt::white);
        palette.setColor(group, QPalette::ButtonText, Qt::white);
        palette.setColor(group, QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
        palette.setColor(group, QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    return palette;
}

// The application's palette for one scope, as a desktop's scheme sets it; the light one back
// after it.
class SchemeScope
{
public:
    explicit SchemeScope(const QPalette& palette)
        : m_before(QApplication::palette())
    {
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();
    }
    ~SchemeScope()
    {
        QApplication::setPalette(m_before);
        QCoreApplication::processEvents();
    }

private:
    QPalette m_before;
};

// WCAG 2's contrast of two colours, worked out here on its own.
double contrast(QRgb a, QRgb b)
{
    const auto luminance = [](QRgb rgb) {
        const auto linear = [](int channel) {
            const double c = channel / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb))
            + 0.0722 * linear(qBlue(rgb));
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The picture laid on a background as the toolbar shows it.
QImage onBackground(const QPixmap& picture, const QColor& background)
{
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    QImage shown(image.size(), QImage::Format_ARGB32);
    shown.fill(background);
    QPainter painter(&shown);
    painter.drawImage(0, 0, image);
    painter.end();
    return shown;
}

// The part of the picture's covered pixels that stand out from the background by 3 : 1, the
// contrast WCAG asks of the parts of a picture.
double standingOut(const QPixmap& picture, const QColor& background)
{
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    const QImage shown = onBackground(picture, background);
    int covered = 0;
    int standing = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) < 128)
                continue;
            ++covered;
            standing += contrast(shown.pixel(x, y), background.rgb()) >= 3;
        }
    }
    return covered == 0 ? 0 : double(standing) / covered;
}

// The strongest contrast of a drawn pixel with the background colour, in the widget's grab.
double strongestContrast(QWidget& widget, const QColor& background)
{
    const QImage image = widget.grab().toImage();
    double strongest = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, contrast(image.pixel(x, y), background.rgb()));
    }
    return strongest;
}

} // namespace

class TestDarkScheme : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theTestsSchemeIsLight() { QVERIFY(!platform::isDarkPalette(QApplication::palette())); }

    // The rule: a system text colour that would not read on the background gives way to
    // black or white, whichever reads better; a fixed colour, one the user chose, never.
    void readableTextColour_data()
    {
        QTest::addColumn<quint32>("text");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("shown");
        const QColor lightGrey(0xF0, 0xF0, 0xF0);
        const QColor white(Qt::white);
        QTest::newRow("system text reads: kept")
            << platform::kClWindowText << QColor(0x20, 0x20, 0x20) << white;
        QTest::newRow("system text on light grey: black")
            << platform::kClWindowText << lightGrey << QColor(Qt::black);
        QTest::newRow("system text on a dark background: kept")
            << platform::kClWindowText << QColor(0x10, 0x10, 0x40) << white;
        QTest::newRow("system text on a mid grey: the one that reads better")
            << platform::kClWindowText << QColor(0x90, 0x90, 0x90) << QColor(Qt::black);
        QTest::newRow("chosen near-white on light grey: kept")
            << quint32(0x00F8F8F8) << lightGrey << QColor(0xF8, 0xF8, 0xF8);
        QTest::newRow("chosen colour the background's own: kept")
            << quint32(0x00F0F0F0) << lightGrey << lightGrey;
    }
    void readableTextColour()
    {
        QFETCH(quint32, text);
        QFETCH(QColor, background);
        QFETCH(QColor, shown);
        const SchemeScope dark(darkPalette());
        QCOMPARE(platform::readableTextColor(text, background), shown);
    }

    // The default settings, the system text colour on the fixed light grey 15790320: on the
    // dark scheme the text is drawn so that it reads (black), the settings unchanged.
    void editingTextReadsOnTheDefaultBackground()
    {
        Fixture f;
        TForm1& form = f.start();
        f.type(QStringLiteral("Съешь же ещё этих мягких французских булок"));
        const QColor background(0xF0, 0xF0, 0xF0);
        const QColor lightText = QApplication::palette().color(QPalette::Text);
        QCOMPARE(form.REdit->palette().color(QPalette::Text), lightText);
        {
            const SchemeScope dark(darkPalette());
            QCOMPARE(form.REdit->textColor(), platform::kClWindowText);
            QCOMPARE(form.REdit->backgroundColor(), platform::ColorValue(15790320));
            QCOMPARE(form.REdit->palette().color(QPalette::Base), background);
            for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
                const double ratio
                    = contrast(form.REdit->palette().color(group, QPalette::Text).rgb(),
                        form.REdit->palette().color(group, QPalette::Base).rgb());
                QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
            }
            // As drawn: the glyphs' strokes stand out from the background.
            QVERIFY(strongestContrast(*form.REdit->viewport(), background) >= 4.5);
            // The colour dialog offers the colour the text is drawn in.
            f.key(Qt::Key_T, Qt::ControlModifier);
            QCOMPARE(
                f.dialogs.last(testkit::ScriptedDialogs::Kind::Color)->color, QColor(Qt::black));
        }
        // Back on the light scheme, the scheme's own text colour.
        QCOMPARE(form.REdit->palette().color(QPalette::Text), lightText);
        f.dialogs.answers.push_back(platform::MessageAnswer::No); // the typed text is not saved
        form.close();
        // What is stored is what was there: the system colour and the default background.
        const QByteArray ini = testkit::readBytes(f.iniPath());
        QVERIFY2(ini.contains("FontEd=") && ini.contains(",clWindowText,"), ini.constData());
        QVERIFY2(ini.contains("BackColor=15790320") || ini.contains("BackColor=$00F0F0F0"),
            ini.constData());
    }

    // A colour the user chose is drawn as it is, also where it reads badly.
    void chosenColoursAreKept()
    {
        Fixture f;
        f.write("Tarv.ini", "[Option]\r\nFontEd=Fixedsys,12,,0,$00F8F8F8,204\r\n");
        TForm1& form = f.start();
        const SchemeScope dark(darkPalette());
        QCOMPARE(form.REdit->palette().color(QPalette::Text), QColor(0xF8, 0xF8, 0xF8));
        QCOMPARE(form.REdit->palette().color(QPalette::Base), QColor(0xF0, 0xF0, 0xF0));
    }

    // A dark background the user chose keeps the dark scheme's light text; on the light scheme
    // the black text gives way to white there.
    void systemTextOnAChosenBackground()
    {
        Fixture f;
        f.write("Tarv.ini", "[Option]\r\nBackColor=$00202020\r\n");
        TForm1& form = f.start();
        QCOMPARE(form.REdit->palette().color(QPalette::Text), QColor(Qt::white));
        const SchemeScope dark(darkPalette());
        QCOMPARE(form.REdit->palette().color(QPalette::Text), QColor(Qt::white));
        QCOMPARE(form.REdit->palette().color(QPalette::Base), QColor(0x20, 0x20, 0x20));
    }

    // Every toolbar button's picture, as the real toolbar shows it, stands out from the dark
    // toolbar: a third or more of its pixels by 3 : 1. Drawn as for a light toolbar, the
    // binoculars of Find had an eighth, the letters of Replace none: their dark parts get a
    // light rim. At the scales of a scaled desktop too, and the menus' pictures as well.
    void toolbarPicturesStandOut_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("1x") << qreal(1);
        QTest::newRow("1.25x") << qreal(1.25);
        QTest::newRow("1.5x") << qreal(1.5);
        QTest::newRow("2x") << qreal(2);
    }
    void toolbarPicturesStandOut()
    {
        QFETCH(qreal, scale);
        Fixture f;
        TForm1& form = f.start();
        const QPixmap findOnLight = tarvImage(14).pixmap(QSize(16, 16), scale);
        const QPixmap replaceOnLight = tarvImage(16).pixmap(QSize(16, 16), scale);
        const SchemeScope dark(darkPalette());
        const QColor toolbar = QApplication::palette().color(QPalette::Window);
        QVERIFY(standingOut(findOnLight, toolbar) < 0.2);
        QVERIFY(standingOut(replaceOnLight, toolbar) < 0.2);
        const QList<QToolButton*> buttons = form.ToolBar1->findChildren<QToolButton*>();
        int seen = 0;
        for (QToolButton* button : buttons) {
            if (!button->objectName().startsWith(QLatin1String("TBut_")))
                continue;
            ++seen;
            const QPixmap picture = button->icon().pixmap(QSize(16, 16), scale);
            const double part = standingOut(picture, toolbar);
            QVERIFY2(part >= 1.0 / 3,
                qPrintable(QStringLiteral("%1: %2").arg(button->objectName()).arg(part)));
        }
        QCOMPARE(seen, 11);
        for (int index = 0; index < kImageCount; ++index) {
            const double part = standingOut(tarvImage(index).pixmap(QSize(16, 16), scale), toolbar);
            QVERIFY2(part >= 1.0 / 3, qPrintable(QStringLiteral("%1: %2").arg(index).arg(part)));
        }
    }

    // The light scheme shows exactly what it showed before: the pictures get no rim there, and a
    // dark scheme that came and went leaves the window as it was, pixel for pixel.
    void lightSchemeUnchanged()
    {
        Fixture f;
        const QString path = f.write("a.txt", "Съешь же ещё этих мягких французских булок");
        TForm1& form = f.start({ path });
        QList<QImage> pictures;
        for (int index = 0; index < kImageCount; ++index)
            pictures << tarvImage(index).pixmap(QSize(16, 16), 1).toImage();
        const QImage before = form.grab().toImage();
        QList<QImage> darkPictures;
        {
            const SchemeScope dark(darkPalette());
            for (int index = 0; index < kImageCount; ++index)
                darkPictures << tarvImage(index).pixmap(QSize(16, 16), 1).toImage();
            QVERIFY(form.grab().toImage() != before);
        }
        QCOMPARE(form.grab().toImage(), before);
        int rimmed = 0;
        for (int index = 0; index < kImageCount; ++index) {
            QCOMPARE(tarvImage(index).pixmap(QSize(16, 16), 1).toImage(), pictures.at(index));
            rimmed += darkPictures.at(index) != pictures.at(index);
        }
        // Only the pictures that would vanish get a rim: the binoculars, the letters, the
        // arrows; not the sheets, the folders, the printer.
        QVERIFY2(rimmed > 0 && rimmed < kImageCount / 2, qPrintable(QString::number(rimmed)));
        QCOMPARE(darkPictures.at(0), pictures.at(0)); // the blank sheet
        QVERIFY(darkPictures.at(14) != pictures.at(14)); // the binoculars of Find
        QVERIFY(darkPictures.at(16) != pictures.at(16)); // the letters of Replace
    }
};

QTEST_MAIN(TestDarkScheme)
#include "test_dark_scheme.moc"
