// SPDX-License-Identifier: GPL-3.0-or-later
// The help window as a user meets it: its text, the drawn banner, the web and mail links, and the
// keys pressed while it is the active window.
#include "help/help_window.h"
#include "help/link_label.h"
#include "help/maker.h"
#include "platform/desktop_services.h"
#include "testkit/testkit.h"
#include "window/main_window.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

using testkit::Fixture;
using Kind = testkit::ScriptedDialogs::Kind;

namespace {

// One call to the address opener: the window passed as owner and the address it was given.
struct Opened {
    QWidget* owner;
    QString address;
};

// Records the addresses that would go to the desktop while it lives.
class AddressRecorder
{
public:
    AddressRecorder()
    {
        // The opener keeps a pointer to this recorder, so it works only while the recorder lives.
        // The destructor installs an empty opener, and the tests declare the recorder before the
        // Fixture, so it outlives the windows.
        platform::setAddressOpener([this](QWidget* owner, const QString& address) {
            opened.push_back({ owner, address });
        });
    }
    ~AddressRecorder() { platform::setAddressOpener({}); }
    std::vector<Opened> opened;
};

// Each blank in the subject becomes %20, and two blanks in a row become %20%20.
const QString kMailSubject = QStringLiteral("Tarvel%20Text%20Editor%20(Tarv)%20%20ver%201.3.1");

// Shows the help window and makes it the active window, its text box focused.
void activateHelp(Fixture& f)
{
    f.form().N_HelpClick();
    // Activation and focus arrive through the event loop, so the checks wait until the help window
    // is active and its text box has focus.
    QApplication::setActiveWindow(&f.help());
    QTRY_VERIFY(f.help().isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget(), f.help().Memo1);
}

// The horizontal extent of a label's text as drawn: centred or from the left edge.
QPair<int, int> textSpan(const QLabel& label)
{
    // Only centring is taken into account; any other alignment is measured from the left edge.
    // Example: a 200-pixel label at x 10 with 120 pixels of centred text gives left 40 and the
    // span 50 to 170.
    const int width = QFontMetrics(label.font()).horizontalAdvance(label.text());
    const int left = (label.alignment() & Qt::AlignHCenter) ? (label.width() - width) / 2 : 0;
    return { label.x() + left, label.x() + left + width };
}

} // namespace

class TestHelpWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The substitute fonts are added before any window is built, so the banner labels pick them
    // up.
    void initTestCase() { platform::addSubstituteFonts(); }

    void helpTextIsTheQuotedLinesAndTheMakersLine()
    {
        Fixture f;
        f.start({}, false);
        QFile fixture(QStringLiteral(TARV_FIXTURES "/help/help_text.txt"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QStringList expected = QString::fromUtf8(fixture.readAll()).split(u'\n');
        // The file ends in a line break, so the split yields an empty last entry, which is dropped
        // to leave 71 lines.
        expected.removeLast(); // the file's last line break
        QCOMPARE(expected.size(), 71);

        const QStringList lines = f.help().Memo1->toPlainText().split(u'\n');
        // The 71 quoted lines plus one more that holds the maker's name.
        QCOMPARE(lines.size(), 72);
        for (int i = 0; i < 71; ++i)
            QCOMPARE(lines[i], expected[i]);
        QVERIFY(lines[71].contains(maker::Name));
        QVERIFY(f.help().Memo1->isReadOnly());
    }

    void windowAsDesigned()
    {
        Fixture f;
        f.start();
        TForm2& help = f.help();
        QVERIFY(!help.isVisible());
        QCOMPARE(help.windowTitle(), QStringLiteral("Помощь"));
        // The minimum and maximum sizes are equal, which makes the window fixed in size.
        QCOMPARE(help.minimumSize(), QSize(392, 423));
        QCOMPARE(help.maximumSize(), QSize(392, 423));
        QVERIFY(help.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(help.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(help.Memo1->palette().color(QPalette::Base), QColor(0x00, 0x80, 0x80));
        QCOMPARE(help.Memo1->palette().color(QPalette::Text), QColor(0xFF, 0xFF, 0x00));
        QCOMPARE(help.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(help.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        // Only the text box, or widgets inside it, may take focus, so keys pressed in the help
        // window reach it.
        for (const QWidget* child : help.findChildren<QWidget*>()) {
            if (child->focusPolicy() != Qt::NoFocus)
                QVERIFY2(child == help.Memo1 || help.Memo1->isAncestorOf(child),
                    qPrintable(child->objectName()));
        }

        f.form().N_HelpClick();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // On its first showing the window is centred on the screen's available area, within two
        // pixels to allow for rounding.
        QVERIFY((help.geometry().center() - screen.center()).manhattanLength() <= 2);
        // Moved by the user, hidden and shown again: it stays where the user put it.
        help.move(screen.topLeft() + QPoint(10, 10));
        const QPoint moved = help.pos();
        help.close();
        QVERIFY(!help.isVisible());
        f.form().N_HelpClick();
        QCOMPARE(help.pos(), moved);
    }

    void bannerCoversTheTextBoxUpToItsScrollBar()
    {
        Fixture f;
        f.start();
        TForm2& help = f.help();
        f.form().N_HelpClick();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        const QRect banner = help.Pan_Info->geometry();
        const QPoint scrollBar = help.Memo1->verticalScrollBar()->mapTo(&help, QPoint(0, 0));
        // Its border lies on the last pixel of the sunken edge and meets the scroll bar.
        QCOMPARE(banner.left(), help.Memo1->frameWidth() - 1);
        // QRect::right is left + width - 1, so adding 1 gives the first pixel after the banner,
        // which must be the scroll bar's x.
        QCOMPARE(banner.right() + 1, scrollBar.x());
        QCOMPARE(banner.top(), 1);
        // The picture is 72 pixels high and fills the banner's contents, so the banner's frame
        // takes the other 2 pixels of the 74.
        QCOMPARE(banner.height(), 74);
        QCOMPARE(help.Img_Info->geometry(), help.Pan_Info->contentsRect());
        QCOMPARE(help.Img_Info->height(), 72);
    }

    void gradientRows_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QColor>("colour");
        // d = round-half-even((1 - i/72) * 255); red d div 2, green 128 - d div 2, blue 128.
        QTest::newRow("top, d 255") << 0 << QColor(127, 1, 128);
        // Row 12: (1 - 12/72) * 255 = 212.5, which rounds to the even 212; red is 212 div 2 = 106,
        // and green is 128 - 106 = 22.
        QTest::newRow("row 12, d 212.5 to 212") << 12 << QColor(106, 22, 128);
        // Row 36: 127.5 rounds to the even 128, which gives red 64 and green 128 - 64 = 64.
        QTest::newRow("middle, d 127.5 to 128") << 36 << QColor(64, 64, 128);
        QTest::newRow("row 60, d 42.5 to 42") << 60 << QColor(21, 107, 128);
        QTest::newRow("bottom, d 3.54 to 4") << 71 << QColor(2, 126, 128);
    }

    void gradientRows()
    {
        QFETCH(int, row);
        QFETCH(QColor, colour);
        Fixture f;
        f.start({}, false);
        const QImage picture = f.help().Img_Info->pixmap().toImage();
        QCOMPARE(picture.size(), f.help().Img_Info->size());
        // Both edges of a row are sampled, so each row must be a single colour across its whole
        // width.
        QCOMPARE(picture.pixelColor(0, row), colour);
        QCOMPARE(picture.pixelColor(picture.width() - 1, row), colour);
    }

    void bannerTexts()
    {
        Fixture f;
        f.start({}, false);
        TForm2& help = f.help();
        QCOMPARE(help.Lab_PName->text(), ProductTitle);
        QCOMPARE(help.Lab_Site->text(), maker::Host);
        QCOMPARE(help.Lab_Site->toolTip(), "Посетить сайт автора:\n" + maker::Host);
        QCOMPARE(help.Lab_Post->text(), maker::Name);
        QCOMPARE(help.Lab_Post->toolTip(), "Написать автору:\n" + maker::Mail);
        const QString townDate = help.Lab_TownDate->text();
        // The line's full length is fixed, and only its beginning and end are checked against the
        // town and the date.
        QCOMPARE(townDate.size(), 77);
        QVERIFY(townDate.startsWith(maker::Town + u' '));
        QVERIFY(townDate.endsWith(QStringLiteral(" ноябрь 2006")));
        QCOMPARE(help.Lab_Site->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(help.Lab_Site->font().underline());
    }

    // The fonts named for the banner are stood in for by metric-compatible ones, so every text
    // fits its label, and the town and the date keep clear of the web link between them.
    void bannerTextsFitTheirLabels()
    {
        Fixture f;
        f.start({}, false);
        TForm2& help = f.help();
        // QFontInfo gives the face actually resolved, which must be the substitute and not a
        // fallback.
        QCOMPARE(QFontInfo(help.Lab_TownDate->font()).family(), QStringLiteral("Tahoma"));
        QCOMPARE(QFontInfo(help.Lab_PName->font()).family(), QStringLiteral("Liberation Serif"));
        const QLabel* labels[]
            = { help.Lab_PName, help.Lab_TownDate, help.Lab_Site, help.Lab_Post };
        for (const QLabel* label : labels) {
            const QFontMetrics metrics(label->font());
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(),
                qPrintable(label->objectName()));
            QVERIFY2(metrics.ascent() <= label->height(), qPrintable(label->objectName()));
            const auto [left, right] = textSpan(*label);
            // Each label's drawn text must stay within the picture's horizontal extent.
            QVERIFY2(left >= help.Img_Info->x() && right <= help.Img_Info->geometry().right() + 1,
                qPrintable(label->objectName()));
        }
        const QFontMetrics metrics(help.Lab_TownDate->font());
        const QString line = help.Lab_TownDate->text();
        const int townEnd = help.Lab_TownDate->x() + metrics.horizontalAdvance(maker::Town);
        const int dateStart = help.Lab_TownDate->x()
            + metrics.horizontalAdvance(line.left(line.lastIndexOf(u' ', -6) + 1));
        const auto [siteLeft, siteRight] = textSpan(*help.Lab_Site);
        // With the link between them, the town must end before the link text starts, and the date
        // must start after it ends.
        QVERIFY(townEnd < siteLeft);
        QVERIFY(dateStart > siteRight);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("web, capitals lowered")
            << maker::webAddress("WWW.Tarvel.Example.ORG") << "http://www.tarvel.example.org";
        QTest::newRow("web, only ASCII letters lowered")
            << maker::webAddress("Сайт.Example.org") << "http://Сайт.example.org";
        // The mail address is lowered but its subject is not. Only blanks in the subject are
        // encoded, each one as %20.
        QTest::newRow("mail, two blanks give two %20, nothing else encoded")
            << maker::mailAddress("Tarvel@Example.ORG", ProductTitle)
            << "mailto:tarvel@example.org?subject=" + kMailSubject;
        QTest::newRow("mail, subject keeps its capitals")
            << maker::mailAddress("A@B.C", "X y  Z") << "mailto:a@b.c?subject=X%20y%20%20Z";
    }

    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        QCOMPARE(address, expected);
    }

    // The same web address from the help window's link and from Ctrl+I in the main window, each
    // owned by its window; the mail link with the subject; the maker's capitals lowered.
    void linksOpenThroughTheDesktop()
    {
        // The recorder comes before the Fixture, so it is still in place while the windows are
        // torn down.
        AddressRecorder recorder;
        Fixture f;
        TForm1& form = f.start();
        f.key(Qt::Key_I, Qt::ControlModifier);
        form.N_HelpClick();
        QVERIFY(QTest::qWaitForWindowExposed(&f.help()));
        QTest::mouseClick(f.help().Lab_Site, Qt::LeftButton);
        QTest::mouseClick(f.help().Lab_Post, Qt::LeftButton);
        // A press that ends outside the link is no click.
        QTest::mousePress(f.help().Lab_Site, Qt::LeftButton);
        // The release at (-5, -5) falls outside the label, so this press opens nothing and only
        // three addresses are recorded.
        QTest::mouseRelease(f.help().Lab_Site, Qt::LeftButton, {}, QPoint(-5, -5));

        QCOMPARE(recorder.opened.size(), size_t(3));
        const QString web = QStringLiteral("http://tarvel.example.org");
        QCOMPARE(recorder.opened[0].owner, &form);
        QCOMPARE(recorder.opened[0].address, web);
        QCOMPARE(recorder.opened[1].owner, &f.help());
        QCOMPARE(recorder.opened[1].address, web);
        QCOMPARE(recorder.opened[2].owner, &f.help());
        QCOMPARE(recorder.opened[2].address, "mailto:tarvel@example.org?subject=" + kMailSubject);
        QVERIFY(f.help().isVisible());
        // Opening the links brings up no message box from the dialog seam.
        QCOMPARE(f.dialogs.requests.size(), size_t(0));
    }

    // A screen reader reads the help text, and reads and presses the two links.
    void screenReaderReadsTheTextAndTheLinks()
    {
        AddressRecorder recorder;
        Fixture f;
        f.start({}, false);
        TForm2& help = f.help();
        QAccessibleInterface* text = QAccessible::queryAccessibleInterface(help.Memo1);
        QVERIFY(text && text->textInterface());
        QCOMPARE(text->textInterface()->text(0, text->textInterface()->characterCount()),
            help.Memo1->toPlainText());

        QAccessibleInterface* site = QAccessible::queryAccessibleInterface(help.Lab_Site);
        QAccessibleInterface* post = QAccessible::queryAccessibleInterface(help.Lab_Post);
        // Both links need an action interface, or the press actions below cannot be sent.
        QVERIFY(site && post && site->actionInterface() && post->actionInterface());
        QCOMPARE(site->role(), QAccessible::Link);
        QCOMPARE(site->text(QAccessible::Name), maker::Host);
        QCOMPARE(site->text(QAccessible::Description), help.Lab_Site->toolTip());
        QCOMPARE(post->role(), QAccessible::Link);
        QCOMPARE(post->text(QAccessible::Name), maker::Name);
        // Pressing through accessibility goes through the same opener as a mouse click, so it is
        // recorded in the same way.
        site->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        post->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(recorder.opened.size(), size_t(2));
        QCOMPARE(recorder.opened[0].address, QStringLiteral("http://tarvel.example.org"));
        QVERIFY(recorder.opened[1].address.startsWith(QStringLiteral("mailto:")));
    }

    void ctrlNInTheHelpWindowStartsANewDocument_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::newRow("unmodified: no prompt") << false;
        QTest::newRow("modified: after the prompt") << true;
    }

    void ctrlNInTheHelpWindowStartsANewDocument()
    {
        QFETCH(bool, modified);
        Fixture f;
        const QString file = f.write("a.txt", "abc");
        TForm1& form = f.start({ file });
        if (modified)
            f.type("x");
        // The No answer is queued in both rows. It is used only when the modified document asks
        // whether to save, so the file on disk keeps "abc" either way.
        f.dialogs.answers.push_back(platform::MessageAnswer::No);
        activateHelp(f);
        // Ctrl+N, pressed while the help window is active, starts a new document in the main
        // window.
        f.key(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(f.dialogs.count(Kind::Question), modified ? 1 : 0);
        QCOMPARE(f.text(), QString());
        QCOMPARE(FName, QStringLiteral("NoName"));
        QCOMPARE(testkit::readBytes(file), QByteArray("abc"));
        QVERIFY(form.isVisible());
        QVERIFY(f.help().isVisible());
        // The help text is left alone: it still has its 72 lines.
        QCOMPARE(f.help().Memo1->toPlainText().split(u'\n').size(), 72);
    }

    void f4InTheHelpWindowChangesNothing()
    {
        Fixture f;
        TForm1& form = f.start();
        activateHelp(f);
        const QRect bounds = form.geometry();
        // F4 pressed in the help window neither maximizes nor moves nor resizes either window.
        f.key(Qt::Key_F4);
        QVERIFY(!form.isMaximized());
        QCOMPARE(form.geometry(), bounds);
        QVERIFY(f.help().isVisible());
        QVERIFY(!f.help().isMaximized());
    }

    // Keys that no menu takes reach the text box: they scroll the help text. F1, from either
    // window, and closing in between keep the place the user scrolled to.
    void f1KeepsTheScrollPosition()
    {
        Fixture f;
        TForm1& form = f.start();
        activateHelp(f);
        QScrollBar* scrollBar = f.help().Memo1->verticalScrollBar();
        QCOMPARE(scrollBar->value(), 0);
        // These keys match no menu command, so the focused text box takes them and scrolls.
        f.key(Qt::Key_PageDown);
        f.key(Qt::Key_PageDown);
        const int scrolled = scrollBar->value();
        QVERIFY(scrolled > 0);

        // F1 with the help window already showing leaves its text where it was.
        f.key(Qt::Key_F1);
        QVERIFY(f.help().isVisible());
        QCOMPARE(scrollBar->value(), scrolled);

        f.key(Qt::Key_Escape);
        QVERIFY(!f.help().isVisible());
        QVERIFY(form.isVisible());
        // Keys go to the active window, so the main window is made active and its editor focused
        // before F1 is pressed there.
        QApplication::setActiveWindow(&form);
        QTRY_VERIFY(form.isActiveWindow());
        form.REdit->setFocus();
        f.key(Qt::Key_F1);
        QTRY_VERIFY(f.help().isActiveWindow());
        // Showing the window again after Esc hid it keeps the scroll position, which closing did
        // not reset.
        QCOMPARE(scrollBar->value(), scrolled);
    }
};

QTEST_MAIN(TestHelpWindow)
#include "test_help_window.moc"
