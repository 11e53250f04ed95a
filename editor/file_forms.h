// The document's file forms: a file's bytes to text and the text back to bytes (the code page,
// line breaks, Rich Text), reading a document's file and writing it through the one save routine.
// No widget here: the editing control hands over its document.
#pragma once

#include "editor/text_in.h"
#include "platform/font_value.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

class QTextDocument;

namespace fileforms {

// The code page of a plain-text document: chosen per document, when it is read, and used again
// when it is written. Another code page is one more value here, one more case in TextDecoder and
// in encodeText().
enum class CodePage { Windows1251 };

// Decodes a plain-text file's bytes into the document's text, in one piece or part by part: a
// part may end anywhere after a line feed. A code page of several bytes per character would keep
// a sequence cut by a part's end here, for the next part.
class TextDecoder
{
public:
    explicit TextDecoder(CodePage codePage = CodePage::Windows1251,
        std::optional<TextPacking> packing = std::nullopt);
    QString decode(QByteArrayView part);

private:
    CodePage m_codePage;
    std::optional<TextPacking> m_packing;
};

// A document's file as read: the text of a Rich Text file, or the bytes of a plain-text one.
struct DocumentFile {
    std::optional<QString> richText; // line breaks already the document's
    QByteArray bytes; // plain text, still to decode
    CodePage codePage = CodePage::Windows1251;
};

// Reads a regular file (a folder, a pipe or a device is refused); a name ending in "rtf" is read
// as Rich Text where it parses as such, its text kept. Throws platform::PlatformError.
DocumentFile readDocumentFile(const QString& path);

// The document's whole text, each line break (a block break or a line separator inside a packed
// block) written as lineBreak.
QString wholeText(const QTextDocument& document, QStringView lineBreak = u"\r\n");

// Writes the document's text to the file atomically: Rich Text for names ending in "rtf", else
// the code page with CR LF line breaks, none added at the end. Throws platform::PlatformError
// (naming a character the code page cannot hold, and its line) and leaves the old file as it was.
void writeDocumentFile(const QString& path, const QTextDocument& document,
    const platform::FontValue& font, CodePage codePage = CodePage::Windows1251);

} // namespace fileforms
