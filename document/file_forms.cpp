// SPDX-License-Identifier: GPL-3.0-or-later
// The document's file forms: code page, line breaks and Rich Text in and out, and the file itself.
#include "document/file_forms.h"

#include "document/line_chunks.h"

#include "platform/cp1251.h"
#include "platform/errors.h"
#include "platform/file_names.h"
#include "platform/rtf.h"
#include "platform/safe_save.h"

#include <QFileInfo>
#include <QTextDocument>
#include <sys/stat.h>
#include <unistd.h>

namespace fileforms {

namespace {

    // Names the first character that the code page cannot hold, and its line: for Windows-1251
    // any beyond its 256 (and so for the other single-byte pages), for UTF-8 only half a surrogate
    // pair (from a broken paste); UTF-16 holds every code unit.
    QString unencodableMessage(
        QStringView text, qsizetype bad, qsizetype line, const QString& path, CodePage codePage)
    {
        const char32_t code = text.at(bad).isHighSurrogate() && bad + 1 < text.size()
            ? QChar::surrogateToUcs4(text.at(bad), text.at(bad + 1))
            : text.at(bad).unicode();
        const QString advice = platform::isSingleByte(codePage)
            ? QStringLiteral("; сохраните текст как RTF-файл.")
            : QStringLiteral("; удалите этот символ.");
        return QStringLiteral("Символ «%1» (U+%2) в строке %3 нельзя сохранить в кодировке %4. "
                              "Файл %5 не записан")
                   .arg(QString::fromUcs4(&code, 1),
                       QString::number(uint(code), 16)
                           .toUpper()
                           .rightJustified(4, QLatin1Char('0')),
                       QString::number(line), platform::codePageName(codePage), path)
            + advice;
    }

    // The plain-text file's bytes of the document with CR LF line breaks, made piece by piece as
    // the save routine writes them, so that they are never all in memory beside the text: each
    // piece is the next blocks' runs encoded into one buffer. Throws where the code page cannot
    // hold a character, which gives the save up with the old file as it was.
    class DocumentPieces
    {
    public:
        // textLength: the text's characters with CR LF line breaks, where known (-1 where not):
        // in a single-byte page and UTF-16 the file's size follows without a pass over the text.
        DocumentPieces(const QTextDocument& document, CodePage codePage, const QString& path,
            qint64 textLength)
            : m_codePage(codePage)
            , m_path(path)
            , m_softBreaks(document)
            , m_block(document.begin())
            , m_lineBreak(platform::encodeText(u"\r\n", codePage, nullptr, false))
        {
            m_piece = platform::encodeText(QStringView(), codePage, nullptr); // the mark, once
            m_size = m_piece.size()
                + (textLength >= 0 && !platform::isUtf8(codePage)
                        ? textLength * (platform::isUtf16(codePage) ? 2 : 1)
                        : measure(document));
        }

        qint64 size() const { return m_size; }
        // The save was given up at a character the code page cannot hold.
        bool unencodable() const { return m_unencodable; }

        QByteArrayView next()
        {
            if (m_started)
                m_piece.clear();
            m_started = true;
            const auto text = [this](QStringView run) {
                qsizetype bad = -1;
                const QByteArray encoded = platform::encodeText(run, m_codePage, &bad, false);
                if (bad >= 0) {
                    m_unencodable = true;
                    throw platform::PlatformError(
                        unencodableMessage(run, bad, m_line, m_path, m_codePage));
                }
                m_piece.append(encoded);
            };
            const auto lineBreak = [this] {
                m_piece.append(m_lineBreak);
                ++m_line;
            };
            while (m_block.isValid() && m_piece.size() < kPieceBytes) {
                exportBlock(m_softBreaks, m_block, text, lineBreak);
                m_block = m_block.next();
            }
            return m_piece;
        }

    private:
        static constexpr qsizetype kPieceBytes = qsizetype(4) << 20;

        // The bytes the text takes in the code page (a character the page cannot hold ends the
        // save when it is reached, so it is counted as anything).
        qint64 measure(const QTextDocument& document) const
        {
            const bool utf8 = platform::isUtf8(m_codePage);
            const qint64 unit = platform::isUtf16(m_codePage) ? 2 : 1;
            qint64 size = 0;
            const auto text = [&](QStringView run) {
                if (!utf8) {
                    size += unit * run.size();
                    return;
                }
                for (const QChar c : run) {
                    const char16_t u = c.unicode();
                    // A surrogate pair takes four bytes, two for each of its halves.
                    size += u < 0x80 ? 1 : u < 0x800 ? 2 : QChar::isSurrogate(u) ? 2 : 3;
                }
            };
            const auto lineBreak = [&] { size += m_lineBreak.size(); };
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
                exportBlock(m_softBreaks, block, text, lineBreak);
            return size;
        }

        CodePage m_codePage;
        const QString& m_path;
        linechunks::SoftBreaks m_softBreaks;
        QTextBlock m_block;
        QByteArray m_lineBreak;
        QByteArray m_piece;
        bool m_started = false;
        bool m_unencodable = false;
        qint64 m_size = 0;
        qsizetype m_line = 1;
    };

} // namespace

bool isRichTextName(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("rtf"), Qt::CaseInsensitive) == 0;
}

QString unreadableMessage(
    const QString& path, CodePage codePage, QByteArrayView bytes, qsizetype flawAt)
{
    const QString byte = flawAt < bytes.size()
        ? QString::number(uchar(bytes[flawAt]), 16).toUpper().rightJustified(2, QLatin1Char('0'))
        : QString();
    return QStringLiteral("Файл %1 нельзя прочитать в кодировке %2: байт номер %3 (0x%4) не входит "
                          "ни в один ее символ, и при записи он пропал бы. Текст не изменен.")
        .arg(platform::displayPath(path), platform::codePageName(codePage),
            QString::number(flawAt + 1), byte);
}

TextDecoder::TextDecoder(CodePage codePage, std::optional<TextPacking> packing, bool markFirst)
    : m_decoder(codePage, markFirst)
    , m_codePage(codePage)
    , m_packing(packing)
{
}

TextDecoder TextDecoder::deciding(
    QByteArrayView head, std::function<CodePage()> judge, std::optional<TextPacking> packing)
{
    const std::optional<CodePage> marked = platform::markedCodePage(head);
    if (marked && platform::isUtf16(*marked)) // whatever follows the mark
        return TextDecoder(*marked, packing);
    const bool utf8Mark = marked.has_value();
    TextDecoder decoder(utf8Mark ? CodePage::Utf8WithBom : CodePage::Utf8, packing);
    decoder.m_codePage = utf8Mark ? CodePage::Utf8WithBom : CodePage::Windows1251;
    decoder.m_guess = utf8Mark ? Guess::Utf8SoFar : Guess::AsciiSoFar;
    decoder.m_markLeft = utf8Mark ? 3 : 0;
    // What the file is when it turns out not to be UTF-8, as platform::detectCodePage says: a
    // file with the mark is Windows-1251, another is judged from its first bytes beyond ASCII.
    if (!utf8Mark)
        decoder.m_judge = std::move(judge);
    return decoder;
}

TextDecoder TextDecoder::deciding(const QByteArray& bytes, std::optional<TextPacking> packing)
{
    return deciding(
        bytes, [bytes] { return platform::judgeSingleByte(bytes); }, packing);
}

void TextDecoder::decideFallback()
{
    m_guess = Guess::Decided;
    if (m_judge)
        m_fallback = std::exchange(m_judge, nullptr)();
    m_codePage = m_fallback;
    m_decoder = platform::PartDecoder(m_codePage);
}

QString TextDecoder::decode(QByteArrayView part, bool last)
{
    m_readAgain = false;
    if (m_guess == Guess::Decided)
        return textIn(m_decoder.decode(part, last), m_packing);
    // Decoded as UTF-8, which validates the part on the way (ASCII decodes the same in every
    // code page but UTF-16). A sequence still cut after a part is cut at the file's end: parts end after a
    // line feed, which no sequence holds.
    const qsizetype mark = qMin(m_markLeft, part.size());
    m_markLeft -= mark;
    QString text = m_decoder.decode(part);
    if (m_decoder.sawInvalid() || m_decoder.pendingBytes() > 0) {
        // Text shown as UTF-8 is never followed by text in another code page.
        const bool shownAsUtf8 = m_guess == Guess::Utf8SoFar;
        decideFallback();
        if (shownAsUtf8) {
            m_readAgain = true;
            return QString();
        }
        return textIn(m_decoder.decode(part), m_packing);
    }
    if (m_guess == Guess::AsciiSoFar && text.size() < part.size() - mark) {
        m_guess = Guess::Utf8SoFar; // a multi-byte sequence: fewer characters than bytes
        m_codePage = CodePage::Utf8;
    }
    return textIn(std::move(text), m_packing);
}

DocumentFile readDocumentFile(const QString& path)
{
    // Only a regular file is a document: a folder, a pipe or a device is refused, so that reading
    // never waits for a writer or runs without end.
    auto file = std::make_shared<PlainFile>(path);
    DocumentFile document;
    if (!isRichTextName(path) && file->size() >= kReadInPartsFrom) {
        document.plain = std::move(file);
        return document;
    }
    document.bytes = file->readAll();
    if (isRichTextName(path)) {
        // Only the text of a Rich Text document is kept; a file that does not read as one is
        // taken as plain text.
        if (std::optional<QString> text = platform::readRtf(document.bytes)) {
            document.richText = textIn(std::move(*text));
            document.bytes.clear();
            return document;
        }
    }
    return document;
}

QString wholeText(const QTextDocument& document, QStringView lineBreak)
{
    QString whole;
    // Each character or separator takes one, a line break lineBreak's length: no copy on growing.
    whole.reserve(document.characterCount() * qMax<qsizetype>(1, lineBreak.size()));
    const auto text = [&](QStringView run) { whole.append(run); };
    const auto addBreak = [&] { whole.append(lineBreak); };
    const linechunks::SoftBreaks softBreaks(document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        exportBlock(softBreaks, block, text, addBreak);
    return whole;
}

void writeDocumentFile(const QString& path, const QTextDocument& document,
    const platform::FontValue& font, CodePage codePage, qint64 textLength)
{
    // Rich Text holds any character, beyond the code page too.
    const bool rich = isRichTextName(path);
    const QByteArray bytes
        = rich ? platform::writeRtf(wholeText(document, u"\n"), font) : QByteArray();
    // A file without any write permission is read-only, also for a user whom the system would
    // let write it (root), as a read-only file is for everyone on Windows.
    const QByteArray native = platform::nativePath(path);
    struct stat status;
    if (::stat(native.constData(), &status) == 0
        && (S_ISDIR(status.st_mode) || ::access(native.constData(), W_OK) != 0
            || !(status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))))
        throw platform::PlatformError(platform::cannotCreateFile(path));
    std::optional<DocumentPieces> pieces;
    try {
        if (rich) {
            platform::saveFileBytes(path, bytes);
        } else {
            pieces.emplace(document, codePage, path, textLength);
            platform::saveFileStream(path, pieces->size(), [&pieces] { return pieces->next(); });
        }
    } catch (const platform::PlatformError& error) {
        if (pieces && pieces->unencodable())
            throw; // its own message: which character, and what to do
        throw platform::PlatformError(
            platform::cannotCreateFile(path) + QLatin1Char('\n') + error.message());
    }
}

} // namespace fileforms
