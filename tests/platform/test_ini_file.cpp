// SPDX-License-Identifier: GPL-3.0-or-later
// The ini file: reading and writing profile strings, keeping a hand-edited file's lines.
#include "platform/errors.h"
#include "platform/ini_file.h"
#include "testkit/as_nobody.h"
#include "testkit/testkit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using platform::IniFile;

// Tests IniFile only through its public calls. Each test writes raw bytes with testkit, then
// checks what readString returns or the exact bytes writeString leaves behind, so line endings,
// encoding, key spelling and line order are all fixed by these expectations.
class TestIniFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the file's bytes, the section to look in (Option unless the row says
    // otherwise) and what readString returns for key MyDir.
    void read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("result");
        // Every row reads key "MyDir" with the default "dflt".
        const auto row = [](const char* name, const QByteArray& file, const QString& result,
                             const QString& section = QStringLiteral("Option")) {
            QTest::newRow(name) << file << section << result;
        };
        row("empty file", "", "dflt");
        // Section names must match: a MyDir under another section is not found.
        row("no section", "[Other]\nMyDir=x\n", "dflt");
        // Keys match whole: MyDirs is not taken for MyDir.
        row("no key", "[Option]\nMyDirs=x\n", "dflt");
        // Section and key names are compared without regard to case.
        row("names in any case", "[oPTION]\nmYdIR=x\n", "x");
        // Blanks and tabs around the brackets, the names and the value are dropped, but the blank
        // inside the value "a b" is kept.
        row("blanks around names and value", "  [ Option ]  \n\t MyDir \t=  a b \t\n", "a b");
        row("empty value", "[Option]\nMyDir=\n", "");
        row("value holds =", "[Option]\nMyDir=a=b\n", "a=b");
        // When a section holds the same key twice, the first one counts. The write rows below
        // replace the same line.
        row("first key wins", "[Option]\nMyDir=1\nMyDir=2\n", "1");
        // The search does not stop at the first section of the name: the first [Option] has no
        // MyDir, so the key in the later [OPTION] is found.
        row("key of a later section of the same name",
            "[Option]\nA=1\n[Other]\nMyDir=2\n[OPTION]\nMyDir=3\n", "3");
        // A key above every header belongs to no section.
        row("key before any section", "MyDir=1\n[Option]\n", "dflt");
        // A semicolon starts a comment even after leading blanks.
        row("comments", "[Option]\n;MyDir=1\n  ; MyDir=2\n", "dflt");
        row("line without =", "[Option]\nMyDir\n", "dflt");
        // One matching pair of quotes is stripped and the blanks inside it are kept. Mismatched
        // quotes stay in the value as written.
        row("double quotes", "[Option]\nMyDir=\" a \"\n", " a ");
        row("single quotes", "[Option]\nMyDir='a'\n", "a");
        row("unmatched quotes", "[Option]\nMyDir=\"a'\n", "\"a'");
        row("CR LF", "[Option]\r\nMyDir=x\r\nB=y\r\n", "x");
        // A lone CR ends a line, so the MyDir under [Other] does not run into [Option].
        row("CR alone ends a line", "[Other]\rMyDir=1\r[Option]\rMyDir=x\rB=y\r", "x");
        row("no final line break", "[Option]\nMyDir=x", "x");
        // Text after the closing bracket of a header is ignored.
        row("text after the header", "[Option] ; main\nMyDir=x\n", "x");
        // A UTF-8 byte-order mark is skipped and the value is read as UTF-8.
        row("UTF-8 with byte-order mark", "\xEF\xBB\xBF[Option]\nMyDir=\xD0\x94\n",
            QString::fromUtf16(u"\u0414"));
        // A file that is not valid UTF-8 is decoded as Windows-1251.
        row("not UTF-8: Windows-1251", "[Option]\nMyDir=C:\\\xC4\xEE\xEA\n",
            QString::fromUtf16(u"C:\\\u0414\u043E\u043A"));
        // The section argument is compared with the decoded header, so a header stored in
        // Windows-1251 is found by its Unicode name.
        row("section name in Windows-1251", "[\xCE\xEF\xF6\xE8\xE8]\nMyDir=1\n", "1",
            QString::fromUtf16(u"\u041E\u043F\u0446\u0438\u0438"));
    }

    // The IniFile is const here, so readString must work on a const object.
    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, result);
        QTemporaryDir dir;
        const IniFile ini(dir.filePath("Tarv.ini"));
        testkit::writeBytes(ini.path(), file);
        QCOMPARE(ini.readString(section, "MyDir", "dflt"), result);
    }

    // Reads are capped at 2047 characters. A stored value of 3000 comes back as its first 2047,
    // and a default of 2048 characters is cut the same way.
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

    // Neither a missing file nor a path that is a folder throws on read: both give the default.
    void absentOrUnreadableFileGivesTheDefault()
    {
        QTemporaryDir dir;
        QCOMPARE(IniFile(dir.filePath("none.ini")).readString("Option", "MyDir", "Temp"), "Temp");
        QCOMPARE(IniFile(dir.path()).readString("Option", "MyDir", "Temp"), "Temp");
    }

    // Each row gives the bytes before the write (empty means no file at all), the key and value,
    // and the exact bytes expected afterwards.
    void write_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        // Every row writes into section "Option".
        const auto row = [](const char* name, const QByteArray& before, const QString& key,
                             const QString& value, const QByteArray& after) {
            QTest::newRow(name) << before << key << value << after;
        };
        // With no file, the write creates one that holds only the section and the key, with LF
        // line ends.
        row("no file", "", "MyDir", "x", "[Option]\nMyDir=x\n");
        // The whole line is written as the profile functions write it; the key keeps the
        // spelling the file gives it.
        row("key's line becomes key=value in place",
            "; top\n[option]\n  mydir =  old value  \nB=1\n", "MyDir", "new",
            "; top\n[option]\nmydir=new\nB=1\n");
        row("blank after = dropped", "[Option]\nPosSize= [1,2,3,4]\n", "PosSize", "[5,6,7,8]",
            "[Option]\nPosSize=[5,6,7,8]\n");
        row("empty value replaced", "[Option]\nMyDir=\nB=1\n", "MyDir", "x",
            "[Option]\nMyDir=x\nB=1\n");
        // Only the first of two equal keys is replaced, which is the one readString returns.
        row("first of two keys replaced", "[Option]\nMyDir=1\nMyDir=2\n", "MyDir", "x",
            "[Option]\nMyDir=x\nMyDir=2\n");
        // A new key goes right after the section's last key line. The blank line and the comment
        // that come before [Help] stay with [Help].
        row("new key after the section's last key", "[Option]\nA=1\n\n; help window\n[Help]\nC=2\n",
            "MyDir", "x", "[Option]\nA=1\nMyDir=x\n\n; help window\n[Help]\nC=2\n");
        row("new key in a section without keys", "[Option]\n\n[Help]\n", "MyDir", "x",
            "[Option]\nMyDir=x\n\n[Help]\n");
        // When no section of the name holds the key, the new key is added to the first section of
        // that name.
        row("new key goes to the first section of the name",
            "[Option]\nA=1\n[Other]\n[Option]\nB=2\n", "MyDir", "x",
            "[Option]\nA=1\nMyDir=x\n[Other]\n[Option]\nB=2\n");
        // An existing key in a later section of the same name is replaced where it stands,
        // matching what readString finds.
        row("key of a later section of the same name replaced",
            "[Option]\nA=1\n[Option]\nMyDir=2\n", "MyDir", "x",
            "[Option]\nA=1\n[Option]\nMyDir=x\n");
        // The missing final line break is added before the new line is appended.
        row("last line without a line break", "[Option]\nA=1", "MyDir", "x",
            "[Option]\nA=1\nMyDir=x\n");
        // A new section is set off by one blank line. The next row shows that existing trailing
        // blank lines count as that separator and no second one is added.
        row("new section after a blank line", "[Other]\nA=1", "MyDir", "x",
            "[Other]\nA=1\n\n[Option]\nMyDir=x\n");
        row("new section after trailing blank lines", "[Other]\nA=1\n\n", "MyDir", "x",
            "[Other]\nA=1\n\n[Option]\nMyDir=x\n");
        // New lines use the line ending the file already uses.
        row("CR LF kept", "[Option]\r\nA=1\r\n\r\n[Other]\r\n", "MyDir", "x",
            "[Option]\r\nA=1\r\nMyDir=x\r\n\r\n[Other]\r\n");
        row("CR LF for a new section", "[Other]\r\nA=1\r\n", "MyDir", "x",
            "[Other]\r\nA=1\r\n\r\n[Option]\r\nMyDir=x\r\n");
        // CR and LF in the value each become a blank, so the value stays on one line and cannot
        // start a section of its own.
        row("line breaks in a value become blanks", "[Option]\nA=1\n", "A", "x\r\n[Option]\nA=2",
            "[Option]\nA=x  [Option] A=2\n");
        row("byte-order mark kept", "\xEF\xBB\xBF[Option]\nA=1\n", "A", "2",
            "\xEF\xBB\xBF[Option]\nA=2\n");
        // "; Привет" in Windows-1251 keeps its bytes; what is written goes in that code page.
        row("Windows-1251 file: value in Windows-1251",
            "; \xCF\xF0\xE8\xE2\xE5\xF2\n[Option]\nA=1\n", "A", QString::fromUtf16(u"\u0414"),
            "; \xCF\xF0\xE8\xE2\xE5\xF2\n[Option]\nA=\xC4\n");
        // A file that already holds bytes that are not UTF-8 is treated as Windows-1251, and the
        // new key is written in that code page.
        row("Windows-1251 file: new key in Windows-1251", "[Option]\nA=\xC4\n", "B",
            QString::fromUtf16(u"\u0414"), "[Option]\nA=\xC4\nB=\xC4\n");
        // Nothing is lost where Windows-1251 cannot hold the value: the whole file turns into
        // UTF-8, every line's text kept.
        row("Windows-1251 file: value it cannot hold",
            "; \xCF\xF0\xE8\xE2\xE5\xF2\n[Option]\nA=1\n", "A", QString::fromUtf16(u"\u4E2D"),
            "; \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n[Option]\nA=\xE4\xB8\xAD\n");
        // "; Рџ" in Windows-1251 is D0 9F, which alone would read as UTF-8 "П" once the only
        // byte that is not UTF-8 is written over.
        row("Windows-1251 file that would pass for UTF-8", "; \xD0\x9F\n[Option]\nA=\xFF\n", "A",
            "x", "; \xD0\xA0\xD1\x9F\n[Option]\nA=x\n");
        // Files that end lines with a lone CR keep that ending for replaced keys, new keys and new
        // sections alike.
        row("CR alone kept", "[Option]\rMyDir=old\rB=1\r", "MyDir", "x",
            "[Option]\rMyDir=x\rB=1\r");
        row("CR alone for a new key", "[Option]\rA=1\r\r[Other]\r", "MyDir", "x",
            "[Option]\rA=1\rMyDir=x\r\r[Other]\r");
        row("CR alone for a new section", "[Other]\rA=1", "MyDir", "x",
            "[Other]\rA=1\r\r[Option]\rMyDir=x\r");
    }

    // The file is only created when the row has bytes, so the "no file" row checks that
    // writeString creates the file itself.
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

    // Five writes go into one hand-edited file. Keys that exist under another spelling (possize,
    // BACKCOLOR) are replaced in place and keep that spelling. New keys follow the section's last
    // key in the order they are written. The comment and blank lines before [Help] stay put. MyDir
    // is written in Windows-1251 because the file already is in that code page.
    void handEditedFileKeptLineByLine()
    {
        // A hand-edited Windows-1251 file ("; Настройки") stays one: its lines keep their bytes.
        const QByteArray before = "; Tarv settings, edited by hand\n"
                                  "; \xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8\n"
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
        ini.writeString("Option", "MyDir", QString::fromUtf16(u"/home/anna/\u0414"));
        const QByteArray after = "; Tarv settings, edited by hand\n"
                                 "; \xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8\n"
                                 "[Recent]\n"
                                 "File1 = /home/anna/letter.txt\n"
                                 "\n"
                                 "[OPTION]\n"
                                 "; where the window was\n"
                                 "possize=[200,200,800,600]\n"
                                 "Theme=dark\n"
                                 "BACKCOLOR=$00F0F0F0\n"
                                 "FontEd=Fixedsys,12,,0,clWindowText,204\n"
                                 "WordWrap=0\n"
                                 "MyDir=/home/anna/\xC4\n"
                                 "\n"
                                 "\n"
                                 "; the help window\n"
                                 "[Help]\n"
                                 "PosSize=[5,6,7,8]\n";
        QCOMPARE(testkit::readBytes(ini.path()), after);
        // PosSize under [Option] and PosSize under [Help] stay separate: each read sees only its
        // own section.
        QCOMPARE(ini.readString("Option", "PosSize", ""), "[200,200,800,600]");
        QCOMPARE(ini.readString("Help", "PosSize", ""), "[5,6,7,8]");
        QCOMPARE(ini.readString("Recent", "File1", ""), "/home/anna/letter.txt");
    }

    // The second constructor argument is a fallback file. Reads come from it while the user's file
    // does not exist.
    void readFallbackStandsInUntilTheFirstWrite()
    {
        QTemporaryDir dir;
        const QString fallback = dir.filePath("beside/Tarv.ini");
        const QString path = dir.filePath("user/Tarv.ini");
        QVERIFY(QDir().mkpath(dir.filePath("beside")));
        const QByteArray besideBytes = "; mine\n[Option]\nMyDir = /srv/docs\nWordWrap=1\n";
        testkit::writeBytes(fallback, besideBytes);
        IniFile ini(path, fallback);
        QCOMPARE(ini.readString("Option", "MyDir", ""), "/srv/docs");

        // A write that fails (the user's folder is missing) leaves both places as they were.
        QVERIFY_THROWS_EXCEPTION(platform::PlatformError, ini.writeString("Option", "A", "1"));
        // A failed write creates nothing at the user's path, and the next read still comes from
        // the fallback.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(ini.readString("Option", "WordWrap", ""), "1");

        // The first write copies the settings over, with its key; from then on the copy counts.
        QVERIFY(QDir().mkpath(dir.filePath("user")));
        // The first write that succeeds copies the fallback's bytes with the one key changed. The
        // fallback file itself stays as it was.
        ini.writeString("Option", "WordWrap", "0");
        QCOMPARE(testkit::readBytes(path),
            QByteArray("; mine\n[Option]\nMyDir = /srv/docs\nWordWrap=0\n"));
        QCOMPARE(testkit::readBytes(fallback), besideBytes);
        // Once the user's file exists, edits to the fallback are no longer seen.
        testkit::writeBytes(fallback, "[Option]\nMyDir=/elsewhere\n");
        QCOMPARE(ini.readString("Option", "MyDir", ""), "/srv/docs");
    }

    // IniFile keeps nothing between calls. The file is rewritten behind its back, the read sees
    // A=2, and the next write keeps the B=3 that was added outside.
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

    // Every row makes the same folder layout. Only the last row needs the read-only folder.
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
        // The folder is made read-only for every row, and permissions are restored before the
        // checks so QTemporaryDir can remove it afterwards.
        QFile::setPermissions(dir.filePath("readonly"), QFile::ReadOwner | QFile::ExeOwner);
        // If the folder is still writable, the process runs as root. The row is then run again as
        // nobody through testkit, and any failure text from that run fails this row.
        if (readOnlyFolder && QFileInfo(dir.filePath("readonly")).isWritable()) {
            // Root writes into read-only folders: the row runs as nobody instead.
            const QString failure = testkit::rowAsNobody();
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            return;
        }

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
        // The message holds the path exactly as it was given.
        QCOMPARE(message, "Unable to write to " + path);
        // No file is left behind. In the "path is a folder" row, the path stays a folder.
        QVERIFY(!QFileInfo(path).isFile());
    }

    // A relative path is reported as absolute, resolved against the current folder at the time of
    // the write.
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
        // The previous folder is restored before the comparison, so a failed check does not leave
        // the process in the temporary folder.
        QDir::setCurrent(previous);
        QCOMPARE(message, "Unable to write to " + QDir(dir.path()).filePath("missing/Tarv.ini"));
    }
};

QTEST_APPLESS_MAIN(TestIniFile)
#include "test_ini_file.moc"
