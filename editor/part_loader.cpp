// Loading a large file in parts, in idle time.
#include "editor/part_loader.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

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

// The end of a part of the file's bytes: just after the first LF at or after `from`, so that
// no part ends inside a CR LF pair.
qsizetype partEnd(const QByteArray& bytes, qsizetype from)
{
    if (from >= bytes.size())
        return bytes.size();
    const qsizetype lineFeed = bytes.indexOf('\n', from);
    return lineFeed < 0 ? bytes.size() : lineFeed + 1;
}

// The end of the part shown at once: whole lines, and none that runs on far beyond the part's
// size. Such a long line comes with the parts that follow, once the window has its size: laid
// out before, it would be laid out again at the window's real width.
qsizetype firstPartEnd(const QByteArray& bytes)
{
    const qsizetype end = partEnd(bytes, kFirstPart);
    if (end - kFirstPart <= kPart)
        return end;
    const qsizetype lineFeed = bytes.lastIndexOf('\n', kFirstPart);
    return lineFeed < 0 ? 0 : lineFeed + 1;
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

PartLoader::FirstPart PartLoader::begin(QByteArray bytes, fileforms::CodePage codePage)
{
    stop();
    if (bytes.size() < kLoadInPartsFrom)
        return { fileforms::TextDecoder(codePage).decode(bytes), false };
    // The parts are decoded as they go in: the file's bytes take half the memory of its text.
    m_decoder = fileforms::TextDecoder(codePage, kPacking);
    const qsizetype first = firstPartEnd(bytes);
    FirstPart part { m_decoder.decode(QByteArrayView(bytes).first(first)), true };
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
    qApp->removeEventFilter(this);
}

void PartLoader::appendPart(qsizetype end)
{
    const bool longPart = end - m_pendingOffset > 4 * kPart;
    if (longPart)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Each part starts a new line: the text so far ends with a line break (an empty last block).
    QTextCursor cursor(m_document);
    cursor.movePosition(QTextCursor::End);
    const int start = cursor.position();
    Q_EMIT aboutToAppend();
    cursor.insertText(
        m_decoder.decode(QByteArrayView(m_pending).sliced(m_pendingOffset, end - m_pendingOffset)));
    m_pendingOffset = end;
    Q_EMIT appended(start, longPart);
    if (longPart)
        QGuiApplication::restoreOverrideCursor();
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
    while (m_pendingOffset < m_pending.size() && timer.elapsed() < kSliceMs)
        appendPart(partEnd(m_pending, m_pendingOffset + kPart));
    if (m_pendingOffset < m_pending.size()) {
        Q_EMIT progress(int(m_pendingOffset * 100 / m_pending.size()));
        m_timer->start(0);
    } else {
        endLoading();
    }
}

void PartLoader::finish()
{
    if (m_pending.isEmpty())
        return;
    m_timer->stop();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    appendPart(m_pending.size());
    QGuiApplication::restoreOverrideCursor();
    endLoading();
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
        finish();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
