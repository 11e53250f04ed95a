// SPDX-License-Identifier: GPL-3.0-or-later
// Print jobs read back from the CUPS spool.
#include "testkit/print_spool.h"

#include "testkit/testkit.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace testkit {

namespace {

    // Returns the program's standard output decoded as UTF-8, or an empty string when the program
    // has not finished within ten seconds, so a stuck lpstat or pdftotext yields no jobs instead
    // of blocking the test.
    QString run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(10000))
            return {};
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // Job numbers listed by lpstat, e.g. "PDF-12  root  5120  date".
    std::vector<int> jobIds(const QString& which)
    {
        std::vector<int> ids;
        // Greedy \S+ backtracks to the last hyphen before the first blank, so "my-queue-7 root"
        // captures 7; MultilineOption anchors ^ at each line of the listing, and static compiles
        // the pattern once.
        static const QRegularExpression line(
            QStringLiteral("^\\S+-(\\d+)\\s"), QRegularExpression::MultilineOption);
        auto it = line.globalMatch(
            run(QStringLiteral("lpstat"), { QStringLiteral("-W"), which, QStringLiteral("-o") }));
        while (it.hasNext())
            ids.push_back(it.next().captured(1).toInt());
        return ids;
    }

    // The job-name attribute of a job's control file: the name, then its two-byte length, then it.
    QString jobName(const QByteArray& control)
    {
        // Needs the eight letters of "job-name" plus two length bytes after them, hence at + 10; a
        // missing attribute or a truncated file gives an empty name.
        const qsizetype at = control.indexOf("job-name");
        if (at < 0 || at + 10 > control.size())
            return {};
        const qsizetype start = at + 8;
        // The length is big-endian: bytes 0x00 0x05 mean the five bytes that follow, and mid()
        // stops at the end of the data if the length overruns it.
        const int length = (uchar(control[start]) << 8) | uchar(control[start + 1]);
        return QString::fromUtf8(control.mid(start + 2, length));
    }

} // namespace

bool printQueueReady()
{
    // Output that lacks "destination:", including the empty output of a failed run, counts as no
    // queue.
    return run(QStringLiteral("lpstat"), { QStringLiteral("-d") })
        .contains(QLatin1String("destination:"));
}

int lastPrintJob()
{
    // Starting at 0 makes an empty job list give 0, so printedJobs(0, ...) then considers every
    // job.
    int last = 0;
    for (const int id : jobIds(QStringLiteral("all")))
        last = qMax(last, id);
    return last;
}

std::vector<PrintedJob> printedJobs(int after, const QString& title, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Each pass rebuilds the list from scratch, so jobs seen as incomplete in one pass are picked
    // up in a later one.
    for (;;) {
        std::vector<int> done;
        for (const int id : jobIds(QStringLiteral("completed"))) {
            if (id > after)
                done.push_back(id);
        }
        // Sorted ascending so the returned jobs come in the order they were numbered.
        std::sort(done.begin(), done.end());
        std::vector<PrintedJob> jobs;
        for (const int id : done) {
            // Spool files use five-digit job numbers: job 42 has control file c00042 and first
            // document d00042-001.
            const QString number = QStringLiteral("%1").arg(id, 5, 10, QLatin1Char('0'));
            PrintedJob job;
            job.id = id;
            job.title = jobName(readBytes(QStringLiteral("/var/spool/cups/c") + number));
            // Jobs of other titles, e.g. from tests printing in parallel, are skipped before their
            // document is read.
            if (job.title != title)
                continue;
            job.text = run(QStringLiteral("pdftotext"),
                { QStringLiteral("/var/spool/cups/d") + number + QStringLiteral("-001"),
                    QStringLiteral("-") });
            jobs.push_back(job);
        }
        // The deadline is checked only after a full pass, so even a timeout of 0 scans once; the
        // first pass with any match returns, so later matching jobs are not waited for.
        if (!jobs.empty() || deadline.hasExpired())
            return jobs;
        QThread::msleep(100);
    }
}

} // namespace testkit
