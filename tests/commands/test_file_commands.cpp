// SPDX-License-Identifier: GPL-3.0-or-later
// The File menu's commands through the real window: the save-changes prompt, the file dialogs'
// folder, saving and its failures, opening and its failures, closing, and the keys that reach them.
#include "help/help_window.h"
#include "platform/dialogs.h"
#include "platform/file_names.h"
#include "platform/ini_file.h"
#include "settings/settings_path.h"
#include "testkit/as_nobody.h"
#include "testkit/file_size_limit.h"
#include "testkit/small_disk.h"
#include "testkit/testkit.h"
#include "window/main_window.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using testkit::Fixture;
using Kind = testkit::ScriptedDialogs::Kind;
using platform::MessageAnswer;

// These registrations let the QTest data columns hold MessageAnswer and Kind values, which
// addColumn and QFETCH need.
Q_DECLARE_METATYPE(MessageAnswer)
Q_DECLARE_METATYPE(Kind)

namespace {

// This is the fixed tail of every window title. The tests compare a whole title as the document's
// file name followed by this text.
const QString kTitleEnd = QStringLiteral(" - Tarvel Text Editor (Tarv)  ver 1.3.1");

// Whether this user writes into a folder without write permission (root does).
bool permissionsIgnored(const QString& scratch)
{
    // The probe folder is made, its write permission is removed, and a file is then created in it.
    // Only a user who bypasses permission checks can create that file.
    QDir(scratch).mkdir(QStringLiteral("probe"));
    const QString folder = scratch + QStringLiteral("/probe");
    // Owner read and execute stay on, so the folder can still be entered. Only the write bit is
    // missing.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    QFile probe(folder + QStringLiteral("/x"));
    const bool written = probe.open(QIODevice::WriteOnly);
    probe.close();
    QFile::remove(probe.fileName());
    // Write permission is given back before the removal, so removeRecursively can delete the probe
    // file and the folder in every case.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(folder).removeRecursively();
    return written;
}

// Every file and folder under a folder, with its size, to show that nothing was left behind.
QStringList listing(const QString& folder)
{
    // Hidden and System entries are included, so a dot-named temporary file left by a failed save
    // still appears in the listing.
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Each entry carries its size as well as its path, so a file that was changed in place
        // also makes two listings differ.
        entries << it.fileInfo().absoluteFilePath() + QLatin1Char(' ')
                + QString::number(it.fileInfo().size());
    }
    // The entries are sorted, so two listings compare equal whatever order the iterator walked the
    // tree in.
    entries.sort();
    return entries;
}

// Both sides of each folder comparison go through this function, so a path through a symbolic link
// compares equal to the folder it resolves to.
QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

// The limit is 65536 bytes. The "full" rows add twice this many characters and the interrupted
// child adds four times this many, so each write passes the limit.
constexpr rlim_t kSaveLimit = 64 * 1024;

// The child of the interrupted-save test: opens the file, makes the text larger than the
// process may write, and saves; the system ends the process in the middle of the write.
int interruptedSaveChild(const QString& path)
{
    // This runs in the child process started by interruptedSaveKeepsTheOldFile, whose parent has
    // already set RLIMIT_FSIZE to kSaveLimit.
    Fixture f;
    TForm1& form = f.start({ path });
    // This adds 262144 'n' characters, four times the limit, so the save's write must cross 65536
    // bytes.
    form.REdit->insertPlainText(QString(int(kSaveLimit) * 4, QLatin1Char('n')));
    f.key(Qt::Key_S, Qt::ControlModifier);
    // This line is reached only if the save finishes. The parent then sees status 3 instead of 128
    // plus SIGXFSZ, and the test fails.
    return 3; // the save ran to its end
}

} // namespace

// Each slot is a test. Each slot named with a _data suffix fills the rows of the test that has the
// same name without the suffix.
class TestFileCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The seven cases below run for each of the four operations, which gives 28 rows. "goesOn"
    // tells whether the operation goes ahead after the prompt.
    void prompt_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("document"); // "unchanged", "named", "unnamed", "read-only"
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<QString>("saveAs"); // the Save As dialog's answer; "-" cancels it
        QTest::addColumn<QString>("saved"); // the file that then holds the text
        QTest::addColumn<bool>("goesOn");
        for (const char* operation : { "New", "Open", "Close", "Session end" }) {
            // The lambda returns the address of the new row, so the values streamed after the
            // dereference go into that row itself.
            const auto row = [&](const char* name) {
                return &(QTest::addRow("%s: %s", operation, name) << QString(operation));
            };
            *row("unchanged asks nothing") << "unchanged" << MessageAnswer::Cancel << ""
                                           << "" << true;
            *row("Yes saves the named document") << "named" << MessageAnswer::Yes << ""
                                                 << "a.txt" << true;
            *row("No goes on without saving") << "named" << MessageAnswer::No << ""
                                              << "" << true;
            *row("Cancel stops") << "named" << MessageAnswer::Cancel << ""
                                 << "" << false;
            *row("Yes on NoName saves through Save As") << "unnamed" << MessageAnswer::Yes << "new"
                                                        << "new.txt" << true;
            *row("Yes on NoName with Save As cancelled stops")
                << "unnamed" << MessageAnswer::Yes << "-"
                << "" << false;
            *row("Yes with a failing save stops") << "read-only" << MessageAnswer::Yes << ""
                                                  << "" << false;
        }
    }
    // Only the answers each row queues exist. Any dialog the row did not plan for would take an
    // empty answer or the wrong file, and the checks would show it.
    void prompt()
    {
        QFETCH(QString, operation);
        QFETCH(QString, document);
        QFETCH(MessageAnswer, answer);
        QFETCH(QString, saveAs);
        QFETCH(QString, saved);
        QFETCH(bool, goesOn);
        Fixture f;
        const QString a = f.write("a.txt", "old");
        const QString b = f.write("b.txt", "bee");
        // The settings file gets known content, so the rows that stop can show that the settings
        // file was not rewritten.
        const QByteArray ini = "[Options]\r\nkept=1\r\n";
        f.write("Tarv.ini", ini);
        // An unnamed document is made by starting with no file, which leaves the name NoName.
        TForm1& form = f.start(document == "unnamed" ? QStringList() : QStringList { a });
        if (document != "unchanged")
            f.type("x");
        if (document == "read-only")
            QFile::setPermissions(a, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        const QString typed = f.text();
        // FName holds the document's name. It is captured before the operation so the prompt text
        // and the stopped rows can be checked against it.
        const QString name = FName;
        f.dialogs.answers.push_back(answer);
        // The Save As answer is queued before b. Dialogs take files in order, and Save As comes
        // before the Open dialog.
        if (!saveAs.isEmpty())
            f.dialogs.files.push_back(saveAs == "-" ? std::optional<QString>() : f.path(saveAs));
        // b is queued for every row. Only the Open operation's dialog takes it, and the other
        // operations leave it unused.
        f.dialogs.files.push_back(b);

        if (operation == "New")
            f.key(Qt::Key_N, Qt::ControlModifier);
        else if (operation == "Open")
            f.key(Qt::Key_O, Qt::ControlModifier);
        else if (operation == "Close")
            form.windowHandle()->close(); // the title bar's close button, Alt+F4
        else
            QCOMPARE(form.sessionEnding(), goesOn); // the user logs off

        if (document == "unchanged") {
            QCOMPARE(f.dialogs.count(Kind::Question), 0);
        } else {
            QCOMPARE(f.dialogs.count(Kind::Question), 1);
            const auto* question = f.dialogs.last(Kind::Question);
            // The prompt is the fixed phrase, the full FName (a path or NoName) and " ?".
            QCOMPARE(question->text, QStringLiteral("Сохранить изменения ") + name + " ?");
            QCOMPARE(question->caption, ProductTitle);
        }
        // The typed text has no line break, so the CR LF conversion the save performs leaves it
        // unchanged. Its Latin-1 bytes are then the file's exact content.
        if (!saved.isEmpty())
            QCOMPARE(testkit::readBytes(f.path(saved)), typed.toLatin1());
        else
            QCOMPARE(testkit::readBytes(a), QByteArray("old"));
        // Only the read-only row reports an error, and the message is exactly "Cannot create file
        // " followed by the path.
        QCOMPARE(f.dialogs.errors(),
            document == "read-only" ? QStringList { "Cannot create file " + a } : QStringList());

        // After a stop, the rows where the operation went ahead never reach these checks.
        if (goesOn) {
            if (operation == "New") {
                QCOMPARE(f.text(), QString());
                QCOMPARE(FName, QStringLiteral("NoName"));
                QCOMPARE(form.windowTitle(), "NoName" + kTitleEnd);
            } else if (operation == "Open") {
                QCOMPARE(f.dialogs.count(Kind::Open), 1);
                QCOMPARE(f.text(), QStringLiteral("bee"));
                QCOMPARE(FName, b);
                QCOMPARE(form.windowTitle(), "b.txt" + kTitleEnd);
                // Status panel 4 shows the full path after a leading space.
                QCOMPARE(f.panel(4), " " + b);
            } else if (operation == "Close") {
                QVERIFY(!form.isVisible());
            }
            if (operation == "New" || operation == "Open") {
                // Both New and Open leave a fresh, unmodified document, so panel 2 shows no
                // modified mark.
                QCOMPARE(Changed, quint8(0));
                QCOMPARE(f.panel(2), QString());
            }
        } else {
            // A stopped operation leaves everything as it was: the text, the name, the modified
            // flag and its panel, the open window and the settings file. No Open dialog is asked
            // for either.
            QCOMPARE(f.text(), typed);
            QCOMPARE(FName, name);
            QCOMPARE(Changed, quint8(1));
            QCOMPARE(f.panel(2), QStringLiteral("Изменен"));
            QCOMPARE(f.dialogs.count(Kind::Open), 0);
            QVERIFY(form.isVisible());
            QCOMPARE(testkit::readBytes(f.iniPath()), ini);
        }
    }

    // The folder chosen is the document's folder if it still exists, else MyDir if it exists, else
    // the current folder. The test expects the current folder to be the temporary one.
    void initialFolder_data()
    {
        QTest::addColumn<QString>("document"); // its folder under the temporary one; "" NoName
        QTest::addColumn<bool>("documentFolderExists");
        QTest::addColumn<QString>("myDir"); // "<tmp>" stands for the temporary folder
        QTest::addColumn<bool>("myDirExists");
        QTest::addColumn<QString>("expected"); // "document", "MyDir" or "current"
        QTest::newRow("NoName, relative MyDir") << "" << false << "Temp" << true << "MyDir";
        QTest::newRow("NoName, absolute MyDir") << "" << false << "<tmp>/docs" << true << "MyDir";
        QTest::newRow("NoName, MyDir missing") << "" << false << "Temp" << false << "current";
        // An empty MyDir falls through to the current folder, just as a MyDir that does not exist
        // does.
        QTest::newRow("NoName, MyDir empty") << "" << false << "" << false << "current";
        QTest::newRow("saved, its folder there") << "sub" << true << "Temp" << true << "document";
        QTest::newRow("saved, its folder gone") << "sub" << false << "Temp" << true << "MyDir";
        QTest::newRow("saved, both gone") << "sub" << false << "Temp" << false << "current";
    }
    void initialFolder()
    {
        QFETCH(QString, document);
        QFETCH(bool, documentFolderExists);
        QFETCH(QString, myDir);
        QFETCH(bool, myDirExists);
        QFETCH(QString, expected);
        Fixture f;
        TForm1& form = f.start();
        QDir tmp(f.path(QString()));
        // A saved document is made by opening a.txt from its subfolder. The folder is deleted
        // afterwards when the row wants it gone.
        if (!document.isEmpty()) {
            tmp.mkdir(document);
            const QString path = f.write(document + "/a.txt", "a");
            f.dialogs.files.push_back(path);
            form.N_OpenClick();
            QCOMPARE(FName, path);
            if (!documentFolderExists)
                QDir(f.path(document)).removeRecursively();
        }
        // A relative MyDir stays relative here. Both mkpath and the expected folder resolve it
        // against the temporary folder.
        MyDir = QString(myDir).replace("<tmp>", tmp.path());
        if (myDirExists)
            tmp.mkpath(MyDir);
        const QString folder = expected == "document" ? f.path(document)
            : expected == "MyDir"                     ? tmp.absoluteFilePath(MyDir)
                                                      : tmp.path();
        const QString name = FName;
        // No file is queued, so both dialogs are cancelled. They serve only to record the folder,
        // the name and the filter each one was asked for.
        form.N_OpenClick();
        form.N_SaveAsClick();

        const auto* open = f.dialogs.last(Kind::Open);
        const auto* save = f.dialogs.last(Kind::Save);
        QVERIFY(open && save);
        // The folder offered must match the expected folder after both are canonicalised. It must
        // also be absolute even when MyDir is relative, as the next checks show.
        QCOMPARE(canonical(open->file.initialFolder), canonical(folder));
        QCOMPARE(canonical(save->file.initialFolder), canonical(folder));
        QVERIFY(QFileInfo(open->file.initialFolder).isAbsolute());
        // Open suggests no file name, while Save As suggests the current FName, which is a full
        // path or NoName.
        QCOMPARE(open->file.fileName, QString());
        QCOMPARE(save->file.fileName, name);
        // The filter is written as alternating description and pattern parts separated by "|".
        const QString filter = QStringLiteral("Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*");
        QCOMPARE(open->file.filter, filter);
        QCOMPARE(save->file.filter, filter);
        QCOMPARE(save->file.defaultExtension, QStringLiteral("txt"));
    }

    // Each row gives the document state, a key with its modifiers, the Save As answer, and the
    // file expected to hold the text.
    void save_data()
    {
        QTest::addColumn<bool>("named"); // the document is a.txt, else NoName
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("choice"); // the Save As dialog's answer; "-" cancels it
        QTest::addColumn<QString>("written"); // the file that holds the text afterwards
        const int ctrl = Qt::ControlModifier;
        const int alt = Qt::AltModifier;
        const int none = Qt::NoModifier;
        QTest::newRow("Ctrl+S, named") << true << true << int(Qt::Key_S) << ctrl << ""
                                       << "a.txt";
        // F2 writes a named, unchanged document again. Ctrl+S in the next row does nothing because
        // Save is disabled.
        QTest::newRow("F2, named and unchanged writes again")
            << true << false << int(Qt::Key_F2) << none << ""
            << "a.txt";
        QTest::newRow("Ctrl+S, unchanged: disabled")
            << true << false << int(Qt::Key_S) << ctrl << ""
            << "";
        // A NoName document saved with Ctrl+S goes through the Save As dialog. The answer "NoName"
        // has no extension and comes back as NoName.txt.
        QTest::newRow("Ctrl+S, NoName kept in the dialog")
            << false << true << int(Qt::Key_S) << ctrl << "NoName"
            << "NoName.txt";
        // "b.text" already has an extension, so it is kept and no ".txt" is added.
        QTest::newRow("F2, NoName") << false << true << int(Qt::Key_F2) << none << "b.text"
                                    << "b.text";
        QTest::newRow("Alt+S onto an existing file")
            << true << true << int(Qt::Key_S) << alt << "c.txt"
            << "c.txt";
        QTest::newRow("Alt+S cancelled") << true << true << int(Qt::Key_S) << alt << "-"
                                         << "";
        QTest::newRow("Alt+S, NoName cancelled") << false << true << int(Qt::Key_S) << alt << "-"
                                                 << "";
    }
    // Every row checks that only the expected file changed and that no other file appeared in the
    // folder.
    void save()
    {
        QFETCH(bool, named);
        QFETCH(bool, modified);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, choice);
        QFETCH(QString, written);
        Fixture f;
        // LF line breaks on disk: a save writes CR LF, so a rewrite of an unchanged text shows.
        const QString a = f.write("a.txt", "a\nb");
        const QString c = f.write("c.txt", "ccc");
        TForm1& form = f.start(named ? QStringList { a } : QStringList());
        if (modified)
            f.type("x");
        // This gives the expected bytes on disk. For example, "xa\nb" becomes "xa\r\nb".
        const QByteArray text = f.text().replace("\n", "\r\n").toLatin1();
        const QString before = FName;
        // The file names before the key press are kept, so a leftover temporary file from the save
        // would make the final comparison fail.
        const QStringList files = QDir(f.path(QString())).entryList(QDir::Files);
        if (!choice.isEmpty())
            f.dialogs.files.push_back(choice == "-" ? std::optional<QString>() : f.path(choice));

        f.key(key, Qt::KeyboardModifiers(modifiers));

        // The Save dialog appears only when the row queued an answer for it, and it suggests the
        // name the document had before.
        QCOMPARE(f.dialogs.count(Kind::Save), choice.isEmpty() ? 0 : 1);
        if (!choice.isEmpty())
            QCOMPARE(f.dialogs.last(Kind::Save)->file.fileName, before);
        QCOMPARE(f.dialogs.errors(), QStringList());
        // When nothing was written, the name and the modified flag stay as the row set them up.
        if (written.isEmpty()) {
            QCOMPARE(FName, before);
            QCOMPARE(Changed, quint8(modified ? 1 : 0));
        } else {
            QCOMPARE(testkit::readBytes(f.path(written)), text);
            QCOMPARE(FName, f.path(written));
            QCOMPARE(Changed, quint8(0));
            QCOMPARE(form.windowTitle(), written + kTitleEnd);
            QCOMPARE(f.panel(4), " " + FName);
            QCOMPARE(f.panel(2), QString());
            // After a save the text is unchanged again, so the Save command is disabled.
            QVERIFY(!form.N_Save->isEnabled());
        }
        if (written != "a.txt")
            QCOMPARE(testkit::readBytes(a), QByteArray("a\nb"));
        if (written != "c.txt")
            QCOMPARE(testkit::readBytes(c), QByteArray("ccc"));
        QStringList expectedFiles = files;
        // Only the written file may be new. Overwriting c.txt adds no name to the list.
        if (!written.isEmpty() && !files.contains(written))
            expectedFiles << written;
        expectedFiles.sort();
        QStringList actualFiles = QDir(f.path(QString())).entryList(QDir::Files);
        actualFiles.sort();
        QCOMPARE(actualFiles, expectedFiles);
    }

    // The document is opened through a symbolic link. Saving must write the link's target and keep
    // both the link and the target's mode bits.
    void saveKeepsPermissionsAndLinks()
    {
        Fixture f;
        const QString a = f.write("a.txt", "a");
        // Owner read and write plus group read differ from the default mode, so a file replaced by
        // a fresh one would show a different mode.
        const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QFile::setPermissions(a, permissions);
        const QString link = f.path("link.txt");
        QVERIFY(QFile::link(a, link));
        f.start({ link });
        f.type("x");
        f.key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(testkit::readBytes(a), QByteArray("xa"));
        QCOMPARE(QFileInfo(link).symLinkTarget(), a);
        // In Qt's permission flags 0x7000 are the owner bits, 0x0070 the group bits and 0x0007 the
        // others' bits. The 0x0700 bits for the current user are left out.
        const QFile::Permissions modeBits(0x7077); // owner, group, others
        QCOMPARE(int(QFile::permissions(a) & modeBits), int(permissions));
    }

    void saveFailure_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("saveAs"); // through Save As, else Save of a.txt
        // The unencodable message has no "%1", so saveFailure uses it as it stands.
        QTest::addColumn<QString>("message"); // "%1" stands for the path written to
        const QString create = QStringLiteral("Cannot create file %1");
        QTest::newRow("Save onto a read-only file") << "read-only file" << false << create;
        QTest::newRow("Save As onto a read-only file") << "read-only file" << true << create;
        QTest::newRow("Save As into a read-only folder") << "read-only folder" << true << create;
        QTest::newRow("Save As onto a folder") << "folder" << true << create;
        QTest::newRow("Save As under a missing folder") << "missing folder" << true << create;
        QTest::newRow("Save beyond the space the system gives") << "full" << false << create;
        QTest::newRow("Save As beyond the space the system gives") << "full" << true << create;
        const QString unencodable = QStringLiteral("«\u20BD» (U+20BD) в строке 2");
        QTest::newRow("Save of a character outside Windows-1251")
            << "unencodable" << false << unencodable;
        QTest::newRow("Save As of a character outside Windows-1251")
            << "unencodable" << true << unencodable;
    }
    void saveFailure()
    {
        QFETCH(QString, failure);
        QFETCH(bool, saveAs);
        QFETCH(QString, message);
        Fixture f;
        // When the current user ignores folder permissions, this row runs again under the nobody
        // account. An empty result string means that run passed.
        if (failure == "read-only folder" && permissionsIgnored(f.path(QString()))) {
            // Root writes into read-only folders: the row runs as nobody instead.
            const QString failure = testkit::rowAsNobody();
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            return;
        }
        const QString a = f.write("a.txt", "a\nb");
        TForm1& form = f.start({ a });
        f.type("x");
        QDir tmp(f.path(QString()));
        // Save writes a, while Save As writes the target chosen below, which by default is a new
        // file next to a.
        QString target = saveAs ? f.path("new.txt") : a;
        const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        if (failure == "read-only file") {
            if (saveAs)
                target = f.write("c.txt", "ccc");
            QFile::setPermissions(target, readOnly);
        } else if (failure == "read-only folder") {
            tmp.mkdir("ro");
            target = f.path("ro/new.txt");
            // The folder can be read and entered but not written, so no file can be created in it.
            QFile::setPermissions(f.path("ro"), readOnly | QFile::ExeOwner);
        } else if (failure == "folder") {
            // A folder named d.txt stands where the file would go.
            tmp.mkdir("d.txt");
            target = f.path("d.txt");
        } else if (failure == "missing folder") {
            target = f.path("missing/new.txt");
        } else if (failure == "full") {
            // These 131072 characters are twice kSaveLimit. The write passes the limit set around
            // the key press below.
            form.REdit->insertPlainText(QString(int(kSaveLimit) * 2, QLatin1Char('n')));
        } else if (failure == "unencodable") {
            // The cursor moves to the end of the text "xa\nb", so the character lands on the
            // second line, which the message names.
            form.REdit->moveCursor(QTextCursor::End);
            f.type(QStringLiteral("\u20BD"));
        }
        // The listing, the target's bytes, the title and the text are captured before the attempt.
        // The failure must leave every one of them unchanged.
        const QStringList files = listing(tmp.path());
        const QByteArray targetBytes = testkit::readBytes(target);
        const QString title = form.windowTitle();
        const QString text = f.text();
        if (saveAs)
            f.dialogs.files.push_back(target);

        {
            // The size limit lives only inside this block, so the checks and the second save that
            // follow run without it.
            std::optional<testkit::FileSizeLimit> limit;
            if (failure == "full")
                limit.emplace(kSaveLimit);
            f.key(Qt::Key_S, saveAs ? Qt::AltModifier : Qt::ControlModifier);
        }

        QCOMPARE(f.dialogs.errors().size(), 1);
        const QString error = f.dialogs.errors().constFirst();
        // Messages with "%1" are completed with the target path. The check is for containment, so
        // any detail after the path is allowed.
        const QString expected = message.contains("%1") ? message.arg(target) : message;
        QVERIFY2(error.contains(expected), qPrintable(error));
        QCOMPARE(listing(tmp.path()), files);
        QCOMPARE(testkit::readBytes(target), targetBytes);
        QCOMPARE(testkit::readBytes(a), QByteArray("a\nb"));
        // Even a failed Save As keeps the old name. The document still belongs to a.
        QCOMPARE(FName, a);
        QCOMPARE(Changed, quint8(1));
        QCOMPARE(form.windowTitle(), title);
        QCOMPARE(f.panel(4), " " + a);
        QCOMPARE(f.panel(2), QStringLiteral("Изменен"));
        QCOMPARE(f.text(), text);

        // The document stays savable: with the cause gone, the next Save writes it.
        if (failure == "read-only file")
            QFile::setPermissions(target, readOnly | QFile::WriteOwner);
        // For these two causes the condition can be lifted, and a second save with the same
        // command must then succeed. The error count staying at 1 shows no new error.
        if (failure == "full" || failure == "read-only file") {
            if (saveAs)
                f.dialogs.files.push_back(target);
            f.key(Qt::Key_S, saveAs ? Qt::AltModifier : Qt::ControlModifier);
            QCOMPARE(f.dialogs.errors().size(), 1);
            // The text has its line break converted, so the expected content is "xa\r\nb" followed
            // by the rest of the text.
            QCOMPARE(testkit::readBytes(target), text.toLatin1().replace("\n", "\r\n"));
            QCOMPARE(FName, target);
            QCOMPARE(Changed, quint8(0));
        }
        // Write permission is given back so the temporary folder can be removed.
        if (failure == "read-only folder")
            QFile::setPermissions(f.path("ro"), readOnly | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A file with two names is written in place, which needs the state folder for its old
    // content: a state folder refused refuses the save, and the error box says the file first,
    // then why, naming the folder, as other errors give their reason after the file's name.
    void inPlaceSaveRefusedForItsStateFolderSaysWhy()
    {
        Fixture f;
        const QString a = f.write("a.txt", "a\nb");
        // A hard link gives a.txt a second name, b.txt, and the message says such a file is
        // written in place.
        QCOMPARE(::link(QFile::encodeName(a).constData(),
                     QFile::encodeName(f.path("b.txt")).constData()),
            0);
        QVERIFY(QDir(f.path(QString())).mkpath("elsewhere"));
        QVERIFY(QDir(f.path(QString())).mkpath("state"));
        // state/tarv is made a symbolic link to another folder. The message shows this is the
        // state folder the save wants, and the save refuses it.
        QVERIFY(QFile::link(f.path("elsewhere"), f.path("state/tarv")));
        f.start({ a });
        f.type("x");

        f.key(Qt::Key_S, Qt::ControlModifier);

        const QString state = f.path("state/tarv");
        // The message gives the file first, then after a line break the folder and the reason.
        QCOMPARE(f.dialogs.errors(),
            QStringList { "Cannot create file " + a + "\nCannot keep a copy of the old content in "
                + state + " while the file is written in place: " + state
                + " is a symbolic link" });
        // The refusal happens before the file is touched, so its old content stays and the
        // document is still marked as modified.
        QCOMPARE(testkit::readBytes(a), QByteArray("a\nb"));
        QCOMPARE(Changed, quint8(1));
    }

    // The file is writable but its folder is not, so a save that needs a new file in that folder
    // would fail.
    void writableFileInAReadOnlyFolderIsSaved()
    {
        Fixture f;
        if (permissionsIgnored(f.path(QString()))) {
            // Root writes into read-only folders: the row runs as nobody instead.
            const QString failure = testkit::rowAsNobody();
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            return;
        }
        QDir(f.path(QString())).mkdir("ro");
        const QString a = f.write("ro/a.txt", "a");
        QFile::setPermissions(f.path("ro"), QFile::ReadOwner | QFile::ExeOwner);
        f.start({ a });
        f.type("x");
        f.key(Qt::Key_S, Qt::ControlModifier);
        // Write permission is given back before any check, so a failing check still leaves a
        // folder that can be removed.
        QFile::setPermissions(f.path("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(f.dialogs.errors().isEmpty());
        QCOMPARE(testkit::readBytes(a), QByteArray("xa"));
        QCOMPARE(Changed, quint8(0));
    }

    // The ruble sign cannot be written in Windows-1251. A name ending in .rtf makes the save write
    // Rich Text, which starts with "{\rtf", without any error.
    void rtfNameKeepsCharactersBeyondWindows1251()
    {
        Fixture f;
        TForm1& form = f.start();
        f.type(QStringLiteral("x\u20BD"));
        f.dialogs.files.push_back(f.path("u.rtf"));
        f.key(Qt::Key_S, Qt::AltModifier);
        QCOMPARE(f.dialogs.errors(), QStringList());
        QCOMPARE(FName, f.path("u.rtf"));
        QCOMPARE(Changed, quint8(0));
        QVERIFY(testkit::readBytes(FName).startsWith("{\\rtf"));
        // New asks nothing here, because the save cleared the modified flag. Opening the file
        // again must give back the same two characters.
        f.key(Qt::Key_N, Qt::ControlModifier);
        f.dialogs.files.push_back(f.path("u.rtf"));
        f.key(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(f.text(), QStringLiteral("x\u20BD"));
        QVERIFY(form.isVisible());
    }

    void interruptedSaveKeepsTheOldFile()
    {
        // A second run of this test program saves and is ended by the system in the middle of
        // writing (past the file size it may write).
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        testkit::writeBytes(path, "old text\r\n");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // This variable makes main run interruptedSaveChild instead of the tests.
        environment.insert("TARV_INTERRUPTED_SAVE", path);
        // The child's own temporary folders are created under dir and are removed with it.
        environment.insert("TMPDIR", dir.path()); // its own folders go away with ours
        child.setProcessEnvironment(environment);
        // The modifier runs in the child before exec, and the limit carries over exec. With the
        // default action restored, SIGXFSZ ends the process instead of letting the write fail.
        child.setChildProcessModifier([] {
            rlimit limit {};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = kSaveLimit;
            setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_DFL);
        });
        // Through a shell that reports how the run ended: 128 + the signal that ended it.
        child.start(QStringLiteral("/bin/sh"),
            { "-c", "\"$0\"; echo status=$?", QCoreApplication::applicationFilePath() });
        QVERIFY(child.waitForFinished(60000));
        const QString status = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
        // Only the signal for exceeding the file size is an acceptable ending. Status 3 would mean
        // the save finished.
        QCOMPARE(status, QStringLiteral("status=%1").arg(128 + SIGXFSZ));
        QCOMPARE(testkit::readBytes(path), QByteArray("old text\r\n"));
        // Listing files only, hidden ones included, shows that no temporary file was left. The
        // child's folders are not counted.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "a.txt" });
    }

    void saveOntoAFullDisk_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("added"); // characters added to the text
        QTest::addColumn<bool>("twoNames"); // a second name by a hard link: written in place
        // There are two sizes of plain text, a Rich Text file, and a file with two names that is
        // written in place.
        QTest::newRow("plain text, 10 KB") << "a.txt" << 10000 << false;
        QTest::newRow("plain text, 100 KB") << "a.txt" << 100000 << false;
        QTest::newRow("Rich Text, 10 KB") << "a.rtf" << 10000 << false;
        QTest::newRow("plain text with two names, written in place") << "a.txt" << 10000 << true;
    }
    void saveOntoAFullDisk()
    {
        QFETCH(QString, name);
        QFETCH(int, added);
        QFETCH(bool, twoNames);
        Fixture f;
        // The small disk is a tmpfs under the temporary folder. The test is skipped where mounting
        // it is refused.
        const testkit::SmallDisk disk(f.path("disk"));
        if (!disk.mounted())
            QSKIP("mounting a tmpfs is refused here");
        const QString a = disk.path(name);
        const QByteArray old = name.endsWith(".rtf") ? "{\\rtf1 old text\\par}" : "old text\r\n";
        testkit::writeBytes(a, old);
        if (twoNames)
            QCOMPARE(::link(QFile::encodeName(a), QFile::encodeName(disk.path("b.txt"))), 0);
        TForm1& form = f.start({ a });
        form.REdit->insertPlainText(QString(added, QLatin1Char('n')));
        const QString title = form.windowTitle();
        // The disk is filled only after the file is loaded, so start-up itself succeeds.
        disk.fill();

        f.key(Qt::Key_S, Qt::ControlModifier);

        // The message is the file line, then after a line break the system's text for ENOSPC.
        QCOMPARE(f.dialogs.errors(),
            QStringList {
                "Cannot create file " + a + "\n" + QString::fromLocal8Bit(strerror(ENOSPC)) });
        QCOMPARE(testkit::readBytes(a), old);
        QCOMPARE(Changed, quint8(1));
        QCOMPARE(f.panel(2), QStringLiteral("Изменен"));
        QCOMPARE(form.windowTitle(), title);
        // Closing still asks about the text that was not saved.
        f.key(Qt::Key_Escape);
        QCOMPARE(f.dialogs.count(Kind::Question), 1);
        QVERIFY(form.isVisible());
    }

    void settingsOntoAFullDiskKeepTheWindowOpen()
    {
        Fixture f;
        const testkit::SmallDisk disk(f.path("disk"));
        if (!disk.mounted())
            QSKIP("mounting a tmpfs is refused here");
        const QString ini = disk.path("Tarv.ini");
        const QByteArray old = "[Option]\r\nWordWrap=0\r\nMyDir=.\r\n";
        testkit::writeBytes(ini, old);
        // The settings are pointed at a file on the small disk, so writing them on close meets the
        // full disk.
        setSettingsFilePathOverride(ini);
        TForm1& form = f.start();
        disk.fill();

        // The text is unchanged, so Esc closes without asking and tries to write the settings.
        f.key(Qt::Key_Escape);

        QCOMPARE(f.dialogs.errors(), QStringList { "Unable to write to " + ini });
        QVERIFY(form.isVisible());
        // The failed write leaves the old settings in place and not cut short.
        QCOMPARE(testkit::readBytes(ini), old);
    }

    void nameNotInUtf8IsOpenedAndSavedInPlace()
    {
        // A name from an old archive: "тест.txt" in Windows-1251 bytes, given on the command
        // line (as the program's start-up decodes it).
        Fixture f;
        const QByteArray name = "\xf2\xe5\xf1\xf2.txt";
        // The path is built from raw bytes, so the file gets exactly this byte name on disk.
        const QByteArray file = QFile::encodeName(f.path(QString())) + '/' + name;
        testkit::writeNativeBytes(file, "old\r\n");
        // QTemporaryDir cannot remove a name that Qt does not read back.
        const auto removeFile = qScopeGuard([&] { ::unlink(file.constData()); });
        // The name is turned into a QString the way the program's start-up does with command-line
        // names.
        TForm1& form = f.start({ platform::pathFromNative(name) });
        QCOMPARE(f.dialogs.errors(), QStringList());
        // The CR LF on disk is read as a single "\n".
        QCOMPARE(f.text(), QStringLiteral("old\n"));
        QCOMPARE(form.windowTitle(), QStringLiteral("тест.txt") + kTitleEnd);
        QCOMPARE(f.panel(4), " " + f.path(QStringLiteral("тест.txt")));
        const QStringList entries = listing(f.path(QString()));

        f.type("x");
        f.key(Qt::Key_S, Qt::ControlModifier);

        QCOMPARE(f.dialogs.errors(), QStringList());
        QCOMPARE(Changed, quint8(0));
        // The same byte name now holds the new text, with its line break written as CR LF.
        QCOMPARE(testkit::readNativeBytes(file), QByteArray("xold\r\n"));
        // An equal count shows the save added no file, for example one under the decoded name.
        QCOMPARE(listing(f.path(QString())).size(), entries.size()); // no other file
        QCOMPARE(form.windowTitle(), QStringLiteral("тест.txt") + kTitleEnd);
    }

    void openFailure_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("missing file") << "missing";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a pipe") << "pipe";
        QTest::newRow("an unreadable file") << "unreadable";
    }
    void openFailure()
    {
        QFETCH(QString, failure);
        Fixture f;
        // When the current user ignores permissions, this row runs again under the nobody account.
        // An empty result string means that run passed.
        if (failure == "unreadable" && permissionsIgnored(f.path(QString()))) {
            // Root reads files without read permission: the row runs as nobody instead.
            const QString failure = testkit::rowAsNobody();
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            return;
        }
        const QString a = f.write("a.txt", "a\nb");
        TForm1& form = f.start({ a });
        f.type("x");
        const QString chosen = f.path("b.txt");
        if (failure == "folder")
            QDir(f.path(QString())).mkdir("b.txt");
        else if (failure == "pipe")
            QCOMPARE(mkfifo(QFile::encodeName(chosen).constData(), 0644), 0);
        else if (failure == "unreadable")
            QFile::setPermissions(f.write("b.txt", "bee"), QFile::WriteOwner);
        // The prompt is answered No, so the open goes ahead without saving and reaches the
        // failure.
        f.dialogs.answers.push_back(MessageAnswer::No);
        f.dialogs.files.push_back(chosen);

        f.key(Qt::Key_O, Qt::ControlModifier);

        QCOMPARE(f.dialogs.errors(), QStringList { "Cannot open file " + chosen });
        // Although No was given, the failed open keeps the old text, name, modified flag, title
        // and panels.
        QCOMPARE(f.text(), QStringLiteral("xa\nb"));
        QCOMPARE(FName, a);
        QCOMPARE(Changed, quint8(1));
        QCOMPARE(form.windowTitle(), "a.txt" + kTitleEnd);
        QCOMPARE(f.panel(4), " " + a);
        QCOMPARE(f.panel(2), QStringLiteral("Изменен"));
        // The next Save still goes where the window says.
        f.key(Qt::Key_S, Qt::ControlModifier);
        // The save writes a, with "xa\nb" stored as "xa\r\nb".
        QCOMPARE(testkit::readBytes(a), QByteArray("xa\r\nb"));
    }

    void keysReachTheirCommands_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<Kind>("asks");
        const int ctrl = Qt::ControlModifier;
        const int alt = Qt::AltModifier;
        const int none = Qt::NoModifier;
        QTest::newRow("Ctrl+N New") << int(Qt::Key_N) << ctrl << Kind::Question;
        QTest::newRow("Ctrl+O Open") << int(Qt::Key_O) << ctrl << Kind::Question;
        // F3 reaches Open in a window where no search has been done yet.
        QTest::newRow("F3 Open before any search") << int(Qt::Key_F3) << none << Kind::Question;
        QTest::newRow("Ctrl+S Save") << int(Qt::Key_S) << ctrl << Kind::Save;
        QTest::newRow("F2 Save") << int(Qt::Key_F2) << none << Kind::Save;
        QTest::newRow("Alt+S Save As") << int(Qt::Key_S) << alt << Kind::Save;
        QTest::newRow("Alt+P Printer set-up") << int(Qt::Key_P) << alt << Kind::PrinterSetup;
        QTest::newRow("Ctrl+P Print") << int(Qt::Key_P) << ctrl << Kind::Print;
        QTest::newRow("Esc Exit") << int(Qt::Key_Escape) << none << Kind::Question;
    }
    void keysReachTheirCommands()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(Kind, asks);
        Fixture f;
        TForm1& form = f.start();
        // Typing marks the text as modified, so New, Open and Exit each raise the question first.
        f.type("x");
        // Every dialog is cancelled: nothing changes but the one request.
        f.key(key, Qt::KeyboardModifiers(modifiers));
        // Exactly one dialog request must be made, and it must be of the kind the row names.
        QCOMPARE(f.dialogs.requests.size(), size_t(1));
        QCOMPARE(f.dialogs.requests.front().kind, asks);
        QCOMPARE(f.text(), QStringLiteral("x"));
        QCOMPARE(Changed, quint8(1));
        QVERIFY(form.isVisible());
    }

    void escClosesTheMainWindow()
    {
        Fixture f;
        TForm1& form = f.start();
        // With unchanged text, Esc closes the window without any dialog.
        f.key(Qt::Key_Escape);
        QVERIFY(!form.isVisible());
        QCOMPARE(f.dialogs.requests.size(), size_t(0));
    }

    void escInTheHelpWindowHidesIt()
    {
        Fixture f;
        TForm1& form = f.start();
        f.type("x");
        form.N_HelpClick();
        // The help window must be active, so the Esc key goes to it and not to the main window.
        QVERIFY(QTest::qWaitForWindowActive(&f.help()));
        QTest::keyClick(&f.help(), Qt::Key_Escape);
        QVERIFY(!f.help().isVisible());
        QVERIFY(form.isVisible());
        QCOMPARE(f.dialogs.requests.size(), size_t(0));
        QCOMPARE(f.text(), QStringLiteral("x"));
        QCOMPARE(Changed, quint8(1));
    }

    void lateCloseRequestChangesNothing()
    {
        Fixture f;
        TForm1& form = f.start();
        // The first close hides the window. What follows checks that later requests do nothing.
        form.windowHandle()->close();
        QVERIFY(!form.isVisible());
        const QByteArray ini = testkit::readBytes(f.iniPath());
        // A second request queued behind the first: the settings object is gone by then.
        form.IniFile.reset();
        // Setting the modified flag would make a live window ask to save. None of the three
        // requests below may ask or write the settings.
        Changed = 1;
        form.N_CloseClick();
        form.close();
        form.windowHandle()->close();
        QCOMPARE(f.dialogs.requests.size(), size_t(0));
        QCOMPARE(testkit::readBytes(f.iniPath()), ini);
    }

    void realSaveChangesBox()
    {
        Fixture f;
        const QString a = f.write("a.txt", "old");
        TForm1& form = f.start({ a });
        // Clearing the dialogs makes the program show real message boxes, which block until they
        // are answered.
        platform::setDialogs(nullptr);
        const auto answerBox = [&](const std::function<void(QMessageBox&)>& answer) {
            // The box blocks the caller, so a timer polls every 10 ms for the active modal box. On
            // the first box it finds, it stops, deletes itself and answers.
            auto* timer = new QTimer(&form);
            timer->setInterval(10);
            connect(timer, &QTimer::timeout, timer, [timer, answer] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                timer->stop();
                timer->deleteLater();
                answer(*box);
            });
            timer->start();
        };
        QString shown;
        // Every prompt must carry the product title, the question icon, the Yes, No and Cancel
        // buttons, and Yes as the default button.
        const auto check = [&](QMessageBox& box) {
            shown = box.text();
            QCOMPARE(box.windowTitle(), ProductTitle);
            QCOMPARE(box.icon(), QMessageBox::Question);
            QCOMPARE(
                box.standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            QCOMPARE(box.defaultButton(), box.button(QMessageBox::Yes));
        };

        f.type("x");
        answerBox([&](QMessageBox& box) {
            check(box);
            // Esc on the box cancels it, so New stops and the typed text stays.
            QTest::keyClick(&box, Qt::Key_Escape);
        });
        f.key(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(shown, "Сохранить изменения " + a + " ?");
        QCOMPARE(f.text(), QStringLiteral("xold"));
        QCOMPARE(Changed, quint8(1));

        shown.clear();
        answerBox([&](QMessageBox& box) {
            check(box);
            // No lets New go ahead without saving, so a.txt keeps "old".
            box.button(QMessageBox::No)->click();
        });
        f.key(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(shown, "Сохранить изменения " + a + " ?");
        QCOMPARE(f.text(), QString());
        QCOMPARE(FName, QStringLiteral("NoName"));
        QCOMPARE(testkit::readBytes(a), QByteArray("old"));

        f.type("y");
        answerBox([&](QMessageBox& box) { box.button(QMessageBox::Cancel)->click(); });
        // Cancel on the close prompt keeps the window open with its text.
        form.windowHandle()->close();
        QVERIFY(form.isVisible());
        QCOMPARE(f.text(), QStringLiteral("y"));
    }

    // A file name that looks like markup is shown as it is, in the real boxes too: the prompt
    // and the error box show their text as plain text, and so do the caption and the panel.
    void markupInNamesShowsAsItIs()
    {
        Fixture f;
        // The file name starts with a bold tag, which would vanish if any place showed it as rich
        // text.
        const QString path = f.write("<b>bold.txt", "old");
        TForm1& form = f.start({ path });
        QCOMPARE(form.windowTitle(), "<b>bold.txt" + kTitleEnd);
        QCOMPARE(f.panel(4), " " + path);
        platform::setDialogs(nullptr);
        // What the box's text label shows, and in which format; then the box is answered.
        struct Shown {
            QString text;
            // The default is RichText, so a box that was never read fails the PlainText check.
            Qt::TextFormat format = Qt::RichText;
        } shown;
        const auto readBox = [&](QMessageBox::StandardButton answer) {
            auto* timer = new QTimer(&form);
            timer->setInterval(10);
            connect(timer, &QTimer::timeout, timer, [timer, answer, &shown] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                timer->stop();
                timer->deleteLater();
                // "qt_msgbox_label" is the object name QMessageBox gives its text label. If it is
                // not found, shown keeps its defaults.
                const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                if (label)
                    shown = { label->text(), label->textFormat() };
                box->button(answer)->click();
            });
            timer->start();
        };

        f.type("x");
        readBox(QMessageBox::Cancel);
        f.key(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(shown.text, "Сохранить изменения " + path + " ?");
        QCOMPARE(shown.format, Qt::PlainText);

        // With no write permission the save fails, and its error appears in a real box that is
        // answered with Ok.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        shown = {};
        readBox(QMessageBox::Ok);
        f.key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY2(shown.text.startsWith("Cannot create file " + path), qPrintable(shown.text));
        QCOMPARE(shown.format, Qt::PlainText);
        QCOMPARE(testkit::readBytes(path), QByteArray("old"));
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // When this variable is set, the process is the interrupted-save child and runs no tests.
    const QString interrupted = qEnvironmentVariable("TARV_INTERRUPTED_SAVE");
    if (!interrupted.isEmpty())
        return interruptedSaveChild(interrupted);
    TestFileCommands test;
    // This records the source path for QFINDTESTDATA before the tests run.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_file_commands.moc"
