// SPDX-License-Identifier: GPL-3.0-or-later
// The safety net under the document: a recovery copy of unsaved text kept in the state folder,
// and the offer to restore the copies that an editor no longer running left behind. It knows the
// window only through RecoveryHost.
#pragma once

#include "platform/file_identity.h"
#include "recovery/recovery_host.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringEncoder>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class DiskWatch;
namespace platform {
class PrivateFolder;
}
class QTextDocument;
class QTimer;
class QWidget;

class Recovery : public QObject
{
    Q_OBJECT
public:
    // How long typing must pause before a copy is written, and the longest a change waits for
    // a copy to start while typing goes on without such a pause.
    static constexpr int kIdleMs = 1000;
    static constexpr int kLongestWaitMs = 1500;

    // The host's document is copied; the watch's identity of its file goes into each copy, and a
    // restored copy gives the watch the identity it kept. noteChange() is told of every change.
    Recovery(RecoveryHost& host, DiskWatch& diskWatch, QObject* parent = nullptr);
    // Waits for the copy being written or removed; a copy of unsaved text stays.
    ~Recovery() override;

    // The text is stored or given up (save, New, Open, a close that goes ahead): no copy is kept.
    void discard();

    // Start-up: offers, one after another and newest first, the copies left by editors that no
    // longer run (where the window holds a file named on the command line, only that file's).
    // Yes puts the text back into the window, modified, under its name, and adopts the copy as
    // this editor's own; No removes it; Cancel keeps it for the next start and asks no more. A
    // copy that does not read whole is renamed aside and reported. Before them, each in-place
    // save that did not finish is named, and Yes puts the file's old content back, No keeps
    // the file as it is and removes the old content, Cancel asks again at the next start.
    void offerLeftovers();
    // The text changed: a copy follows at the next pause of typing, or at the latest
    // kLongestWaitMs after the oldest change not yet in a copy.
    void noteChange();
    // Where it changed (QTextDocument::contentsChange), told before noteChange().
    void noteEdit(int position, int removed, int added);

    // The folder of the copies: $XDG_STATE_HOME/tarv/recovery.
    static QString folder();
    // This process's copy.
    QString copyPath() const { return m_path; }

    // Starts a copy now: the text is taken once, in slices of a few milliseconds between events,
    // and handed in pieces of about a megabyte to the writing thread, which writes them as they
    // come and the header with their length and checksum last, so that no more than a few
    // pieces of it are held. A change meanwhile past the text taken goes into the copy; one
    // before it waits for the next copy.
    void writeNow();
    bool collecting() const { return m_collecting; }
    // For tests and the benchmark: takes the rest of the text at once and waits until the
    // writing thread has nothing left to do.
    void waitIdle();
    // For tests: called on the writing thread right before each copy is written.
    static void setBeforeWriteHook(std::function<void()> hook);
    // For tests: the clock that times the waits, in milliseconds (by default the system's
    // monotonic clock); an empty function puts that back. The pause timer still runs in real
    // time, but a wait past kLongestWaitMs on this clock starts the copy at once.
    static void setClock(std::function<qint64()> milliseconds);

private:
    struct Job {
        enum class Kind { Write, Remove } kind;
        quint64 stream = 0; // the m_stream whose pieces make the text, twice
        QByteArray name; // the document's native path, empty for an unnamed one
        // The one its file is saved in.
        platform::CodePage codePage = platform::CodePage::Windows1251;
        std::optional<platform::FileIdentity> disk;
    };
    struct Found;
    std::vector<Found> leftovers(const platform::PrivateFolder& folder) const;
    // Offers one copy, taken aside as offered: true when the offer ends (restored, or kept).
    bool offer(const platform::PrivateFolder& folder, const QByteArray& leftover,
        const QByteArray& offered);
    void offerUnfinishedSaves();
    void copyWhenIdle();
    void scheduleCopy();
    // A moment on the clock of the waits, or none.
    struct Since {
        qint64 at = -1;
        bool isValid() const { return at >= 0; }
        void start();
        void invalidate() { at = -1; }
        qint64 elapsed() const;
    };
    static Since older(const Since& a, const Since& b);
    void collectSlice();
    void finishCollecting();
    void restartCollecting();
    bool handOver(bool last);
    void stopCollecting();
    void queue(Job job);
    void work();
    void perform(const Job& job);
    void writeCopy(const Job& job, const platform::PrivateFolder& folder);
    void closeStream(const Job& job);

    RecoveryHost& m_host;
    DiskWatch& m_diskWatch;
    QTimer* m_idle = nullptr;
    QTimer* m_slice = nullptr; // the next slice of the text, once pending events are handled
    bool m_collecting = false;
    bool m_waitingForRoom = false; // the writing thread has not taken the pieces given so far
    int m_nextBlock = 0;
    int m_takenTo = 0; // the document position where the text taken so far ends
    bool m_missed = false; // a change before the text taken waits for the next copy
    bool m_removedAhead = false; // text past the text taken was removed, so it is not in the copy
    QByteArray m_piece; // the text taken since the last piece was handed over, in UTF-8
    QStringEncoder m_utf8 { QStringEncoder::Utf8, QStringEncoder::Flag::Stateless };
    Since m_waiting; // since the oldest change not yet in a copy
    Since m_collectingSince; // the same for the copy being taken
    QByteArray m_name; // this process's copy in the folder
    QString m_path;
    bool m_copyQueued = false; // a copy was written or is on its way since the last discard

    // The writing thread takes the latest job only: a removal queued behind a write that has
    // not started replaces it, and one that has started is finished before the removal runs,
    // so a copy never reappears after the text was saved.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Job> m_next;
    // The pieces of the text being streamed, in order, as the writing thread has yet to take
    // them, a null one after each pass; a new stream, or one given up, gets a new number, and
    // the writer of an older one gives its copy up.
    std::deque<QByteArray> m_pieces;
    quint64 m_stream = 0;
    bool m_streamOpen = false; // its writer takes pieces: not given up, failed or done
    bool m_busy = false;
    bool m_stop = false;
    bool m_failing = false; // the last write failed: reported once until one succeeds
    std::thread m_thread;
};
