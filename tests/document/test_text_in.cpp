// SPDX-License-Identifier: GPL-3.0-or-later
// The one way text comes into the document: every kind of line break becomes the editor's, and
// a file loaded in parts keeps several lines in a block.
#include "document/text_in.h"

#include <QTest>

class TestTextIn : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lineBreaks_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("none") << "abc"
                              << "abc";
        QTest::newRow("LF") << "a\nb\n"
                            << "a\nb\n";
        QTest::newRow("CR LF") << "a\r\nb"
                               << "a\nb";
        QTest::newRow("lone CR, CR CR LF") << "a\rb\r\r\nc"
                                           << "a\nb\n\nc";
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << "a\nb";
        QTest::newRow("paragraph separator") << QStringLiteral("a\u2029\u2029b") << "a\n\nb";
        QTest::newRow("LF CR is two") << "a\n\rb"
                                      << "a\n\nb";
    }
    void lineBreaks()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(textIn(in), out);
    }

    // Packed: up to `lines` lines a block, separated by line separators; a block break at the
    // end stays a block break.
    void packed()
    {
        const QString ls(QChar::LineSeparator);
        QCOMPARE(textIn(QStringLiteral("a\r\nb\rc\u2029d\ne\n"), TextPacking { 3, 100 }),
            "a" + ls + "b" + ls + "c\nd" + ls + "e\n");
        // A block takes no further line once it holds `characters` characters.
        QCOMPARE(
            textIn(QStringLiteral("abcd\nef\ng"), TextPacking { 10, 4 }), "abcd\nef" + ls + "g");
    }
};

QTEST_APPLESS_MAIN(TestTextIn)
#include "test_text_in.moc"
