// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a large file in parts, in idle time.
#include "document/part_loader.h"

#include "document/line_chunks.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <new>

namespace {

// A file loaded in parts keeps up to this many lines, and about this many characters, in one
// block, the lines separated by line separators.
constexpr TextPacking kPacking { 64, 2048 };
// Files larger than this show their window with the first part and take in the rest in idle
// time: building the document costs about 40 ns per character.
constexpr qsizetype kLoadInPartsFrom = 400'000;
constexpr qsizetype kFirstPart = 100'000;
// Each part appended costs the widget a look at the last page; parts of this size in slices of
// 40 ms keep that small while the window still repaints and scrolls between slices.
constexpr qsizetype kPart = 262'144;
constexpr int kSliceMs = 40;

// The start of the first line feed at or after `from`, or -1: a byte 0A, or in UTF-16 a whole
// code unit 0A 00 (00 0A big endian), which starts at an even offset (the mark, where there is
// one, is a unit too). Any other match is half of two other units.
qsizetype lineFeedFrom(const QByteArray& bytes, qsizetype from, const LineFeeds& feeds)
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
qsizetype lineFeedUpTo(const QByteArray& bytes, qsizetype at, const LineFeeds& feeds)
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
qsizetype partEnd(const QByteArray& bytes, qsizetype from, const LineFeeds& feeds)
{
    if (from >= bytes.size())
        return bytes.size();
    const qsizetype lineFeed = lineFeedFrom(bytes, from, feeds);
    return lineFeed < 0 ? bytes.size() : lineFeed + feeds.unit;
}

// The end of the part shown at once: whole lines, and none that runs on far beyond the part's
// size. Such a long line comes with the parts that follow, once the window has its size: laid
// out before, it would be laid out again at the window's real width.
qsizetype firstPartEnd(const QByteArray& bytes, const LineFeeds& feeds)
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
qsizetype sliceEnd(const QByteArray& bytes, qsizetype end, qsizetype limit, const LineFeeds& feeds)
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

PartLoader::FirstPart PartLoader::begin(
    QByteArray bytes, const std::optional<platform::ChosenReading>& reading)
{
    stop();
    if (bytes.size() < kLoadInPartsFrom) {
        const fileforms::CodePage codePage
            = reading ? reading->codePage : platform::detectCodePage(bytes);
        const bool markFirst = !reading || reading->markFirst;
        return { fileforms::TextDecoder(codePage, std::nullopt, markFirst).decode(bytes), false,
            codePage };
    }
    // The parts are decoded as they go in: the file's bytes take half the memory of its text.
    m_decoder = reading ? fileforms::TextDecoder(reading->codePage, kPacking, reading->markFirst)
                        : fileforms::TextDecoder::deciding(bytes, kPacking);
    // UTF-16 is decided at once, from the whole file: its parts end after a line feed's unit.
    const fileforms::CodePage codePage = m_decoder.codePage();
    const bool utf16
        = codePage == fileforms::CodePage::Utf16Le || codePage == fileforms::CodePage::Utf16Be;
    m_lineFeeds = { utf16 ? 2 : 1, codePage == fileforms::CodePage::Utf16Be };
    const qsizetype first = firstPartEnd(bytes, m_lineFeeds);
    QString text = m_decoder.decode(QByteArrayView(bytes).first(first));
    if (m_decoder.readAgain())
        text = m_decoder.decode(QByteArrayView(bytes).first(first));
    // A UTF-8 file's parts hold about as many characters as a Windows-1251 file's: a part's cost
    // is in its characters, and each part costs a look at the last page besides.
    m_partBytes = kPart;
    if (m_decoder.codePage() != fileforms::CodePage::Windows1251 && !text.isEmpty())
        m_partBytes = qMax(kPart, qsizetype(double(kPart) * double(first) / double(text.size())));
    FirstPart part { std::move(text), true, m_decoder.codePage() };
    if (first < bytes.size()) {
        m_pending = std::move(bytes);
        m_pendingOffset = first;
    }
    return part;
}

void PartLoader::run()
{
    if (m_pending.isEmpty() || m_timer->isActive())
        return;
    // Taking in the rest is not an editing action: it leaves nothing to undo.
    m_document->setUndoRedoEnabled(false);
    qApp->installEventFilter(this);
    m_clock.start();
    m_timer->start(0);
}

void PartLoader::stop()
{
    if (m_pending.isEmpty())
        return;
    m_timer->stop();
    m_pending.clear();
    m_pendingOffset = 0;
    m_longLineEnd = 0;
    qApp->removeEventFilter(this);
}

qsizetype PartLoader::nextPartEnd(qsizetype partBytes)
{
    const qsizetype from = m_pendingOffset;
    const qsizetype size = m_pending.size();
    if (m_longLineEnd > from)
        return sliceEnd(m_pending, from + partBytes, m_longLineEnd, m_lineFeeds);
    const qsizetype end = partEnd(m_pending, from + partBytes, m_lineFeeds);
    // Every line of the part but its last ends before the part's size: only the last can be
    // very long. The part then ends before it, or, when it starts the part, inside it.
    const qsizetype nominal = qMin(from + partBytes, size);
    const qsizetype lastFeed = lineFeedUpTo(m_pending, nominal - m_lineFeeds.unit, m_lineFeeds);
    qsizetype lastStart = lastFeed < 0 ? 0 : lastFeed + m_lineFeeds.unit;
    if (lastStart < from)
        lastStart = from;
    if (end - lastStart < linechunks::kChunkedFromBytes)
        return end;
    if (lastStart > from)
        return lastStart;
    m_longLineEnd = end;
    Q_EMIT chunkedLine();
    return sliceEnd(m_pending, from + partBytes, m_longLineEnd, m_lineFeeds);
}

void PartLoader::appendPart(qsizetype end)
{
    const bool longPart = end - m_pendingOffset > 4 * m_partBytes;
    const bool chunked = m_longLineEnd > m_pendingOffset;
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
        QByteArrayView(m_pending).sliced(m_pendingOffset, end - m_pendingOffset));
    m_pendingOffset = end;
    if (m_decoder.readAgain()) {
        m_partBytes = kPart;
        Q_EMIT readAgain(m_decoder.decode(QByteArrayView(m_pending).first(end)));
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

void PartLoader::loadNextPart()
{
    if (m_pending.isEmpty())
        return;
    // The window shows what it has first; a window that is not shown (or never exposed, as a
    // minimised one) waits no longer than a moment.
    if (!m_windowShown() && m_clock.elapsed() < 300) {
        m_timer->start(10);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    try {
        while (m_pendingOffset < m_pending.size() && timer.elapsed() < kSliceMs)
            appendPart(nextPartEnd(m_partBytes));
    } catch (const std::bad_alloc&) {
        fail();
        return;
    }
    if (m_pendingOffset < m_pending.size()) {
        Q_EMIT progress(int(m_pendingOffset * 100 / m_pending.size()));
        m_timer->start(0);
    } else {
        endLoading();
    }
}

bool PartLoader::finish()
{
    if (m_pending.isEmpty())
        return true;
    m_timer->stop();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // In parts no larger than a very long line, so that every such line is found and cut.
        while (m_pendingOffset < m_pending.size())
            appendPart(nextPartEnd(linechunks::kChunkedFromBytes));
    } catch (const std::bad_alloc&) {
        QGuiApplication::restoreOverrideCursor();
        stop();
        m_document->setUndoRedoEnabled(true);
        return false;
    }
    QGuiApplication::restoreOverrideCursor();
    endLoading();
    return true;
}

void PartLoader::fail()
{
    stop();
    m_document->setUndoRedoEnabled(true);
    Q_EMIT failed();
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
