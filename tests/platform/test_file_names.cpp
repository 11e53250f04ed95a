// SPDX-License-Identifier: GPL-3.0-or-later
// Native file names: bytes that are not UTF-8 survive the trip to a QString and back, and read as
// Windows-1251 where the user sees them.
#include "platform/file_names.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What each byte of an ill-formed name becomes in a QString: U+DC00 + the byte.
QString escaped(QByteArrayView bytes)
{
    QString text;
    for (const char byte : bytes)
        text += QChar(char16_t(0xDC00 + quint8(byte)));
    return text;
}

}

class TestFileNames : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void names_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("decoded"); // as a QString holds it
        QTest::addColumn<QString>("shown"); // as the user reads it
        const QString cp = escaped("\xf2\xe5\xf1\xf2");
        QTest::newRow("ascii") << QByteArray("/tmp/a b.txt") << "/tmp/a b.txt"
                               << "/tmp/a b.txt";
        QTest::newRow("utf-8") << QByteArray("\xd1\x82\xd0\xb5\xd1\x81\xd1\x82.txt")
                               << QStringLiteral("тест.txt") << QStringLiteral("тест.txt");
        QTest::newRow("windows-1251")
            << QByteArray("\xf2\xe5\xf1\xf2.txt") << cp + ".txt" << QStringLiteral("тест.txt");
        QTest::newRow("both in one path")
            << QByteArray("/\xd0\xb4/\xf2\xe5\xf1\xf2") << QStringLiteral("/д/") + cp
            << QStringLiteral("/д/тест");
        QTest::newRow("character beyond the basic plane")
            << QByteArray("\xf0\x9f\x98\x80") << QStringLiteral("😀") << QStringLiteral("😀");
        // Each byte of an ill-formed sequence is escaped on its own; what follows is read anew.
        QTest::newRow("overlong slash")
            << QByteArray("\xc0\xaf") << escaped("\xc0\xaf") << QStringLiteral("АЇ");
        QTest::newRow("encoded surrogate")
            << QByteArray("\xed\xa0\x80") << escaped("\xed\xa0\x80") << QStringLiteral("н\u00a0Ђ");
        QTest::newRow("beyond U+10FFFF")
            << QByteArray("\xf4\x90\x80\x80x") << escaped("\xf4\x90\x80\x80") + QStringLiteral("x")
            << QStringLiteral("фђЂЂx");
        QTest::newRow("cut short before a valid one")
            << QByteArray("\xe2\x82\xd0\xb4") << escaped("\xe2\x82") + QStringLiteral("д")
            << QStringLiteral("в‚д");
        QTest::newRow("unassigned 0x98")
            << QByteArray("\x98") << escaped("\x98") << QStringLiteral("\u0098");
    }
    void names()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, decoded);
        QFETCH(QString, shown);
        const QString path = platform::pathFromNative(bytes);
        QCOMPARE(path, decoded);
        QCOMPARE(platform::nativePath(path), bytes);
        QCOMPARE(platform::displayPath(path), shown);
    }

    void everyPairOfBytesRoundTrips()
    {
        // Together with the cases above: no byte value and no neighbour of it is lost.
        for (int first = 0; first < 256; ++first) {
            for (int second = 0; second < 256; ++second) {
                const char pair[] = { char(first), char(second), 'x', '\xbf' };
                const QByteArray bytes(pair, sizeof pair);
                if (platform::nativePath(platform::pathFromNative(bytes)) != bytes)
                    QFAIL(qPrintable(QStringLiteral("lost: ") + bytes.toHex(' ')));
            }
        }
    }

    void absolutePathKeepsEscapedBytes()
    {
        QTemporaryDir dir;
        // A current folder whose name is not UTF-8 either ("архив" in Windows-1251).
        const QByteArray folderBytes = QFile::encodeName(dir.path()) + "/\xe0\xf0\xf5\xe8\xe2";
        QCOMPARE(::mkdir(folderBytes.constData(), 0700), 0);
        // QTemporaryDir cannot remove a name that Qt does not read back.
        const auto removeFolder = qScopeGuard([&] { ::rmdir(folderBytes.constData()); });
        const QString previous = QDir::currentPath();
        QCOMPARE(::chdir(folderBytes.constData()), 0);
        const QString name = platform::pathFromNative("./sub/../\xf2\xe5\xf1\xf2.txt");
        const QString absolute = platform::absolutePath(name);
        QDir::setCurrent(previous);
        QCOMPARE(platform::nativePath(absolute), folderBytes + "/\xf2\xe5\xf1\xf2.txt");
        QCOMPARE(platform::displayPath(absolute), dir.path() + QStringLiteral("/архив/тест.txt"));
    }
};

QTEST_APPLESS_MAIN(TestFileNames)
#include "test_file_names.moc"
