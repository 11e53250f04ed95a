// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows-1251 codec: a bijection over all byte values.
#include "platform/cp1251.h"

#include <QFile>
#include <QTest>

namespace {
QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(TARV_FIXTURES "/cp1251/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}
}

class TestCp1251 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void allBytesRoundTrip()
    {
        QByteArray bytes;
        for (int b = 0; b < 256; ++b)
            bytes.append(char(b));
        const QString text = platform::decodeCp1251(bytes);
        QCOMPARE(text.size(), 256);
        QCOMPARE(text.at(0xC0), QChar(0x0410)); // А
        QCOMPARE(text.at(0xFF), QChar(0x044F)); // я
        QCOMPARE(text.at(0xA0), QChar(0x00A0)); // non-breaking space
        QCOMPARE(text.at(0xB9), QChar(0x2116)); // №
        qsizetype bad = 0;
        QCOMPARE(platform::encodeCp1251(text, &bad), bytes);
        QCOMPARE(bad, qsizetype(-1));
    }

    // Every byte against another implementation's table: the fixture holds the characters of
    // all bytes but 0x98 as `iconv -f CP1251 -t UTF-8` gives them; iconv leaves 0x98 unassigned,
    // and we keep it as U+0098, so that every byte survives a load and a save. Both directions.
    void everyByteMatchesIconv()
    {
        const QByteArray bytes = fixture(QStringLiteral("all_bytes.bin"));
        QCOMPARE(bytes.size(), 256);
        QString expected = QString::fromUtf8(fixture(QStringLiteral("all_bytes_but_0x98.utf8")));
        QCOMPARE(expected.size(), 255);
        expected.insert(0x98, QChar(0x0098));
        const QString decoded = platform::decodeCp1251(bytes);
        QCOMPARE(decoded.size(), 256);
        for (int b = 0; b < 256; ++b) {
            const QString where = QString::asprintf("byte 0x%02X", b);
            QVERIFY2(decoded.at(b) == expected.at(b), qPrintable(where));
            QVERIFY2(platform::cp1251Byte(expected.at(b).unicode()) == b, qPrintable(where));
        }
        qsizetype bad = 0;
        QCOMPARE(platform::encodeCp1251(expected, &bad), bytes);
        QCOMPARE(bad, qsizetype(-1));
    }

    void firstUnencodableCharacterIsReported()
    {
        qsizetype bad = 0;
        const QByteArray bytes = platform::encodeCp1251(u"ab\u4E2Dc\u00E9", &bad);
        QCOMPARE(bad, qsizetype(2));
        QCOMPARE(bytes, QByteArray("ab"));
        QCOMPARE(platform::cp1251Byte(u'\u00E9'), -1);
        QCOMPARE(platform::cp1251Byte(u'\u0451'), 0xB8); // ё
    }
};

QTEST_APPLESS_MAIN(TestCp1251)
#include "test_cp1251.moc"
