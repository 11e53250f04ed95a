// SPDX-License-Identifier: GPL-3.0-or-later
// REdit, the editing control: the one place where the document's text lives.
#pragma once

#include "platform/code_page.h"
#include "platform/colors.h"
#include "platform/font_value.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <optional>

class LineCounter;
class PartLoader;
namespace linechunks {
class SoftBreaks;
}

// Lines are display lines: with word wrap on, each wrapped piece of a long line counts as a line,
// for the line count, the caret position and line deletion alike, also where nothing was painted.
class REdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    struct CaretPos {
        int line; // display line of the selection's end, from 0
        int column; // characters from the start of that display line, from 0 (an emoji is one)
    };

    explicit REdit(QWidget* parent = nullptr);

    // An empty document, in Windows-1251.
    void clearText();
    // Replaces the text by the file's (in the code page its bytes read as, see
    // platform::detectCodePage; CR LF, LF and CR as line breaks; Rich Text for names ending in
    // "rtf"). Throws
    // platform::PlatformError and keeps the text and its code page on failure, also where the
    // file's size or bytes show that its text cannot fit. Running out of memory once the text
    // has begun to change empties it (textLost()) and throws.
    // readIn: the code page the user chose to read the file in, in place of the decision; bytes
    // that are not valid in it are refused (as a failure).
    void loadFromFile(const QString& path, std::optional<platform::CodePage> readIn = std::nullopt);
    // Stores the whole text in the document's code page (a UTF-8 file's byte-order mark kept),
    // CR LF line breaks, none added at the end; atomically. Throws platform::PlatformError and
    // leaves the old file as it was on failure.
    void saveToFile(const QString& path) const;
    // The code page a plain-text save writes: the one the file was read in, Windows-1251 for a
    // new document and a Rich Text one.
    platform::CodePage codePage() const { return m_codePage; }
    void setCodePage(platform::CodePage codePage) { m_codePage = codePage; }
    // A large file shows its first part at once and takes in the rest in idle time; anything
    // the user does meanwhile, and every operation here that reads the whole text, completes
    // the loading first. Memory running out on the way empties the text (textLost()): in idle
    // time or for something the user did, the error box says so; finishLoading() throws
    // platform::PlatformError.
    bool isLoading() const;
    void finishLoading() const;
    // The whole text, each line break written as lineBreak (CR LF, as the file holds it).
    QString wholeText(QStringView lineBreak = u"\r\n") const;

    // Display lines, not counting an empty last line; 0 for an empty text.
    int lineCount() const;
    // Removes display line n and the line break after it (on the last line only its characters).
    void deleteLine(int n);
    // Characters of the whole text, each line break counted as two (CR LF).
    qint64 textLength() const;
    // Characters other than line breaks, as a user sees them: one for an emoji (two code units).
    qint64 characterCount() const;
    CaretPos caretPos() const;
    QString selectedText() const;
    int selLength() const;
    void setSelLength(int length);
    void deleteSelection();
    // Puts the text in place of the selection as one editing action, the caret after it.
    void replaceSelection(QString text);

    bool wordWrap() const { return lineWrapMode() != NoWrap; }
    void setWordWrap(bool on);
    enum class ScrollBars { Vertical, Both };
    void setScrollBars(ScrollBars bars);

    // The stored font (the settings file's); setting it ends a zoom.
    const platform::FontValue& fontValue() const { return m_font; }
    void setFontValue(const platform::FontValue& font);
    // The size the text is shown in, in points: the stored font's unless zoomed for this
    // session; and the font the text is shown in.
    int shownPoints() const;
    void setShownPoints(int points);
    QFont shownFont() const;
    platform::ColorValue textColor() const { return m_font.color; }
    void setTextColor(platform::ColorValue color);
    platform::ColorValue backgroundColor() const { return m_background; }
    void setBackgroundColor(platform::ColorValue color);

    // Prints the whole text on the current printer as one job with that title.
    void printWithTitle(const QString& title) const;

    // The display line that holds a text position.
    int displayLineOf(int position) const;
    // Puts the caret at the start of display line n (from 0; a number beyond the lines goes to
    // the nearest one) and scrolls it into the middle of the view.
    void goToLine(qint64 n);

    // True when caretPos() answers at once: word wrap is off, or every block before the caret's
    // has been laid out for the current width (the rest is laid out in idle time).
    bool caretPosReady() const;
    // True when lineCount() answers at once; linesCounted() follows when counting in idle time
    // gets there.
    bool everyLineCounted() const;

Q_SIGNALS:
    void changed(); // the text changed
    void keyDown(int key, Qt::KeyboardModifiers modifiers); // before the control acts on the key
    void keyPressed(QChar character); // a key that types a character, before it is inserted
    void keyUp();
    void mouseUp();
    void textNotFound(const QString& text);
    // Ctrl with the mouse wheel: whole wheel steps away from the reader (positive) or towards.
    void zoomWheel(int steps);
    // A count of display lines that takes longer than a moment reports its progress, 0 to 99,
    // and 100 when it is done; a busy cursor is shown meanwhile.
    void countingProgress(int percent);
    void linesCounted();
    // The rest of a large file coming in: 0 to 99, then 100 and loadingFinished() when whole.
    void loadingProgress(int percent);
    void loadingFinished();
    // A file's loading ran out of memory: the text is empty, and no longer the file's.
    void textLost();
    // Files were dropped on the editor (a list of URIs from a file manager): the first local
    // one. The drop is over by the time the signal comes (it is queued).
    void fileDropped(const QString& path);
    // A large file's later part changed the code page its first part was shown in.
    void codePageChanged();
    // With word wrap off, a line has become longer than one row can show: the toolkit places
    // characters only up to about 2^25 pixels from a row's start, and draws the rest over it.
    void lineTooLongForOneRow();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Files dragged from a file manager are taken as files, not as the text of their URIs.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Only plain text leaves or enters the editor, by the control's own keys and by drag and
    // drop too.
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void setTextQuietly(const QString& text, bool packed = false);
    // A very long line was kept in several blocks: word wrap goes on, as for a line too long
    // for one row.
    void showChunkedLineWrapped();
    // Empties the text after a loading that ran out of memory; the error of it.
    void loseText();
    QString loadFailure() const;
    void onPartAppended(int start, bool longPart);
    void keepGlyphsOfLongLines(int position, int added);
    // Before a key edits a block of a packed text: begins the key's editing action with the
    // block made one block per line, and tells whether it did. `forward`: the key deletes
    // forward.
    bool unpackCaretBlock(QTextCursor& action, bool forward);
    // Where the view's top row starts in the text; and scrolling so that the row holding a
    // text position is the top row, after the blocks from `unpacked` on were made from one.
    int topRowStart() const;
    void keepTopRow(int position, int unpacked);
    // Before a key types a character: begins its editing action where it starts one (an edit
    // block of its own, or the overwriting run's block joined), and tells whether it did.
    bool beginTypingAction(QTextCursor& action);
    // Before Backspace or Delete: the caret put beyond the soft breaks next to it.
    void stepOverSoftBreaks(const linechunks::SoftBreaks& softBreaks, bool forward);
    void applyColors();
    // Shows the text in shownFont(): tab stops and the display lines follow.
    void applyFont();
    // With word wrap off, the caret stays shown in a line of kSteadyCaretFrom characters or
    // more instead of blinking.
    void updateCaretBlink();
    // The characters of the longest line like this block's that word wrap off can still show
    // as one row.
    qsizetype oneRowLimit(const QTextBlock& block) const;

    platform::CodePage m_codePage = platform::CodePage::Windows1251;
    LineCounter* m_lines = nullptr; // display lines, and every cache of their count
    PartLoader* m_loader = nullptr; // the rest of a large file coming in
    QString m_loadingPath; // the file it comes from
    bool m_appending = false; // a part of a file going in: not a change of the text
    // Where the caret was before a part came in: it stays there.
    int m_caretAnchor = 0;
    int m_caretPosition = 0;

    platform::FontValue m_font;
    int m_shownPoints = 0; // the zoomed size; 0: the stored font's
    int m_wheelZoom = 0; // a high-resolution wheel's eighths of a degree not yet a whole step
    platform::ColorValue m_background = 0x00F0F0F0;
    bool m_steadyCaret = false; // the application's caret flash time is 0 meanwhile
    int m_flashTime = 0; // the flash time to give back
    QElapsedTimer m_sinceDoubleClick; // a press soon after a double click is a triple click
    QPoint m_doubleClickPoint;
    // The document's revision and the caret after the last typed character: the next one typed
    // there, with nothing edited meanwhile, goes on the same typing.
    int m_typedRevision = -1;
    int m_typedCaret = -1;
};
