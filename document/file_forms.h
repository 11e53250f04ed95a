// SPDX-License-Identifier: GPL-3.0-or-later
// The document's file forms: a file's bytes to text and the text back to bytes (the code page,
// line breaks, Rich Text), reading a document's file and writing it through the one save routine.
// No widget here: the editing control hands over its document.
#pragma once

#include "document/line_chunks.h"
#include "document/plain_file.h"
#include "document/text_in.h"
#include "platform/code_page.h"
#include "platform/font_value.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QTextBlock>
#include <functional>
#include <memory>
#include <optional>

class QTextDocument;

namespace fileforms {

// The code page of a plain-text document: chosen per document, when it is read (from all of its
// bytes, see platform::detectCodePage), and used again when it is written.
using CodePage = platform::CodePage;

// Decodes a plain-text file's bytes into the document's text, in one piece or part by part: a
// part may end anywhere, a UTF-8 sequence cut by a part's end waits here for the next part.
class TextDecoder
{
public:
    // markFirst: as for platform::PartDecoder.
    explicit TextDecoder(CodePage codePage = CodePage::Windows1251,
        std::optional<TextPacking> packing = std::nullopt, bool markFirst = true);
    // A large file's decoder that decides its code page part by part, from the bytes it has,
    // without a pass over all of them before the first part shows. Its parts must end after a
    // line feed or at the file's end, never inside a UTF-8 sequence: each part is then valid
    // UTF-8 exactly when the whole file is, and the rule of platform::detectCodePage holds.
    // head: the file's first bytes, for its byte-order mark (a UTF-16 one decides at once).
    // judge: the single-byte page that the file is in if it is not UTF-8 (judged from its first
    // bytes beyond ASCII), asked once that shows.
    static TextDecoder deciding(
        QByteArrayView head, std::function<CodePage()> judge, std::optional<TextPacking> packing);
    // The same for a file whose bytes are all in memory.
    static TextDecoder deciding(const QByteArray& bytes, std::optional<TextPacking> packing);

    // last: the part ends the file (see platform::PartDecoder).
    QString decode(QByteArrayView part, bool last = false);
    // The code page of the text decoded so far; final once the file's last part is decoded.
    CodePage codePage() const { return m_codePage; }
    // The last part showed that a file decoded as UTF-8 so far is not UTF-8: it is in its
    // single-byte code page from its first byte, decode() returned nothing for that part, and the file up to the end
    // of it is to be decoded again, as a whole.
    bool readAgain() const { return m_readAgain; }

private:
    enum class Guess {
        Decided, // the code page is final
        AsciiSoFar, // the fallback page unless a later part holds a UTF-8 sequence
        Utf8SoFar, // UTF-8 unless a later part is not valid UTF-8
    };
    void decideFallback();

    platform::PartDecoder m_decoder;
    CodePage m_codePage;
    std::optional<TextPacking> m_packing;
    Guess m_guess = Guess::Decided;
    qsizetype m_markLeft = 0; // bytes of the byte-order mark not yet seen in a part
    CodePage m_fallback = CodePage::Windows1251; // the code page of a file that is not UTF-8
    std::function<CodePage()> m_judge; // when set, gives m_fallback
    bool m_readAgain = false;
};

// A document's file as read: the text of a Rich Text file, or the bytes of a plain-text one (its
// code page is decided as they are decoded).
struct DocumentFile {
    std::optional<QString> richText; // line breaks already the document's
    QByteArray bytes; // plain text, still to decode
    // A large plain-text file, left open to be read part by part (bytes stays empty).
    std::shared_ptr<PlainFile> plain;
};

// Reads a regular file (a folder, a pipe or a device is refused); a name ending in "rtf" is read
// as Rich Text where it parses as such, its text kept. Throws platform::PlatformError.
DocumentFile readDocumentFile(const QString& path);
// Whether a document of this name is saved as Rich Text (and its code page does not matter).
bool isRichTextName(const QString& path);
// The error of a file whose bytes are not valid in the code page chosen to read it in: the
// first byte that breaks the code page's rule, counted from 1.
QString unreadableMessage(
    const QString& path, CodePage codePage, QByteArrayView bytes, qsizetype flawAt);

// Hands one block's text on as runs of text between line breaks, the break before the block
// included: text(QStringView) for each run, lineBreak() for each break (the one between this block
// and the one before, and each line separator inside a packed block). Writers that go block by
// block through this function never hold the document's text twice.
template <typename Text, typename LineBreak>
void exportBlock(const linechunks::SoftBreaks& softBreaks, const QTextBlock& block, Text&& text,
    LineBreak&& lineBreak)
{
    // The one place that decides whether a line break lies between two blocks: not where the
    // block continues a very long line.
    if (block.previous().isValid() && !softBreaks.before(block))
        lineBreak();
    const QString content = block.text();
    QStringView rest(content);
    for (qsizetype at; (at = rest.indexOf(QChar::LineSeparator)) >= 0; rest = rest.sliced(at + 1)) {
        text(rest.first(at));
        lineBreak();
    }
    text(rest);
}

// The document's whole text, each line break (a block break or a line separator inside a packed
// block) written as lineBreak.
QString wholeText(const QTextDocument& document, QStringView lineBreak = u"\r\n");

// Writes the document's text to the file atomically: Rich Text for names ending in "rtf", else
// the code page with CR LF line breaks, none added at the end. Throws platform::PlatformError
// (naming a character the code page cannot hold, and its line) and leaves the old file as it was.
// textLength: the text's characters with CR LF line breaks where the caller knows it (spares a
// pass over the text), else -1.
void writeDocumentFile(const QString& path, const QTextDocument& document,
    const platform::FontValue& font, CodePage codePage = CodePage::Windows1251,
    qint64 textLength = -1);

} // namespace fileforms
