// Recovery copies of unsaved text, written in idle time on a thread of their own, found again at
// the next start.
#include "recovery/recovery.h"

#include "document/file_forms.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/file_names.h"
#include "platform/safe_save.h"
#include "recovery/disk_watch.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QSysInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

QByteArray readSmallFile(const char* path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// When a process started, in clock ticks since boot: with the boot and the host, it tells the
// process apart from a later one that got the same process id. Empty when it is not running.
QByteArray startTicks(qint64 pid)
{
    const QByteArray stat = readSmallFile(QByteArray("/proc/" + QByteArray::number(pid) + "/stat"));
    // The command name in parentheses may hold blanks; the fields after it are plain numbers.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // The start time is field 22 of the line; the state, field 3, comes first after the name.
    return fields.size() > 19 ? fields[19] : QByteArray();
}

// Who writes a copy: this process on this boot of this machine.
struct Writer {
    qint64 pid = 0;
    QByteArray started;
    QByteArray boot;
    QByteArray host;

    static const Writer& self()
    {
        static const Writer writer { qint64(::getpid()), startTicks(::getpid()),
            readSmallFile("/proc/sys/kernel/random/boot_id"),
            QSysInfo::machineHostName().toUtf8().toPercentEncoding() };
        return writer;
    }
    QString fileStem() const
    {
        return QString::fromLatin1(
            QByteArray::number(pid) + '-' + started + '-' + boot + '@' + host);
    }
    // Whether the writer still runs, as far as this machine can tell: a copy from another
    // machine sharing the home folder is never taken for abandoned.
    bool running() const
    {
        const Writer& me = self();
        if (host != me.host)
            return true;
        if (boot != me.boot)
            return false;
        return startTicks(pid) == started;
    }
};

// The names of copies: "PID-START-BOOT@HOST.copy" written by that process, ".offer" while the
// process offers it to its user; ".damaged" is a copy kept aside, never offered again.
const QRegularExpression& copyName()
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d+)-(\\d+)-([0-9a-fA-F-]*)@([^/]*)\\.(copy|offer)$"));
    return pattern;
}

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

QByteArray identityText(const std::optional<platform::FileIdentity>& disk)
{
    if (!disk)
        return "none";
    return QByteArray::number(disk->size) + ' ' + QByteArray::number(disk->modifiedSeconds) + ' '
        + QByteArray::number(disk->modifiedNanoseconds) + ' ' + QByteArray::number(disk->device)
        + ' ' + QByteArray::number(disk->inode);
}

std::optional<platform::FileIdentity> identityFrom(const QByteArray& text, bool* ok)
{
    *ok = true;
    if (text == "none")
        return std::nullopt;
    const QList<QByteArray> parts = text.split(' ');
    *ok = parts.size() == 5;
    if (!*ok)
        return std::nullopt;
    qint64 numbers[5] = {};
    for (int i = 0; i < 5 && *ok; ++i)
        numbers[i] = parts[i].toLongLong(ok);
    return platform::FileIdentity { numbers[0], numbers[1], numbers[2], quint64(numbers[3]),
        quint64(numbers[4]) };
}

// The copy's header, which names the body's length and checksum; the body follows it.
QByteArray copyHeader(const QByteArray& name, platform::CodePage codePage, qint64 length,
    const QByteArray& checksum, const std::optional<platform::FileIdentity>& disk)
{
    const Writer& me = Writer::self();
    QByteArray bytes = kMagic + '\n';
    bytes += "name=" + name.toPercentEncoding() + '\n';
    bytes += "codepage=" + platform::codePageKey(codePage) + '\n';
    bytes += "written=" + QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toLatin1()
        + '\n';
    bytes += "pid=" + QByteArray::number(me.pid) + '\n';
    bytes += "started=" + me.started + '\n';
    bytes += "boot=" + me.boot + '\n';
    bytes += "host=" + me.host + '\n';
    bytes += "disk=" + identityText(disk) + '\n';
    bytes += "length=" + QByteArray::number(length) + '\n';
    bytes += "sha256=" + checksum + '\n';
    bytes += '\n';
    return bytes;
}

std::optional<Copy> readCopy(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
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
    copy.disk = identityFrom(fields.value("disk"), &ok);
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

// Creates a folder and its missing parents, private to the user. 0 or the error.
int makeFolders(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0700) == 0 || errno == EEXIST)
        return 0;
    const qsizetype slash = path.lastIndexOf('/');
    if (errno != ENOENT || slash <= 0)
        return errno;
    if (const int error = makeFolders(path.first(slash)))
        return error;
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST ? 0 : errno;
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
    , m_path(folder() + QLatin1Char('/') + Writer::self().fileStem() + QStringLiteral(".copy"))
{
    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    connect(m_idle, &QTimer::timeout, this, &Recovery::writeNow);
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

void Recovery::noteChange()
{
    // The only work on the typing path: the idle timer starts again, unless the oldest change
    // not yet in a copy has waited long enough. Text taken before this change is out of date.
    if (m_collecting)
        stopCollecting();
    if (!m_waiting.isValid())
        m_waiting.start();
    if (!m_idle->isActive() || m_waiting.elapsed() < kLongestWaitMs)
        m_idle->start(kIdleMs);
}

void Recovery::writeNow()
{
    m_idle->stop();
    m_waiting.invalidate();
    if (!m_host.documentModified())
        return;
    m_host.documentText(); // any loading in parts finishes first
    stopCollecting();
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
    m_pass = Pass::Measure;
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
    m_nextBlock = 0;
    m_piece = QByteArray();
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
    for (int n = 0;; ++n) {
        const bool last = !block.isValid();
        if (last || m_piece.size() >= kPieceBytes) {
            m_nextBlock = last ? document.blockCount() : block.blockNumber();
            if (!handOver(last))
                return;
        }
        if (last && m_pass == Pass::Stream) {
            m_collecting = false; // the copy is whole: its writer goes on alone
            stopCollecting();
            return;
        }
        if (last) {
            m_pass = Pass::Stream;
            block = document.firstBlock();
            continue;
        }
        if ((n & 63) == 63 && clock.nsecsElapsed() > kSliceNs) {
            m_nextBlock = block.blockNumber();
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
            // starts again.
            lock.unlock();
            m_collecting = false;
            stopCollecting();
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
    const QByteArray path = platform::nativePath(m_path);
    if (job.kind == Job::Kind::Remove) {
        ::unlink(path.constData());
        return;
    }
    if (const auto& hook = beforeWriteHook())
        hook();
    // The copy is made private before it holds a word: the save keeps the mode of the file it
    // replaces. A kill right here leaves an empty file, which holds nothing to recover.
    QString reason;
    if (const int error = makeFolders(platform::nativePath(folder())))
        reason = QString::fromLocal8Bit(std::strerror(error));
    if (reason.isEmpty()) {
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        try {
            writeCopy(job);
        } catch (const CopyGivenUp&) {
            return; // the old copy, if any, stays until a newer one replaces it
        } catch (const platform::PlatformError& error) {
            reason = error.message();
        } catch (const std::bad_alloc&) {
            reason = platform::outOfMemory();
        }
    }
    // Failed or written, the copy takes no more pieces: the slices stop handing them over.
    closeStream(job);
    // Editing goes on undisturbed without a copy; standard error says so once per run of failures.
    if (!reason.isEmpty() && !m_failing)
        std::fprintf(stderr, "tarv: no recovery copy of the unsaved text in %s: %s\n",
            qPrintable(folder()), qPrintable(reason));
    m_failing = !reason.isEmpty();
}

void Recovery::writeCopy(const Job& job)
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
    // The first pass gives the header's length and checksum, which come ahead of the text.
    QCryptographicHash measured(QCryptographicHash::Sha256);
    qint64 length = 0;
    for (QByteArray piece = take(); !piece.isNull(); piece = take()) {
        measured.addData(piece);
        length += piece.size();
    }
    const QByteArray checksum = measured.result().toHex();
    const QByteArray header = copyHeader(job.name, job.codePage, length, checksum, job.disk);
    // The second is written as it comes; the copy takes its name only once all of it is
    // written and synced.
    bool headerGiven = false;
    QByteArray piece; // the one being written, kept until the next is asked for
    QCryptographicHash written(QCryptographicHash::Sha256);
    platform::saveFileStream(m_path, header.size() + length, [&]() -> QByteArrayView {
        if (!headerGiven) {
            headerGiven = true;
            return header;
        }
        piece = QByteArray();
        piece = take();
        if (!piece.isNull()) {
            written.addData(piece);
            return piece;
        }
        // A text other than the one measured would make a copy that reads as damaged.
        if (written.result().toHex() != checksum)
            throw platform::PlatformError(
                QStringLiteral("the text changed while it was being copied"));
        return {};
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
    QString path;
    QDateTime modified;
};

std::vector<Recovery::Found> Recovery::leftovers() const
{
    std::vector<Found> found;
    const QDir dir(folder());
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = copyName().match(info.fileName());
        if (!match.hasMatch())
            continue;
        const Writer writer { match.captured(1).toLongLong(), match.captured(2).toLatin1(),
            match.captured(3).toLatin1(), match.captured(4).toLatin1() };
        if (writer.running())
            continue;
        // An empty file is a copy killed before its first word was written.
        if (info.size() == 0) {
            QFile::remove(info.filePath());
            continue;
        }
        found.push_back({ info.filePath(), info.lastModified() });
    }
    std::sort(found.begin(), found.end(),
        [](const Found& a, const Found& b) { return a.modified > b.modified; });
    return found;
}

void Recovery::offerLeftovers()
{
    const QString name = m_host.documentName();
    const QString onlyFor = name == QLatin1String("NoName") ? QString() : name;
    const QString offered
        = folder() + QLatin1Char('/') + Writer::self().fileStem() + QStringLiteral(".offer");
    for (const Found& leftover : leftovers()) {
        if (!onlyFor.isEmpty()) {
            const std::optional<Copy> peek = readCopy(leftover.path);
            if (!peek || peek->name != onlyFor)
                continue;
        }
        // Taken by its new name, so that another editor starting now never offers it too.
        if (::rename(platform::nativePath(leftover.path).constData(),
                platform::nativePath(offered).constData())
            != 0)
            continue;
        if (offer(leftover.path, offered))
            return;
    }
}

bool Recovery::offer(const QString& leftover, const QString& offered)
{
    const std::optional<Copy> copy = readCopy(offered);
    if (!copy) {
        const QString aside = leftover + QStringLiteral(".damaged");
        ::rename(
            platform::nativePath(offered).constData(), platform::nativePath(aside).constData());
        platform::dialogs().errorBox(m_host.dialogOwner(), m_host.dialogCaption(),
            QStringLiteral("Копия несохраненного текста повреждена или неполна и не может "
                           "быть восстановлена. Она сохранена как ")
                + aside + QStringLiteral(" ."));
        return false;
    }
    const QString when
        = copy->written.toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    const platform::MessageAnswer answer
        = platform::dialogs().askYesNoCancel(m_host.dialogOwner(), m_host.dialogCaption(),
            QStringLiteral("Восстановить несохраненный текст ") + nameOfDocument(copy->name)
                + QStringLiteral(" от ") + when
                + QStringLiteral(" ?\n\nДа - вернуть текст в окно, Нет - удалить копию, "
                                 "Отмена - спросить при следующем запуске."));
    if (answer == platform::MessageAnswer::Cancel)
        return true; // the copy waits, under this editor's name, for the next start
    if (answer == platform::MessageAnswer::No) {
        QFile::remove(offered);
        return false;
    }
    m_host.restoreText(copy->name, copy->codePage, copy->text);
    m_diskWatch.adopt(copy->name, copy->disk);
    // The copy becomes this editor's own, until the restored text is saved or given up.
    if (::rename(
            platform::nativePath(offered).constData(), platform::nativePath(m_path).constData())
        == 0)
        m_copyQueued = true;
    return true;
}
