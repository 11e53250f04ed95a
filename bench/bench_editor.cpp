// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmarks of the main window on large files, offscreen: load, statistics, typing, resize, save,
// search and replace, go to a line and zoom.
// The files come from bench/make_files.py (TARV_BENCH_FILES or bench/files).
#include "editor/redit.h"
#include "platform/beep.h"
#include "platform/code_page.h"
#include "platform/spelling.h"
#include "platform/status_bar.h"
#include "recovery/recovery.h"
#include "settings/settings_path.h"
#include "window/find_dialogs.h"
#include "window/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

QTemporaryDir* scratch = nullptr;

QString benchFile(const char* name)
{
    const QByteArray folder = qgetenv("TARV_BENCH_FILES");
    return (folder.isEmpty() ? QStringLiteral(TARV_BENCH_FILES) : QString::fromLocal8Bit(folder))
        + QLatin1Char('/') + QLatin1String(name);
}

void settle() { QCoreApplication::processEvents(); }

// A shown main window on a file, as the command line opens it.
// With spelling as the last run left it switched: off unless asked.
std::unique_ptr<TForm1> openWindow(const QString& path, bool spelling = false)
{
    platform::storeSpellingSwitch(spelling);
    auto form = std::make_unique<TForm1>(QStringList { path });
    form->show();
    settle();
    return form;
}

void waitUntilWhole(TForm1& form)
{
    while (form.REdit->isLoading())
        QCoreApplication::processEvents();
}

void setWrap(TForm1& form, bool on)
{
    waitUntilWhole(form);
    if (form.REdit->wordWrap() != on)
        form.N_WrapClick();
    settle();
}

// A typed character, key down and key up, as the window receives it.
void typeKey(TForm1& form, QChar character)
{
    QWidget* target = form.REdit;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QString(character));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QString(character));
    QApplication::sendEvent(target, &release);
    settle();
}

// Spelling on, through the status bar's menu as a user switches it.
void switchSpellingOn(TForm1& form)
{
    for (QAction* action : form.SBar->findChildren<QAction*>()) {
        if (action->objectName() == QLatin1String("Spelling") && !action->isChecked())
            action->trigger();
    }
    settle();
}

void putCaretInMiddle(TForm1& form)
{
    QTextCursor cursor = form.REdit->textCursor();
    const QTextBlock middle
        = form.REdit->document()->findBlockByNumber(form.REdit->document()->blockCount() / 2);
    cursor.setPosition(middle.position() + middle.length() / 2);
    form.REdit->setTextCursor(cursor);
    form.REdit->ensureCursorVisible();
    settle();
}

void checkFile(benchmark::State& state, const QString& path)
{
    if (!QFile::exists(path))
        state.SkipWithError("benchmark file missing: run bench/make_files.py");
}

// A line of /proc/self/status in MB: VmHWM, the peak resident memory since the last
// resetPeakMemory(), or VmRSS, the resident memory now.
double statusMb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

void resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// The settings file the next window reads: word wrap on or off.
void setStartWrap(bool on)
{
    QFile ini(scratch->filePath(QStringLiteral("Tarv.ini")));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || ini.write(on ? "[Option]\r\nWordWrap=1\r\n" : "[Option]\r\nWordWrap=0\r\n") < 0)
        qFatal("cannot write the benchmark's settings file");
}

// Opening a file from the command line until the whole text is in (whole_ms) and, with word wrap
// on, its display lines are counted (counted_ms). peak_mb is the process's peak resident memory
// from the start to then, settled_mb what stays resident once everything is idle.
void BM_Load(benchmark::State& state, const char* name, bool wrap = false, bool spelling = false)
{
    const QString path = benchFile(name);
    checkFile(state, path);
    setStartWrap(wrap);
    double whole = 0;
    double counted = 0;
    double longestGap = 0; // the longest the event loop waited while the rest came in
    double peak = 0;
    double settled = 0;
    for (auto _ : state) {
        resetPeakMemory();
        QElapsedTimer timer;
        timer.start();
        auto form = openWindow(path, spelling);
        benchmark::DoNotOptimize(form->SBar->panelText(1));
        state.PauseTiming();
        // A large file goes on loading in idle time after the window shows its first part.
        QElapsedTimer gap;
        while (form->REdit->isLoading()) {
            gap.start();
            QCoreApplication::processEvents();
            longestGap = qMax(longestGap, double(gap.nsecsElapsed()) / 1e6);
        }
        whole += double(timer.nsecsElapsed()) / 1e6;
        // With word wrap on, the lines are counted in idle time after that.
        while (!form->REdit->everyLineCounted()) {
            gap.start();
            QCoreApplication::processEvents();
            longestGap = qMax(longestGap, double(gap.nsecsElapsed()) / 1e6);
        }
        counted += double(timer.nsecsElapsed()) / 1e6;
        settle();
        peak = qMax(peak, statusMb("VmHWM:"));
        settled = qMax(settled, statusMb("VmRSS:"));
        form.reset();
        settle();
        state.ResumeTiming();
    }
    setStartWrap(false);
    state.counters["whole_ms"] = whole / double(state.iterations());
    state.counters["counted_ms"] = counted / double(state.iterations());
    state.counters["longest_gap_ms"] = longestGap;
    state.counters["peak_mb"] = peak;
    state.counters["settled_mb"] = settled;
}

// The code page decided from all of a file's bytes in memory: what a pass over a large file
// before its first part shows would cost (a large file's code page is decided as its parts are
// decoded instead; small files take this pass).
void BM_DetectCodePage(benchmark::State& state, const char* name)
{
    const QString path = benchFile(name);
    checkFile(state, path);
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::detectCodePage(bytes));
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
}

// F6 on a freshly opened file: the exact line count, display lines when word wrap is on.
void BM_Count(benchmark::State& state, const char* name, bool wrap)
{
    const QString path = benchFile(name);
    checkFile(state, path);
    for (auto _ : state) {
        state.PauseTiming();
        auto form = openWindow(path);
        setWrap(*form, wrap);
        state.ResumeTiming();
        form->N_StatClick();
        state.PauseTiming();
        state.SetLabel(form->SBar->panelText(1).toStdString());
        form.reset();
        settle();
        state.ResumeTiming();
    }
}

// One typed character in the middle of the text, the caret and statistics panels updated and
// the window repainted.
void BM_Type(benchmark::State& state, const char* name, bool wrap, bool spelling = false)
{
    const QString path = benchFile(name);
    checkFile(state, path);
    auto form = openWindow(path);
    setWrap(*form, wrap);
    if (spelling)
        switchSpellingOn(*form);
    putCaretInMiddle(*form);
    form->REdit->lineCount(); // as after a moment's pause: the idle-time count is complete
    // The first key in a block of several lines makes it one block per line.
    QElapsedTimer first;
    first.start();
    typeKey(*form, u'a');
    state.counters["first_ms"] = double(first.nsecsElapsed()) / 1e6;
    // Where a key's time goes: the key going down (the edit, its layout and the panels), going
    // up, and the repaint after them.
    double press = 0, release = 0, paint = 0;
    std::vector<double> keys; // each key to screen
    for (auto _ : state) {
        QWidget* target = form->REdit;
        QElapsedTimer whole;
        whole.start();
        QElapsedTimer timer;
        timer.start();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("ж"));
        QApplication::sendEvent(target, &down);
        press += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("ж"));
        QApplication::sendEvent(target, &up);
        release += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        settle();
        paint += double(timer.nsecsElapsed()) / 1e6;
        keys.push_back(double(whole.nsecsElapsed()) / 1e6);
    }
    state.counters["press_ms"] = press / double(keys.size());
    state.counters["release_ms"] = release / double(keys.size());
    state.counters["paint_ms"] = paint / double(keys.size());
    std::sort(keys.begin(), keys.end());
    state.counters["key_p95_ms"] = keys[std::min(keys.size() - 1, keys.size() * 95 / 100)];
    if (spelling) {
        // The underline follows once typing pauses: that pass and its repaint, and a page
        // scrolled with the words of the new page checked.
        QThread::msleep(200);
        QElapsedTimer underline;
        underline.start();
        settle();
        state.counters["underline_ms"] = double(underline.nsecsElapsed()) / 1e6;
        QElapsedTimer scroll;
        scroll.start();
        QKeyEvent page(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(form->REdit, &page);
        settle();
        settle();
        state.counters["page_down_ms"] = double(scroll.nsecsElapsed()) / 1e6;
        state.counters["underlined"] = double(form->REdit->extraSelections().size());
    }
    state.SetLabel(form->SBar->panelText(0).toStdString());
}

// The window's width changing step by step with word wrap on; each step includes the repaint.
void BM_Resize(benchmark::State& state, const char* name)
{
    const QString path = benchFile(name);
    checkFile(state, path);
    auto form = openWindow(path);
    setWrap(*form, true);
    putCaretInMiddle(*form);
    form->N_StatClick();
    int step = 0;
    qint64 slowest = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        form->resize(500 + (step++ % 40) * 10, form->height());
        settle();
        slowest = qMax(slowest, timer.nsecsElapsed());
    }
    state.counters["slowest_ms"] = double(slowest) / 1e6;
    // Once the resizing settles, the caret panel catches up, exactly.
    QElapsedTimer timer;
    timer.start();
    const QString before = form->SBar->panelText(0);
    form->SBar->setPanelText(0, QString());
    while (timer.elapsed() < 5000 && form->SBar->panelText(0).isEmpty()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    state.counters["settle_ms"] = double(timer.elapsed());
    const REdit::CaretPos caret = form->REdit->caretPos();
    const QString exact = QString::number(caret.line + 1) + QLatin1String(" : ")
        + QString::number(caret.column + 1);
    if (form->SBar->panelText(0) != exact)
        state.SkipWithError("the caret panel is not exact after the resize settled");
    state.SetLabel(form->SBar->panelText(0).toStdString());
}

// Go to a line (Ctrl+G) once the file is whole and its statistics shown: the count the dialog
// shows, the caret put on the line and shown, the caret panel, the repaint. Lines far apart.
void BM_GoToLine(benchmark::State& state, const char* name, bool wrap)
{
    const QString path = benchFile(name);
    checkFile(state, path);
    auto form = openWindow(path);
    setWrap(*form, wrap);
    form->N_StatClick();
    settle();
    qint64 step = 0;
    qint64 slowest = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const qint64 lines = form->REdit->lineCount();
        form->REdit->goToLine((++step * 7919 * 104729) % lines);
        const REdit::CaretPos caret = form->REdit->caretPos();
        form->SBar->setPanelText(0,
            QString::number(caret.line + 1) + QLatin1String(" : ")
                + QString::number(caret.column + 1));
        settle();
        slowest = qMax(slowest, timer.nsecsElapsed());
    }
    state.counters["slowest_ms"] = double(slowest) / 1e6;
    if (form->REdit->caretPos().column != 0)
        state.SkipWithError("the caret is not at the start of a line");
    state.SetLabel(form->SBar->panelText(0).toStdString());
}

// One zoom step (Ctrl+= or Ctrl+-, in turn) with word wrap on, the repaint included, as
// BM_Resize measures a step of the width; then how long the caret panel takes to catch up.
void BM_Zoom(benchmark::State& state, const char* name)
{
    const QString path = benchFile(name);
    checkFile(state, path);
    auto form = openWindow(path);
    setWrap(*form, true);
    putCaretInMiddle(*form);
    form->N_StatClick();
    int step = 0;
    qint64 slowest = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (step++ % 2 == 0)
            form->N_ZoomInClick();
        else
            form->N_ZoomOutClick();
        settle();
        slowest = qMax(slowest, timer.nsecsElapsed());
    }
    state.counters["slowest_ms"] = double(slowest) / 1e6;
    QElapsedTimer timer;
    timer.start();
    form->SBar->setPanelText(0, QString());
    while (timer.elapsed() < 60000 && form->SBar->panelText(0).isEmpty()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    state.counters["settle_ms"] = double(timer.elapsed());
    state.SetLabel(form->SBar->panelText(0).toStdString());
}

void BM_Save(benchmark::State& state, const char* name)
{
    const QString path = benchFile(name);
    checkFile(state, path);
    auto form = openWindow(path);
    waitUntilWhole(*form);
    const QString target = scratch->filePath(QStringLiteral("saved.txt"));
    resetPeakMemory();
    for (auto _ : state)
        form->REdit->saveToFile(target);
    state.counters["peak_mb"] = statusMb("VmHWM:");
    if (QFile(target).size() != QFile(path).size())
        state.SkipWithError("the saved file differs in size");
    QFile::remove(target);
}

// The recovery copy of a modified document: the interface thread takes the text in slices
// between events (slowest_ms is the longest, interface_ms their sum), the writing thread does the
// rest (writer_ms, after the last slice). The time column is the first slice.
void BM_RecoveryCopy(benchmark::State& state, const char* name)
{
    const QString path = benchFile(name);
    checkFile(state, path);
    auto form = openWindow(path);
    waitUntilWhole(*form);
    putCaretInMiddle(*form);
    typeKey(*form, u'a');
    Recovery& recovery = *form->recovery();
    recovery.waitIdle();
    resetPeakMemory();
    double slowest = 0;
    double interface = 0;
    double writer = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        recovery.writeNow();
        state.PauseTiming();
        slowest = qMax(slowest, double(timer.nsecsElapsed()) / 1e6);
        double total = double(timer.nsecsElapsed()) / 1e6;
        while (recovery.collecting()) {
            timer.restart();
            QCoreApplication::processEvents();
            slowest = qMax(slowest, double(timer.nsecsElapsed()) / 1e6);
            total += double(timer.nsecsElapsed()) / 1e6;
        }
        interface = qMax(interface, total);
        timer.restart();
        recovery.waitIdle();
        writer = qMax(writer, double(timer.nsecsElapsed()) / 1e6);
        state.ResumeTiming();
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["interface_ms"] = interface;
    state.counters["writer_ms"] = writer;
    state.counters["peak_mb"] = statusMb("VmHWM:");
    if (QFile(recovery.copyPath()).size() < QFile(path).size())
        state.SkipWithError("the copy is not whole");
}

void putCaretAtStart(TForm1& form)
{
    QTextCursor cursor = form.REdit->textCursor();
    cursor.setPosition(0);
    form.REdit->setTextCursor(cursor);
}

// Find Next in the find dialog for a text that does not occur, from the start: the whole text
// is searched, and the search ends with the beep.
void BM_FindNone(benchmark::State& state, const char* name, bool matchCase)
{
    const QString path = benchFile(name);
    checkFile(state, path);
    auto form = openWindow(path);
    waitUntilWhole(*form);
    form->N_FindClick();
    auto* dialog = form->findChild<FindDialog*>();
    dialog->findChild<QLineEdit*>(QStringLiteral("FindWhat"))->setText(QStringLiteral("Ёлкин"));
    dialog->findChild<QCheckBox*>(QStringLiteral("MatchCase"))->setChecked(matchCase);
    auto* findNext = dialog->findChild<QPushButton*>(QStringLiteral("FindNext"));
    platform::setBeepCountingForTesting(true);
    for (auto _ : state) {
        state.PauseTiming();
        putCaretAtStart(*form);
        state.ResumeTiming();
        findNext->click();
    }
    if (platform::beepCount() != int(state.iterations()))
        state.SkipWithError("the search found something, or did not beep");
    platform::setBeepCountingForTesting(false);
}

// Replace All of a frequent text from the start, the replacement holding the search text; then
// the text is checked and one undo must give back the text as it was.
void BM_ReplaceAll(benchmark::State& state, const char* name)
{
    const QString path = benchFile(name);
    checkFile(state, path);
    auto form = openWindow(path);
    waitUntilWhole(*form);
    const QString what = QStringLiteral("на");
    const QString with = QStringLiteral("наш");
    const QString original = form->REdit->wholeText();
    const QString expected = QString(original).replace(what, with, Qt::CaseInsensitive);
    form->N_ReplaceClick();
    auto* dialog = form->findChild<ReplaceDialog*>();
    dialog->findChild<QLineEdit*>(QStringLiteral("FindWhat"))->setText(what);
    dialog->findChild<QLineEdit*>(QStringLiteral("ReplaceWith"))->setText(with);
    auto* replaceAll = dialog->findChild<QPushButton*>(QStringLiteral("ReplaceAll"));
    double undo = 0;
    for (auto _ : state) {
        state.PauseTiming();
        putCaretAtStart(*form);
        state.ResumeTiming();
        replaceAll->click();
        state.PauseTiming();
        if (form->REdit->wholeText() != expected)
            state.SkipWithError("Replace All left another text");
        QElapsedTimer timer;
        timer.start();
        form->N_UndoClick();
        undo += double(timer.nsecsElapsed()) / 1e6;
        if (form->REdit->wholeText() != original)
            state.SkipWithError("one undo did not give the text back");
        state.ResumeTiming();
    }
    state.counters["replaced"]
        = double((expected.size() - original.size()) / (with.size() - what.size()));
    state.counters["undo_ms"] = undo / double(state.iterations());
}

} // namespace

BENCHMARK_CAPTURE(BM_Load, 1mb, "text_1mb.txt")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Load, 16mb, "text_16mb.txt")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Load, 100mb, "text_100mb.txt")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Load, 100mb_wrap_on, "text_100mb.txt", true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// UTF-8: 100 MB of the same kind of text, and all of text_100mb.txt's text (about 160 MB). The
// code page is decided as the parts come in.
BENCHMARK_CAPTURE(BM_Load, 100mb_utf8, "text_100mb_utf8.txt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Load, 100mb_as_utf8, "text_100mb_as_utf8.txt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// The other code pages: all of text_100mb.txt's text in each, the single-byte pages 100 MB, UTF-16
// 200 MB. Whole within 1.2 times the Windows-1251 time of the same run.
BENCHMARK_CAPTURE(BM_Load, 100mb_koi8r, "text_100mb_koi8r.txt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Load, 100mb_cp866, "text_100mb_cp866.txt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Load, 100mb_iso88595, "text_100mb_iso88595.txt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Load, 100mb_mac, "text_100mb_mac.txt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Load, 100mb_utf16le, "text_100mb_utf16le.txt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_DetectCodePage, 100mb_utf8, "text_100mb_utf8.txt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_DetectCodePage, 100mb_koi8r, "text_100mb_koi8r.txt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_DetectCodePage, 100mb_utf16le, "text_100mb_utf16le.txt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Load, line_1mb, "line_1mb.txt")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Load, line_8mb, "line_8mb.txt")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Load, line_50mb, "line_50mb.txt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Count, 16mb_wrap_off, "text_16mb.txt", false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Count, 16mb_wrap_on, "text_16mb.txt", true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Type, 16mb_wrap_off, "text_16mb.txt", false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);
BENCHMARK_CAPTURE(BM_Type, 16mb_wrap_on, "text_16mb.txt", true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);
BENCHMARK_CAPTURE(BM_Type, 16mb_wrap_off_spelling, "text_16mb.txt", false, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK_CAPTURE(BM_Type, 16mb_wrap_on_spelling, "text_16mb.txt", true, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK_CAPTURE(BM_Type, line_1mb_wrap_off, "line_1mb.txt", false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Type, line_1mb_wrap_on, "line_1mb.txt", true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Type, line_8mb_wrap_off, "line_8mb.txt", false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Type, line_50mb_wrap_on, "line_50mb.txt", true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Type, line_8mb_wrap_on, "line_8mb.txt", true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Resize, 16mb, "text_16mb.txt")->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK_CAPTURE(BM_Resize, 100mb, "text_100mb.txt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_Zoom, 100mb_wrap_on, "text_100mb.txt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_GoToLine, 100mb_wrap_on, "text_100mb.txt", true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_FindNone, 100mb_any_case, "text_100mb.txt", false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_FindNone, 100mb_match_case, "text_100mb.txt", true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ReplaceAll, 16mb, "text_16mb.txt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Save, 16mb, "text_16mb.txt")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_RecoveryCopy, 16mb, "text_16mb.txt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The largest file: ten copies of the 100 MB one, made by `bench/make_files.py --large`; skipped
// where it is missing.
BENCHMARK_CAPTURE(BM_Load, 1gb, "text_1gb.txt")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Load, 1gb_spelling, "text_1gb.txt", false, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Load, 1gb_wrap_on, "text_1gb.txt", true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Type, 1gb_wrap_off, "text_1gb.txt", false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK_CAPTURE(BM_Type, 1gb_wrap_on, "text_1gb.txt", true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK_CAPTURE(BM_Type, 1gb_wrap_off_spelling, "text_1gb.txt", false, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK_CAPTURE(BM_Type, 1gb_wrap_on_spelling, "text_1gb.txt", true, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK_CAPTURE(BM_Count, 1gb_wrap_off, "text_1gb.txt", false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_GoToLine, 1gb_wrap_off, "text_1gb.txt", false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_Save, 1gb, "text_1gb.txt")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_RecoveryCopy, 1gb, "text_1gb.txt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_FindNone, 1gb, "text_1gb.txt", false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// Three gigabytes of UTF-8 (`make_files.py --large`): fewer characters than a document holds.
BENCHMARK_CAPTURE(BM_Load, 3gb_utf8, "text_3gb_utf8.txt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QTemporaryDir dir;
    scratch = &dir;
    // The windows read and write their settings here, not beside the executable.
    setSettingsFilePathOverride(dir.filePath(QStringLiteral("Tarv.ini")));
    // and keep their recovery copies here.
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
    // and the spelling switch, the personal word list and the recently used files here.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
