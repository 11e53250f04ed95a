// REdit, the editing control: the one place where the document's text lives.
#pragma once

#include "platform/colors.h"
#include "platform/font_value.h"

#include <QPlainTextEdit>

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
    // The whole text as the file holds it, line breaks as CR LF.
    QString wholeText() const;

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

    // The display line that holds a text position, and the position where a display line starts.
    int displayLineOf(int position) const;

Q_SIGNALS:
    void changed(); // the text changed
    void keyDown(int key, Qt::KeyboardModifiers modifiers); // before the control acts on the key
    void keyPressed(QChar character); // a key that types a character, before it is inserted
    void keyUp();
    void mouseUp();
    void textNotFound(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Only plain text leaves or enters the editor, by the control's own keys and by drag and
    // drop too.
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void setTextQuietly(const QString& text);
    void applyColors();
    void invalidateLineCache() const;
    void onContentsChange(int position, int removed, int added);
    // Display lines of a block at the current layout width (1 with word wrap off).
    int blockLines(const QTextBlock& block) const;
    // The text layout of a block as the widget lays it out now.
    void layoutBlock(const QTextBlock& block, QTextLayout& layout) const;
    qreal layoutWidth() const;

    platform::FontValue m_font;
    platform::ColorValue m_background = 0x00F0F0F0;
    // Per-block display-line counts are cached in the blocks' user state for this layout width.
    mutable qreal m_cachedWidth = -1;
};
