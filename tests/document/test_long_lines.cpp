// Lines of millions of characters: kept as several blocks joined by soft breaks, which the user
// never meets as characters: not in the saved file, the copied text, the counts, nor a search.
#include "document/line_chunks.h"
#include "document/text_search.h"
#include "editor/redit.h"
#include "platform/cp1251.h"
#include "testkit/testkit.h"
#include "window/main_window.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using testkit::Fixture;

namespace {

// Words of five letters and a blank, numbered so that every position of the line is told apart.
QString wordsLine(int words)
{
    QString line;
    line.reserve(words * 6);
    for (int i = 0; i < words; ++i)
        line += QStringLiteral("w%1 ").arg(i % 1000, 3, 10, QLatin1Char('0'));
    return line;
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// The document holds exactly `text`, its one very long line in several blocks, as a file's
// would come in; nothing to undo and nothing changed yet.
void putChunked(TForm1& form, const QString& text)
{
    QTextDocument* document = form.REdit->document();
    document->setUndoRedoEnabled(false);
    form.REdit->clear();
    QTextCursor cursor(document);
    linechunks::insertChunked(cursor, text);
    document->setUndoRedoEnabled(true);
    form.REdit->moveCursor(QTextCursor::Start);
}

// Where the blocks after the first start, in the line's text.
QList<int> joins(const QTextDocument& document)
{
    QList<int> starts;
    int soft = 0;
    for (QTextBlock block = document.begin().next(); block.isValid(); block = block.next())
        starts << block.position() - ++soft;
    return starts;
}

void placeCaret(TForm1& form, int position, int anchor = -1)
{
    QTextCursor cursor = form.REdit->textCursor();
    cursor.setPosition(anchor < 0 ? position : anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    form.REdit->setTextCursor(cursor);
}

QString whole(TForm1& form) { return form.REdit->wholeText(u"\n"); }

} // namespace

class TestLongLines : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fileWithAVeryLongLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");
        // Windows-1251 letters and UTF-8 Cyrillic, whose two-byte letters a slice of the file
        // must not cut; CR LF around the line, and a file that ends inside it.
        const QByteArray cyrillic1251 = "\xF1\xEB\xEE\xE2\xEE word ";
        const QByteArray cyrillicUtf8 = "\xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE word ";
        QTest::newRow("Windows-1251, lines around it")
            << "first\r\n" + cyrillic1251.repeated(400'000) + "\r\nlast\r\n"
            << false;
        QTest::newRow("UTF-8, lines around it") << "first\r\n" + cyrillicUtf8.repeated(300'000)
                + "\r\nlast\r\n" << true;
        // Read as UTF-8 until a later byte is not: all of it is shown again as Windows-1251.
        QTest::newRow("UTF-8 so far, then not") << "first\r\n" + cyrillicUtf8.repeated(300'000)
                + "\r\n\xE9\r\n" << false;
        QTest::newRow("the whole file, no line break")
            << QByteArray("x").repeated(4 << 20) + cyrillic1251.repeated(9) << false;
        QTest::newRow("no blanks, then many short lines")
            << QByteArray("\xE9").repeated(5 << 20) + QByteArray("short\r\n").repeated(100'000)
            << false;
    }
    void fileWithAVeryLongLine()
    {
        // Opened whole, shown wrapped, counted and saved as one line: the file's bytes come back.
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        Fixture f;
        const QString path = f.write(QStringLiteral("long.txt"), bytes);
        TForm1& form = f.start({ path });
        QTRY_VERIFY(!form.REdit->isLoading());
        const QTextDocument& document = *form.REdit->document();
        QVERIFY2(document.blockCount() > 500, "kept in blocks of a few thousand characters");
        QTRY_VERIFY(form.N_Wrap->isChecked());
        const QString expected = (utf8 ? QString::fromUtf8(bytes) : platform::decodeCp1251(bytes))
                                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(whole(form), expected);
        QCOMPARE(form.REdit->characterCount(), qint64(expected.size() - expected.count(u'\n')));
        QCOMPARE(form.REdit->textLength(), qint64(expected.size() + expected.count(u'\n')));
        QCOMPARE(Changed, quint8(0));
        const QString copy = f.path(QStringLiteral("copy.txt"));
        form.REdit->saveToFile(copy);
        QVERIFY(testkit::readBytes(copy) == bytes);
        // Backspace and Delete next to a soft break delete a character, and Enter there makes
        // a line break that is saved.
        const QTextBlock second = document.begin().next().next();
        placeCaret(form, second.position());
        f.key(Qt::Key_Backspace);
        f.key(Qt::Key_Delete);
        f.key(Qt::Key_Return);
        form.N_SaveClick();
        QCOMPARE(Changed, quint8(0));
        const QString edited = whole(form);
        QCOMPARE(edited.size(), expected.size() - 1);
        QCOMPARE(edited.count(u'\n'), expected.count(u'\n') + 1);
        f.stop();
        Fixture again;
        TForm1& reopened = again.start({ path });
        QTRY_VERIFY(!reopened.REdit->isLoading());
        QCOMPARE(whole(reopened), edited);
    }

    void editingNextToASoftBreak_data()
    {
        QTest::addColumn<QString>("keys");
        // The caret before the keys: document positions from the second block's start (-1: the
        // end of the first block, before the soft break), and then Shift+Left this many times.
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("select");
        // What the keys do to the line: from this offset after the join, remove, then put in.
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("put");
        QTest::newRow("Backspace at the block's start") << "\b" << 0 << 0 << -1 << 1 << "";
        QTest::newRow("Delete at the end of the block before") << "\x7f" << -1 << 0 << 0 << 1 << "";
        QTest::newRow("Enter at the block's start") << "\r" << 0 << 0 << 0 << 0 << "\n";
        QTest::newRow("Enter at the end of the block before") << "\r" << -1 << 0 << 0 << 0 << "\n";
        QTest::newRow("typed at the block's start, then Enter")
            << "X\r" << 0 << 0 << 0 << 0 << "X\n";
        QTest::newRow("Enter inside the block") << "\rY" << 7 << 0 << 7 << 0 << "\nY";
        // An emptied block's caret takes the format of its separator.
        QTest::newRow("Enter in a block emptied of its characters")
            << "\x02\x7f\rX" << 0 << 0 << 0 << -1 << "\nX";
        // Shift+Left crosses the soft break in one step of its own.
        QTest::newRow("typed over a selection across it") << "Z" << 2 << 4 << -1 << 3 << "Z";
        QTest::newRow("Backspace on a selection across it") << "\b" << 3 << 5 << -1 << 4 << "";
        QTest::newRow("pasted lines") << "paste" << 0 << 0 << 0 << 0 << "one\ntwo\n";
        // Insert switches to overwriting: the typed letter takes the place of the next one.
        QTest::newRow("overwriting at the end of the block before")
            << "\x01Q" << -1 << 0 << 0 << 1 << "Q";
    }
    void editingNextToASoftBreak()
    {
        // Each edit acts on the line's characters as if the soft break were not there, every
        // line break put in is a real one, and undo brings back the text as it was.
        QFETCH(QString, keys);
        QFETCH(int, caret);
        QFETCH(int, select);
        QFETCH(int, at);
        QFETCH(int, removed);
        QFETCH(QString, put);
        Fixture f;
        TForm1& form = f.start();
        const QString line = wordsLine(2000);
        putChunked(form, line);
        const QTextDocument& document = *form.REdit->document();
        QVERIFY(document.blockCount() >= 3);
        const int join = joins(document).at(0);
        const int secondLength = document.begin().next().length() - 1; // removed -1: all of it
        placeCaret(form, document.begin().next().position() + caret);
        for (int i = 0; i < select; ++i)
            f.key(Qt::Key_Left, Qt::ShiftModifier);
        if (keys == QLatin1String("paste")) {
            form.REdit->replaceSelection(put);
        } else {
            for (const QChar c : keys) {
                if (c == u'\b')
                    f.key(Qt::Key_Backspace);
                else if (c == u'\x7f')
                    f.key(Qt::Key_Delete);
                else if (c == u'\r')
                    f.key(Qt::Key_Return);
                else if (c == u'\x01')
                    f.key(Qt::Key_Insert);
                else if (c == u'\x02')
                    f.key(Qt::Key_End, Qt::ShiftModifier);
                else
                    QTest::keyClicks(form.REdit, QString(c));
            }
        }
        if (removed < 0)
            removed = secondLength;
        const QString expected = QString(line).replace(join + at, removed, put);
        QCOMPARE(whole(form), expected);
        // Saved as it reads.
        const QString path = f.path(QStringLiteral("edited.txt"));
        form.REdit->saveToFile(path);
        QCOMPARE(platform::decodeCp1251(testkit::readBytes(path)),
            QString(expected).replace(u'\n', QStringLiteral("\r\n")));
        while (form.REdit->document()->isUndoAvailable())
            f.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(whole(form), line);
    }

    void pastedVeryLongLine()
    {
        // Pasted, a line of millions of characters is kept in pieces too, and shown wrapped.
        Fixture f;
        TForm1& form = f.start();
        QVERIFY(!form.N_Wrap->isChecked());
        f.type(QStringLiteral("ab"));
        f.key(Qt::Key_Left);
        const QString line = wordsLine(900'000);
        form.REdit->replaceSelection(QStringLiteral("one\n") + line + QStringLiteral("\ntwo"));
        QVERIFY(form.REdit->document()->blockCount() > 1000);
        QCOMPARE(whole(form), QStringLiteral("aone\n") + line + QStringLiteral("\ntwob"));
        QTRY_VERIFY(form.N_Wrap->isChecked());
        f.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(whole(form), QStringLiteral("ab"));
    }

    void caretStaysShownInALongLineWithoutWordWrap()
    {
        // With word wrap off, each blink of the caret draws its whole row again: in a line of a
        // hundred thousand characters and more the caret stays shown instead. It blinks
        // elsewhere, and other fields keep the desktop's flash time.
        QStyleHints* hints = QGuiApplication::styleHints();
        const int desktopFlashTime = hints->cursorFlashTime();
        hints->setCursorFlashTime(200);
        Fixture f;
        TForm1& form = f.start();
        QVERIFY(!form.N_Wrap->isChecked());
        form.REdit->replaceSelection(QStringLiteral("short\n") + wordsLine(20'000));
        // The caret blinks by a timer of half the flash time on the control inside the editor;
        // while it blinks, the viewport is painted again at each of its ticks.
        QObject* control = nullptr;
        for (QObject* child : form.REdit->children()) {
            if (qstrcmp(child->metaObject()->className(), "QPlainTextEditControl") == 0)
                control = child;
        }
        QVERIFY(control != nullptr);
        const auto blinks = [&] {
            for (const auto& timer :
                QAbstractEventDispatcher::instance()->registeredTimers(control)) {
                if (timer.interval == 100)
                    return true;
            }
            return false;
        };
        const auto blinksAndPaints = [&] {
            if (!blinks())
                return false;
            PaintCounter counter(form.REdit->viewport());
            return QTest::qWaitFor([&] { return counter.count >= 2; });
        };
        QVERIFY(!blinks());
        f.key(Qt::Key_Home, Qt::ControlModifier);
        QVERIFY(blinksAndPaints());
        f.key(Qt::Key_End, Qt::ControlModifier);
        QVERIFY(!blinks());
        // With word wrap on, a blink draws one row of the line.
        f.key(Qt::Key_W, Qt::ControlModifier);
        QVERIFY(form.N_Wrap->isChecked());
        QVERIFY(blinksAndPaints());
        f.key(Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!blinks());
        form.REdit->clearFocus();
        QCOMPARE(hints->cursorFlashTime(), 200);
        hints->setCursorFlashTime(desktopFlashTime);
    }

    void copySearchAndReplaceSeeOneLine()
    {
        Fixture f;
        TForm1& form = f.start();
        const QString line = wordsLine(2000);
        putChunked(form, line);
        QTextDocument& document = *form.REdit->document();
        const QList<int> starts = joins(document);
        QVERIFY(starts.size() >= 2);
        // A selection across a soft break copies the characters alone.
        const int position = document.begin().next().position();
        placeCaret(form, position + 3, position - 3);
        QCOMPARE(form.REdit->selectedText(), line.mid(starts[0] - 2, 5));
        // A word cut by a soft break is found, both ways, and selected whole.
        const QString across = line.mid(starts[1] - 2, 5);
        for (const bool down : { true, false }) {
            const textsearch::TextMatch match = textsearch::findText(
                document, across, down ? 0 : document.characterCount() - 1, { true, false, down });
            QVERIFY(match.found());
            placeCaret(form, match.position + match.length, match.position);
            QCOMPARE(form.REdit->selectedText(), across);
        }
        // Replace All through every join: the line keeps its other characters.
        const textsearch::ReplaceAllResult replaced = textsearch::replaceAll(
            document, u" ", QStringLiteral("__"), 0, { true, false, true });
        QCOMPARE(replaced.count, int(line.count(u' ')));
        QCOMPARE(whole(form), QString(line).replace(u' ', QStringLiteral("__")));
        f.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(whole(form), line);
    }
};

QTEST_MAIN(TestLongLines)
#include "test_long_lines.moc"
