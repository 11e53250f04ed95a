// SPDX-License-Identifier: GPL-3.0-or-later
// What the file dialogs are given and what a chosen name becomes.
#include "platform/dialogs.h"
#include "testkit/testkit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const QString kFilter = QStringLiteral("Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*");

// The names the file dialog's list shows, once it has listed the folder.
QStringList listedNames(QFileDialog& dialog)
{
    auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (!list || !list->model())
        return {};
    QStringList names;
    const QModelIndex root = list->rootIndex();
    for (int row = 0; row < list->model()->rowCount(root); ++row)
        names << list->model()->index(row, 0, root).data().toString();
    names.sort();
    return names;
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultExtension_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no extension") << "/d/notes"
                                      << "/d/notes.txt";
        QTest::newRow("an extension") << "/d/notes.rtf"
                                      << "/d/notes.rtf";
        QTest::newRow("a trailing dot asks for none") << "/d/notes."
                                                      << "/d/notes.";
        QTest::newRow("dot in the folder only") << "/d.x/notes"
                                                << "/d.x/notes.txt";
        QTest::newRow("NoName") << "/d/NoName"
                                << "/d/NoName.txt";
    }
    void defaultExtension()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, saved);
        QCOMPARE(platform::withDefaultExtension(chosen, "txt"), saved);
    }

    // Each description as it stands, then what Qt matches by: "*.*" is every file, as on the
    // desktop the filter comes from, where Qt would take only names with a dot.
    void filterInQtForm()
    {
        QCOMPARE(platform::qtFilter(kFilter),
            QStringLiteral("Текстовые файлы (*.txt) (*.txt);;Все файлы (*.*) (*)"));
        QCOMPARE(platform::qtFilter("Тексты (*.txt;*.text)|*.txt;*.text"),
            QStringLiteral("Тексты (*.txt;*.text) (*.txt *.text)"));
    }

    // The real open dialog: the entries read as the filter writes them, and "Все файлы (*.*)"
    // lists every file, those without a dot in their names too; the first entry, the texts.
    void everyFileListedInTheRealDialog_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("open") << false;
        QTest::newRow("save as") << true;
    }
    void everyFileListedInTheRealDialog()
    {
        QFETCH(bool, save);
        QTemporaryDir folder;
        for (const char* name : { "README", "Makefile", "a.txt", "b.rtf" })
            testkit::writeBytes(folder.filePath(name), "x");
        QStringList entries;
        QStringList texts;
        QStringList all;
        QString typedName;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            for (int i = 0; types && i < types->count(); ++i)
                entries << types->itemText(i);
            (void)QTest::qWaitFor([&] { return !listedNames(*dialog).isEmpty(); }, 10000);
            texts = listedNames(*dialog);
            if (types) {
                // As the user picks the entry.
                types->setCurrentIndex(1);
                Q_EMIT types->activated(1);
            }
            (void)QTest::qWaitFor(
                [&] { return listedNames(*dialog).size() > texts.size(); }, 10000);
            all = listedNames(*dialog);
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                typedName = name->text();
            dialog->reject();
        });
        const platform::FileDialogRequest request { folder.path(), "a.txt", kFilter, "txt" };
        const std::optional<QString> chosen = save
            ? platform::dialogs().saveFileName(nullptr, request)
            : platform::dialogs().openFileName(nullptr, request);
        QVERIFY(!chosen);
        QCOMPARE(entries, QStringList({ "Текстовые файлы (*.txt)", "Все файлы (*.*)" }));
        QCOMPARE(texts, QStringList({ "a.txt" }));
        QCOMPARE(all, QStringList({ "Makefile", "README", "a.txt", "b.rtf" }));
        // Choosing "Все файлы" in the save dialog keeps the name typed ("*.*" made it "a.*").
        QCOMPARE(typedName, QStringLiteral("a.txt"));
    }
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
