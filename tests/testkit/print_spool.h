// SPDX-License-Identifier: GPL-3.0-or-later
// Reading back what was printed, from the CUPS spool (completed jobs keep their files there).
#pragma once

#include <QString>
#include <vector>

namespace testkit {

struct PrintedJob {
    int id = 0;
    QString title; // the job's name
    QString text; // the printed document's text, as pdftotext reads it
};

// Whether a default print queue is there to print on.
bool printQueueReady();
// The highest job number the scheduler knows of (0 when none).
int lastPrintJob();
// Waits until a job after `after` with that title is completed and reads it; other tests may
// print meanwhile. Returns the jobs with that title (empty after the timeout).
std::vector<PrintedJob> printedJobs(int after, const QString& title, int timeoutMs = 30000);

} // namespace testkit
