// The editing control on QPlainTextEdit: file I/O, display-line arithmetic, key and mouse events.
#include "editor/redit.h"

#include "platform/cp1251.h"
#include "platform/errors.h"
#include "platform/printer.h"
#include "platform/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

namespace {

// Decodes Windows-1251 bytes and turns CR LF, a lone CR and a lone LF into one line break each.
QString decodeText(QByteArrayView bytes)
{
    QString decoded = platform::decodeCp1251(bytes);
    char16_t* begin = reinterpret_cast<char16_t*>(decoded.data());
    char16_t* out = begin;
    const char16_t* in = begin;
    const char16_t* end = begin + decoded.size();
    while (in < end) {
        const char16_t c = *in++;
        if (c == u'\r') {
            *out++ = u'\n';
            if (in < end && *in == u'\n')
                ++in;
        } else {
            *out++ = c;
        }
    }
    decoded.truncate(out - begin);
    return decoded;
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
    connect(this, &QPlainTextEdit::textChanged, this, &REdit::changed);
    connect(document(), &QTextDocument::contentsChange, this, &REdit::onContentsChange);
}

void REdit::clearText() { setTextQuietly(QString()); }

void REdit::setTextQuietly(const QString& text)
{
    // Loading is not an editing action: it leaves nothing to undo.
    document()->setUndoRedoEnabled(false);
    setPlainText(text);
    document()->setUndoRedoEnabled(true);
    invalidateLineCache();
    moveCursor(QTextCursor::Start);
    ensureCursorVisible();
}

void REdit::loadFromFile(const QString& path)
{
    QFile file(path);
    // Only a regular file is a document: a folder, a pipe or a device is refused before it is
    // opened, so that reading never waits for a writer or runs without end.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw platform::PlatformError(platform::cannotOpenFile(path));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw platform::PlatformError(platform::cannotOpenFile(path));
    file.close();
    if (isRtfName(path)) {
        // Only the text of a Rich Text document is kept; a file that does not read as one is
        // taken as plain text.
        if (std::optional<QString> text = platform::readRtf(bytes)) {
            setTextQuietly(*text);
            return;
        }
    }
    setTextQuietly(decodeText(bytes));
}

QString REdit::wholeText() const
{
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    raw.replace(QChar::LineSeparator, QLatin1String("\r\n"));
    return raw;
}

void REdit::saveToFile(const QString& path) const
{
    QByteArray bytes;
    const QString text = wholeText();
    if (isRtfName(path)) {
        // Rich Text holds any character, beyond Windows-1251 too.
        QString lines = text;
        lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        bytes = platform::writeRtf(lines, m_font);
    } else {
        qsizetype bad = -1;
        bytes = platform::encodeCp1251(text, &bad);
        if (bad >= 0)
            throw platform::PlatformError(unencodableMessage(text, bad, path));
    }
    const QFileInfo info(path);
    // A file without any write permission is read-only, also for a user whom the system would
    // let write it (root), as a read-only file is for everyone on Windows.
    const QFile::Permissions anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (info.isDir() || (info.exists() && (!info.isWritable() || !(info.permissions() & anyWrite))))
        throw platform::PlatformError(platform::cannotCreateFile(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw platform::PlatformError(platform::cannotCreateFile(path));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw platform::PlatformError(
            platform::cannotCreateFile(path) + QLatin1Char('\n') + file.errorString());
}

qint64 REdit::textLength() const
{
    // Inside the document a line break is one character; in the whole text it is CR LF.
    const QTextDocument* doc = document();
    return qint64(doc->characterCount() - 1) + qint64(doc->blockCount() - 1);
}

qint64 REdit::characterCount() const
{
    const QTextDocument* doc = document();
    return qint64(doc->characterCount() - 1) - qint64(doc->blockCount() - 1);
}

qreal REdit::layoutWidth() const
{
    // The plain-text layout wraps at the viewport's width.
    return viewport()->width();
}

void REdit::layoutBlock(const QTextBlock& block, QTextLayout& layout) const
{
    // The same steps as the plain-text document layout, so that the count matches the screen.
    const QTextDocument* doc = document();
    const qreal margin = doc->documentMargin();
    qreal available = layoutWidth();
    if (available <= 0)
        available = qreal(INT_MAX);
    available -= 2 * margin;
    layout.setText(block.text());
    layout.setFont(block.charFormat().font());
    layout.setTextOption(doc->defaultTextOption());
    layout.setCacheEnabled(false);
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

void REdit::invalidateLineCache() const
{
    m_cachedWidth = layoutWidth();
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next())
        block.setUserState(-1);
}

void REdit::onContentsChange(int position, int, int added)
{
    const QTextDocument* doc = document();
    QTextBlock block = doc->findBlock(position);
    const QTextBlock last = doc->findBlock(position + added);
    for (; block.isValid(); block = block.next()) {
        block.setUserState(-1);
        if (block == last)
            break;
    }
}

int REdit::blockLines(const QTextBlock& block) const
{
    if (!wordWrap())
        return 1;
    if (m_cachedWidth != layoutWidth())
        invalidateLineCache();
    const int cached = block.userState();
    if (cached > 0)
        return cached;
    int lines = 0;
    if (const QTextLayout* shown = block.layout(); shown && shown->lineCount() > 0) {
        lines = shown->lineCount();
    } else {
        QTextLayout layout;
        layoutBlock(block, layout);
        lines = qMax(1, layout.lineCount());
    }
    QTextBlock(block).setUserState(lines);
    return lines;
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
    if (!wordWrap())
        return target.blockNumber();
    int line = 0;
    for (QTextBlock block = document()->firstBlock(); block.isValid() && block != target;
         block = block.next())
        line += blockLines(block);
    if (blockLines(target) == 1)
        return line;
    QTextLayout layout;
    layoutBlock(target, layout);
    return line + lineInLayout(layout, position - target.position());
}

int REdit::lineCount() const
{
    const QTextDocument* doc = document();
    const bool lastEmpty = doc->lastBlock().length() == 1;
    if (!wordWrap())
        return doc->blockCount() - (lastEmpty ? 1 : 0);
    int lines = 0;
    for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next())
        lines += blockLines(block);
    return lines - (lastEmpty ? 1 : 0);
}

REdit::CaretPos REdit::caretPos() const
{
    const QTextCursor cursor = textCursor();
    const int position = cursor.selectionEnd();
    const QTextBlock block = document()->findBlock(position);
    const int inBlock = position - block.position();
    if (!wordWrap() || blockLines(block) == 1)
        return { displayLineOf(position), inBlock };
    QTextLayout layout;
    layoutBlock(block, layout);
    const QTextLine line = layout.lineAt(lineInLayout(layout, inBlock));
    return { displayLineOf(position), inBlock - line.textStart() };
}

void REdit::deleteLine(int n)
{
    if (n < 0)
        return;
    QTextDocument* doc = document();
    int first = 0;
    for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next()) {
        const int lines = blockLines(block);
        if (n >= first + lines) {
            first += lines;
            continue;
        }
        int start = block.position();
        int end = block.position() + block.length() - 1; // the block's characters
        if (lines > 1) {
            QTextLayout layout;
            layoutBlock(block, layout);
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
        return;
    }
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
    cursor.setPosition(start);
    cursor.setPosition(qBound(start, start + length, last), QTextCursor::KeepAnchor);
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
}

void REdit::printWithTitle(const QString& title) const
{
    QString text = wholeText();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    platform::printText(text, m_font.toQFont(), title);
}

void REdit::keyPressEvent(QKeyEvent* event)
{
    Q_EMIT keyDown(event->key(), event->modifiers());
    const QString text = event->text();
    if (!text.isEmpty()
        && (text.at(0).isPrint() || text.at(0) == u'\t' || text.at(0) == u'\b'
            || text.at(0) == u'\r'))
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
    QString text = source->text();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    textCursor().insertText(text);
    ensureCursorVisible();
}
