// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a large file in parts, in idle time.
#include "document/part_loader.h"

#include "document/line_chunks.h"
#include "platform/errors.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <cstring>
#include <limits>
#include <new>

namespace {

// A file loaded in parts keeps up to this many lines, and about this many characters, in one
// block, the lines separated by line separators. Each block costs the document about 350 bytes
// (its layout object, fragment and font data): at this size about 4 % of the text's own memory.
// Larger blocks cost more than they save: each part appended lays out the last block, and a
// resize with word wrap on the blocks on screen.
constexpr TextPacking kPacking { 128, 4096 };
// Files larger than this show their window with the first part and take in the rest in idle
// time: building the document costs about 40 ns per character.
constexpr qsizetype kLoadInPartsFrom = 400'000;
constexpr qsizetype kFirstPart = 100'000;
// Each part appended costs the widget a look at the last page; parts of this size in slices of
// 40 ms keep that small while the window still repaints and scrolls between slices.
constexpr qsizetype kPart = 262'144;
constexpr int kSliceMs = 40;
// A file read part by part is read at least this much at a time; more where the next part needs
// it (a line that may be very long, whose end the part must know).
constexpr qint64 kWindowBytes = qint64(1) << 20;
// How far beyond a part's nominal end its line is looked for before the window grows.
constexpr qint64 kLineLookahead = 65'536;
constexpr qint64 kUnknownEnd = std::numeric_limits<qint64>::max();
// The text read again is decoded in parts of this size, each ending after a line feed.
constexpr qint64 kAgainPart = qint64(4) << 20;

// The start of the first line feed at or after `from`, or -1: a byte 0A, or in UTF-16 a whole
// code unit 0A 00 (00 0A big endian), which starts at an even offset (the mark, where there is
// one, is a unit too). Any other match is half of two other units.
qsizetype lineFeedFrom(QByteArrayView bytes, qsizetype from, const LineFeeds& feeds)
{
    if (feeds.unit == 1)
        return bytes.indexOf('\n', from);
    const QByteArrayView unit(feeds.bigEndian ? "\0\n" : "\n\0", 2);
    qsizetype at = bytes.indexOf(unit, from + (from & 1));
    while (at >= 0 && (at & 1) != 0)
        at = bytes.indexOf(unit, at + 1);
    return at;
}

// The start of the last line feed that starts at or before `at`, or -1.
qsizetype lineFeedUpTo(QByteArrayView bytes, qsizetype at, const LineFeeds& feeds)
{
    if (at < 0)
        return -1;
    if (feeds.unit == 1)
        return bytes.lastIndexOf('\n', at);
    const QByteArrayView unit(feeds.bigEndian ? "\0\n" : "\n\0", 2);
    qsizetype found = bytes.lastIndexOf(unit, at - (at & 1));
    while (found >= 0 && (found & 1) != 0)
        found = found > 0 ? bytes.lastIndexOf(unit, found - 1) : -1;
    return found;
}

// The end of a part of the file's bytes: just after the first line feed at or after `from`, so
// that no part ends inside a CR LF pair.
qsizetype partEnd(QByteArrayView bytes, qsizetype from, const LineFeeds& feeds)
{
    if (from >= bytes.size())
        return bytes.size();
    const qsizetype lineFeed = lineFeedFrom(bytes, from, feeds);
    return lineFeed < 0 ? bytes.size() : lineFeed + feeds.unit;
}

// The end of the part shown at once: whole lines, and none that runs on far beyond the part's
// size. Such a long line comes with the parts that follow, once the window has its size: laid
// out before, it would be laid out again at the window's real width.
qsizetype firstPartEnd(QByteArrayView bytes, const LineFeeds& feeds)
{
    const qsizetype end = partEnd(bytes, kFirstPart, feeds);
    if (end - kFirstPart <= kPart)
        return end;
    const qsizetype lineFeed = lineFeedUpTo(bytes, kFirstPart, feeds);
    return lineFeed < 0 ? 0 : lineFeed + feeds.unit;
}

// Where a slice of a very long line that should end at `end` can end: never inside a UTF-8
// sequence (before a byte that continues one) nor a UTF-16 code unit, nor between CR and LF.
// (A UTF-16 character of two units cut in the middle waits in the decoder for its second.)
qsizetype sliceEnd(QByteArrayView bytes, qsizetype end, qsizetype limit, const LineFeeds& feeds)
{
    end = qMin(end, limit);
    if (feeds.unit == 2) {
        end = qMin(end + (end & 1), limit);
        const qsizetype low = feeds.bigEndian ? end - 1 : end - 2;
        if (end < limit && end >= 2 && bytes[low] == '\r'
            && bytes[low + (feeds.bigEndian ? -1 : 1)] == 0)
            end += 2;
        return end;
    }
    for (int i = 0; i < 3 && end < limit && (uchar(bytes[end]) & 0xC0) == 0x80; ++i)
        ++end;
    if (end < limit && bytes[end - 1] == '\r')
        ++end;
    return end;
}

} // namespace

PartLoader::PartLoader(QTextDocument* document, std::function<bool()> windowShown, QObject* parent)
    : QObject(parent)
    , m_document(document)
    , m_windowShown(std::move(windowShown))
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &PartLoader::loadNextPart);
}

PartLoader::FirstPart PartLoader::begin(QByteArray bytes, std::shared_ptr<PlainFile> file,
    const std::optional<platform::ChosenReading>& reading)
{
    stop();
    if (!file && bytes.size() < kLoadInPartsFrom) {
        const fileforms::CodePage codePage
            = reading ? reading->codePage : platform::detectCodePage(bytes);
        const bool markFirst = !reading || reading->markFirst;
        return { fileforms::TextDecoder(codePage, std::nullopt, markFirst).decode(bytes, true),
            false, codePage };
    }
    m_file = std::move(file);
    m_size = m_file ? m_file->size() : bytes.size();
    m_window = m_file ? QByteArray() : std::move(bytes);
    m_windowStart = 0;
    m_offset = 0;
    m_longLineEnd = 0;
    m_readError.clear();
    // The first part, and a part beyond it: firstPartEnd() looks that far.
    fillWindow(kFirstPart + kPart + kLineLookahead);
    // The parts are decoded as they go in: the file's bytes take half the memory of its text.
    if (reading) {
        m_decoder = fileforms::TextDecoder(reading->codePage, kPacking, reading->markFirst);
    } else if (m_file) {
        const std::shared_ptr<PlainFile> source = m_file;
        m_decoder = fileforms::TextDecoder::deciding(
            m_window, [source] { return source->judgeSingleByte(); }, kPacking);
    } else {
        m_decoder = fileforms::TextDecoder::deciding(m_window, kPacking);
    }
    // UTF-16 is decided at once, from its mark: its parts end after a line feed's unit.
    const fileforms::CodePage codePage = m_decoder.codePage();
    const bool utf16 = platform::isUtf16(codePage);
    m_lineFeeds = { utf16 ? 2 : 1, codePage == fileforms::CodePage::Utf16Be };
    const qsizetype first = firstPartEnd(m_window, m_lineFeeds);
    const bool whole = first == m_size;
    QString text = m_decoder.decode(QByteArrayView(m_window).first(first), whole);
    if (m_decoder.readAgain())
        text = m_decoder.decode(QByteArrayView(m_window).first(first), whole);
    // A UTF-8 file's parts hold about as many characters as a Windows-1251 file's: a part's cost
    // is in its characters, and each part costs a look at the last page besides.
    m_partBytes = kPart;
    if (m_decoder.codePage() != fileforms::CodePage::Windows1251 && !text.isEmpty())
        m_partBytes = qMax(kPart, qsizetype(double(kPart) * double(first) / double(text.size())));
    FirstPart part { std::move(text), true, m_decoder.codePage() };
    m_offset = first;
    if (m_offset == m_size)
        stop();
    return part;
}

void PartLoader::fillWindow(qint64 to)
{
    to = qMin(to, m_size);
    const qint64 windowEnd = m_windowStart + m_window.size();
    if (!m_file || (m_windowStart <= m_offset && windowEnd >= to))
        return;
    // The bytes from the next part on that the window holds stay; the rest is read after them.
    const qint64 kept
        = m_windowStart <= m_offset && m_offset < windowEnd ? windowEnd - m_offset : 0;
    if (kept > 0)
        std::memmove(m_window.data(), m_window.constData() + (m_offset - m_windowStart), kept);
    const qint64 end = qMin(m_size, qMax(to, m_offset + kWindowBytes));
    if (m_window.capacity() < end - m_offset)
        m_window.reserve(end - m_offset); // no room to grow: the window's size is what it needs
    m_window.resize(end - m_offset);
    m_windowStart = m_offset;
    m_file->readInto(m_window.data() + kept, m_offset + kept, end - m_offset - kept);
}

void PartLoader::run()
{
    if (!isLoading() || m_timer->isActive())
        return;
    // Taking in the rest is not an editing action: it leaves nothing to undo.
    m_document->setUndoRedoEnabled(false);
    qApp->installEventFilter(this);
    m_clock.start();
    m_timer->start(0);
}

void PartLoader::stop()
{
    if (!isLoading())
        return;
    m_timer->stop();
    // What the file's reading held goes: the text is in the document.
    m_file.reset();
    m_window = QByteArray();
    m_windowStart = 0;
    m_size = 0;
    m_offset = 0;
    m_longLineEnd = 0;
    m_decoder = fileforms::TextDecoder(); // and what its decision would have read
    qApp->removeEventFilter(this);
}

qint64 PartLoader::nextPartEnd(qint64 partBytes)
{
    // Positions in the window, which holds the part and the rest of its last line, or a very
    // long line's worth after it, or the rest of the file.
    fillWindow(m_offset + partBytes + kLineLookahead);
    // The line feed after the part's nominal end, in the window; -1 where there is none.
    qsizetype lineFeed = -1;
    if (m_longLineEnd <= m_offset && m_offset + partBytes < m_size) {
        lineFeed = lineFeedFrom(m_window, m_offset + partBytes - m_windowStart, m_lineFeeds);
        if (lineFeed < 0) {
            fillWindow(m_offset + partBytes + linechunks::kChunkedFromBytes + 4);
            lineFeed = lineFeedFrom(m_window, m_offset + partBytes - m_windowStart, m_lineFeeds);
        }
    }
    const QByteArrayView bytes(m_window);
    const qint64 base = m_windowStart;
    const qsizetype from = m_offset - base;
    const qsizetype size = bytes.size();
    const bool fileEnd = base + size == m_size;
    if (m_longLineEnd > m_offset) {
        if (m_longLineEnd == kUnknownEnd) {
            const qsizetype lineFeed = lineFeedFrom(bytes, from, m_lineFeeds);
            if (lineFeed >= 0)
                m_longLineEnd = base + lineFeed + m_lineFeeds.unit;
            else if (fileEnd)
                m_longLineEnd = m_size;
        }
        const qsizetype limit = m_longLineEnd == kUnknownEnd ? size : m_longLineEnd - base;
        return base + sliceEnd(bytes, from + partBytes, limit, m_lineFeeds);
    }
    // The end of the line that holds the part's nominal end; past the window where the window
    // holds no line feed after it (a very long line).
    const bool endKnown = lineFeed >= 0 || fileEnd;
    const qsizetype end = lineFeed >= 0 ? lineFeed + m_lineFeeds.unit : size;
    // Every line of the part but its last ends before the part's size: only the last can be
    // very long. The part then ends before it, or, when it starts the part, inside it.
    const qsizetype nominal = qMin<qsizetype>(from + partBytes, size);
    const qsizetype lastFeed = lineFeedUpTo(bytes, nominal - m_lineFeeds.unit, m_lineFeeds);
    qsizetype lastStart = lastFeed < 0 ? 0 : lastFeed + m_lineFeeds.unit;
    if (lastStart < from)
        lastStart = from;
    if (endKnown && end - lastStart < linechunks::kChunkedFromBytes)
        return base + end;
    if (lastStart > from)
        return base + lastStart;
    m_longLineEnd = endKnown ? base + end : kUnknownEnd;
    Q_EMIT chunkedLine();
    return base + sliceEnd(bytes, from + partBytes, end, m_lineFeeds);
}

QString PartLoader::decodeAgain(qint64 end)
{
    if (!m_file)
        return m_decoder.decode(QByteArrayView(m_window).first(end));
    // Only a file first taken for UTF-8 is read again, in a single-byte code page: a part may
    // end anywhere but between CR and LF.
    QString text;
    for (qint64 at = 0; at < end;) {
        QByteArray part = m_file->read(at, qMin(kAgainPart, end - at));
        if (at + part.size() < end) {
            const qsizetype lineFeed = part.lastIndexOf('\n');
            if (lineFeed >= 0)
                part.truncate(lineFeed + 1);
            else if (part.endsWith('\r'))
                part.chop(1);
        }
        at += part.size();
        text += m_decoder.decode(part);
    }
    return text;
}

void PartLoader::appendPart(qint64 end)
{
    const bool longPart = end - m_offset > 4 * m_partBytes;
    const bool chunked = m_longLineEnd > m_offset;
    // The busy cursor goes when the part is in, also when memory runs out on the way.
    struct BusyCursor {
        bool shown;
        ~BusyCursor()
        {
            if (shown)
                QGuiApplication::restoreOverrideCursor();
        }
    } busy { longPart };
    if (longPart)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // A part starts a new line (the text so far ends with a line break, an empty last block),
    // except a slice of a very long line, which goes on with the line.
    const fileforms::CodePage before = m_decoder.codePage();
    const QString text = m_decoder.decode(
        QByteArrayView(m_window).sliced(m_offset - m_windowStart, end - m_offset), end == m_size);
    m_offset = end;
    if (m_decoder.readAgain()) {
        m_partBytes = kPart;
        Q_EMIT readAgain(decodeAgain(end));
    } else {
        QTextCursor cursor(m_document);
        cursor.movePosition(QTextCursor::End);
        const int start = cursor.position();
        Q_EMIT aboutToAppend();
        if (chunked)
            linechunks::insertChunked(cursor, text);
        else
            cursor.insertText(text);
        Q_EMIT appended(start, longPart);
    }
    if (m_decoder.codePage() != before)
        Q_EMIT codePageChanged(m_decoder.codePage());
}

template <typename Load> bool PartLoader::guarded(Load&& load)
{
    try {
        load();
        return true;
    } catch (const std::bad_alloc&) {
        m_readError.clear();
    } catch (const platform::PlatformError& error) {
        m_readError = error.message();
    }
    stop();
    m_document->setUndoRedoEnabled(true);
    return false;
}

void PartLoader::loadNextPart()
{
    if (!isLoading())
        return;
    // The window shows what it has first; a window that is not shown (or never exposed, as a
    // minimised one) waits no longer than a moment.
    if (!m_windowShown() && m_clock.elapsed() < 300) {
        m_timer->start(10);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    if (!guarded([&] {
            while (m_offset < m_size && timer.elapsed() < kSliceMs)
                appendPart(nextPartEnd(m_partBytes));
        })) {
        Q_EMIT failed();
        return;
    }
    if (m_offset < m_size) {
        Q_EMIT progress(int(m_offset * 100 / m_size));
        m_timer->start(0);
    } else {
        endLoading();
    }
}

bool PartLoader::finish()
{
    if (!isLoading())
        return true;
    m_timer->stop();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // In parts no larger than a very long line, so that every such line is found and cut.
    const bool whole = guarded([&] {
        while (m_offset < m_size)
            appendPart(nextPartEnd(linechunks::kChunkedFromBytes));
    });
    QGuiApplication::restoreOverrideCursor();
    if (whole)
        endLoading();
    return whole;
}

void PartLoader::endLoading()
{
    stop();
    m_document->setUndoRedoEnabled(true);
    Q_EMIT progress(100);
    Q_EMIT finished();
}

bool PartLoader::eventFilter(QObject* watched, QEvent* event)
{
    // Whatever the user does while the rest of a file is still coming in sees the whole text.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::Close:
    case QEvent::Drop:
        if (!finish())
            Q_EMIT failed();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
