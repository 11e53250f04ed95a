// SPDX-License-Identifier: GPL-3.0-or-later
// The editing control on QPlainTextEdit: key, mouse and clipboard behaviour; it hands the file
// forms, the count of display lines and the loading in parts to their own classes.
#include "editor/redit.h"

#include "document/file_forms.h"
#include "document/line_chunks.h"
#include "document/line_counter.h"
#include "document/memory_fit.h"
#include "document/part_loader.h"
#include "document/text_in.h"

#include "platform/errors.h"
#include "platform/file_names.h"
#include "platform/printer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBlock>
#include <QWheelEvent>
#include <QWindow>
#include <new>
#include <sys/stat.h>

namespace {
// Lines at least this long keep their shaped glyphs between layouts.
constexpr int kKeepGlyphsFrom = 10'000;
// With word wrap off, a blink of the caret measures and draws the whole row it is on: in a line
// this long, about 13 ms of work twice a second (a quarter of a processor at a million).
constexpr int kSteadyCaretFrom = 100'000;
}

REdit::REdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("REdit"));
    m_lines = new LineCounter(document(),
        { [this] { return qreal(viewport()->width()); }, [this] { return wordWrap(); },
            // Idle time goes to a large file's loading first: counting starts once it is in.
            [this] { return isVisible() && (m_loader == nullptr || !m_loader->isLoading()); } },
        this);
    connect(m_lines, &LineCounter::countingProgress, this, &REdit::countingProgress);
    connect(m_lines, &LineCounter::allCounted, this, &REdit::linesCounted);
    m_loader = new PartLoader(
        document(),
        [this] {
            const QWindow* window = this->window()->windowHandle();
            return window != nullptr && window->isExposed();
        },
        this);
    connect(m_loader, &PartLoader::aboutToAppend, this, [this] {
        // The caret stays where it was, also at the end of a text that is empty so far (a caret
        // at the place of an insertion would move along with it).
        m_caretAnchor = textCursor().anchor();
        m_caretPosition = textCursor().position();
        m_appending = true;
    });
    connect(m_loader, &PartLoader::appended, this, &REdit::onPartAppended);
    connect(m_loader, &PartLoader::readAgain, this, [this](const QString& text) {
        m_appending = true;
        setTextQuietly(text, true);
        document()->setUndoRedoEnabled(false); // the rest is still coming in
        m_appending = false;
    });
    connect(m_loader, &PartLoader::codePageChanged, this, [this](platform::CodePage codePage) {
        m_codePage = codePage;
        Q_EMIT codePageChanged();
    });
    connect(m_loader, &PartLoader::chunkedLine, this, &REdit::showChunkedLineWrapped);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &REdit::updateCaretBlink);
    connect(m_loader, &PartLoader::progress, this, &REdit::loadingProgress);
    connect(m_loader, &PartLoader::failed, this, [this] {
        loseText();
        platform::showErrorBox(loadFailure());
    });
    connect(m_loader, &PartLoader::finished, this, [this] {
        m_lines->countWhenIdle();
        Q_EMIT loadingFinished();
    });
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
    connect(document(), &QTextDocument::contentsChange, this,
        [this](int position, int, int added) { keepGlyphsOfLongLines(position, added); });
}

void REdit::clearText()
{
    m_loader->stop();
    m_codePage = platform::CodePage::Windows1251;
    setTextQuietly(QString());
}

void REdit::showChunkedLineWrapped()
{
    // A line of millions of characters reads best wrapped: shown unwrapped, it would be rows of
    // its blocks' lengths.
    if (!wordWrap())
        Q_EMIT lineTooLongForOneRow();
}

void REdit::setTextQuietly(const QString& text, bool packed)
{
    // Loading is not an editing action: it leaves nothing to undo.
    document()->setUndoRedoEnabled(false);
    if (linechunks::hasVeryLongLine(text)) {
        setPlainText(QString());
        QTextCursor cursor(document());
        linechunks::insertChunked(cursor, text);
        showChunkedLineWrapped();
    } else {
        setPlainText(text);
    }
    document()->setUndoRedoEnabled(true);
    m_lines->textReplaced(packed);
    // Placing the caret lays its line out: not worth doing before the window shows, when the
    // caret is at the start already.
    if (isVisible() || textCursor().position() != 0) {
        moveCursor(QTextCursor::Start);
        ensureCursorVisible();
    }
}

void REdit::onPartAppended(int start, bool longPart)
{
    if (textCursor().position() != m_caretPosition || textCursor().anchor() != m_caretAnchor) {
        QTextCursor restored = textCursor();
        restored.setPosition(m_caretAnchor);
        restored.setPosition(m_caretPosition, QTextCursor::KeepAnchor);
        setTextCursor(restored);
    }
    m_appending = false;
    m_lines->appended(document()->findBlock(start).blockNumber());
    // A part far longer than the others holds a line that takes a while to lay out: when it is
    // in view, it is laid out here, under the loader's busy cursor, rather than at the next paint.
    if (longPart && isVisible()) {
        const int lastInView = firstVisibleBlock().blockNumber()
            + viewport()->height() / qMax(1, fontMetrics().lineSpacing());
        for (QTextBlock block = document()->findBlock(start);
             block.isValid() && block.blockNumber() <= lastInView; block = block.next())
            document()->documentLayout()->blockBoundingRect(block);
    }
}

bool REdit::isLoading() const { return m_loader->isLoading(); }

void REdit::finishLoading() const
{
    if (m_loader->finish())
        return;
    // The text is what the loading fills in: emptying it is part of the loading's end.
    const_cast<REdit*>(this)->loseText();
    throw platform::PlatformError(loadFailure());
}

void REdit::loseText()
{
    m_loader->stop();
    m_codePage = platform::CodePage::Windows1251;
    setTextQuietly(QString());
    Q_EMIT textLost();
}

QString REdit::loadFailure() const
{
    return m_loader->readError().isEmpty() ? memoryfit::outOfMemoryLoading(m_loadingPath)
                                           : m_loader->readError();
}

void REdit::loadFromFile(const QString& path, std::optional<platform::CodePage> readIn)
{
    // What cannot fit is said before it is read, and again from its bytes before they become text.
    struct stat status {
    };
    if (::stat(platform::nativePath(path).constData(), &status) == 0)
        memoryfit::checkFileSize(path, qint64(status.st_size));
    fileforms::DocumentFile file;
    try {
        file = fileforms::readDocumentFile(path);
        // A file read again in a code page of the user's choice is checked whole in it first.
        if (file.plain && readIn)
            file.bytes = std::exchange(file.plain, nullptr)->readAll();
        if (file.plain)
            memoryfit::checkFileText(*file.plain);
        else if (!file.richText)
            memoryfit::checkFileText(path, file.bytes);
    } catch (const std::bad_alloc&) {
        throw platform::PlatformError(memoryfit::outOfMemoryLoading(path));
    }
    std::optional<platform::ChosenReading> reading;
    if (readIn && !file.richText) {
        reading = platform::readingIn(file.bytes, *readIn);
        if (reading->flawAt >= 0)
            throw platform::PlatformError(
                fileforms::unreadableMessage(path, *readIn, file.bytes, reading->flawAt));
    }
    m_loader->stop();
    m_loadingPath = path;
    try {
        if (file.richText) {
            m_codePage = platform::CodePage::Windows1251;
            setTextQuietly(*file.richText);
            return;
        }
        const PartLoader::FirstPart first
            = m_loader->begin(std::move(file.bytes), std::move(file.plain), reading);
        setTextQuietly(first.text, first.packed);
        m_codePage = first.codePage;
    } catch (const std::bad_alloc&) {
        loseText();
        throw platform::PlatformError(loadFailure());
    } catch (const platform::PlatformError&) {
        loseText(); // the file could not be read after all
        throw;
    }
    m_loader->run();
}

QString REdit::wholeText(QStringView lineBreak) const
{
    finishLoading();
    return fileforms::wholeText(*document(), lineBreak);
}

void REdit::saveToFile(const QString& path) const
{
    finishLoading();
    fileforms::writeDocumentFile(path, *document(), m_font, m_codePage, textLength());
}

qint64 REdit::textLength() const
{
    finishLoading();
    // Inside the document a line break is one character; in the whole text it is CR LF.
    const QTextDocument* doc = document();
    // A soft break between the blocks of a very long line is no character at all.
    const qint64 softBreaks = linechunks::SoftBreaks(*doc).count(*doc);
    return qint64(doc->characterCount() - 1) + qint64(doc->blockCount() - 1)
        + m_lines->lineSeparators() - 2 * softBreaks;
}

qint64 REdit::characterCount() const
{
    finishLoading();
    const QTextDocument* doc = document();
    // Characters as a user sees them: a character beyond the Basic Multilingual Plane is one.
    const qint64 separators = m_lines->lineSeparators();
    return qint64(doc->characterCount() - 1) - qint64(doc->blockCount() - 1) - separators
        - m_lines->surrogatePairs();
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

void REdit::keepGlyphsOfLongLines(int position, int added)
{
    const QTextDocument* doc = document();
    QTextBlock lastBlock = doc->findBlock(position + added);
    if (!lastBlock.isValid())
        lastBlock = doc->lastBlock();
    // A long line keeps its shaped glyphs: without them every caret move and every paint would
    // shape the whole line again, and typing would shape it several times per key.
    bool tooLong = false;
    for (QTextBlock block = doc->findBlock(position); block.isValid(); block = block.next()) {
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
}

bool REdit::caretPosReady() const { return m_lines->linesKnownBefore(textCursor().selectionEnd()); }

bool REdit::everyLineCounted() const { return !isLoading() && m_lines->everyLineCounted(); }

int REdit::displayLineOf(int position) const { return m_lines->displayLineOf(position); }

int REdit::lineCount() const
{
    finishLoading();
    return m_lines->lines();
}

REdit::CaretPos REdit::caretPos() const
{
    const int position = textCursor().selectionEnd();
    return { m_lines->displayLineOf(position), m_lines->columnOf(position) };
}

void REdit::goToLine(qint64 n)
{
    finishLoading();
    // The inverse of the caret panel's line: display line n's start, from the same count.
    const qint64 last = qMax(0, m_lines->lines() - 1);
    const int line = int(qBound(qint64(0), n, last));
    QTextCursor cursor(document());
    cursor.setPosition(m_lines->displayLine(line).first);
    setTextCursor(cursor);
    centerCursor();
}

void REdit::deleteLine(int n)
{
    finishLoading();
    const auto [start, end] = m_lines->displayLine(n);
    if (end <= start)
        return;
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setTextCursor(cursor);
}

QString REdit::selectedText() const
{
    const QTextCursor cursor = textCursor();
    return linechunks::textBetween(*document(), cursor.selectionStart(), cursor.selectionEnd());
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
    // A soft break in a very long line is no character: the selection reaches beyond it.
    const linechunks::SoftBreaks softBreaks(*document());
    if (softBreaks.any()) {
        for (QTextBlock block = document()->findBlock(start).next();
             block.isValid() && block.position() - 1 < end && end < last; block = block.next()) {
            if (softBreaks.before(block) && block.position() - 1 >= start)
                ++end;
        }
    }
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
    m_lines->relayout();
    updateCaretBlink();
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
    m_shownPoints = 0;
    applyFont();
    applyColors();
}

int REdit::shownPoints() const
{
    return m_shownPoints > 0 ? m_shownPoints : m_font.toQFont().pointSize();
}

void REdit::setShownPoints(int points)
{
    if (points == shownPoints())
        return;
    m_shownPoints = points == m_font.toQFont().pointSize() ? 0 : points;
    applyFont();
}

QFont REdit::shownFont() const
{
    QFont font = m_font.toQFont();
    if (m_shownPoints > 0)
        font.setPointSize(m_shownPoints);
    return font;
}

void REdit::applyFont()
{
    const QFont qfont = shownFont();
    setFont(qfont);
    // Tab stops every eight characters, as in a plain-text editor.
    setTabStopDistance(8 * QFontMetricsF(qfont).horizontalAdvance(QLatin1Char('0')));
    m_lines->relayout();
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
    // The text keeps to the background: a system text colour (the default clWindowText) that
    // would not read on it, the light text of a dark scheme on the default light grey, gives
    // way to black or white; a colour the user chose is drawn as it is.
    const QColor background = platform::toQColor(m_background);
    const QColor text = platform::readableTextColor(m_font.color, background);
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        palette.setColor(group, QPalette::Base, background);
        palette.setColor(group, QPalette::Text, text);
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
        m_lines->relayout();
}

void REdit::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    m_lines->resized();
}

void REdit::showEvent(QShowEvent* event)
{
    QPlainTextEdit::showEvent(event);
    m_lines->countWhenIdle();
}

void REdit::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    updateCaretBlink();
}

void REdit::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    updateCaretBlink();
}

void REdit::updateCaretBlink()
{
    // The flash time is the application's: it is 0 only while the caret is in such a line here,
    // and the carets of other fields blink as the desktop says.
    const bool steady
        = hasFocus() && !wordWrap() && textCursor().block().length() > kSteadyCaretFrom;
    if (steady == m_steadyCaret)
        return;
    m_steadyCaret = steady;
    QStyleHints* hints = QGuiApplication::styleHints();
    if (steady) {
        m_flashTime = hints->cursorFlashTime();
        hints->setCursorFlashTime(0);
    } else {
        hints->setCursorFlashTime(m_flashTime);
    }
    // The control takes the flash time when it gets the focus: it is told again.
    if (hasFocus()) {
        QFocusEvent again(QEvent::FocusIn, Qt::OtherFocusReason);
        QPlainTextEdit::focusInEvent(&again);
    }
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
    const bool types = !text.isEmpty() && !withCtrl
        && (text.at(0).isPrint() || text.at(0).isHighSurrogate() || text.at(0) == u'\t'
            || text.at(0) == u'\b' || text.at(0) == u'\r');
    if (types)
        Q_EMIT keyPressed(text.at(0));
    const bool lineBreak = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool deletes = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    if (deletes && !isReadOnly() && !textCursor().hasSelection()) {
        const linechunks::SoftBreaks softBreaks(*document());
        if (softBreaks.any())
            stepOverSoftBreaks(softBreaks, event->key() == Qt::Key_Delete);
    }
    // The caret's block made one block per line, in the key's own editing action.
    QTextCursor action(document());
    const bool unpacked = (types || (event->key() == Qt::Key_Delete && !withCtrl))
        && unpackCaretBlock(action, event->key() == Qt::Key_Delete);
    const bool typesCharacter
        = types && !isReadOnly() && text.at(0) != u'\b' && text.at(0) != u'\r';
    QTextCursor typing = textCursor();
    const bool typingAction = typesCharacter && !unpacked && beginTypingAction(typing);
    if (lineBreak && event->modifiers() & Qt::ShiftModifier) {
        // A line break typed with Shift is a plain line break: the file has one kind of line
        // break.
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
            event->text(), event->isAutoRepeat(), ushort(event->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
    } else {
        QPlainTextEdit::keyPressEvent(event);
    }
    if (typingAction)
        typing.endEditBlock();
    if (unpacked) {
        action.endEditBlock();
        ensureCursorVisible();
    }
    if (typesCharacter) {
        m_typedRevision = document()->revision();
        m_typedCaret = textCursor().position();
    }
}

bool REdit::beginTypingAction(QTextCursor& action)
{
    // Qt joins a typed character to the edit block before it when that block ended with an
    // insertion right before the caret: one undo would take back a paste, a date or a whole
    // Replace All with the letter typed after it. A character that starts a typing run begins
    // an editing action of its own. One that goes on the run joins the run's action where it
    // replaces a character (overwrite typing: Qt would keep each character a step of its own);
    // inserted, Qt itself puts it into the run's last insertion.
    const bool goesOn
        = document()->revision() == m_typedRevision && action.selectionStart() == m_typedCaret;
    if (!goesOn)
        action.beginEditBlock();
    else if (action.hasSelection())
        action.joinPreviousEditBlock();
    else
        return false;
    return true;
}

void REdit::stepOverSoftBreaks(const linechunks::SoftBreaks& softBreaks, bool forward)
{
    // A soft break is no character: Backspace at the start of a block that continues a line,
    // and Delete at the end of the block before one, act on the character beyond it.
    QTextCursor cursor = textCursor();
    QTextBlock block = cursor.block();
    int position = cursor.position();
    if (forward) {
        while (position == block.position() + block.length() - 1 && block.next().isValid()
            && softBreaks.before(block.next())) {
            block = block.next();
            position = block.position();
        }
    } else {
        while (position == block.position() && softBreaks.before(block)) {
            block = block.previous();
            position = block.position() + block.length() - 1;
        }
    }
    if (position != cursor.position()) {
        cursor.setPosition(position);
        setTextCursor(cursor);
    }
}

bool REdit::unpackCaretBlock(QTextCursor& action, bool forward)
{
    // A block of a packed text holds many lines, and the widget lays out and repaints a
    // changed block whole: on every key that would be all of them. The first key that edits
    // such a block makes it one block per line. That is an editing action the key's own joins,
    // so that one undo takes back both and the text is the same either way.
    const QTextCursor caret = textCursor();
    const int anchor = caret.anchor();
    const int position = caret.position();
    const int start = caret.selectionStart();
    const int end = caret.selectionEnd();
    const QTextBlock block = document()->findBlock(start);
    // A key that would change nothing (Backspace at the start, Delete at the end) must not
    // leave an editing action of its own.
    if (isReadOnly() || (!caret.hasSelection() && (forward ? caret.atEnd() : start == 0)))
        return false;
    if (!block.contains(end))
        return false;
    const QString text = block.text();
    qsizetype at = text.indexOf(QChar::LineSeparator);
    if (at < 0)
        return false;
    // The view keeps its top row: the text position it starts with is taken before.
    const int top = topRowStart();
    action.beginEditBlock();
    const int base = block.position();
    for (; at >= 0; at = text.indexOf(QChar::LineSeparator, at + 1)) {
        action.setPosition(base + int(at));
        action.setPosition(base + int(at) + 1, QTextCursor::KeepAnchor);
        action.insertBlock(action.blockFormat(), linechunks::plainFormat(action));
    }
    // The blocks are laid out when the action ends; the key's own editing joins it after.
    action.endEditBlock();
    action.joinPreviousEditBlock();
    // Each line separator became a block break of the same length: the caret goes back to the
    // same positions (a block break put right at the caret has moved it past the break).
    QTextCursor restored = textCursor();
    restored.setPosition(anchor);
    restored.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(restored);
    keepTopRow(top, base);
    return true;
}

int REdit::topRowStart() const
{
    const QTextBlock block = firstVisibleBlock();
    const QTextLayout* layout = block.layout();
    const int row = verticalScrollBar()->value() - block.firstLineNumber();
    if (layout == nullptr || row < 0 || row >= layout->lineCount())
        return block.position();
    return block.position() + layout->lineAt(row).textStart();
}

void REdit::keepTopRow(int position, int unpacked)
{
    // The scroll bar counts rows: the top block's first row plus the row within it. A block
    // that was one becomes several, and the widget kept the top block's number and row, which
    // now name other text.
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return;
    // With word wrap on, the new blocks above the top count one row each until laid out: laid
    // out, they count the rows they had in the block they were, and the scroll bar stays.
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    if (wordWrap()) {
        for (QTextBlock above = document()->findBlock(unpacked); above.isValid() && above != block;
             above = above.next())
            layout->blockBoundingRect(above);
    }
    layout->blockBoundingRect(block); // lays the block out
    const QTextLayout* rows = block.layout();
    const int row = rows->lineCount() > 0
        ? rows->lineForTextPosition(position - block.position()).lineNumber()
        : 0;
    verticalScrollBar()->setValue(block.firstLineNumber() + qMax(0, row));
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
    if (!tripleClick) {
        QPlainTextEdit::mousePressEvent(event);
        return;
    }
    // A triple click selects the line and its line break; the widget takes the whole block,
    // which holds several lines in a packed text. Where the click lands is taken first: the
    // widget's selection may scroll the view.
    const int position = cursorForPosition(event->position().toPoint()).position();
    QPlainTextEdit::mousePressEvent(event);
    const auto [begin, end] = m_lines->textLineAt(position);
    QTextCursor cursor = textCursor();
    if (cursor.anchor() == begin && cursor.position() == end)
        return; // the block is the line
    cursor.setPosition(begin);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void REdit::mouseReleaseEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    Q_EMIT mouseUp();
}

void REdit::dragEnterEvent(QDragEnterEvent* event)
{
    if (!platform::takeDroppedFile(*event))
        QPlainTextEdit::dragEnterEvent(event);
}

void REdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (!platform::takeDroppedFile(*event))
        QPlainTextEdit::dragMoveEvent(event);
}

void REdit::dropEvent(QDropEvent* event)
{
    const std::optional<QString> path = platform::takeDroppedFile(*event);
    if (!path) {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    // Opening asks first about unsaved changes: after the drop, which the file manager waits
    // for.
    QMetaObject::invokeMethod(
        this, [this, file = *path] { Q_EMIT fileDropped(file); }, Qt::QueuedConnection);
}

void REdit::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        m_wheelZoom = 0;
        QPlainTextEdit::wheelEvent(event);
        return;
    }
    // Ctrl with the wheel zooms, as in a desktop's other editors, one step a notch (120
    // eighths of a degree; a touchpad's smaller turns add up).
    event->accept();
    m_wheelZoom += event->angleDelta().y();
    const int steps = m_wheelZoom / 120;
    m_wheelZoom -= steps * 120;
    if (steps != 0)
        Q_EMIT zoomWheel(steps);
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
    const bool chunked = linechunks::insertText(cursor, textIn(std::move(text)));
    cursor.endEditBlock();
    if (chunked)
        showChunkedLineWrapped();
    setTextCursor(cursor);
    ensureCursorVisible();
}
