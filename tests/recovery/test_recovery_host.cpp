// The recovery copies and the changed-on-disk watch without a main window: a plain document behind
// the small interface that the window gives them.
#include "recovery/disk_watch.h"
#include "recovery/recovery.h"
#include "testkit/testkit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

using platform::CodePage;
using platform::MessageAnswer;

namespace {

// A document as the window would hold it, and what the copies asked of it.
class PlainHost : public RecoveryHost
{
public:
    QString documentName() const override { return name; }
    bool documentModified() const override { return modified; }
    CodePage documentCodePage() const override { return codePage; }
    const QTextDocument& documentText() override { return document; }
    QWidget* dialogOwner() override { return nullptr; }
    QString dialogCaption() const override { return QStringLiteral("caption"); }
    void restoreText(
        const QString& restoredName, CodePage restoredPage, const QString& text) override
    {
        name = restoredName;
        codePage = restoredPage;
        document.setPlainText(text);
        ++restored;
    }
    void fileContentRestored(const QString&) override { }

    QString name = QStringLiteral("NoName");
    bool modified = true;
    CodePage codePage = CodePage::Windows1251;
    QTextDocument document;
    int restored = 0;
};

} // namespace

class TestRecoveryHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copyIsWrittenAndRestoredThroughTheHost()
    {
        testkit::Fixture fixture; // a temporary state folder and scripted dialogs
        const QString file = fixture.write(QStringLiteral("doc.txt"), "on disk\r\n");
        PlainHost writer;
        writer.name = file;
        writer.codePage = CodePage::Utf8;
        writer.document.setPlainText(QStringLiteral("несохраненный\ntext"));
        DiskWatch writerWatch;
        writerWatch.note(file);
        QString copy;
        {
            Recovery recovery(writer, writerWatch);
            recovery.writeNow();
            recovery.waitIdle();
            copy = recovery.copyPath();
            QVERIFY(QFile::exists(copy));
            // The copy of an unmodified document is not made again.
            writer.modified = false;
            QFile::remove(copy);
            recovery.writeNow();
            recovery.waitIdle();
            QVERIFY(!QFile::exists(copy));
            writer.modified = true;
            recovery.writeNow();
            recovery.waitIdle();
        }
        // Left behind by an editor that no longer runs: this process id, another start time.
        const QFileInfo info(copy);
        QString abandoned = info.fileName();
        abandoned.replace(
            QRegularExpression(QStringLiteral("^(\\d+)-\\d+-")), QStringLiteral("\\1-1-"));
        QVERIFY(QFile::rename(copy, info.dir().filePath(abandoned)));

        PlainHost reader;
        DiskWatch readerWatch;
        Recovery recovery(reader, readerWatch);
        fixture.dialogs.answers.push_back(MessageAnswer::Yes);
        recovery.offerLeftovers();
        QCOMPARE(reader.restored, 1);
        QCOMPARE(reader.name, file);
        QCOMPARE(reader.codePage, CodePage::Utf8);
        QCOMPARE(reader.document.toPlainText(), QStringLiteral("несохраненный\ntext"));
        // The watch takes the identity the file had when the copy was made.
        QVERIFY(!readerWatch.changedOnDisk(file));
        testkit::writeBytes(file, "changed by another program, longer\r\n");
        QVERIFY(readerWatch.changedOnDisk(file));
        QVERIFY(!readerWatch.changedOnDisk(fixture.path(QStringLiteral("other.txt"))));
    }
};

QTEST_MAIN(TestRecoveryHost)
#include "test_recovery_host.moc"
