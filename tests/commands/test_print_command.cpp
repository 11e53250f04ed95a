// Print and printer set-up from the window, through the real print queue: one job per Print,
// titled with the document's file name, and the document left as it was.
#include "platform/dialogs.h"
#include "platform/printer.h"
#include "testkit/print_spool.h"
#include "testkit/testkit.h"
#include "window/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

using testkit::Fixture;
using Kind = testkit::ScriptedDialogs::Kind;

namespace {

// The completed jobs after `after` with that title whose text holds the token; waits until at
// least one is there, or the time is up.
std::vector<testkit::PrintedJob> jobsWith(
    int after, const QString& title, const QString& token, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        std::vector<testkit::PrintedJob> found;
        for (const testkit::PrintedJob& job : testkit::printedJobs(after, title, 500)) {
            if (job.text.contains(token))
                found.push_back(job);
        }
        if (!found.empty() || deadline.hasExpired())
            return found;
    }
}

} // namespace

class TestPrintCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!testkit::printQueueReady()) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("no default print queue in CI: scripts/print-queue.sh should have made one");
            QSKIP("no default print queue (run scripts/print-queue.sh as root)");
        }
    }

    void print_data()
    {
        QTest::addColumn<bool>("named"); // a file "letter 7.txt", else a typed NoName document
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("confirmed"); // the print dialog's answer
        QTest::addColumn<QString>("title");
        QTest::newRow("named document") << true << 1 << true << "letter 7.txt";
        QTest::newRow("named document of several pages") << true << 150 << true << "letter 7.txt";
        QTest::newRow("NoName document") << false << 1 << true << "NoName";
        QTest::newRow("print dialog cancelled") << true << 1 << false << "letter 7.txt";
    }
    void print()
    {
        QFETCH(bool, named);
        QFETCH(int, lines);
        QFETCH(bool, confirmed);
        QFETCH(QString, title);
        Fixture f;
        const QString token = QStringLiteral("token%1").arg(QRandomGenerator::global()->generate());
        QByteArray bytes;
        for (int i = 1; i < lines; ++i)
            bytes += "line " + QByteArray::number(i) + "\r\n";
        bytes += token.toLatin1();
        const QString path = f.write("letter 7.txt", bytes);
        TForm1& form = f.start(named ? QStringList { path } : QStringList());
        if (!named)
            f.type(token);
        const QString name = FName;
        const quint8 changed = Changed;
        const QString caption = form.windowTitle();
        const QString text = f.text();
        f.dialogs.prints.push_back(confirmed);
        const int before = testkit::lastPrintJob();

        f.key(Qt::Key_P, Qt::ControlModifier);

        QCOMPARE(f.dialogs.count(Kind::Print), 1);
        QCOMPARE(f.dialogs.errors(), QStringList());
        QCOMPARE(FName, name);
        QCOMPARE(Changed, changed);
        QCOMPARE(form.windowTitle(), caption);
        QCOMPARE(f.text(), text);
        if (!confirmed) {
            // Nothing went to the queue: the queue prints in order, so once a job sent after
            // it is done, a job of the cancelled print would be done as well.
            const QString after = QStringLiteral("after%1").arg(token);
            f.key(Qt::Key_End, Qt::ControlModifier);
            f.type(after);
            f.dialogs.prints.push_back(true);
            f.key(Qt::Key_P, Qt::ControlModifier);
            QCOMPARE(jobsWith(before, title, after, 30000).size(), size_t(1));
        }
        std::vector<testkit::PrintedJob> jobs = jobsWith(before, title, token, 30000);
        if (!confirmed) {
            std::erase_if(jobs, [](const testkit::PrintedJob& job) {
                return job.text.contains(QStringLiteral("after"));
            });
        }
        QCOMPARE(jobs.size(), size_t(confirmed ? 1 : 0));
        if (lines > 1)
            QVERIFY(jobs.front().text.contains(QStringLiteral("line %1").arg(lines - 1)));
    }

    void printerSetupChangesNothing()
    {
        Fixture f;
        TForm1& form = f.start();
        f.type("x");
        f.dialogs.prints.push_back(true);
        f.key(Qt::Key_P, Qt::AltModifier);
        QCOMPARE(f.dialogs.count(Kind::PrinterSetup), 1);
        QCOMPARE(f.dialogs.requests.size(), size_t(1));
        QCOMPARE(f.text(), QStringLiteral("x"));
        QCOMPARE(Changed, quint8(1));
        QCOMPARE(FName, QStringLiteral("NoName"));
        QVERIFY(form.isVisible());
    }

    void realPrinterSetupChoosesThePrinter()
    {
        Fixture f;
        TForm1& form = f.start();
        platform::setDialogs(nullptr); // the real dialog
        QPrinter& printer = platform::currentPrinter();
        printer.setPrinterName(QString());
        // Answered from the event loop once it is up: Cancel first, then OK.
        for (const bool accept : { false, true }) {
            QString listed;
            QTimer::singleShot(0, [&] {
                QTRY_VERIFY(QApplication::activeModalWidget());
                QWidget* dialog = QApplication::activeModalWidget();
                QCOMPARE(dialog->objectName(), QStringLiteral("PrinterSetupD"));
                auto* printers = dialog->findChild<QComboBox*>("printers");
                listed = printers->currentText();
                QMetaObject::invokeMethod(dialog, accept ? "accept" : "reject");
            });
            form.N_PrintSetupClick();
            QCOMPARE(listed, QPrinterInfo::defaultPrinterName());
            QCOMPARE(printer.printerName(), accept ? listed : QString());
        }
        platform::setDialogs(&f.dialogs);
    }
};

QTEST_MAIN(TestPrintCommand)
#include "test_print_command.moc"
