// The Windows-1251 codec: a bijection over all byte values.
#include "platform/cp1251.h"

#include <QTest>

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
