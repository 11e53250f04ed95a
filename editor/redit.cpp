// The editing control on QPlainTextEdit: file I/O, display-line arithmetic, key and mouse events.
#include "editor/redit.h"

#include "editor/text_in.h"

#include "platform/cp1251.h"
#include "platform/errors.h"
#include "platform/file_names.h"
#include "platform/printer.h"
#include "platform/rtf.h"
#include "platform/safe_save.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file loaded in parts keeps up to this many lines, and about this many characters, in one
// block, the lines separated by line separators.
constexpr int kPackLines = 64;
constexpr qsizetype kPackChars = 2048;

// Decodes Windows-1251 bytes; packed, most line breaks become line separators inside a block
// (see kPackLines).
QString decodeText(QByteArrayView bytes, bool packed = false)
{
    return textIn(platform::decodeCp1251(bytes),
        packed ? std::optional<TextPacking>({ kPackLines, kPackChars }) : std::nullopt);
}

// Names the first character that Windows-1251 cannot hold, and its line.
QString unencodableMessage(const QString& text, qsizetype bad, const QString& path)
{
    const qsizetype line = QStringView(text).left(bad).count(u'\n') + 1;
    const char32_t code = text.at(bad).isHighSurrogate() && bad + 1 < text.size()
        ? QChar::surrogateToUcs4(text.at(bad), text.at(bad + 1))
        : text.at(bad).unicode();
    return QStringLiteral("Символ «%1» (U+%2) в строке %3 нельзя сохранить в кодировке "
                          "Windows-1251. Файл %4 не записан; сохраните текст как RTF-файл.")
        .arg(QString::fromUcs4(&code, 1),
            QString::number(uint(code), 16).toUpper().rightJustified(4, QLatin1Char('0')),
            QString::number(line), path);
}

bool isRtfName(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("rtf"), Qt::CaseInsensitive) == 0;
}

} // namespace

REdit::REdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("REdit"));
    setLineWrapMode(NoWrap);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTabChangesFocus(false);
    setUndoRedoEnabled(true);
    setScrollBars(ScrollBars::Both);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    document()->setDocumentMargin(2);
    setFontValue(m_font);
    applyColors();
    // The rest of a large file arriving is not a change of the text.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_appending)
            Q_EMIT changed();
    });
    m_loadTimer = new QTimer(this);
    m_loadTimer->setSingleShot(true);
    m_loadTimer->setInterval(0);
    connect(m_loadTimer, &QTimer::timeout, this, &REdit::loadNextPart);
    m_backgroundTimer = new QTimer(this);
    m_backgroundTimer->setSingleShot(true);
    m_backgroundTimer->setInterval(0);
    connect(m_backgroundTimer, &QTimer::timeout, this, &REdit::countInBackground);
    connect(document(), &QTextDocument::contentsChange, this, &REdit::onContentsChange);
}

void REdit::clearText() { setTextQuietly(QString()); }

namespace {
// Files larger than this show their window with the first part and take in the rest in idle
// time: building the document costs about 40 ns per character.
constexpr qsizetype kLoadInPartsFrom = 400'000;
constexpr qsizetype kFirstPart = 100'000;
// Each part appended costs the widget a look at the last page; parts of this size in slices of
// 40 ms keep that small while the window still repaints and scrolls between slices.
constexpr qsizetype kPart = 262'144;
constexpr int kSliceMs = 40;
// Lines at least this long keep their shaped glyphs between layouts.
constexpr int kKeepGlyphsFrom = 10'000;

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
}

void REdit::setTextQuietly(const QString& text, bool packed)
{
    stopLoading();
    m_packed = packed;
    // Loading is not an editing action: it leaves nothing to undo.
    document()->setUndoRedoEnabled(false);
    setPlainText(text);
    document()->setUndoRedoEnabled(true);
    m_textLines.reset(packed ? document()->blockCount() : 0);
    invalidateLineCache();
    // Placing the caret lays its line out: not worth doing before the window shows, when the
    // caret is at the start already.
    if (isVisible() || textCursor().position() != 0) {
        moveCursor(QTextCursor::Start);
        ensureCursorVisible();
    }
}

void REdit::setFileQuietly(const QByteArray& bytes)
{
    if (bytes.size() < kLoadInPartsFrom) {
        setTextQuietly(decodeText(bytes));
        return;
    }
    // The parts are decoded as they go in: the file's bytes take half the memory of its text.
    const qsizetype first = firstPartEnd(bytes);
    setTextQuietly(decodeText(QByteArrayView(bytes).first(first), true), true);
    if (first >= bytes.size())
        return;
    document()->setUndoRedoEnabled(false);
    m_pending = bytes;
    m_pendingOffset = first;
    qApp->installEventFilter(this);
    m_loadClock.start();
    m_loadTimer->start(0);
}

void REdit::stopLoading()
{
    if (m_pending.isEmpty())
        return;
    m_loadTimer->stop();
    m_pending.clear();
    m_pendingOffset = 0;
    qApp->removeEventFilter(this);
}

void REdit::appendPart(qsizetype end)
{
    // A part far longer than the others holds a line that takes a while to lay out: when it is
    // in view, it is laid out here, under a busy cursor, rather than at the next paint.
    const bool longLine = end - m_pendingOffset > 4 * kPart;
    if (longLine)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Each part starts a new line: the text so far ends with a line break (an empty last block).
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    const int start = cursor.position();
    // The caret stays where it was, also at the end of a text that is empty so far (a caret at
    // the place of an insertion would move along with it).
    const QTextCursor caret = textCursor();
    const int caretAnchor = caret.anchor();
    const int caretPosition = caret.position();
    m_appending = true;
    cursor.insertText(decodeText(
        QByteArrayView(m_pending).sliced(m_pendingOffset, end - m_pendingOffset), m_packed));
    if (textCursor().position() != caretPosition || textCursor().anchor() != caretAnchor) {
        QTextCursor restored = textCursor();
        restored.setPosition(caretAnchor);
        restored.setPosition(caretPosition, QTextCursor::KeepAnchor);
        setTextCursor(restored);
    }
    m_appending = false;
    m_pendingOffset = end;
    restoreLineCounts(document()->findBlock(start).blockNumber());
    if (longLine) {
        if (isVisible()) {
            const int lastInView = firstVisibleBlock().blockNumber()
                + viewport()->height() / qMax(1, fontMetrics().lineSpacing());
            for (QTextBlock block = document()->findBlock(start);
                 block.isValid() && block.blockNumber() <= lastInView; block = block.next())
                document()->documentLayout()->blockBoundingRect(block);
        }
        QGuiApplication::restoreOverrideCursor();
    }
}

void REdit::loadNextPart()
{
    if (m_pending.isEmpty())
        return;
    // The window shows what it has first; a window that is not shown (or never exposed, as a
    // minimised one) waits no longer than a moment.
    const QWindow* window = this->window()->windowHandle();
    if ((window == nullptr || !window->isExposed()) && m_loadClock.elapsed() < 300) {
        m_loadTimer->start(10);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    while (m_pendingOffset < m_pending.size() && timer.elapsed() < kSliceMs)
        appendPart(partEnd(m_pending, m_pendingOffset + kPart));
    if (m_pendingOffset < m_pending.size()) {
        Q_EMIT loadingProgress(int(m_pendingOffset * 100 / m_pending.size()));
        m_loadTimer->start(0);
    } else {
        endLoading();
    }
}

void REdit::finishLoading() const
{
    if (m_pending.isEmpty())
        return;
    auto* self = const_cast<REdit*>(this);
    self->m_loadTimer->stop();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    self->appendPart(m_pending.size());
    QGuiApplication::restoreOverrideCursor();
    self->endLoading();
}

void REdit::endLoading()
{
    stopLoading();
    document()->setUndoRedoEnabled(true);
    Q_EMIT loadingProgress(100);
    Q_EMIT loadingFinished();
}

bool REdit::eventFilter(QObject* watched, QEvent* event)
{
    // Whatever the user does while the rest of a file is still coming in (a key, a click, a
    // menu, closing the window) sees the whole text: the loading completes first.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::Close:
    case QEvent::Drop:
        finishLoading();
        break;
    default:
        break;
    }
    return QPlainTextEdit::eventFilter(watched, event);
}

void REdit::loadFromFile(const QString& path)
{
    QFile file;
    // Only a regular file is a document: a folder, a pipe or a device is refused, so that reading
    // never waits for a writer or runs without end. The file is found by its native bytes.
    if (!platform::openForReading(file, path))
        throw platform::PlatformError(platform::cannotOpenFile(path));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw platform::PlatformError(platform::cannotOpenFile(path));
    file.close();
    if (isRtfName(path)) {
        // Only the text of a Rich Text document is kept; a file that does not read as one is
        // taken as plain text.
        if (std::optional<QString> text = platform::readRtf(bytes)) {
            setTextQuietly(textIn(*text));
            return;
        }
    }
    setFileQuietly(bytes);
}

QString REdit::wholeText(QStringView lineBreak) const
{
    finishLoading();
    // One pass over the document's raw text: each block separator becomes the line break.
    const QString raw = document()->toRawText();
    const auto isBreak
        = [](char16_t c) { return c == QChar::ParagraphSeparator || c == QChar::LineSeparator; };
    const char16_t* in = reinterpret_cast<const char16_t*>(raw.constData());
    const char16_t* const end = in + raw.size();
    const qsizetype breaks = std::count_if(in, end, isBreak);
    QString whole(raw.size() + breaks * (lineBreak.size() - 1), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(whole.data());
    for (; in < end; ++in) {
        if (isBreak(*in)) {
            for (const QChar c : lineBreak)
                *out++ = c.unicode();
        } else {
            *out++ = *in;
        }
    }
    return whole;
}

void REdit::saveToFile(const QString& path) const
{
    QByteArray bytes;
    if (isRtfName(path)) {
        // Rich Text holds any character, beyond Windows-1251 too.
        bytes = platform::writeRtf(wholeText(u"\n"), m_font);
    } else {
        const QString text = wholeText();
        qsizetype bad = -1;
        bytes = platform::encodeCp1251(text, &bad);
        if (bad >= 0)
            throw platform::PlatformError(unencodableMessage(text, bad, path));
    }
    // A file without any write permission is read-only, also for a user whom the system would
    // let write it (root), as a read-only file is for everyone on Windows.
    const QByteArray native = platform::nativePath(path);
    struct stat status;
    if (::stat(native.constData(), &status) == 0
        && (S_ISDIR(status.st_mode) || ::access(native.constData(), W_OK) != 0
            || !(status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))))
        throw platform::PlatformError(platform::cannotCreateFile(path));
    try {
        platform::saveFileBytes(path, bytes);
    } catch (const platform::PlatformError& error) {
        throw platform::PlatformError(
            platform::cannotCreateFile(path) + QLatin1Char('\n') + error.message());
    }
}

namespace {
qsizetype separatorsIn(QStringView text)
{
    return std::count(text.begin(), text.end(), QChar(QChar::LineSeparator));
}

// Where the text line that holds position `inBlock` of a block's text starts in it: after the
// line separator before the position, or at the block's start.
int lineStartIn(const QString& text, int inBlock)
{
    if (inBlock <= 0)
        return 0;
    return int(text.lastIndexOf(QChar::LineSeparator, inBlock - 1)) + 1;
}

// The text line that holds position `inBlock` of a block, with its line break, as document
// positions [first, second); the document's last line has no line break.
std::pair<int, int> textLineWithBreak(const QTextBlock& block, int inBlock)
{
    const QString text = block.text();
    const qsizetype separator = text.indexOf(QChar::LineSeparator, inBlock);
    int end = block.position() + int(separator >= 0 ? separator + 1 : text.size());
    if (separator < 0 && block.next().isValid())
        end += 1; // the block break after the block's last line
    return { block.position() + lineStartIn(text, inBlock), end };
}
}

void REdit::countTextLines(int end) const
{
    const QTextDocument* doc = document();
    if (m_textLines.size() != doc->blockCount())
        m_textLines.reset(doc->blockCount());
    end = qMin(end, m_textLines.size());
    for (int number = m_textLines.nextUnknown(0); number < end;
         number = m_textLines.nextUnknown(number + 1)) {
        const QTextBlock block = doc->findBlockByNumber(number);
        m_textLines.set(number, 1 + int(separatorsIn(block.text())));
    }
}

qint64 REdit::lineSeparators() const
{
    if (!m_packed)
        return 0;
    countTextLines(document()->blockCount());
    return m_textLines.totalLines() - document()->blockCount();
}

bool REdit::lastLineEmpty() const
{
    const QTextBlock last = document()->lastBlock();
    return last.length() == 1 || (m_packed && last.text().endsWith(QChar::LineSeparator));
}

qint64 REdit::textLength() const
{
    finishLoading();
    // Inside the document a line break is one character; in the whole text it is CR LF.
    const QTextDocument* doc = document();
    return qint64(doc->characterCount() - 1) + qint64(doc->blockCount() - 1) + lineSeparators();
}

qint64 REdit::characterCount() const
{
    finishLoading();
    const QTextDocument* doc = document();
    return qint64(doc->characterCount() - 1) - qint64(doc->blockCount() - 1) - lineSeparators();
}

qreal REdit::layoutWidth() const
{
    // The plain-text layout wraps at the viewport's width.
    return viewport()->width();
}

qsizetype REdit::oneRowLimit(const QTextBlock& block) const
{
    // Text positions are fixed-point numbers of 26 bits for whole pixels; a tenth is kept free.
    // The width of a character is judged from the start of the line.
    constexpr qreal kRowPixels = 0.9 * (1 << 25);
    const QString sample = block.text().left(4096);
    const qreal width = QFontMetricsF(block.charFormat().font()).horizontalAdvance(sample);
    return qsizetype(kRowPixels / qMax(1.0, width / qMax<qsizetype>(1, sample.size())));
}

qreal REdit::availableWidth() const
{
    // The same width as the plain-text document layout gives each line.
    qreal available = layoutWidth();
    if (available <= 0)
        available = qreal(INT_MAX);
    return available - 2 * document()->documentMargin();
}

void REdit::layoutBlock(const QTextBlock& block, QTextLayout& layout) const
{
    layoutText(block.text(), block.charFormat().font(), layout);
}

void REdit::layoutText(const QString& text, const QFont& font, QTextLayout& layout) const
{
    // The same steps as the plain-text document layout, so that the count matches the screen.
    const QTextDocument* doc = document();
    layout.setText(text);
    layout.setFont(font);
    layout.setTextOption(doc->defaultTextOption());
    layout.setCacheEnabled(false);
    const qreal available = availableWidth();
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(available);
    }
    layout.endLayout();
}

const QTextLayout* REdit::widgetLayout(const QTextBlock& block) const
{
    // The widget lays out the blocks it shows, and a changed block at once; such a layout is
    // for the current width (a new width clears them all) and need not be made again.
    const QTextLayout* layout = block.layout();
    if (layout == nullptr || layout->lineCount() == 0)
        return nullptr;
    const QTextLine last = layout->lineAt(layout->lineCount() - 1);
    if (last.textStart() + last.textLength() != block.length() - 1
        || qAbs(layout->lineAt(0).width() - availableWidth()) > 0.1)
        return nullptr;
    return layout;
}

const QTextLayout& REdit::blockLayout(const QTextBlock& block) const
{
    if (const QTextLayout* layout = widgetLayout(block))
        return *layout;
    // The caret's block is asked for several times per key: its line count, its line, its
    // column. Laying out a long line once instead of three times matters.
    const qreal width = availableWidth();
    if (!m_layout || m_layoutBlock != block.blockNumber() || m_layoutRevision != m_revision
        || m_layoutWidth != width || m_layout->font() != block.charFormat().font()) {
        m_layout = std::make_unique<QTextLayout>();
        layoutBlock(block, *m_layout);
        m_layoutBlock = block.blockNumber();
        m_layoutRevision = m_revision;
        m_layoutWidth = width;
    }
    return *m_layout;
}

void REdit::invalidateLineCache() const
{
    m_indexWidth = -1;
    m_layout.reset();
    syncLineIndex();
    scheduleBackgroundCount();
    restoreLineCounts(0);
}

void REdit::restoreLineCounts(int first) const
{
    // The widget counts a block it has not laid out as one line, and its scroll bar goes by
    // those counts; a packed block holds several lines. With word wrap off their number is
    // known without laying them out.
    if (!m_packed || wordWrap())
        return;
    QTextDocument* doc = document();
    countTextLines(doc->blockCount());
    for (QTextBlock block = doc->findBlockByNumber(first); block.isValid(); block = block.next()) {
        if (block.layout()->lineCount() == 0)
            block.setLineCount(m_textLines.get(block.blockNumber()));
    }
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    Q_EMIT layout->documentSizeChanged(layout->documentSize());
}

void REdit::syncLineIndex() const
{
    const QTextDocument* doc = document();
    const qreal width = layoutWidth();
    const qreal tabStop = doc->defaultTextOption().tabStopDistance();
    const QFont font = doc->defaultFont();
    if (width == m_indexWidth && tabStop == m_indexTabStop && font == m_indexFont
        && m_lineIndex.size() == doc->blockCount())
        return;
    if (font != m_indexFont || tabStop != m_indexTabStop) {
        m_metrics.assign(0x0590, CharMetrics());
        m_maxAdvance = 0;
        // Fixed pitch is judged from the advances themselves (fontconfig does not mark every
        // monospaced face as such): characters of another advance are left to the layout.
        m_pitch = float(QFontMetricsF(font).horizontalAdvance(QStringLiteral("x")));
    }
    m_indexWidth = width;
    m_indexTabStop = tabStop;
    m_indexFont = font;
    m_lineIndex.reset(doc->blockCount());
    m_backgroundNext = 0;
}

void REdit::onContentsChange(int position, int, int added)
{
    ++m_revision;
    const QTextDocument* doc = document();
    const QTextBlock firstBlock = doc->findBlock(position);
    QTextBlock lastBlock = doc->findBlock(position + added);
    if (!lastBlock.isValid())
        lastBlock = doc->lastBlock();
    // A long line keeps its shaped glyphs: without them every caret move and every paint would
    // shape the whole line again, and typing would shape it several times per key.
    bool tooLong = false;
    for (QTextBlock block = firstBlock; block.isValid(); block = block.next()) {
        if (block.length() >= kKeepGlyphsFrom) {
            block.layout()->setCacheEnabled(true);
            // Said once, as the line grows past the limit: word wrap turned off again stays off.
            if (!tooLong && !wordWrap()) {
                const qsizetype limit = oneRowLimit(block);
                tooLong = block.length() >= limit && block.length() - added < limit;
            }
        }
        if (block == lastBlock)
            break;
    }
    if (tooLong)
        Q_EMIT lineTooLongForOneRow();
    const int newCount = doc->blockCount();
    const int first = firstBlock.blockNumber();
    const int newRange = lastBlock.blockNumber() - first + 1;
    // The changed blocks are counted again; an index that cannot follow the change is redone.
    const auto follow = [&](DisplayLineIndex& index) {
        const int oldRange = newRange - (newCount - index.size());
        if (first < 0 || newRange < 1 || oldRange < 0 || first + oldRange > index.size()) {
            index.reset(newCount);
            return false;
        }
        index.splice(first, oldRange, newRange);
        return true;
    };
    if (m_packed)
        follow(m_textLines);
    if (!wordWrap()) {
        // Display lines are the text's lines: the index is built again when wrapping starts.
        m_indexWidth = -1;
        return;
    }
    if (follow(m_lineIndex))
        m_backgroundNext = qMin(m_backgroundNext, first);
    else
        m_backgroundNext = 0;
    scheduleBackgroundCount();
}

namespace {

// Characters whose advance the line prediction may rely on: the layout treats them as ordinary
// glyphs (no controls, soft hyphens, combining marks or other scripts).
bool isPlainGlyph(char16_t u)
{
    return u >= 0x20 && !(u >= 0x7F && u < 0xA0) && u != 0xAD && u < 0x0590
        && !(u >= 0x0300 && u < 0x0370) && !(u >= 0x0483 && u < 0x048A);
}

// Letters, digits and the punctuation that never allows a line break next to a letter or a
// digit (line breaking classes AL, NU and IS): in text made of these and blanks, lines break
// only after a run of blanks (and before the blank-led word that follows).
bool breaksOnlyAtBlanks(char16_t u)
{
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
        return true;
    if ((u >= 0x0410 && u <= 0x044F) || u == 0x0401 || u == 0x0451)
        return true;
    switch (u) {
    case u' ':
    case u'.':
    case u',':
    case u':':
    case u';':
    case u'=':
    case u'_':
    case u'*':
    case u'#':
    case u'@':
    case u'&':
    case u'<':
    case u'>':
    case u'~':
    case u'^':
    case u'`':
        return true;
    default:
        return false;
    }
}

} // namespace

const REdit::CharMetrics& REdit::charMetrics(char16_t u) const
{
    CharMetrics& metrics = m_metrics[u];
    if (metrics.advance < 0) {
        const QFontMetricsF fm(m_indexFont);
        const QChar ch(u);
        metrics.advance = float(fm.horizontalAdvance(QString(ch)));
        metrics.overhang = float(qMax(0.0, -fm.rightBearing(ch)));
        m_maxAdvance = qMax(m_maxAdvance, metrics.advance + metrics.overhang);
    }
    return metrics;
}

int REdit::predictLines(QStringView text, qreal available) const
{
    if (m_metrics.empty())
        return 0;
    const qreal tabStop = m_indexTabStop > 0 ? m_indexTabStop : 80;
    qreal width = 0;
    bool blanksOnly = m_pitch > 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == u'\t') {
            width += tabStop; // a tab reaches the next stop: at most this far
            blanksOnly = false;
        } else if (!isPlainGlyph(u)) {
            return 0;
        } else {
            const CharMetrics& metrics = charMetrics(u);
            width += metrics.advance;
            if (blanksOnly && metrics.advance != m_pitch)
                blanksOnly = false;
            // "!", "?" and "-" allow a break after them, unless a blank follows anyway.
            if (blanksOnly && !breaksOnlyAtBlanks(u)
                && !((u == u'!' || u == u'?' || u == u'-')
                    && (i + 1 == text.size() || text[i + 1] == u' ')))
                blanksOnly = false;
        }
    }
    // Kerning and rounding move a line's width by far less than this margin.
    if (width * 1.05 + 2 * m_maxAdvance + 4 <= available)
        return 1;
    if (!blanksOnly)
        return 0;

    // The layout's rule: a word goes on the line when its right edge (with the overhang of its
    // last glyph) stays within the width; blanks after the last word of a line hang past the
    // edge; the first word of a line always stays. Advances are multiples of 1/64 pixel, so the
    // sums here are exact; breaks within the overhang of the edge, and words too long for a
    // line, are left to the layout.
    const qreal margin = 1.0 / 256;
    const qreal pitch = m_pitch;
    const qsizetype n = text.size();
    int lines = 1;
    qreal x = 0;
    bool lineHasWord = false;
    qsizetype i = 0;
    while (i < n) {
        qsizetype blanks = 0;
        while (i < n && text[i] == u' ') {
            ++blanks;
            ++i;
        }
        if (blanks * pitch > available / 2)
            return 0;
        if (i >= n)
            break;
        qsizetype letters = 0;
        while (i < n && text[i] != u' ') {
            ++letters;
            ++i;
        }
        const qreal word = letters * pitch;
        const qreal overhang = charMetrics(text[i - 1].unicode()).overhang;
        const qreal end = x + blanks * pitch + word;
        if (!lineHasWord || end + overhang <= available - margin) {
            if (end + overhang > available - margin)
                return 0; // a word too long for the line
            x = end;
            lineHasWord = true;
        } else if (end > available + margin) {
            ++lines;
            x = word;
            if (x + overhang > available - margin)
                return 0;
        } else {
            return 0;
        }
    }
    return lines;
}

int REdit::measureBlock(const QTextBlock& block) const
{
    if (const QTextLayout* layout = widgetLayout(block))
        return layout->lineCount();
    // A line separator (in a packed text) ends a display line and the layout starts afresh
    // after it: each line of the block is foretold, or laid out, on its own.
    const QString text = block.text();
    const QFont font = block.charFormat().font();
    const bool foretell = font == m_indexFont;
    const qreal available = availableWidth();
    int lines = 0;
    for (const QStringView piece : QStringView(text).tokenize(QChar(QChar::LineSeparator))) {
        int pieceLines = foretell ? predictLines(piece, available) : 0;
        if (pieceLines == 0) {
            QTextLayout layout;
            layoutText(piece.toString(), font, layout);
            pieceLines = qMax(1, layout.lineCount());
        }
        lines += pieceLines;
    }
    return qMax(1, lines);
}

int REdit::blockLines(const QTextBlock& block) const
{
    if (!wordWrap())
        return 1;
    syncLineIndex();
    const int number = block.blockNumber();
    int lines = m_lineIndex.get(number);
    if (lines == 0) {
        lines = measureBlock(block);
        m_lineIndex.set(number, lines);
    }
    return lines;
}

void REdit::countBlocksBefore(int end) const
{
    syncLineIndex();
    int todo = m_lineIndex.unknownBefore(end);
    if (todo == 0)
        return;
    const int total = todo;
    QElapsedTimer timer;
    timer.start();
    qint64 shown = 0;
    bool busy = false;
    int number = m_lineIndex.nextUnknown(0);
    QTextBlock block = document()->findBlockByNumber(number);
    for (; number < end && todo > 0 && block.isValid(); ++number, block = block.next()) {
        if (m_lineIndex.get(number) != 0)
            continue;
        m_lineIndex.set(number, measureBlock(block));
        --todo;
        if ((todo & 255) == 0 && timer.elapsed() - shown >= 100) {
            // Longer than a moment: the window says it is busy and how far it got.
            shown = timer.elapsed();
            if (!busy) {
                busy = true;
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            }
            Q_EMIT const_cast<REdit*>(this)->countingProgress(
                int(qint64(total - todo) * 100 / total) % 100);
        }
    }
    if (busy) {
        QGuiApplication::restoreOverrideCursor();
        Q_EMIT const_cast<REdit*>(this)->countingProgress(100);
    }
}

void REdit::scheduleBackgroundCount() const
{
    if (m_backgroundTimer && wordWrap() && isVisible() && !m_backgroundTimer->isActive())
        m_backgroundTimer->start();
}

void REdit::countInBackground()
{
    // Idle-time chunks short enough that keys and paints go through between them.
    if (!wordWrap())
        return;
    syncLineIndex();
    if (m_lineIndex.unknownTotal() == 0)
        return;
    QElapsedTimer timer;
    timer.start();
    int number = m_lineIndex.nextUnknown(qBound(0, m_backgroundNext, m_lineIndex.size()));
    if (number >= m_lineIndex.size())
        number = m_lineIndex.nextUnknown(0);
    QTextBlock block = document()->findBlockByNumber(number);
    for (; block.isValid(); ++number, block = block.next()) {
        if (m_lineIndex.get(number) == 0)
            m_lineIndex.set(number, measureBlock(block));
        if ((number & 63) == 0 && timer.elapsed() >= 5)
            break;
    }
    m_backgroundNext = number;
    if (m_lineIndex.unknownTotal() > 0)
        m_backgroundTimer->start();
}

bool REdit::caretPosReady() const
{
    if (!wordWrap())
        return true;
    syncLineIndex();
    const int caretBlock = document()->findBlock(textCursor().selectionEnd()).blockNumber();
    return m_lineIndex.unknownBefore(caretBlock) == 0;
}

namespace {
// The line of a block's layout that holds a position inside the block.
int lineInLayout(const QTextLayout& layout, int positionInBlock)
{
    const QTextLine line = layout.lineForTextPosition(positionInBlock);
    return line.isValid() ? line.lineNumber() : qMax(0, layout.lineCount() - 1);
}
}

int REdit::displayLineOf(int position) const
{
    const QTextBlock target = document()->findBlock(position);
    if (!wordWrap()) {
        if (!m_packed)
            return target.blockNumber();
        countTextLines(target.blockNumber());
        const QString text = target.text();
        const qsizetype inBlock = qBound(0, position - target.position(), int(text.size()));
        return int(m_textLines.linesBefore(target.blockNumber())
            + separatorsIn(QStringView(text).first(inBlock)));
    }
    countBlocksBefore(target.blockNumber());
    const int line = int(m_lineIndex.linesBefore(target.blockNumber()));
    if (blockLines(target) == 1)
        return line;
    return line + lineInLayout(blockLayout(target), position - target.position());
}

int REdit::lineCount() const
{
    finishLoading();
    const QTextDocument* doc = document();
    const bool lastEmpty = lastLineEmpty();
    if (!wordWrap() && !m_packed)
        return doc->blockCount() - (lastEmpty ? 1 : 0);
    if (!wordWrap()) {
        countTextLines(doc->blockCount());
        return int(m_textLines.totalLines()) - (lastEmpty ? 1 : 0);
    }
    countBlocksBefore(doc->blockCount());
    return int(m_lineIndex.totalLines()) - (lastEmpty ? 1 : 0);
}

REdit::CaretPos REdit::caretPos() const
{
    const QTextCursor cursor = textCursor();
    const int position = cursor.selectionEnd();
    const QTextBlock block = document()->findBlock(position);
    const int inBlock = position - block.position();
    if (!wordWrap() && m_packed)
        return { displayLineOf(position), inBlock - lineStartIn(block.text(), inBlock) };
    if (!wordWrap() || blockLines(block) == 1)
        return { displayLineOf(position), inBlock };
    const QTextLayout& layout = blockLayout(block);
    const int lineStart = layout.lineAt(lineInLayout(layout, inBlock)).textStart();
    return { displayLineOf(position), inBlock - lineStart };
}

void REdit::deleteLine(int n)
{
    finishLoading();
    if (n < 0)
        return;
    QTextDocument* doc = document();
    if (!wordWrap() && m_packed) {
        deleteTextLine(n);
        return;
    }
    QTextBlock block;
    int first = n;
    if (!wordWrap()) {
        block = doc->findBlockByNumber(n);
    } else {
        countBlocksBefore(doc->blockCount());
        const int number = m_lineIndex.blockOfLine(n);
        block = doc->findBlockByNumber(number);
        first = int(m_lineIndex.linesBefore(number));
    }
    if (!block.isValid())
        return;
    const int lines = blockLines(block);
    int start = block.position();
    int end = block.position() + block.length() - 1; // the block's characters
    if (lines > 1) {
        const QTextLayout& layout = blockLayout(block);
        const int k = qMin(n - first, layout.lineCount() - 1);
        start = block.position() + layout.lineAt(k).textStart();
        if (k + 1 < layout.lineCount())
            end = block.position() + layout.lineAt(k + 1).textStart();
        else if (block.next().isValid())
            end += 1; // the line break after the last piece
    } else if (block.next().isValid()) {
        end += 1;
    }
    if (end <= start)
        return;
    QTextCursor cursor(doc);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setTextCursor(cursor);
}

void REdit::deleteTextLine(int n)
{
    QTextDocument* doc = document();
    countTextLines(doc->blockCount());
    const int number = m_textLines.blockOfLine(n);
    const QTextBlock block = doc->findBlockByNumber(number);
    if (!block.isValid())
        return;
    // The n-th line is the k-th piece of its block, between line separators.
    const QString text = block.text();
    qsizetype start = 0;
    for (qint64 k = n - m_textLines.linesBefore(number); k > 0; --k) {
        start = text.indexOf(QChar::LineSeparator, start) + 1;
        if (start == 0)
            return;
    }
    const auto [begin, end] = textLineWithBreak(block, int(start));
    if (end <= begin)
        return;
    QTextCursor cursor(doc);
    cursor.setPosition(begin);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setTextCursor(cursor);
}

QString REdit::selectedText() const
{
    QString text = textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

int REdit::selLength() const
{
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void REdit::setSelLength(int length)
{
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const int last = document()->characterCount() - 1;
    int end = qBound(start, start + length, last);
    // A character beyond the 16-bit range is two code units: never split it.
    if (end > start && end < last && document()->characterAt(end - 1).isHighSurrogate()
        && document()->characterAt(end).isLowSurrogate())
        ++end;
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void REdit::deleteSelection()
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        cursor.removeSelectedText();
        setTextCursor(cursor);
    }
}

void REdit::setWordWrap(bool on)
{
    setLineWrapMode(on ? WidgetWidth : NoWrap);
    invalidateLineCache();
}

void REdit::setScrollBars(ScrollBars bars)
{
    // The scroll bars are always shown, disabled when there is nothing to scroll.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(
        bars == ScrollBars::Both ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void REdit::setFontValue(const platform::FontValue& font)
{
    m_font = font;
    const QFont qfont = font.toQFont();
    setFont(qfont);
    // Tab stops every eight characters, as in a plain-text editor.
    setTabStopDistance(8 * QFontMetricsF(qfont).horizontalAdvance(QLatin1Char('0')));
    applyColors();
    invalidateLineCache();
}

void REdit::setTextColor(platform::ColorValue color)
{
    m_font.color = color;
    applyColors();
}

void REdit::setBackgroundColor(platform::ColorValue color)
{
    m_background = color;
    applyColors();
}

void REdit::applyColors()
{
    QPalette palette = this->palette();
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        palette.setColor(group, QPalette::Base, platform::toQColor(m_background));
        palette.setColor(group, QPalette::Text, platform::toQColor(m_font.color));
    }
    // The selection stays visible while the editor does not have the focus.
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
        palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
        palette.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(palette);
}

void REdit::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    // System colours follow the desktop's scheme.
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
    if (event->type() == QEvent::FontChange)
        invalidateLineCache();
}

void REdit::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    restoreLineCounts(0);
    // A new width invalidates the counts; they are redone in idle time.
    scheduleBackgroundCount();
}

void REdit::showEvent(QShowEvent* event)
{
    QPlainTextEdit::showEvent(event);
    scheduleBackgroundCount();
}

void REdit::printWithTitle(const QString& title) const
{
    platform::printText(wholeText(u"\n"), m_font.toQFont(), title);
}

void REdit::keyPressEvent(QKeyEvent* event)
{
    Q_EMIT keyDown(event->key(), event->modifiers());
    // Keys that type a character; with Ctrl (but not AltGr, which is Ctrl+Alt) the control
    // types nothing.
    const QString text = event->text();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool withCtrl = modifiers == Qt::ControlModifier
        || modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
    if (!text.isEmpty() && !withCtrl
        && (text.at(0).isPrint() || text.at(0).isHighSurrogate() || text.at(0) == u'\t'
            || text.at(0) == u'\b' || text.at(0) == u'\r'))
        Q_EMIT keyPressed(text.at(0));
    // A line break typed with Shift is a plain line break: the file has one kind of line break.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers() & Qt::ShiftModifier) {
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
            event->text(), event->isAutoRepeat(), ushort(event->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void REdit::keyReleaseEvent(QKeyEvent* event)
{
    QPlainTextEdit::keyReleaseEvent(event);
    Q_EMIT keyUp();
}

void REdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    m_sinceDoubleClick.start();
    m_doubleClickPoint = event->position().toPoint();
}

void REdit::mousePressEvent(QMouseEvent* event)
{
    const bool tripleClick = event->button() == Qt::LeftButton && m_sinceDoubleClick.isValid()
        && m_sinceDoubleClick.elapsed() < QApplication::doubleClickInterval()
        && (event->position().toPoint() - m_doubleClickPoint).manhattanLength()
            < QApplication::startDragDistance();
    m_sinceDoubleClick.invalidate();
    if (!tripleClick || !m_packed) {
        QPlainTextEdit::mousePressEvent(event);
        return;
    }
    // A triple click selects the line and its line break; the widget takes the whole block,
    // which holds several lines in a packed text. Where the click lands is taken first: the
    // widget's selection may scroll the view.
    const int position = cursorForPosition(event->position().toPoint()).position();
    QPlainTextEdit::mousePressEvent(event);
    const QTextBlock block = document()->findBlock(position);
    const auto [begin, end] = textLineWithBreak(block, position - block.position());
    QTextCursor cursor = textCursor();
    cursor.setPosition(begin);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void REdit::mouseReleaseEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    Q_EMIT mouseUp();
}

QMimeData* REdit::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    data->setText(selectedText());
    return data;
}

bool REdit::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasFormat(QStringLiteral("text/plain"));
}

void REdit::insertFromMimeData(const QMimeData* source)
{
    if (!source->hasFormat(QStringLiteral("text/plain")))
        return;
    replaceSelection(source->text());
}

void REdit::replaceSelection(QString text)
{
    // Another program's line breaks become the document's one kind of line break.
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.insertText(textIn(std::move(text)));
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}
