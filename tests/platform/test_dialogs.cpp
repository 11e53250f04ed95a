// SPDX-License-Identifier: GPL-3.0-or-later
// What the file dialogs are given and what a chosen name becomes.
#include "platform/dialogs.h"

#include <QTest>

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

    void filterInQtForm()
    {
        QCOMPARE(platform::qtFilter("Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*"),
            QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*.*)"));
    }
};

QTEST_APPLESS_MAIN(TestDialogs)
#include "test_dialogs.moc"
