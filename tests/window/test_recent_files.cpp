// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's list of recently used files through the real window: what opening and saving add
// to it, the entries of other programs kept, the status bar's "Недавние файлы" and a file gone.
#include "platform/status_bar.h"
#include "testkit/testkit.h"
#include "window/main_window.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QThread>

using testkit::Fixture;
using Kind = testkit::ScriptedDialogs::Kind;
using platform::MessageAnswer;

namespace {

// Another program's entry, with what the desktop keeps of it.
QByteArray foreignList()
{
    return testkit::readBytes(QStringLiteral(TARV_FIXTURES "/recent/foreign.xbel"));
}

QString listPath(const Fixture& f) { return f.path(QStringLiteral("data/recently-used.xbel")); }

QMenu* recentMenu(TForm1& form)
{
    const QPoint at(10, form.SBar->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, form.SBar->mapToGlobal(at));
    QApplication::sendEvent(form.SBar, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return nullptr;
    menu->close();
    return menu->findChild<QMenu*>(QStringLiteral("RecentFiles"));
}

// The menu's items as a user reads them.
QStringList items(TForm1& form)
{
    QStringList texts;
    for (const QAction* action : recentMenu(form)->actions())
        texts << action->text();
    return texts;
}

void openThroughDialog(Fixture& f, const QString& path)
{
    f.dialogs.files.push_back(path);
    f.key(Qt::Key_O, Qt::ControlModifier);
}

void choose(TForm1& form, const QString& path)
{
    for (QAction* action : recentMenu(form)->actions()) {
        if (action->text() == path) {
            action->trigger();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("not in the menu: ") + path));
}

} // namespace

class TestRecentFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Opening (from the command line and the dialog) and saving put the file in the desktop's
    // list with the program's desktop id and the MIME type; the other program's entry stays
    // whole.
    void openedAndSavedFilesJoinTheList()
    {
        Fixture f;
        QDir().mkpath(f.path(QStringLiteral("data")));
        testkit::writeBytes(listPath(f), foreignList());
        const QString a = f.write(QStringLiteral("a.txt"), "one");
        const QString b = f.write(QStringLiteral("b.rtf"), "{\\rtf1 two}");
        TForm1& form = f.start({ a });
        openThroughDialog(f, b);
        f.key(Qt::Key_N, Qt::ControlModifier);
        f.type(QStringLiteral("three"));
        f.dialogs.files.push_back(f.path(QStringLiteral("c.txt")));
        f.key(Qt::Key_F2);
        QCOMPARE(f.dialogs.errors(), QStringList());

        const QString list = QString::fromUtf8(testkit::readBytes(listPath(f)));
        for (const char* name : { "a.txt", "b.rtf", "c.txt" })
            QVERIFY2(list.contains(u"href=\"file://"_qs + f.path(QString::fromLatin1(name)) + u'"'),
                name);
        QCOMPARE(list.count(u"name=\"org.example.tarvel.tarv\""_qs), 3);
        QVERIFY(list.contains(u"exec=\"&apos;tarv %u&apos;\""_qs)
            || list.contains(u"exec=\"tarv %u\""_qs));
        QCOMPARE(list.count(u"<mime:mime-type type=\"text/plain\"/>"_qs), 2);
        QCOMPARE(list.count(u"<mime:mime-type type=\"text/rtf\"/>"_qs)
                + list.count(u"<mime:mime-type type=\"application/rtf\"/>"_qs),
            1);
        for (const char* kept :
            { "href=\"file:///home/someone/photo.png\"", "<title>Holiday</title>",
                "<mime:mime-type type=\"image/png\"/>", "<bookmark:group>Pictures</bookmark:group>",
                "name=\"Image Viewer\"", "count=\"3\"" })
            QVERIFY2(list.contains(QString::fromUtf8(kept)), kept);
        QCOMPARE(items(form), (QStringList { f.path(u"c.txt"_qs), b, a }));
        // A screen reader reads the submenu's items.
        QAccessibleInterface* recent = QAccessible::queryAccessibleInterface(recentMenu(form));
        QCOMPARE(recent->childCount(), 3);
        QCOMPARE(recent->child(0)->text(QAccessible::Name), f.path(u"c.txt"_qs));
    }

    // The ten used last, newest first; a file used again comes to the top once. An empty list
    // says so, and nothing there can be chosen.
    void theMenuHoldsTheTenUsedLast()
    {
        Fixture f;
        TForm1& form = f.start();
        QCOMPARE(items(form), QStringList { u"(нет)"_qs });
        QVERIFY(!recentMenu(form)->actions().constFirst()->isEnabled());
        QStringList paths;
        for (int i = 0; i < 12; ++i) {
            paths.prepend(f.write(QStringLiteral("f%1.txt").arg(i), "x"));
            openThroughDialog(f, paths.constFirst());
        }
        QCOMPARE(items(form), paths.mid(0, 10));
        openThroughDialog(f, paths.at(5));
        paths.move(5, 0);
        QCOMPARE(items(form), paths.mid(0, 10));
        QCOMPARE(f.dialogs.errors(), QStringList());
    }

    // Choosing an item opens the file as Open does, the changed text offered for saving first;
    // a file gone since is told in the error box and leaves the menu, the rest of the list kept.
    void choosingAFileOpensIt()
    {
        Fixture f;
        QDir().mkpath(f.path(QStringLiteral("data")));
        testkit::writeBytes(listPath(f), foreignList());
        const QString a = f.write(QStringLiteral("a.txt"), "alpha");
        const QString b = f.write(QStringLiteral("b.txt"), "beta");
        TForm1& form = f.start({ a });
        openThroughDialog(f, b);
        f.type(QStringLiteral("x"));

        f.dialogs.answers = { MessageAnswer::Cancel, MessageAnswer::No };
        choose(form, a);
        QCOMPARE(f.dialogs.count(Kind::Question), 1);
        QCOMPARE(f.text(), u"xbeta"_qs);
        choose(form, a);
        QCOMPARE(f.dialogs.count(Kind::Question), 2);
        QCOMPARE(f.text(), u"alpha"_qs);
        QCOMPARE(FName, a);
        QCOMPARE(f.panel(4), u' ' + a);
        QCOMPARE(items(form), (QStringList { a, b }));

        QFile::remove(b);
        choose(form, b);
        QCOMPARE(f.dialogs.errors(),
            QStringList { u"Cannot open file "_qs + b + u": No such file or directory"_qs });
        QCOMPARE(f.text(), u"alpha"_qs);
        QCOMPARE(FName, a);
        QCOMPARE(items(form), QStringList { a });
        const QByteArray list = testkit::readBytes(listPath(f));
        QVERIFY(!list.contains("b.txt"));
        QVERIFY(list.contains("<title>Holiday</title>"));
    }

    // A list the desktop cannot read is never written over: the user is told once, and Tarv's
    // own work goes on.
    void anUnreadableListIsLeftAlone()
    {
        Fixture f;
        QDir().mkpath(f.path(QStringLiteral("data")));
        const QByteArray broken = "<xbel version=\"1.0\"><bookmark href=";
        testkit::writeBytes(listPath(f), broken);
        const QString a = f.write(QStringLiteral("a.txt"), "alpha");
        TForm1& form = f.start();
        openThroughDialog(f, a);
        openThroughDialog(f, a);
        QCOMPARE(f.text(), u"alpha"_qs);
        QCOMPARE(f.dialogs.errors().size(), 1);
        QVERIFY(f.dialogs.errors().constFirst().startsWith(u"Cannot update "_qs + listPath(f)));
        QCOMPARE(testkit::readBytes(listPath(f)), broken);
        QCOMPARE(items(form), QStringList { u"(нет)"_qs });
    }
};

QTEST_MAIN(TestRecentFiles)
#include "test_recent_files.moc"
