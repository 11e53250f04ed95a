// SPDX-License-Identifier: GPL-3.0-or-later
// The real font, colour and folder dialogs of the dialog seam, answered as a user would.
#include "platform/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Answers the next modal dialog of type T once it shows.
template <typename T> void answer(std::function<void(T&)> act)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start();
}

} // namespace

class TestChoiceDialogs : public QObject
{
    Q_OBJECT
    QTemporaryDir m_config;

private Q_SLOTS:
    void initTestCase()
    {
        // The toolkit's dialogs keep their history and custom colours in the user's
        // configuration folder: the test's own, not the user's.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    void fontDialogOffersNoEffectsAndTellsTheScript()
    {
        QFont preset(QStringLiteral("Fixedsys"), 13);
        preset.setStyleHint(QFont::TypeWriter);
        preset.setUnderline(true);
        QString shownFamily;
        bool shownItalic = true;
        bool effectsShown = true;
        int sampleHeight = -1;
        int sampleTextHeight = 0;
        answer<QFontDialog>([&](QFontDialog& dialog) {
            shownFamily = dialog.currentFont().family();
            shownItalic = dialog.currentFont().italic();
            effectsShown = false;
            for (const QCheckBox* box : dialog.findChildren<QCheckBox*>())
                effectsShown = effectsShown || box->isVisibleTo(&dialog);
            // The sample ("Пример") shows a whole row of text in the chosen font.
            for (const QGroupBox* box : dialog.findChildren<QGroupBox*>()) {
                if (box->isVisibleTo(&dialog) && box->findChild<QLineEdit*>()) {
                    const QLineEdit* sample = box->findChild<QLineEdit*>();
                    sampleHeight = sample->height();
                    sampleTextHeight = QFontMetrics(sample->font()).height();
                }
            }
            dialog.findChild<QComboBox*>()->setCurrentIndex(int(QFontDatabase::Greek));
            dialog.setCurrentFont(QFont(QStringLiteral("DejaVu Serif"), 15));
            dialog.accept();
        });
        const std::optional<platform::FontChoice> choice
            = platform::dialogs().chooseFont(nullptr, preset);
        // A face this desktop lacks is shown as the face the text is drawn in.
        QCOMPARE(shownFamily, QFontInfo(preset).family());
        // In its own upright style, whatever the face calls it ("Book" beside "Oblique").
        QVERIFY(!shownItalic);
        QVERIFY(!effectsShown);
        QVERIFY2(sampleHeight >= sampleTextHeight,
            qPrintable(QStringLiteral("sample %1 px high for text of %2 px")
                           .arg(sampleHeight)
                           .arg(sampleTextHeight)));
        QVERIFY(choice);
        QCOMPARE(choice->font.family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(choice->font.pointSize(), 15);
        QCOMPARE(choice->script, QFontDatabase::Greek);

        answer<QFontDialog>([](QFontDialog& dialog) { dialog.reject(); });
        QVERIFY(!platform::dialogs().chooseFont(nullptr, preset));
    }

    void colourDialogKeepsCustomColoursOfUsesEndedWithOk()
    {
        const QColor before = QColorDialog::customColor(0);
        const QColor red(Qt::red), teal(0, 0x80, 0x80);
        // A custom colour defined in a cancelled use is gone.
        answer<QColorDialog>([&](QColorDialog& dialog) {
            QCOMPARE(dialog.currentColor(), teal);
            QColorDialog::setCustomColor(0, red);
            dialog.reject();
        });
        QVERIFY(!platform::dialogs().chooseColor(nullptr, teal));
        QCOMPARE(QColorDialog::customColor(0), before);
        // One defined in a use ended with OK stays for the next use.
        answer<QColorDialog>([&](QColorDialog& dialog) {
            QColorDialog::setCustomColor(0, red);
            dialog.setCurrentColor(red);
            dialog.accept();
        });
        QCOMPARE(platform::dialogs().chooseColor(nullptr, teal), std::optional(red));
        QCOMPARE(QColorDialog::customColor(0), red);
    }

    void folderDialogShowsItsTitleAndChoosesFoldersOnly()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("docs")));
        const QString folder = dir.filePath(QStringLiteral("docs"));
        const QString title = QStringLiteral("Текущая папка документов:\n\"/x\".");
        QString shownTitle;
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        answer<QFileDialog>([&](QFileDialog& dialog) {
            shownTitle = dialog.findChild<QLabel*>(QStringLiteral("title"))->text();
            mode = dialog.fileMode();
            QVERIFY(dialog.testOption(QFileDialog::ShowDirsOnly));
            // The folder shown when OK is pressed with nothing selected is the one chosen;
            // selecting an entry would race the dialog's list, which is filled by a thread.
            dialog.setDirectory(folder);
            static_cast<QDialog&>(dialog).accept();
        });
        QCOMPARE(platform::dialogs().chooseFolder(nullptr, title), std::optional(folder));
        QCOMPARE(shownTitle, title);
        QCOMPARE(mode, QFileDialog::Directory);

        answer<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
        QVERIFY(!platform::dialogs().chooseFolder(nullptr, title));
    }

    void goToLineDialogTakesDigitsAndEnter()
    {
        const QString caption = QStringLiteral("Перейти к строке");
        QString shownCaption;
        QString shownCount;
        QString countName;
        QString fieldName;
        QString preset;
        answer<QDialog>([&](QDialog& dialog) {
            shownCaption = dialog.windowTitle();
            const auto* count = dialog.findChild<QLabel*>(QStringLiteral("lineCount"));
            shownCount = count->text();
            countName = count->accessibleName();
            auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("lineNumber"));
            fieldName = field->accessibleName();
            preset = field->text();
            // The preset number is selected: typing replaces it; letters are refused.
            QVERIFY(field->hasSelectedText());
            QTest::keyClicks(field, QStringLiteral("7x5"));
            QTest::keyClick(field, Qt::Key_Return);
        });
        QCOMPARE(platform::dialogs().askLineNumber(nullptr, caption, 1200, 34), qint64(75));
        QCOMPARE(shownCaption, caption);
        QCOMPARE(shownCount, QStringLiteral("1200"));
        QCOMPARE(countName, QStringLiteral("Всего строк"));
        QCOMPARE(fieldName, QStringLiteral("Номер строки"));
        QCOMPARE(preset, QStringLiteral("34"));

        // An empty field offers no OK; Esc cancels.
        bool okEnabled = true;
        answer<QDialog>([&](QDialog& dialog) {
            auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("lineNumber"));
            field->clear();
            okEnabled
                = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClick(field, Qt::Key_Escape);
        });
        QVERIFY(!platform::dialogs().askLineNumber(nullptr, caption, 1200, 34));
        QVERIFY(!okEnabled);
    }
};

QTEST_MAIN(TestChoiceDialogs)
#include "test_choice_dialogs.moc"
