// SPDX-License-Identifier: GPL-3.0-or-later
// The help window: the help text under a drawn banner with the maker's web and mail links.
#include "help/help_window.h"

#include "help/link_label.h"
#include "help/maker.h"
#include "platform/desktop_services.h"
#include "platform/system_metrics.h"
#include "resources/help_text.h"
#include "window/main_window.h"

#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>

namespace {

// The platform's named colours.
constexpr QRgb kTeal = qRgb(0x00, 0x80, 0x80);
constexpr QRgb kYellow = qRgb(0xFF, 0xFF, 0x00);
constexpr QRgb kLime = qRgb(0x00, 0xFF, 0x00);
constexpr QRgb kAqua = qRgb(0x00, 0xFF, 0xFF);

constexpr int kClientWidth = 392;
constexpr int kClientHeight = 423;
constexpr int kBannerTop = 1;
constexpr int kBannerHeight = 74;

// Character heights in pixels, as the window was designed.
QFont tahoma(bool underline = false)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    font.setUnderline(underline);
    return font;
}

QFont titleFont()
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(19);
    font.setBold(true);
    return font;
}

void setColour(QWidget* widget, QPalette::ColorRole role, QRgb colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// A transparent label of the banner, placed as designed inside the panel's border.
template <typename Label>
Label* bannerLabel(QFrame* panel, const char* name, const QRect& designed, const QFont& font,
    QRgb colour, Qt::Alignment horizontal)
{
    auto* label = new Label(panel);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(designed.translated(panel->contentsRect().topLeft()));
    label->setFont(font);
    label->setAlignment(horizontal | Qt::AlignTop);
    setColour(label, QPalette::WindowText, colour);
    return label;
}

// The gradient's level of row i of h: 255 (h - i) / h rounded to the nearest integer, halves to
// even, worked out in integers so that the halves are exact.
int gradientLevel(int row, int height)
{
    const int numerator = 255 * (height - row);
    int level = numerator / height;
    const int twiceRest = 2 * (numerator % height);
    if (twiceRest > height || (twiceRest == height && level % 2 == 1))
        ++level;
    return level;
}

} // namespace

TForm2::TForm2(QWidget* parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    Form2 = this;
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Помощь"));
    setFixedSize(kClientWidth, kClientHeight);
    createComponents();
    FormCreate();
}

TForm2::~TForm2()
{
    if (Form2 == this)
        Form2 = nullptr;
}

void TForm2::createComponents()
{
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(0, 0, kClientWidth, kClientHeight);
    Memo1->setFont(tahoma());
    setColour(Memo1, QPalette::Base, kTeal);
    setColour(Memo1, QPalette::Text, kYellow);
    Memo1->setReadOnly(true);
    // Read-only, yet the caret moves and selects, so that the keyboard scrolls the text.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setFocusPolicy(Qt::StrongFocus);
    // The scroll bar is always there: the banner is measured up to it.
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setPlainText(helpTextLines().join(u'\n'));
    Memo1->setAccessibleName(windowTitle());
    Memo1->installEventFilter(this);
    installEventFilter(this);

    Pan_Info = new QFrame(this);
    Pan_Info->setObjectName(QStringLiteral("Pan_Info"));
    Pan_Info->setFrameStyle(QFrame::Box | QFrame::Plain);
    Pan_Info->setLineWidth(1);
    Pan_Info->setAutoFillBackground(true);
    setColour(Pan_Info, QPalette::Window, kTeal);
    setColour(Pan_Info, QPalette::WindowText, qRgb(0, 0, 0));
    Pan_Info->setGeometry(1, kBannerTop, 373, kBannerHeight);
    Pan_Info->setFocusPolicy(Qt::NoFocus);

    Img_Info = new QLabel(Pan_Info);
    Img_Info->setObjectName(QStringLiteral("Img_Info"));
    Img_Info->setGeometry(Pan_Info->contentsRect());

    // Later labels are drawn over earlier ones; being transparent, all show the gradient.
    Lab_TownDate = bannerLabel<QLabel>(
        Pan_Info, "Lab_TownDate", QRect(8, 40, 353, 14), tahoma(), kYellow, Qt::AlignLeft);
    Lab_TownDate->setText(maker::townDateLine(maker::Town));
    Lab_Site = bannerLabel<LinkLabel>(
        Pan_Info, "Lab_Site", QRect(96, 32, 176, 16), tahoma(true), kLime, Qt::AlignHCenter);
    connect(Lab_Site, &LinkLabel::clicked, this, &TForm2::Lab_SiteClick);
    Lab_Post = bannerLabel<LinkLabel>(
        Pan_Info, "Lab_Post", QRect(96, 52, 176, 16), tahoma(true), kLime, Qt::AlignHCenter);
    Lab_Post->setText(maker::Name);
    connect(Lab_Post, &LinkLabel::clicked, this, &TForm2::Lab_PostClick);
    Lab_PName = bannerLabel<QLabel>(
        Pan_Info, "Lab_PName", QRect(0, 8, 371, 24), titleFont(), kAqua, Qt::AlignHCenter);
    Lab_PName->setText(QStringLiteral("Tarvel   ver 1.0"));
}

void TForm2::FormCreate()
{
    Lab_PName->setText(ProductTitle);
    Lab_Site->setText(maker::Host);
    Lab_Site->setToolTip(QStringLiteral("Посетить сайт автора:\n") + maker::Host);
    Lab_Post->setToolTip(QStringLiteral("Написать автору:\n") + maker::Mail);

    // The banner covers the inside of the text box, from its sunken edge to its scroll bar.
    const int edge = platform::edgeThickness();
    const int scrollBar = platform::scrollBarWidth();
    Pan_Info->setGeometry(edge + Memo1->x() - 1, kBannerTop,
        Memo1->width() - scrollBar - 2 * edge + 1, kBannerHeight);
    Img_Info->setGeometry(Pan_Info->contentsRect());
    drawGradient();
}

void TForm2::drawGradient()
{
    const int height = Img_Info->height();
    const int width = Img_Info->width();
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(kTeal);
    QPainter painter(&picture);
    // Row `height` lies just below the picture; it is drawn all the same and changes nothing.
    for (int row = 0; row <= height; ++row) {
        const int level = gradientLevel(row, height);
        painter.setPen(QColor(level / 2, 128 - level / 2, 128));
        painter.drawLine(0, row, width - 1, row);
    }
    painter.end();
    Img_Info->setPixmap(QPixmap::fromImage(picture));
}

void TForm2::Lab_SiteClick() { platform::openAddress(this, maker::webAddress(maker::Host)); }

void TForm2::Lab_PostClick()
{
    platform::openAddress(this, maker::mailAddress(maker::Mail, ProductTitle));
}

void TForm2::FormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    Q_UNUSED(shift);
    if (key == Qt::Key_Escape)
        close();
}

void TForm2::setVisible(bool visible)
{
    if (visible && !m_placed) {
        m_placed = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // The window's frame is not known before it is first shown: its inside is centred.
            QRect bounds(QPoint(), size());
            bounds.moveCenter(screen->availableGeometry().center());
            setGeometry(bounds);
        }
    }
    QWidget::setVisible(visible);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    // Keys come here before the text box sees them, after the main menu's shortcuts had theirs.
    if ((watched == Memo1 || watched == this) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        FormKeyDown(key->key(), key->modifiers());
        // An Esc that closed the window is used up; every other key goes on to the text box.
        return key->key() == Qt::Key_Escape;
    }
    return QWidget::eventFilter(watched, event);
}
