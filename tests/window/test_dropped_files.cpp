// SPDX-License-Identifier: GPL-3.0-or-later
// Drops on the real window, delivered to it as the platform delivers a drag from another
// program: a list of files opens the first one as Open does, text is inserted as text.
#include "platform/file_names.h"
#include "testkit/testkit.h"
#include "window/main_window.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QToolBar>
#include <QWindow>

using Kind = testkit::ScriptedDialogs::Kind;
using platform::MessageAnswer;
using testkit::Fixture;

namespace {

const QString kTitleEnd = QStringLiteral(" - Tarvel Text Editor (Tarv)  ver 1.3.1");

// A drag from another program (a file manager) entering the window at a point of this widget,
// moving there and dropped: the events the platform sends the window, which routes them to the
// widget under the point. Whether the window took the drop.
bool dropOn(QWidget& widget, const QMimeData& data,
    Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
{
    QWindow* window = widget.window()->windowHandle();
    if (!window)
        return false;
    const QPointF at = widget.window()->mapFromGlobal(widget.mapToGlobal(widget.rect().center()));
    QDragEnterEvent enter(at.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
        return false;
    }
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

// What a file manager gives for dragged files: the list of URIs, and their text.
std::unique_ptr<QMimeData> files(const QByteArrayList& uris)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/uri-list"), uris.join("\r\n") + "\r\n");
    data->setText(QString::fromLatin1(uris.join('\n')));
    return data;
}

QByteArray uriOf(const QString& path)
{
    return "file://" + platform::nativePath(path).toPercentEncoding("/");
}

} // namespace

class TestDroppedFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Dropped on the editor, the toolbar or the status bar, the first file opens, after the
    // save-changes prompt; its name may hold blanks, Cyrillic letters and escaped bytes.
    void droppedFileOpens_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("name");
        QTest::newRow("on the editor") << "REdit"
                                       << "b.txt";
        QTest::newRow("on the toolbar") << "ToolBar1"
                                        << "b.txt";
        QTest::newRow("on the status bar") << "SBar"
                                           << "b.txt";
        QTest::newRow("a name with blanks and Cyrillic") << "REdit"
                                                         << "мой файл #1.txt";
    }
    void droppedFileOpens()
    {
        QFETCH(QString, target);
        QFETCH(QString, name);
        Fixture f;
        const QString first = f.write(name, "первый");
        const QString second = f.write("c.txt", "второй");
        TForm1& form = f.start();
        f.type("typed");
        QWidget* widget = target == QLatin1String("REdit") ? form.REdit->viewport()
            : target == QLatin1String("SBar")              ? static_cast<QWidget*>(form.SBar)
                                                           : form.ToolBar1;
        f.dialogs.answers.push_back(MessageAnswer::No);
        const auto data = files({ uriOf(first), uriOf(second) });
        QVERIFY(dropOn(*widget, *data));
        // Asked once the drop is over.
        QCOMPARE(f.dialogs.count(Kind::Question), 0);
        QTRY_COMPARE(FName, first);
        QCOMPARE(f.dialogs.count(Kind::Question), 1);
        QCOMPARE(
            f.dialogs.last(Kind::Question)->text, QStringLiteral("Сохранить изменения NoName ?"));
        QCOMPARE(f.text(), QStringLiteral("первый"));
        QCOMPARE(form.windowTitle(), name + kTitleEnd);
        QCOMPARE(Changed, quint8(0));
        QVERIFY(f.dialogs.errors().isEmpty());
    }

    // "Отмена" in the prompt keeps the text; "Да" saves it first, as Open does.
    void promptComesFirst_data()
    {
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("cancel") << MessageAnswer::Cancel;
        QTest::newRow("yes") << MessageAnswer::Yes;
    }
    void promptComesFirst()
    {
        QFETCH(MessageAnswer, answer);
        Fixture f;
        const QString path = f.write("b.txt", "dropped");
        const QString own = f.write("own.txt", "own");
        TForm1& form = f.start({ own });
        f.type("x");
        f.dialogs.answers.push_back(answer);
        const auto data = files({ uriOf(path) });
        QVERIFY(dropOn(*form.REdit->viewport(), *data));
        QTRY_COMPARE(f.dialogs.count(Kind::Question), 1);
        if (answer == MessageAnswer::Cancel) {
            QTest::qWait(50);
            QCOMPARE(FName, own);
            QCOMPARE(f.text(), QStringLiteral("xown"));
            QCOMPARE(Changed, quint8(1));
        } else {
            QTRY_COMPARE(FName, path);
            QCOMPARE(testkit::readBytes(own), QByteArray("xown"));
            QCOMPARE(f.text(), QStringLiteral("dropped"));
        }
    }

    // A file that cannot be read is said as Open says it; the document stays empty and unnamed.
    void droppedFolderIsRefused()
    {
        Fixture f;
        TForm1& form = f.start();
        const auto data = files({ uriOf(f.path("")) });
        QVERIFY(dropOn(*form.REdit->viewport(), *data));
        QTRY_COMPARE(f.dialogs.errors().size(), 1);
        QCOMPARE(FName, QStringLiteral("NoName"));
    }

    // Text, and a list of addresses that are not local files (a link from a web browser), are
    // inserted as text where they are dropped.
    void droppedTextIsInserted_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("text") << false;
        QTest::newRow("a web link") << true;
    }
    void droppedTextIsInserted()
    {
        QFETCH(bool, link);
        Fixture f;
        TForm1& form = f.start();
        QMimeData data;
        if (link) {
            data.setData(QStringLiteral("text/uri-list"), "https://example.org/a.txt\r\n");
            data.setText(QStringLiteral("https://example.org/a.txt"));
        } else {
            data.setText(QStringLiteral("вставленный текст"));
        }
        QVERIFY(dropOn(*form.REdit->viewport(), data));
        QCoreApplication::processEvents();
        QCOMPARE(f.text(), data.text());
        QCOMPARE(FName, QStringLiteral("NoName"));
        QCOMPARE(Changed, quint8(1));
        QCOMPARE(f.dialogs.count(Kind::Question), 0);
        // Not on the toolbar: text is the editor's.
        QVERIFY(!dropOn(*form.ToolBar1, data));
    }

    // A drag that may only move its files is not taken: opening copies nothing from anywhere,
    // and a move would ask the file manager to delete them.
    void moveOnlyDragIsNotTakenAsFiles()
    {
        Fixture f;
        const QString path = f.write("b.txt", "dropped");
        TForm1& form = f.start();
        const auto data = files({ uriOf(path) });
        QVERIFY(!dropOn(*form.ToolBar1, *data, Qt::MoveAction));
        QTest::qWait(50);
        QCOMPARE(FName, QStringLiteral("NoName"));
    }

    void firstLocalFileOfAList()
    {
        QMimeData data;
        data.setData(QStringLiteral("text/uri-list"),
            "# a comment\r\nhttps://example.org/x\r\nfile://localhost/srv/a%20b.txt\r\n"
            "file:///srv/c.txt\r\n");
        QCOMPARE(platform::firstLocalFile(data), std::optional<QString>("/srv/a b.txt"));
        QMimeData none;
        none.setText(QStringLiteral("file:///srv/c.txt"));
        QCOMPARE(platform::firstLocalFile(none), std::nullopt);
    }
};

QTEST_MAIN(TestDroppedFiles)
#include "test_dropped_files.moc"
