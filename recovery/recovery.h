// The safety net under the document: a recovery copy of unsaved text kept in the state folder,
// the offer to restore the copies that an editor no longer running left behind, and the question
// before a save overwrites a file that another program changed since it was read or saved.
#pragma once

#include "platform/code_page.h"
#include "platform/file_identity.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringEncoder>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class QTimer;
class QWidget;
class REdit;
class TForm1;

class Recovery : public QObject
{
    Q_OBJECT
public:
    // How long typing must pause before a copy is written, and the longest a change waits for
    // a copy while typing goes on without such a pause.
    static constexpr int kIdleMs = 1000;
    static constexpr int kLongestWaitMs = 10000;

    // Watches the editor's changes; the document's name and modified state are FName and Changed.
    explicit Recovery(REdit& editor, QObject* parent = nullptr);
    // Waits for the copy being written or removed; a copy of unsaved text stays.
    ~Recovery() override;

    // The text is stored or given up (save, New, Open, a close that goes ahead): no copy is kept.
    void discard();

    // Start-up: offers, one after another and newest first, the copies left by editors that no
    // longer run (where the window holds a file named on the command line, only that file's).
    // Yes puts the text back into the window, modified, under its name, and adopts the copy as
    // this editor's own; No removes it; Cancel keeps it for the next start and asks no more. A
    // copy that does not read whole is renamed aside and reported.
    void offerLeftovers(TForm1& form);

    // The file's identity, as the text was read from it or stored into it.
    void noteDiskState(const QString& path);
    // Before the text is stored into path: true when it may be, after asking where another
    // program changed the file since noteDiskState (never for another file than that one).
    bool confirmOverwrite(QWidget* owner, const QString& path);

    // The folder of the copies: $XDG_STATE_HOME/tarv/recovery.
    static QString folder();
    // This process's copy.
    QString copyPath() const { return m_path; }

    // Starts a copy now: the text is taken in slices of a few milliseconds between events (a
    // change meanwhile starts it again at the next pause) and handed in pieces of about a
    // megabyte to the writing thread, so that no more than a few pieces of it are held. It is
    // taken twice: the writing thread measures the first pass for the length and the checksum
    // that the copy's header names, and writes the second as it comes.
    void writeNow();
    bool collecting() const { return m_collecting; }
    // For tests and the benchmark: takes the rest of the text at once and waits until the
    // writing thread has nothing left to do.
    void waitIdle();
    // For tests: called on the writing thread right before each copy is written.
    static void setBeforeWriteHook(std::function<void()> hook);

private:
    struct Job {
        enum class Kind { Write, Remove } kind;
        quint64 stream = 0; // the m_stream whose pieces make the text, twice
        QByteArray name; // the document's native path, empty for an unnamed one
        // The one its file is saved in.
        platform::CodePage codePage = platform::CodePage::Windows1251;
        std::optional<platform::FileIdentity> disk;
    };
    // The two passes over the text.
    enum class Pass { Measure, Stream };
    void noteChange();
    void collectSlice();
    bool handOver(bool last);
    void stopCollecting();
    void queue(Job job);
    void work();
    void perform(const Job& job);
    void writeCopy(const Job& job);
    void closeStream(const Job& job);

    REdit& m_editor;
    QTimer* m_idle = nullptr;
    QTimer* m_slice = nullptr; // the next slice of the text, once pending events are handled
    bool m_collecting = false;
    bool m_waitingForRoom = false; // the writing thread has not taken the pieces given so far
    Pass m_pass = Pass::Measure;
    int m_nextBlock = 0;
    QByteArray m_piece; // the text taken since the last piece was handed over, in UTF-8
    QStringEncoder m_utf8 { QStringEncoder::Utf8, QStringEncoder::Flag::Stateless };
    QElapsedTimer m_waiting; // since the oldest change not yet in a copy
    QString m_path;
    bool m_copyQueued = false; // a copy was written or is on its way since the last discard
    QString m_diskPath;
    std::optional<platform::FileIdentity> m_disk;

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
