// The ini file: reading and writing profile strings, keeping a hand-edited file's lines.
#include "platform/errors.h"
#include "platform/ini_file.h"
#include "testkit/testkit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using platform::IniFile;

class TestIniFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("result");
        // Every row reads with the default "dflt".
        QTest::newRow("empty file") << QByteArray() << "Option"
                                    << "MyDir"
                                    << "dflt";
        QTest::newRow("no section") << QByteArray("[Other]\nMyDir=x\n") << "Option"
                                    << "MyDir"
                                    << "dflt";
        QTest::newRow("no key") << QByteArray("[Option]\nMyDirs=x\n") << "Option"
                                << "MyDir"
                                << "dflt";
        QTest::newRow("names in any case") << QByteArray("[oPTION]\nmydir=x\n") << "Option"
                                           << "MYDIR"
                                           << "x";
        QTest::newRow("blanks around names and value")
            << QByteArray("  [ Option ]  \n\t MyDir \t=  a b \t\n") << "Option"
            << "MyDir"
            << "a b";
        QTest::newRow("empty value") << QByteArray("[Option]\nMyDir=\n") << "Option"
                                     << "MyDir"
                                     << "";
        QTest::newRow("value holds =") << QByteArray("[Option]\nMyDir=a=b\n") << "Option"
                                       << "MyDir"
                                       << "a=b";
        QTest::newRow("first key wins") << QByteArray("[Option]\nMyDir=1\nMyDir=2\n") << "Option"
                                        << "MyDir"
                                        << "1";
        QTest::newRow("key of a later section of the same name")
            << QByteArray("[Option]\nA=1\n[Other]\nMyDir=2\n[OPTION]\nMyDir=3\n") << "Option"
            << "MyDir"
            << "3";
        QTest::newRow("key before any section") << QByteArray("MyDir=1\n[Option]\n") << "Option"
                                                << "MyDir"
                                                << "dflt";
        QTest::newRow("comment") << QByteArray("[Option]\n;MyDir=1\n  ; MyDir=2\n") << "Option"
                                 << "MyDir"
                                 << "dflt";
        QTest::newRow("double quotes") << QByteArray("[Option]\nMyDir=\" a \"\n") << "Option"
                                       << "MyDir"
                                       << " a ";
        QTest::newRow("single quotes") << QByteArray("[Option]\nMyDir='a'\n") << "Option"
                                       << "MyDir"
                                       << "a";
        QTest::newRow("unmatched quotes") << QByteArray("[Option]\nMyDir=\"a'\n") << "Option"
                                          << "MyDir"
                                          << "\"a'";
        QTest::newRow("CR LF") << QByteArray("[Option]\r\nMyDir=x\r\nB=y\r\n") << "Option"
                               << "MyDir"
                               << "x";
        QTest::newRow("no final line break") << QByteArray("[Option]\nMyDir=x") << "Option"
                                             << "MyDir"
                                             << "x";
        QTest::newRow("text after the header")
            << QByteArray("[Option] ; main\nMyDir=x\n") << "Option"
            << "MyDir"
            << "x";
        QTest::newRow("UTF-8 with byte-order mark")
            << QByteArray("\xEF\xBB\xBF[Option]\nMyDir=\xD0\x94\n") << "Option"
            << "MyDir" << QString::fromUtf16(u"\u0414");
        QTest::newRow("not UTF-8: Windows-1251")
            << QByteArray("[Option]\nMyDir=C:\\\xC4\xEE\xEA\n") << "Option"
            << "MyDir" << QString::fromUtf16(u"C:\\\u0414\u043E\u043A");
        QTest::newRow("section name in Windows-1251")
            << QByteArray("[\xCE\xEF\xF6\xE8\xE8]\nA=1\n")
            << QString::fromUtf16(u"\u041E\u043F\u0446\u0438\u0438") << "A"
            << "1";
    }

    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, result);
        QTemporaryDir dir;
        const IniFile ini(dir.filePath("Tarv.ini"));
        testkit::writeBytes(ini.path(), file);
        QCOMPARE(ini.readString(section, key, "dflt"), result);
    }

    void longValuesAreCut()
    {
        QTemporaryDir dir;
        IniFile ini(dir.filePath("Tarv.ini"));
        const QString stored(3000, u'a');
        ini.writeString("Option", "MyDir", stored);
        QCOMPARE(ini.readString("Option", "MyDir", ""), stored.left(2047));
        QCOMPARE(ini.readString("Option", "Absent", QString(2048, u'b')), QString(2047, u'b'));
        // The default's trailing blanks are dropped, as the platform's profile functions do.
        QCOMPARE(ini.readString("Option", "Absent", "Temp  "), "Temp");
    }

    void absentOrUnreadableFileGivesTheDefault()
    {
        QTemporaryDir dir;
        QCOMPARE(IniFile(dir.filePath("none.ini")).readString("Option", "MyDir", "Temp"), "Temp");
        QCOMPARE(IniFile(dir.path()).readString("Option", "MyDir", "Temp"), "Temp");
    }

    void write_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        // Every row writes into section "Option".
        QTest::newRow("empty file") << QByteArray() << "MyDir"
                                    << "x" << QByteArray("[Option]\nMyDir=x\n");
        QTest::newRow("value replaced in place, layout kept")
            << QByteArray("; top\n[option]\n  mydir =  old value  \nB=1\n") << "MyDir"
            << "new" << QByteArray("; top\n[option]\n  mydir =  new\nB=1\n");
        QTest::newRow("empty value replaced") << QByteArray("[Option]\nMyDir=\nB=1\n") << "MyDir"
                                              << "x" << QByteArray("[Option]\nMyDir=x\nB=1\n");
        QTest::newRow("first of two keys replaced")
            << QByteArray("[Option]\nMyDir=1\nMyDir=2\n") << "MyDir"
            << "x" << QByteArray("[Option]\nMyDir=x\nMyDir=2\n");
        QTest::newRow("new key after the section's last key")
            << QByteArray("[Option]\nA=1\n\n; help window\n[Help]\nC=2\n") << "MyDir"
            << "x" << QByteArray("[Option]\nA=1\nMyDir=x\n\n; help window\n[Help]\nC=2\n");
        QTest::newRow("new key in a section without keys")
            << QByteArray("[Option]\n\n[Help]\n") << "MyDir"
            << "x" << QByteArray("[Option]\nMyDir=x\n\n[Help]\n");
        QTest::newRow("new key goes to the first section of the name")
            << QByteArray("[Option]\nA=1\n[Other]\n[Option]\nB=2\n") << "MyDir"
            << "x" << QByteArray("[Option]\nA=1\nMyDir=x\n[Other]\n[Option]\nB=2\n");
        QTest::newRow("key of a later section of the same name replaced")
            << QByteArray("[Option]\nA=1\n[Option]\nMyDir=2\n") << "MyDir"
            << "x" << QByteArray("[Option]\nA=1\n[Option]\nMyDir=x\n");
        QTest::newRow("last line without a line break")
            << QByteArray("[Option]\nA=1") << "MyDir"
            << "x" << QByteArray("[Option]\nA=1\nMyDir=x\n");
        QTest::newRow("new section after a blank line")
            << QByteArray("[Other]\nA=1") << "MyDir"
            << "x" << QByteArray("[Other]\nA=1\n\n[Option]\nMyDir=x\n");
        QTest::newRow("new section after trailing blank lines")
            << QByteArray("[Other]\nA=1\n\n") << "MyDir"
            << "x" << QByteArray("[Other]\nA=1\n\n[Option]\nMyDir=x\n");
        QTest::newRow("CR LF kept")
            << QByteArray("[Option]\r\nA=1\r\n\r\n[Other]\r\n") << "MyDir"
            << "x" << QByteArray("[Option]\r\nA=1\r\nMyDir=x\r\n\r\n[Other]\r\n");
        QTest::newRow("CR LF for a new section")
            << QByteArray("[Other]\r\nA=1\r\n") << "MyDir"
            << "x" << QByteArray("[Other]\r\nA=1\r\n\r\n[Option]\r\nMyDir=x\r\n");
        QTest::newRow("line breaks in a value become blanks")
            << QByteArray("[Option]\nA=1\n") << "A"
            << "x\r\n[Option]\nA=2" << QByteArray("[Option]\nA=x  [Option] A=2\n");
        QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBF[Option]\nA=1\n") << "A"
                                              << "2" << QByteArray("\xEF\xBB\xBF[Option]\nA=2\n");
        QTest::newRow("Windows-1251 file written back as UTF-8")
            << QByteArray("; \xCF\xF0\xE8\xE2\xE5\xF2\n[Option]\nA=1\n") << "A"
            << QString::fromUtf16(u"\u0414")
            << QByteArray(
                   "; \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n[Option]\nA=\xD0\x94\n");
    }

    void write()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        IniFile ini(dir.filePath("Tarv.ini"));
        if (!before.isEmpty())
            testkit::writeBytes(ini.path(), before);
        ini.writeString("Option", key, value);
        QCOMPARE(testkit::readBytes(ini.path()), after);
    }

    void handEditedFileKeptLineByLine()
    {
        const QByteArray before = "; Tarv settings, edited by hand\n"
                                  "[Recent]\n"
                                  "File1 = /home/anna/letter.txt\n"
                                  "\n"
                                  "[OPTION]\n"
                                  "; where the window was\n"
                                  "possize = [1,2,3,4]\n"
                                  "Theme=dark\n"
                                  "BACKCOLOR=clRed\n"
                                  "\n"
                                  "\n"
                                  "; the help window\n"
                                  "[Help]\n"
                                  "PosSize=[5,6,7,8]\n";
        QTemporaryDir dir;
        IniFile ini(dir.filePath("Tarv.ini"));
        testkit::writeBytes(ini.path(), before);
        ini.writeString("Option", "PosSize", "[200,200,800,600]");
        ini.writeString("Option", "FontEd", "Fixedsys,12,,0,clWindowText,204");
        ini.writeString("Option", "BackColor", "$00F0F0F0");
        ini.writeString("Option", "WordWrap", "0");
        ini.writeString("Option", "MyDir", "Temp");
        const QByteArray after = "; Tarv settings, edited by hand\n"
                                 "[Recent]\n"
                                 "File1 = /home/anna/letter.txt\n"
                                 "\n"
                                 "[OPTION]\n"
                                 "; where the window was\n"
                                 "possize = [200,200,800,600]\n"
                                 "Theme=dark\n"
                                 "BACKCOLOR=$00F0F0F0\n"
                                 "FontEd=Fixedsys,12,,0,clWindowText,204\n"
                                 "WordWrap=0\n"
                                 "MyDir=Temp\n"
                                 "\n"
                                 "\n"
                                 "; the help window\n"
                                 "[Help]\n"
                                 "PosSize=[5,6,7,8]\n";
        QCOMPARE(testkit::readBytes(ini.path()), after);
        QCOMPARE(ini.readString("Option", "PosSize", ""), "[200,200,800,600]");
        QCOMPARE(ini.readString("Help", "PosSize", ""), "[5,6,7,8]");
        QCOMPARE(ini.readString("Recent", "File1", ""), "/home/anna/letter.txt");
    }

    void everyCallSeesTheFileAsItIsNow()
    {
        QTemporaryDir dir;
        IniFile ini(dir.filePath("Tarv.ini"));
        ini.writeString("Option", "A", "1");
        testkit::writeBytes(ini.path(), "[Option]\nA=2\nB=3\n");
        QCOMPARE(ini.readString("Option", "A", ""), "2");
        ini.writeString("Option", "A", "4");
        QCOMPARE(testkit::readBytes(ini.path()), QByteArray("[Option]\nA=4\nB=3\n"));
    }

    void unwritableFileThrows_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("missing folder") << "missing/Tarv.ini" << false;
        QTest::newRow("folder is a file") << "file/Tarv.ini" << false;
        QTest::newRow("path is a folder") << "folder" << false;
        QTest::newRow("read-only folder") << "readonly/Tarv.ini" << true;
    }

    void unwritableFileThrows()
    {
        QFETCH(QString, relativePath);
        QFETCH(bool, readOnlyFolder);
        QTemporaryDir dir;
        testkit::writeBytes(dir.filePath("file"), "x");
        QDir(dir.path()).mkdir("folder");
        QDir(dir.path()).mkdir("readonly");
        QFile::setPermissions(dir.filePath("readonly"), QFile::ReadOwner | QFile::ExeOwner);
        if (readOnlyFolder && QFileInfo(dir.filePath("readonly")).isWritable())
            QSKIP("this user may write into read-only folders");

        const QString path = dir.filePath(relativePath);
        IniFile ini(path);
        QString message;
        try {
            ini.writeString("Option", "MyDir", "Temp");
        } catch (const platform::PlatformError& error) {
            message = error.message();
        }
        QFile::setPermissions(
            dir.filePath("readonly"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(message, "Unable to write to " + path);
        QVERIFY(!QFileInfo(path).isFile());
    }

    void relativePathReportedInFull()
    {
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        QString message;
        try {
            IniFile("missing/Tarv.ini").writeString("Option", "MyDir", "Temp");
        } catch (const platform::PlatformError& error) {
            message = error.message();
        }
        QDir::setCurrent(previous);
        QCOMPARE(message, "Unable to write to " + QDir(dir.path()).filePath("missing/Tarv.ini"));
    }
};

QTEST_APPLESS_MAIN(TestIniFile)
#include "test_ini_file.moc"
