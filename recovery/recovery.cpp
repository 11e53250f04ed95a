// SPDX-License-Identifier: GPL-3.0-or-later
// Recovery copies of unsaved text, written in idle time on a thread of their own, found again at
// the next start.
#include "recovery/recovery.h"

#include "document/file_forms.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/file_names.h"
#include "platform/process_identity.h"
#include "platform/safe_save.h"
#include "platform/state_folder.h"
#include "recovery/disk_watch.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The pieces the writing thread is given: small enough that the text is never held whole, large
// enough that handing one over costs nothing next to taking it.
constexpr qsizetype kPieceBytes = qsizetype(1) << 20;
// Pieces given and not yet taken by the writing thread, at most; then the slices wait for it.
constexpr size_t kPiecesAhead = 3;
constexpr int kRoomWaitMs = 2;

// Thrown on the writing thread when the text it streams is out of date or given up: no copy
// comes of it, and nothing is reported.
struct CopyGivenUp {
};

std::function<void()>& beforeWriteHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<qint64()>& waitClock()
{
    static std::function<qint64()> milliseconds;
    return milliseconds;
}

// Now on the clock of the waits: the test's, or the system's monotonic clock.
qint64 waitClockNow()
{
    if (const auto& clock = waitClock())
        return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The names of copies: "PID-START-BOOT@HOST.copy" written by that process, ".offer" while the
// process offers it to its user; ".damaged" is a copy kept aside, never offered again. The
// process that a copy's name names, or nullopt for a name of another form.
std::optional<platform::ProcessIdentity> writerOf(const QByteArray& name)
{
    for (const char* suffix : { ".copy", ".offer" }) {
        if (name.endsWith(suffix))
            return platform::ProcessIdentity::fromStem(name.chopped(qsizetype(strlen(suffix))));
    }
    return std::nullopt;
}

const QString kRecovery = QStringLiteral("recovery");

const QByteArray kMagic = "Tarv recovery copy 1";

// A copy read back whole: every field there, the text as long as said, its checksum right and
// valid UTF-8.
struct Copy {
    QString name; // FName form: the full path, or "NoName"
    QDateTime written;
    QString text;
    platform::CodePage codePage = platform::CodePage::Windows1251;
    std::optional<platform::FileIdentity> disk;
};

// The copy's header, which names the body's length and checksum; the body follows it.
QByteArray copyHeader(const QByteArray& name, platform::CodePage codePage, qint64 length,
    const QByteArray& checksum, const std::optional<platform::FileIdentity>& disk)
{
    const platform::ProcessIdentity& me = platform::ProcessIdentity::self();
    QByteArray bytes = kMagic + '\n';
    bytes += "name=" + name.toPercentEncoding() + '\n';
    bytes += "codepage=" + platform::codePageKey(codePage) + '\n';
    bytes += "written=" + QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toLatin1()
        + '\n';
    bytes += "pid=" + QByteArray::number(me.pid) + '\n';
    bytes += "started=" + me.started + '\n';
    bytes += "boot=" + me.boot + '\n';
    bytes += "host=" + me.host + '\n';
    bytes += "disk=" + platform::identityText(disk) + '\n';
    // Of a fixed width, so that the header's size is known before the text is taken.
    bytes += "length=" + QByteArray::number(length).rightJustified(20, '0') + '\n';
    bytes += "sha256=" + checksum + '\n';
    bytes += '\n';
    return bytes;
}

// A copy read back from the folder of the copies: only a file of the user's that no other
// account may write is read.
std::optional<Copy> readCopy(const platform::PrivateFolder& folder, const QByteArray& fileName)
{
    const std::optional<QByteArray> read = folder.readFile(fileName);
    if (!read)
        return std::nullopt;
    const QByteArray& bytes = *read;
    const qsizetype end = bytes.indexOf("\n\n");
    if (end < 0 || !bytes.startsWith(QByteArray(kMagic + "\n")))
        return std::nullopt;
    QHash<QByteArray, QByteArray> fields;
    for (const QByteArray& line : bytes.first(end).split('\n').mid(1)) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            fields.insert(line.first(equals), line.mid(equals + 1));
    }
    const QByteArray body = bytes.mid(end + 2);
    bool ok = false;
    const qsizetype length = fields.value("length").toLongLong(&ok);
    if (!ok || length != body.size()
        || QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex()
            != fields.value("sha256"))
        return std::nullopt;
    Copy copy;
    copy.written
        = QDateTime::fromString(QString::fromLatin1(fields.value("written")), Qt::ISODateWithMs);
    copy.disk = platform::identityFromText(fields.value("disk"), &ok);
    if (!ok || !copy.written.isValid() || !fields.contains("name"))
        return std::nullopt;
    const QByteArray name = QByteArray::fromPercentEncoding(fields.value("name"));
    copy.name = name.isEmpty() ? QStringLiteral("NoName") : platform::pathFromNative(name);
    // A code page this version does not know (or none) is Windows-1251: the text is kept whole
    // either way, and a save refuses what Windows-1251 cannot hold rather than lose it.
    copy.codePage = platform::codePageFromKey(fields.value("codepage"));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    copy.text = decoder(body);
    if (decoder.hasError())
        return std::nullopt;
    return copy;
}

QString nameOfDocument(const QString& name)
{
    return name == QLatin1String("NoName") ? name : platform::displayPath(name);
}

} // namespace

Recovery::Recovery(RecoveryHost& host, DiskWatch& diskWatch, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_diskWatch(diskWatch)
    , m_name(platform::ProcessIdentity::self().stem() + ".copy")
    , m_path(folder() + QLatin1Char('/') + QString::fromLatin1(m_name))
{
    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    connect(m_idle, &QTimer::timeout, this, &Recovery::copyWhenIdle);
    m_slice = new QTimer(this);
    m_slice->setSingleShot(true);
    m_slice->setInterval(0);
    connect(m_slice, &QTimer::timeout, this, &Recovery::collectSlice);
    m_thread = std::thread([this] { work(); });
}

Recovery::~Recovery()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

QString Recovery::folder() { return platform::stateFolder() + QStringLiteral("/recovery"); }

void Recovery::setBeforeWriteHook(std::function<void()> hook)
{
    beforeWriteHook() = std::move(hook);
}

void Recovery::noteEdit(int position, int removed, int added)
{
    // Told of each change before noteChange(), while a copy is being taken. A change past the
    // text taken so far goes into this copy as the rest of it is taken; one before it is left to
    // the next copy, the text taken so far standing for the text as it was. Only a change to the
    // break before the next block to take makes the text taken so far useless. So does a
    // removal past the text taken beside a change before it: text cut from one and pasted into
    // the other would be in neither place in the copy.
    if (!m_collecting)
        return;
    if (position >= m_takenTo) {
        if (removed > 0) {
            if (m_missed)
                restartCollecting();
            else
                m_removedAhead = true;
        }
        return;
    }
    if (m_removedAhead || position + removed >= m_takenTo) {
        restartCollecting();
        return;
    }
    const QTextDocument& document = m_host.documentText();
    const int moved = m_takenTo + added - removed;
    const QTextBlock next = document.findBlock(moved);
    if (next.isValid() && next.position() != moved) {
        restartCollecting();
        return;
    }
    m_takenTo = moved;
    m_nextBlock = next.isValid() ? next.blockNumber() : document.blockCount();
    m_missed = true;
}

void Recovery::noteChange()
{
    // The only work on the typing path: a copy follows at the next pause of typing, or once
    // the oldest change not yet in a copy has waited kLongestWaitMs, whichever comes first.
    if (!m_waiting.isValid())
        m_waiting.start();
    scheduleCopy();
}

void Recovery::restartCollecting()
{
    // The text taken so far is out of date: the oldest change it held is the oldest waiting.
    stopCollecting();
    m_waiting = older(m_waiting, m_collectingSince);
    if (!m_waiting.isValid())
        m_waiting.start();
    scheduleCopy();
}

Recovery::Since Recovery::older(const Since& a, const Since& b)
{
    if (!a.isValid())
        return b;
    if (!b.isValid())
        return a;
    return a.at <= b.at ? a : b;
}

void Recovery::Since::start() { at = waitClockNow(); }

qint64 Recovery::Since::elapsed() const { return waitClockNow() - at; }

void Recovery::setClock(std::function<qint64()> milliseconds)
{
    waitClock() = std::move(milliseconds);
}

void Recovery::scheduleCopy()
{
    const qint64 left = kLongestWaitMs - m_waiting.elapsed();
    m_idle->start(int(std::clamp<qint64>(left, 0, kIdleMs)));
}

void Recovery::copyWhenIdle()
{
    // A copy being taken goes on: once it is whole, the changes it left out start the next.
    if (!m_collecting)
        writeNow();
}

void Recovery::writeNow()
{
    m_idle->stop();
    if (!m_host.documentModified()) {
        m_waiting.invalidate();
        return;
    }
    m_host.documentText(); // any loading in parts finishes first
    stopCollecting();
    m_collectingSince = std::exchange(m_waiting, Since());
    const QString documentName = m_host.documentName();
    const QByteArray name = documentName == QLatin1String("NoName")
        ? QByteArray()
        : platform::nativePath(documentName);
    Job job { Job::Kind::Write, 0, name, m_host.documentCodePage(), m_diskWatch.identity() };
    {
        std::lock_guard lock(m_mutex);
        job.stream = ++m_stream;
        m_pieces.clear();
        m_streamOpen = true;
        m_next = std::move(job);
    }
    m_wake.notify_all();
    m_copyQueued = true;
    m_collecting = true;
    collectSlice();
}

void Recovery::stopCollecting()
{
    m_slice->stop();
    if (m_collecting) {
        // The text handed over so far is out of date: its writer gives the copy up.
        {
            std::lock_guard lock(m_mutex);
            ++m_stream;
            m_streamOpen = false;
            m_pieces.clear();
        }
        m_wake.notify_all();
    }
    m_collecting = false;
    m_waitingForRoom = false;
    m_missed = false;
    m_removedAhead = false;
    m_nextBlock = 0;
    m_takenTo = 0;
    m_piece = QByteArray();
}

void Recovery::finishCollecting()
{
    // The copy is whole: its writer goes on alone. Changes it left out start the next one by
    // their time; the changes past the text taken while it was taken are in it.
    m_collecting = false;
    const bool missed = std::exchange(m_missed, false);
    stopCollecting();
    if (missed && m_waiting.isValid()) {
        scheduleCopy();
    } else {
        m_waiting.invalidate();
        m_idle->stop();
    }
}

void Recovery::collectSlice()
{
    // Each block's text goes straight into the piece being taken, in UTF-8, lines kept with LF
    // between them; a slice ends after a few milliseconds so that keys and paints go on between
    // slices.
    constexpr qint64 kSliceNs = 5'000'000;
    QElapsedTimer clock;
    clock.start();
    const QTextDocument& document = m_host.documentText();
    const linechunks::SoftBreaks softBreaks(document);
    QTextBlock block = document.findBlockByNumber(m_nextBlock);
    // Where the text taken ends, for the changes made while the slices wait.
    const auto pause = [&] {
        m_nextBlock = block.isValid() ? block.blockNumber() : document.blockCount();
        m_takenTo = block.isValid() ? block.position() : document.characterCount();
    };
    for (int n = 0;; ++n) {
        const bool last = !block.isValid();
        if (last || m_piece.size() >= kPieceBytes) {
            pause();
            if (!handOver(last))
                return;
        }
        if (last) {
            finishCollecting();
            return;
        }
        if ((n & 63) == 63 && clock.nsecsElapsed() > kSliceNs) {
            pause();
            m_slice->start(0);
            return;
        }
        fileforms::exportBlock(
            softBreaks, block,
            [this](QStringView run) {
                // Encoded in place: no piece of text in between.
                const qsizetype at = m_piece.size();
                m_piece.resize(at + m_utf8.requiredSpace(run.size()));
                m_piece.truncate(m_utf8.appendToBuffer(m_piece.data() + at, run) - m_piece.data());
            },
            [this] { m_piece.append('\n'); });
        block = block.next();
    }
}

bool Recovery::handOver(bool last)
{
    {
        std::unique_lock lock(m_mutex);
        if (!m_streamOpen) {
            // The writing thread failed (and said so) or gave the copy up: the next pause
            // starts again, or the changes made while the copy was taken do.
            lock.unlock();
            m_collecting = false;
            stopCollecting();
            if (m_waiting.isValid())
                scheduleCopy();
            return false;
        }
        if (m_pieces.size() >= kPiecesAhead) {
            // The disk is slower than the slices: keys and paints go on meanwhile.
            m_waitingForRoom = true;
            m_slice->start(kRoomWaitMs);
            return false;
        }
        if (!m_piece.isEmpty())
            m_pieces.push_back(std::exchange(m_piece, QByteArray()));
        if (last)
            m_pieces.emplace_back(); // the end of the pass
    }
    m_wake.notify_all();
    m_waitingForRoom = false;
    return true;
}

void Recovery::discard()
{
    stopCollecting();
    m_idle->stop();
    m_waiting.invalidate();
    if (!m_copyQueued)
        return;
    m_copyQueued = false;
    queue({ Job::Kind::Remove, 0, {}, platform::CodePage::Windows1251, {} });
}

void Recovery::queue(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        // A copy replaced before its writing started takes no more pieces.
        if (m_next && m_next->kind == Job::Kind::Write && m_next->stream == m_stream) {
            m_streamOpen = false;
            m_pieces.clear();
        }
        m_next = std::move(job);
    }
    m_wake.notify_all();
}

void Recovery::waitIdle()
{
    while (m_collecting) {
        collectSlice();
        if (m_waitingForRoom) {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_pieces.size() < kPiecesAhead || !m_streamOpen; });
        }
    }
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return !m_next && !m_busy; });
}

void Recovery::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_next || m_stop; });
        if (!m_next)
            return; // stopping with nothing left to do
        const Job job = std::move(*m_next);
        m_next.reset();
        m_busy = true;
        lock.unlock();
        perform(job);
        lock.lock();
        m_busy = false;
        m_wake.notify_all();
    }
}

void Recovery::perform(const Job& job)
{
    if (job.kind == Job::Kind::Remove) {
        try {
            platform::PrivateFolder(kRecovery).remove(m_name);
        } catch (const platform::PlatformError&) {
            // a folder refused holds no copy of ours
        }
        return;
    }
    if (const auto& hook = beforeWriteHook())
        hook();
    // The folder is checked and the copy made new, private, every time: a folder that another
    // account owns or that is a link takes no copy.
    QString reason;
    try {
        writeCopy(job, platform::PrivateFolder(kRecovery));
    } catch (const CopyGivenUp&) {
        return; // the old copy, if any, stays until a newer one replaces it
    } catch (const platform::PlatformError& error) {
        reason = error.message();
    } catch (const std::bad_alloc&) {
        reason = platform::outOfMemory();
    }
    // Failed or written, the copy takes no more pieces: the slices stop handing them over.
    closeStream(job);
    // Editing goes on undisturbed without a copy; standard error says so once per run of failures.
    if (!reason.isEmpty() && !m_failing)
        std::fprintf(stderr, "tarv: no recovery copy of the unsaved text in %s: %s\n",
            qPrintable(folder()), qPrintable(reason));
    m_failing = !reason.isEmpty();
}

void Recovery::writeCopy(const Job& job, const platform::PrivateFolder& folder)
{
    // The next piece of this copy's text as the slices hand it over, null at the end of a pass.
    const auto take = [&] {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [&] { return m_stream != job.stream || !m_pieces.empty() || m_stop; });
        if (m_stream != job.stream || m_pieces.empty())
            throw CopyGivenUp();
        QByteArray piece = std::move(m_pieces.front());
        m_pieces.pop_front();
        lock.unlock();
        m_wake.notify_all(); // room for the next piece
        return piece;
    };
    // The text is written as it comes, after room for the header, which names its length and
    // checksum and is written last; the copy takes its name only once all of it is written
    // and synced.
    QCryptographicHash checksum(QCryptographicHash::Sha256);
    const qint64 headerSize
        = copyHeader(job.name, job.codePage, 0, QByteArray(64, '0'), job.disk).size();
    QByteArray piece; // the one being written, kept until the next is asked for
    platform::saveStateFileHeaded(
        folder, m_name, headerSize,
        [&](qint64 length) {
            return copyHeader(job.name, job.codePage, length, checksum.result().toHex(), job.disk);
        },
        [&]() -> QByteArrayView {
            piece = QByteArray();
            piece = take();
            checksum.addData(piece);
            return piece;
        });
}

void Recovery::closeStream(const Job& job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stream != job.stream)
            return;
        m_streamOpen = false;
        m_pieces.clear();
    }
    m_wake.notify_all();
}

struct Recovery::Found {
    QByteArray name;
    qint64 modifiedNs = 0;
};

std::vector<Recovery::Found> Recovery::leftovers(const platform::PrivateFolder& folder) const
{
    std::vector<Found> found;
    for (const QByteArray& name : folder.entries()) {
        const std::optional<platform::ProcessIdentity> writer = writerOf(name);
        if (!writer || writer->running())
            continue;
        // Only a copy of the user's that no other account may write is offered: one planted by
        // another account could put its text into the user's file.
        const int fd = folder.openFile(name);
        if (fd < 0) {
            if (errno != ENOENT)
                std::fprintf(stderr, "tarv: %s is not offered: %s\n",
                    qPrintable(folder.filePath(name)),
                    errno == EPERM ? "another account owns it or may write it"
                                   : std::strerror(errno));
            continue;
        }
        struct stat status = {};
        const bool known = ::fstat(fd, &status) == 0;
        ::close(fd);
        if (!known)
            continue;
        // An empty file is a copy killed before its first word was written.
        if (status.st_size == 0) {
            folder.remove(name);
            continue;
        }
        found.push_back(
            { name, qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec });
    }
    std::sort(found.begin(), found.end(),
        [](const Found& a, const Found& b) { return a.modifiedNs > b.modifiedNs; });
    return found;
}

void Recovery::offerUnfinishedSaves()
{
    for (const platform::UnfinishedSave& save : platform::unfinishedSaves()) {
        // Ended meanwhile by a save of its file: another one's old content put back.
        if (!platform::stillUnfinished(save))
            continue;
        const QString name = platform::displayPath(save.file);
        if (save.since == platform::SinceUnfinishedSave::Changed) {
            // The file was saved again after the save that did not finish: its old content is
            // older than the file's and is not offered back; the user may still look at it.
            const platform::MessageAnswer answer = platform::dialogs().askYesNo(
                m_host.dialogOwner(), m_host.dialogCaption(),
                QStringLiteral("Сохранение файла ") + name
                    + QStringLiteral(" не было завершено, но после этого файл был изменен, и "
                                     "его прежнее содержимое старше нынешнего. Копия прежнего "
                                     "содержимого сохранена как ")
                    + save.copy
                    + QStringLiteral(" . Удалить ее ?\n\nДа - удалить копию, Нет - спросить при "
                                     "следующем запуске."),
                platform::MessageAnswer::No);
            if (answer == platform::MessageAnswer::Yes)
                platform::dropUnfinishedSave(save);
            continue;
        }
        // A note of an earlier version kept nothing that tells whether the file was saved
        // again since: the question says so.
        const QString unknown = save.since == platform::SinceUnfinishedSave::NotKnown
            ? QStringLiteral("\n\nСохранялся ли файл после этого, неизвестно: если сохранялся, "
                             "прежнее содержимое заменит более новое.")
            : QString();
        const platform::MessageAnswer answer = platform::dialogs().askYesNoCancel(
            m_host.dialogOwner(), m_host.dialogCaption(),
            QStringLiteral("Сохранение файла ") + name
                + QStringLiteral(" не было завершено. Вернуть его прежнее содержимое ?") + unknown
                + QStringLiteral("\n\nДа - вернуть прежнее содержимое, Нет - оставить файл "
                                 "как есть и удалить копию прежнего содержимого, Отмена - "
                                 "спросить при следующем запуске."));
        if (answer == platform::MessageAnswer::Cancel)
            continue; // the copy waits, under this editor's name, for the next start
        if (answer == platform::MessageAnswer::No) {
            platform::dropUnfinishedSave(save);
            continue;
        }
        try {
            platform::restoreUnfinishedSave(save);
        } catch (const platform::PlatformError& error) {
            platform::dialogs().errorBox(m_host.dialogOwner(), m_host.dialogCaption(),
                QStringLiteral("Прежнее содержимое файла ") + name
                    + QStringLiteral(" вернуть не удалось: ") + error.message()
                    + QStringLiteral(". Оно сохранено как ") + save.copy + QStringLiteral(" ."));
            continue;
        }
        m_host.fileContentRestored(save.file);
    }
}

void Recovery::offerLeftovers()
{
    offerUnfinishedSaves();
    std::optional<platform::PrivateFolder> folder;
    try {
        folder.emplace(kRecovery);
    } catch (const platform::PlatformError& error) {
        std::fprintf(stderr, "tarv: no recovery copies are offered from %s: %s\n",
            qPrintable(Recovery::folder()), qPrintable(error.message()));
        return;
    }
    const QString name = m_host.documentName();
    const QString onlyFor = name == QLatin1String("NoName") ? QString() : name;
    const QByteArray offered = platform::ProcessIdentity::self().stem() + ".offer";
    for (const Found& leftover : leftovers(*folder)) {
        if (!onlyFor.isEmpty()) {
            const std::optional<Copy> peek = readCopy(*folder, leftover.name);
            if (!peek || peek->name != onlyFor)
                continue;
        }
        // Taken by its new name, so that another editor starting now never offers it too.
        if (folder->rename(leftover.name, offered) != 0)
            continue;
        if (offer(*folder, leftover.name, offered))
            return;
    }
}

bool Recovery::offer(
    const platform::PrivateFolder& folder, const QByteArray& leftover, const QByteArray& offered)
{
    const std::optional<Copy> copy = readCopy(folder, offered);
    if (!copy) {
        const QByteArray aside = leftover + ".damaged";
        folder.rename(offered, aside);
        platform::dialogs().errorBox(m_host.dialogOwner(), m_host.dialogCaption(),
            QStringLiteral("Копия несохраненного текста повреждена или неполна и не может "
                           "быть восстановлена. Она сохранена как ")
                + folder.filePath(aside) + QStringLiteral(" ."));
        return false;
    }
    const QString when
        = copy->written.toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    // A file changed since the text was read from it or stored into it (saved anew after the
    // copy, say) holds what the copy lacks: the question says so. A text brought back still
    // keeps the file's identity of then, so that saving it asks before it replaces the file.
    const std::optional<platform::FileIdentity> now
        = copy->name == QLatin1String("NoName") ? std::nullopt : platform::fileIdentity(copy->name);
    QString changed;
    if (now && (!copy->disk || !platform::sameFileState(*copy->disk, *now))) {
        changed = QStringLiteral("\n\nФайл изменен ")
            + QDateTime::fromSecsSinceEpoch(now->modifiedSeconds)
                  .toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
            + QStringLiteral(", после того как этот текст был открыт или сохранен: в копии нет "
                             "этих изменений.");
    }
    const platform::MessageAnswer answer
        = platform::dialogs().askYesNoCancel(m_host.dialogOwner(), m_host.dialogCaption(),
            QStringLiteral("Восстановить несохраненный текст ") + nameOfDocument(copy->name)
                + QStringLiteral(" от ") + when + QStringLiteral(" ?") + changed
                + QStringLiteral("\n\nДа - вернуть текст в окно, Нет - удалить копию, "
                                 "Отмена - спросить при следующем запуске."));
    if (answer == platform::MessageAnswer::Cancel)
        return true; // the copy waits, under this editor's name, for the next start
    if (answer == platform::MessageAnswer::No) {
        folder.remove(offered);
        return false;
    }
    m_host.restoreText(copy->name, copy->codePage, copy->text);
    m_diskWatch.adopt(copy->name, copy->disk);
    // The question has just said that the file changed: the window becoming active does not ask
    // about the same change again (a save still does).
    if (!changed.isEmpty())
        m_diskWatch.told(copy->name);
    // The copy becomes this editor's own, until the restored text is saved or given up.
    if (folder.rename(offered, m_name) == 0)
        m_copyQueued = true;
    return true;
}
