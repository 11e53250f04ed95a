// SPDX-License-Identifier: GPL-3.0-or-later
// The count of characters that tells a file too large for the document before it loads: eight
// bytes at a time, it must count as byte by byte does, wherever a pair or a sequence falls.
#include "document/memory_fit.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

qint64 countedByteByByte(QByteArrayView bytes)
{
    qint64 breaks = 0, continuing = 0, fourBytes = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar byte = uchar(bytes[i]);
        breaks += byte == '\n' && i > 0 && bytes[i - 1] == '\r';
        continuing += byte >= 0x80 && byte < 0xC0;
        fourBytes += byte >= 0xF0;
    }
    return qMin(bytes.size() - breaks, bytes.size() - continuing + fourBytes - breaks);
}

} // namespace

class TestMemoryFit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void leastCharacters_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("CR LF at every offset of a word")
            << QByteArray("a\r\nb\r\n\r\nc\r\r\n\n\rd\r\n").repeated(9) << qint64(9 * 12);
        QTest::newRow("UTF-8, two to four bytes a character")
            << QByteArray("\xD0\xB6 \xE2\x82\xAC \xF0\x9F\x98\x80 ").repeated(5) << qint64(5 * 7);
        QTest::newRow("Windows-1251 reads as fewer")
            << QByteArray("\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8") << qint64(9);
        // Seeded bytes of every kind at once.
        QByteArray mixed;
        QRandomGenerator random(27);
        const char kinds[] = { '\r', '\n', 'a', char(0x85), char(0xBF), char(0xD0), char(0xF4) };
        for (int i = 0; i < 10'000; ++i)
            mixed += kinds[random.bounded(int(sizeof kinds))];
        QTest::newRow("seeded bytes of every kind") << mixed << countedByteByByte(mixed);
    }
    void leastCharacters()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, expected);
        QCOMPARE(countedByteByByte(bytes), expected);
        // From every start: a pair or a sequence falls at every place in a word.
        for (qsizetype from = 0; from < 9 && from < bytes.size(); ++from) {
            const QByteArrayView rest = QByteArrayView(bytes).sliced(from);
            QCOMPARE(memoryfit::leastCharacters(rest), countedByteByByte(rest));
        }
    }
};

QTEST_MAIN(TestMemoryFit)
#include "test_memory_fit.moc"
