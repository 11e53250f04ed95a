// SPDX-License-Identifier: GPL-3.0-or-later
// The Search menu through real keys and the real dialogs: seeding the find and replace dialogs,
// find next and F3, Replace and Replace All, and the one beep for a search that finds nothing.
#include "platform/beep.h"
#include "platform/cp1251.h"
#include "testkit/address_space.h"
#include "testkit/testkit.h"
#include "window/find_dialogs.h"
#include "window/main_window.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using testkit::Fixture;

namespace {

void select(TForm1& form, int anchor, int caret = -1)
{
    QTextCursor cursor = form.REdit->textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(caret < 0 ? anchor : caret, QTextCursor::KeepAnchor);
    form.REdit->setTextCursor(cursor);
}

// Starts with a text loaded from a file (Changed 0), the selection from anchor to caret.
TForm1& startWith(Fixture& f, const QString& text, int anchor = 0, int caret = -1)
{
    QString crlf = text;
    TForm1& form = f.start(
        { f.write("a.txt", platform::encodeCp1251(crlf.replace("\n", "\r\n"), nullptr)) });
    select(form, anchor, caret);
    return form;
}

// The selection as "start-end".
QString selection(const TForm1& form)
{
    const QTextCursor cursor = form.REdit->textCursor();
    return QStringLiteral("%1-%2").arg(cursor.selectionStart()).arg(cursor.selectionEnd());
}

FindDialog* findDialog(const TForm1& form) { return form.findChild<FindDialog*>(); }
ReplaceDialog* replaceDialog(const TForm1& form) { return form.findChild<ReplaceDialog*>(); }

template <typename T> T* control(QWidget* dialog, const char* name)
{
    return dialog->findChild<T*>(QLatin1String(name));
}
QLineEdit* what(QWidget* dialog) { return control<QLineEdit>(dialog, "FindWhat"); }
QLineEdit* with(QWidget* dialog) { return control<QLineEdit>(dialog, "ReplaceWith"); }
void click(QWidget* dialog, const char* button)
{
    QTest::mouseClick(control<QPushButton>(dialog, button), Qt::LeftButton);
}

// Waits until the dialog is the active window with the focus in its search text.
bool activeWithFocus(QWidget* dialog)
{
    return dialog && QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; })
        && QApplication::focusWidget() == what(dialog);
}

// Back in the editor, as a click into its window does.
void backToEditor(Fixture& f)
{
    QApplication::setActiveWindow(&f.form());
    f.form().REdit->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&f.form()));
}

} // namespace

class TestSearchCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { platform::setBeepCountingForTesting(true); }
    void cleanup()
    {
        platform::setBeepCountingForTesting(false);
        QVERIFY(QApplication::topLevelWidgets().size() <= 1);
    }

    // Ctrl+F, F7 and the toolbar button open the find dialog; typing and Enter search.
    void findDialogFromKeysAndButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Ctrl+F") << int(Qt::Key_F);
        QTest::newRow("F7") << int(Qt::Key_F7);
        QTest::newRow("toolbar") << 0;
    }
    void findDialogFromKeysAndButton()
    {
        QFETCH(int, key);
        Fixture f;
        TForm1& form = startWith(f, "one two\nthree two");
        if (key == 0)
            QTest::mouseClick(form.ToolBar1->findChild<QToolButton*>("TBut_Find"), Qt::LeftButton);
        else
            f.key(key, key == Qt::Key_F ? Qt::ControlModifier : Qt::NoModifier);
        FindDialog* dialog = findDialog(form);
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Найти"));
        QVERIFY(activeWithFocus(dialog));
        f.type("TWO");
        f.key(Qt::Key_Return);
        QCOMPARE(selection(form), QStringLiteral("4-7"));
        QCOMPARE(f.panel(0), QStringLiteral("1 : 8")); // the caret panel follows
        f.key(Qt::Key_Return);
        QCOMPARE(selection(form), QStringLiteral("14-17"));
        // Nothing further: one beep, the selection stays, nothing else changes.
        f.key(Qt::Key_Return);
        QCOMPARE(platform::beepCount(), 1);
        QCOMPARE(selection(form), QStringLiteral("14-17"));
        QCOMPARE(Changed, quint8(0));
        QVERIFY(f.dialogs.requests.empty());
        // Esc closes the dialog; it keeps its text and options.
        control<QCheckBox>(dialog, "MatchCase")->setChecked(true);
        f.key(Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        QVERIFY(form.isVisible());
        backToEditor(f);
        select(form, 0);
        f.key(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(findDialog(form), dialog);
        QVERIFY(activeWithFocus(dialog));
        QCOMPARE(what(dialog)->selectedText(), QStringLiteral("TWO"));
        QVERIFY(control<QCheckBox>(dialog, "MatchCase")->isChecked());
    }

    void dialogTextsAndAccessibleNames()
    {
        Fixture f;
        TForm1& form = startWith(f, "abc");
        form.N_FindClick();
        form.N_ReplaceClick();
        const QStringList findTexts { "Что:", "Только слово целиком", "С учетом регистра",
            "Направление", "Вверх", "Вниз", "Найти далее", "Отмена" };
        const QStringList replaceTexts { "Что:", "Чем:", "Только слово целиком",
            "С учетом регистра", "Найти далее", "Заменить", "Заменить все", "Отмена" };
        for (const auto& [dialog, texts] :
            { std::pair<QDialog*, QStringList>(findDialog(form), findTexts),
                std::pair<QDialog*, QStringList>(replaceDialog(form), replaceTexts) }) {
            QStringList seen;
            for (QWidget* widget : dialog->findChildren<QWidget*>()) {
                if (auto* label = qobject_cast<QLabel*>(widget))
                    seen << label->text();
                else if (auto* button = qobject_cast<QAbstractButton*>(widget))
                    seen << button->text();
                else if (auto* group = qobject_cast<QGroupBox*>(widget))
                    seen << group->title();
                // Every control a user can reach is named for a screen reader.
                if (widget->focusPolicy() != Qt::NoFocus || qobject_cast<QGroupBox*>(widget)) {
                    QAccessibleInterface* accessible
                        = QAccessible::queryAccessibleInterface(widget);
                    QVERIFY2(accessible && !accessible->text(QAccessible::Name).isEmpty(),
                        qPrintable(widget->objectName()));
                }
            }
            QCOMPARE(
                QSet<QString>(seen.begin(), seen.end()), QSet<QString>(texts.begin(), texts.end()));
        }
        QCOMPARE(replaceDialog(form)->windowTitle(), QStringLiteral("Заменить"));
        QVERIFY(control<QRadioButton>(findDialog(form), "Down")->isChecked());
    }

    // Seeding: the selection, else the dialog's previous text; a dialog made after the other
    // one takes its text; an empty replacement never clears the replacement text; 255 at most.
    void seeding()
    {
        Fixture f;
        TForm1& form = startWith(f, "alpha beta " + QString(300, u'ж'), 0, 5);
        form.N_ReplaceClick();
        ReplaceDialog* replace = replaceDialog(form);
        QCOMPARE(what(replace)->text(), QStringLiteral("alpha"));
        QCOMPARE(with(replace)->text(), QString());
        with(replace)->setText("gamma");
        select(form, 6, 10);
        form.N_ReplaceClick();
        QCOMPARE(what(replace)->text(), QStringLiteral("beta"));
        QCOMPARE(with(replace)->text(), QStringLiteral("gamma"));
        // The find dialog, made now, takes the replace dialog's text when nothing is selected.
        select(form, 3);
        form.N_FindClick();
        QCOMPARE(what(findDialog(form))->text(), QStringLiteral("beta"));
        what(findDialog(form))->setText("own");
        form.N_FindClick();
        QCOMPARE(what(findDialog(form))->text(), QStringLiteral("own"));
        QCOMPARE(what(replace)->text(), QStringLiteral("beta"));
        // A long selection is cut to 255 characters.
        select(form, 11, 311);
        form.N_FindClick();
        QCOMPARE(what(findDialog(form))->text(), QString(255, u'ж'));
    }

    void findDialogMadeFirstIsCopiedByReplace()
    {
        Fixture f;
        TForm1& form = startWith(f, "alpha beta", 6, 10);
        form.N_FindClick();
        select(form, 0);
        form.N_ReplaceClick();
        QCOMPARE(what(replaceDialog(form))->text(), QStringLiteral("beta"));
    }

    // F3 opens a file until a search with a text is made; from then on it is Find next, with
    // the last search's dialog, its current text and options, and it does not move the dialog.
    void findNextAndF3()
    {
        Fixture f;
        TForm1& form = startWith(f, "ab AB ab ab");
        form.N_FindNextClick();
        QCOMPARE(platform::beepCount(), 0);
        QCOMPARE(selection(form), QStringLiteral("0-0"));
        f.key(Qt::Key_F3);
        QCOMPARE(f.dialogs.count(testkit::ScriptedDialogs::Kind::Open), 1);

        form.N_FindClick();
        FindDialog* find = findDialog(form);
        what(find)->setText("ab");
        control<QCheckBox>(find, "MatchCase")->setChecked(true);
        click(find, "FindNext");
        QCOMPARE(selection(form), QStringLiteral("0-2"));
        const QPoint place(find->pos());
        backToEditor(f);
        f.key(Qt::Key_F3);
        QCOMPARE(selection(form), QStringLiteral("6-8"));
        QCOMPARE(f.dialogs.count(testkit::ScriptedDialogs::Kind::Open), 1);
        QCOMPARE(find->pos(), place);
        // The replace dialog's search becomes the last one: its text and options, downward.
        form.N_ReplaceClick();
        ReplaceDialog* replace = replaceDialog(form);
        what(replace)->setText("AB");
        select(form, 0);
        click(replace, "FindNext");
        QCOMPARE(selection(form), QStringLiteral("0-2"));
        backToEditor(f);
        f.key(Qt::Key_F3);
        QCOMPARE(selection(form), QStringLiteral("3-5"));
        // An emptied text makes find next do nothing at all.
        what(replace)->clear();
        form.N_FindNextClick();
        QCOMPARE(selection(form), QStringLiteral("3-5"));
        QCOMPARE(platform::beepCount(), 0);
        QCOMPARE(f.dialogs.count(testkit::ScriptedDialogs::Kind::Open), 1);
    }

    void upwardSearch()
    {
        Fixture f;
        TForm1& form = startWith(f, "x ab\nab x ab", 10, 12);
        form.N_FindClick();
        FindDialog* find = findDialog(form);
        what(find)->setText("ab");
        control<QRadioButton>(find, "Up")->setChecked(true);
        click(find, "FindNext");
        QCOMPARE(selection(form), QStringLiteral("5-7"));
        click(find, "FindNext");
        QCOMPARE(selection(form), QStringLiteral("2-4"));
        click(find, "FindNext");
        QCOMPARE(platform::beepCount(), 1);
        QCOMPARE(selection(form), QStringLiteral("2-4"));
    }

    // Replace replaces the next occurrence after the selection, not the selected one.
    void replaceSkipsTheSelectedOccurrence()
    {
        Fixture f;
        TForm1& form = startWith(f, "ab ab ab", 0, 2);
        form.N_ReplaceClick();
        ReplaceDialog* replace = replaceDialog(form);
        with(replace)->setText("X");
        click(replace, "Replace");
        QCOMPARE(f.text(), QStringLiteral("ab X ab"));
        QCOMPARE(selection(form), QStringLiteral("4-4"));
        QCOMPARE(f.panel(2), QStringLiteral("Изменен"));
        click(replace, "Replace");
        click(replace, "Replace");
        QCOMPARE(f.text(), QStringLiteral("ab X X"));
        QCOMPARE(platform::beepCount(), 1);
    }

    void replaceAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("caretAfter");
        QTest::newRow("replacement holds the text") << "na na\nNA" << 0 << 0 << "na"
                                                    << "nana"
                                                    << "nana nana\nnana"
                                                    << "14-14";
        QTest::newRow("before the selection left alone") << "x x x x" << 0 << 3 << "x"
                                                         << "y"
                                                         << "x x y y"
                                                         << "7-7";
        QTest::newRow("none after the selection") << "x x y" << 0 << 3 << "x"
                                                  << "z"
                                                  << "x x y"
                                                  << "0-3";
    }
    void replaceAll()
    {
        QFETCH(QString, text);
        QFETCH(int, anchor);
        QFETCH(int, caret);
        QFETCH(QString, what);
        QFETCH(QString, with);
        QFETCH(QString, result);
        QFETCH(QString, caretAfter);
        Fixture f;
        TForm1& form = startWith(f, text, anchor, caret);
        form.N_ReplaceClick();
        ReplaceDialog* replace = replaceDialog(form);
        ::what(replace)->setText(what);
        ::with(replace)->setText(with);
        QSignalSpy changes(form.REdit, &REdit::changed);
        click(replace, "ReplaceAll");
        QCOMPARE(f.text(), result);
        QCOMPARE(selection(form), caretAfter);
        const bool replaced = result != text;
        QCOMPARE(platform::beepCount(), replaced ? 0 : 1);
        QCOMPARE(changes.size(), replaced ? 1 : 0);
        QCOMPARE(f.panel(2), replaced ? QStringLiteral("Изменен") : QString());
        if (!replaced)
            return;
        // One undo gives back the whole text.
        backToEditor(f);
        f.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.text(), text);
    }

    // A file loaded in parts (lines packed into blocks), searched and replaced while it is still
    // coming in: the loading completes first, and with word wrap on the display-line count after
    // Replace All is the one a fresh count finds.
    void largeFileReplaceAllKeepsLineCount()
    {
        Fixture f;
        QByteArray bytes;
        for (int i = 0; i < 12000; ++i)
            bytes += "line " + QByteArray::number(i) + " of words and words "
                + QByteArray(i % 90, 'w') + "\r\n";
        bytes += "last words";
        TForm1& form = f.start({ f.write("big.txt", bytes) });
        QVERIFY(form.REdit->isLoading());
        form.N_FindClick();
        what(findDialog(form))->setText("LAST");
        // Not a click: the search itself completes the loading, however it was started.
        control<QPushButton>(findDialog(form), "FindNext")->click();
        QVERIFY(!form.REdit->isLoading());
        const int last = form.REdit->document()->characterCount() - 1;
        QCOMPARE(selection(form), QStringLiteral("%1-%2").arg(last - 10).arg(last - 6));
        findDialog(form)->close();

        form.N_WrapClick();
        form.resize(400, form.height());
        select(form, 0);
        form.N_ReplaceClick();
        ReplaceDialog* replace = replaceDialog(form);
        what(replace)->setText("words");
        with(replace)->setText("many more words");
        click(replace, "ReplaceAll");
        QCOMPARE(form.REdit->wholeText().count("many more words"), 24001);
        backToEditor(f);
        f.key(Qt::Key_F6);
        const QString counted = f.panel(1);
        // Word wrap off and on again counts every line anew.
        form.N_WrapClick();
        form.N_WrapClick();
        f.key(Qt::Key_F6);
        QCOMPARE(counted, f.panel(1));
    }

    // Replace All whose replacements cannot fit in the memory left is refused before it changes
    // anything: the error box, the text as it was, not modified; the program goes on. Run for
    // real under a capped address space: two million replacements need about 400 MB, and with
    // 256 MB left Qt's text structures ended the program (SIGSEGV) or left it half replaced.
    void replaceAllThatCannotFitIsRefused()
    {
        if (testkit::kAddressSanitizer)
            QSKIP("the address sanitizer reserves more address space than a cap allows");
        Fixture f;
        // Two million occurrences of "а", ten a line, and one "ёж".
        const QByteArray line = QByteArray("\xE0 ").repeated(10).chopped(1) + "\r\n";
        TForm1& form = f.start({ f.write("a.txt", line.repeated(200'000) + "\xB8\xE6 \xE6") });
        form.REdit->finishLoading();
        const QString text = f.text();
        form.N_ReplaceClick();
        ReplaceDialog* replace = replaceDialog(form);
        {
            const testkit::AddressSpaceCap cap(rlim_t(256) << 20);
            if (!cap.isSet())
                QSKIP("the address space cannot be capped here");
            ::what(replace)->setText(QStringLiteral("а"));
            ::with(replace)->setText(QStringLiteral("а").repeated(10));
            click(replace, "ReplaceAll");
            QCOMPARE(f.dialogs.errors(),
                QStringList { QStringLiteral("Недостаточно памяти: действие не выполнено") });
            QCOMPARE(form.REdit->document()->characterCount(), text.size() + 1);
            QCOMPARE(f.panel(2), QString());
            // What fits under the same cap is replaced.
            ::what(replace)->setText(QStringLiteral("ж"));
            ::with(replace)->setText(QStringLiteral("жик"));
            click(replace, "ReplaceAll");
        }
        QCOMPARE(f.dialogs.errors().size(), 1);
        QCOMPARE(f.text(), QString(text).replace(QStringLiteral("ж"), QStringLiteral("жик")));
        QCOMPARE(f.panel(2), QStringLiteral("Изменен"));
        QCOMPARE(platform::beepCount(), 0);
    }

    // A match under the dialog moves the dialog up or down; its left edge stays.
    void dialogMovesOffTheMatch()
    {
        Fixture f;
        QString text;
        for (int i = 0; i < 60; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        TForm1& form = startWith(f, text + "target");
        form.resize(600, 500);
        form.N_FindClick();
        FindDialog* find = findDialog(form);
        what(find)->setText("target");
        // The dialog over the last visible lines, where the match will show.
        const QPoint bottom = form.REdit->viewport()->mapToGlobal(
            QPoint(10, form.REdit->viewport()->height() - 20));
        find->move(bottom.x(), bottom.y() - find->frameGeometry().height() / 2);
        const int left = find->frameGeometry().left();
        click(find, "FindNext");
        QCOMPARE(form.REdit->textCursor().selectedText(), QStringLiteral("target"));
        QRect match = form.REdit->cursorRect();
        match.moveTopLeft(form.REdit->viewport()->mapToGlobal(match.topLeft()));
        QVERIFY(!find->frameGeometry().intersects(match));
        QCOMPARE(find->frameGeometry().left(), left);
        // Opened again over the selected text, it moves off it too.
        find->move(bottom.x(), match.top() - find->frameGeometry().height() / 2);
        form.N_FindClick();
        QVERIFY(!find->frameGeometry().intersects(match));
    }
};

QTEST_MAIN(TestSearchCommands)
#include "test_search_commands.moc"
