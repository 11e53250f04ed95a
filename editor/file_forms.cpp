// The document's file forms: code page, line breaks and Rich Text in and out, and the file itself.
#include "editor/file_forms.h"

#include "platform/cp1251.h"
#include "platform/errors.h"
#include "platform/file_names.h"
#include "platform/rtf.h"
#include "platform/safe_save.h"

#include <QFile>
#include <QFileInfo>
#include <QTextDocument>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace fileforms {

namespace {

    bool isRtfName(const QString& path)
    {
        return QFileInfo(path).suffix().compare(QLatin1String("rtf"), Qt::CaseInsensitive) == 0;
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

    // The plain-text file's bytes of a text with CR LF line breaks; throws where the code page
    // cannot hold a character.
    QByteArray encodeText(const QString& text, CodePage codePage, const QString& path)
    {
        switch (codePage) {
        case CodePage::Windows1251:
            break;
        }
        qsizetype bad = -1;
        QByteArray bytes = platform::encodeCp1251(text, &bad);
        if (bad >= 0)
            throw platform::PlatformError(unencodableMessage(text, bad, path));
        return bytes;
    }

} // namespace

TextDecoder::TextDecoder(CodePage codePage, std::optional<TextPacking> packing)
    : m_codePage(codePage)
    , m_packing(packing)
{
}

QString TextDecoder::decode(QByteArrayView part)
{
    switch (m_codePage) {
    case CodePage::Windows1251:
        break;
    }
    // One byte is one character: no part ever cuts one.
    return textIn(platform::decodeCp1251(part), m_packing);
}

DocumentFile readDocumentFile(const QString& path)
{
    QFile file;
    // Only a regular file is a document: a folder, a pipe or a device is refused, so that reading
    // never waits for a writer or runs without end. The file is found by its native bytes.
    if (!platform::openForReading(file, path))
        throw platform::PlatformError(platform::cannotOpenFile(path));
    DocumentFile document;
    document.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw platform::PlatformError(platform::cannotOpenFile(path));
    file.close();
    if (isRtfName(path)) {
        // Only the text of a Rich Text document is kept; a file that does not read as one is
        // taken as plain text.
        if (std::optional<QString> text = platform::readRtf(document.bytes)) {
            document.richText = textIn(std::move(*text));
            document.bytes.clear();
        }
    }
    return document;
}

QString wholeText(const QTextDocument& document, QStringView lineBreak)
{
    // One pass over the document's raw text: each block separator becomes the line break.
    const QString raw = document.toRawText();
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

void writeDocumentFile(const QString& path, const QTextDocument& document,
    const platform::FontValue& font, CodePage codePage)
{
    // Rich Text holds any character, beyond the code page too.
    const QByteArray bytes = isRtfName(path) ? platform::writeRtf(wholeText(document, u"\n"), font)
                                             : encodeText(wholeText(document), codePage, path);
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

} // namespace fileforms
