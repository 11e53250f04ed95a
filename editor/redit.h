// REdit, the editing control: the one place where the document's text lives.
#pragma once

#include "editor/display_lines.h"
#include "platform/colors.h"
#include "platform/font_value.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextLayout>
#include <memory>
#include <vector>

class QTimer;

// Lines are display lines: with word wrap on, each wrapped piece of a long line counts as a line,
// for the line count, the caret position and line deletion alike, also where nothing was painted.
class REdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    struct CaretPos {
        int line; // display line of the selection's end, from 0
        int column; // characters from the start of that display line, from 0
    };

    explicit REdit(QWidget* parent = nullptr);

    void clearText();
    // Replaces the text by the file's (Windows-1251; CR LF, LF and CR as line breaks; Rich Text
    // for names ending in "rtf"). Throws platform::PlatformError and keeps the text on failure.
    void loadFromFile(const QString& path);
    // Stores the whole text, CR LF line breaks, none added at the end; atomically. Throws
    // platform::PlatformError and leaves the old file as it was on failure.
    void saveToFile(const QString& path) const;
    // A large file shows its first part at once and takes in the rest in idle time; anything
    // the user does meanwhile, and every operation here that reads the whole text, completes
    // the loading first.
    bool isLoading() const { return !m_pending.isEmpty(); }
    void finishLoading() const;
    // The whole text, each line break written as lineBreak (CR LF, as the file holds it).
    QString wholeText(QStringView lineBreak = u"\r\n") const;

    // Display lines, not counting an empty last line; 0 for an empty text.
    int lineCount() const;
    // Removes display line n and the line break after it (on the last line only its characters).
    void deleteLine(int n);
    // Characters of the whole text, each line break counted as two (CR LF).
    qint64 textLength() const;
    // Characters other than line breaks.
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

    const platform::FontValue& fontValue() const { return m_font; }
    void setFontValue(const platform::FontValue& font);
    platform::ColorValue textColor() const { return m_font.color; }
    void setTextColor(platform::ColorValue color);
    platform::ColorValue backgroundColor() const { return m_background; }
    void setBackgroundColor(platform::ColorValue color);

    // Prints the whole text on the current printer as one job with that title.
    void printWithTitle(const QString& title) const;

    // The display line that holds a text position.
    int displayLineOf(int position) const;

    // True when caretPos() answers at once: word wrap is off, or every block before the caret's
    // has been laid out for the current width (the rest is laid out in idle time).
    bool caretPosReady() const;

Q_SIGNALS:
    void changed(); // the text changed
    void keyDown(int key, Qt::KeyboardModifiers modifiers); // before the control acts on the key
    void keyPressed(QChar character); // a key that types a character, before it is inserted
    void keyUp();
    void mouseUp();
    void textNotFound(const QString& text);
    // A count of display lines that takes longer than a moment reports its progress, 0 to 99,
    // and 100 when it is done; a busy cursor is shown meanwhile.
    void countingProgress(int percent);
    // The rest of a large file coming in: 0 to 99, then 100 and loadingFinished() when whole.
    void loadingProgress(int percent);
    void loadingFinished();
    // With word wrap off, a line has become longer than one row can show: the toolkit places
    // characters only up to about 2^25 pixels from a row's start, and draws the rest over it.
    void lineTooLongForOneRow();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Only plain text leaves or enters the editor, by the control's own keys and by drag and
    // drop too.
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // A packed text holds several lines in a block, separated by line separators.
    void setTextQuietly(const QString& text, bool packed = false);
    void setFileQuietly(const QByteArray& bytes); // Windows-1251 bytes
    void stopLoading();
    void appendPart(qsizetype end);
    void loadNextPart();
    void endLoading();
    void applyColors();
    void invalidateLineCache() const;
    void onContentsChange(int position, int removed, int added);
    // Makes the display-line index match the document's blocks, layout width and font.
    void syncLineIndex() const;
    // Display lines of a block at the current layout width (1 with word wrap off).
    int blockLines(const QTextBlock& block) const;
    int measureBlock(const QTextBlock& block) const;
    // The display lines of a block's text foretold from character advances, where the answer
    // is certain: a line that fits with room to spare, or, in a font of fixed pitch, text whose
    // only break opportunities are blanks and whose breaks all fall clear of the right edge.
    // 0 where only laying the text out can tell.
    int predictLines(QStringView text, qreal available) const;
    struct CharMetrics {
        float advance = -1; // -1 until measured
        float overhang = 0; // how far the glyph reaches past its advance
    };
    const CharMetrics& charMetrics(char16_t u) const;
    // Lays out every block before block number `end` that is not laid out yet.
    void countBlocksBefore(int end) const;
    void scheduleBackgroundCount() const;
    void countInBackground();
    // The text layout of a block as the widget lays it out now; the last one is kept.
    const QTextLayout& blockLayout(const QTextBlock& block) const;
    // The widget's own layout of a block where it is current, else nullptr.
    const QTextLayout* widgetLayout(const QTextBlock& block) const;
    void layoutBlock(const QTextBlock& block, QTextLayout& layout) const;
    void layoutText(const QString& text, const QFont& font, QTextLayout& layout) const;
    // Text lines (1 + line separators) per block, for a packed text: counted for the blocks
    // before block number `end`.
    void countTextLines(int end) const;
    // Gives the blocks from number `first` on that the widget has not laid out their number of
    // lines, with word wrap off in a packed text.
    void restoreLineCounts(int first) const;
    qint64 lineSeparators() const;
    bool lastLineEmpty() const; // the text ends with a line break
    void deleteTextLine(int n); // with word wrap off, in a packed text
    qreal layoutWidth() const;
    // The characters of the longest line like this block's that word wrap off can still show
    // as one row.
    qsizetype oneRowLimit(const QTextBlock& block) const;
    qreal availableWidth() const;

    QByteArray m_pending; // the bytes of a file still loading
    qsizetype m_pendingOffset = 0; // how many of them the document holds
    bool m_appending = false;
    QTimer* m_loadTimer = nullptr;
    QElapsedTimer m_loadClock; // since the loading began

    platform::FontValue m_font;
    platform::ColorValue m_background = 0x00F0F0F0;
    // Display lines per block, valid for this layout width, font and tab stops.
    mutable DisplayLineIndex m_lineIndex;
    // A file loaded in parts keeps several lines in a block (building a document of fewer blocks
    // is many times faster); their text lines per block, valid while m_packed.
    bool m_packed = false;
    QElapsedTimer m_sinceDoubleClick; // a press soon after a double click is a triple click
    QPoint m_doubleClickPoint;
    mutable DisplayLineIndex m_textLines;
    mutable qreal m_indexWidth = -1;
    mutable QFont m_indexFont;
    mutable qreal m_indexTabStop = -1;
    mutable std::vector<CharMetrics> m_metrics; // per character below U+0590
    mutable float m_maxAdvance = 0;
    mutable float m_pitch = -1; // the advance of every character in a fixed-pitch font
    mutable int m_backgroundNext = 0;
    QTimer* m_backgroundTimer = nullptr;
    mutable std::unique_ptr<QTextLayout> m_layout; // the last block laid out by blockLayout()
    mutable int m_layoutBlock = -1;
    mutable int m_layoutRevision = -1;
    int m_revision = 0; // counts changes of the text
    mutable qreal m_layoutWidth = -1;
};
