// SPDX-License-Identifier: GPL-3.0-or-later
// Parsing and rewriting ini files line by line, keeping every line we do not change.
#include "platform/ini_file.h"

#include "platform/code_page.h"
#include "platform/cp1251.h"
#include "platform/errors.h"
#include "platform/safe_save.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringDecoder>
#include <algorithm>
#include <optional>
#include <utility>

namespace platform {

namespace {

    constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

    bool isBlank(QChar c)
    {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
    }

    QStringView trimmedBlanks(QStringView text)
    {
        qsizetype begin = 0;
        qsizetype end = text.size();
        while (begin < end && isBlank(text[begin]))
            ++begin;
        while (end > begin && isBlank(text[end - 1]))
            --end;
        return text.sliced(begin, end - begin);
    }

    bool sameName(QStringView a, QStringView b)
    {
        return trimmedBlanks(a).compare(trimmedBlanks(b), Qt::CaseInsensitive) == 0;
    }

    // The first length characters, without splitting a surrogate pair.
    QString cutTo(QString text, qsizetype length)
    {
        if (text.size() > length) {
            if (length > 0 && text[length - 1].isHighSurrogate())
                --length;
            text.truncate(length);
        }
        return text;
    }

    enum class IniCodePage { Utf8, Cp1251 };

    struct Line {
        enum class Kind { Blank, Comment, Section, Key, Other };
        Kind kind = Kind::Other;
        qsizetype begin = 0; // first byte
        qsizetype end = 0; // end of the content, before the line break
        qsizetype next = 0; // after the line break (end of the file for a last line without one)
        QString name; // section or key name, trimmed
        QString value; // Key: after "=", trimmed
    };

    Line classify(QStringView content)
    {
        Line line;
        const QStringView trimmed = trimmedBlanks(content);
        if (trimmed.isEmpty()) {
            line.kind = Line::Kind::Blank;
        } else if (trimmed.front() == u';') {
            line.kind = Line::Kind::Comment;
        } else if (trimmed.front() == u'[') {
            line.kind = Line::Kind::Section;
            const QStringView inside = trimmed.sliced(1);
            const qsizetype close = inside.indexOf(u']');
            line.name = trimmedBlanks(close < 0 ? inside : inside.first(close)).toString();
        } else if (const qsizetype equals = content.indexOf(u'='); equals >= 0) {
            line.kind = Line::Kind::Key;
            line.name = trimmedBlanks(content.first(equals)).toString();
            line.value = trimmedBlanks(content.sliced(equals + 1)).toString();
        }
        return line;
    }

    QString decodeUtf8(QByteArrayView bytes)
    {
        QStringDecoder utf8(QStringConverter::Utf8,
            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return utf8.decode(bytes);
    }

    bool isAscii(QByteArrayView bytes)
    {
        return std::all_of(bytes.begin(), bytes.end(), [](char byte) { return byte >= 0; });
    }

    // A file's bytes cut into lines. Each line keeps its own bytes, so that the lines a write
    // does not change are copied as they are, in whatever code page they were written.
    struct Parsed {
        QByteArrayView bytes;
        IniCodePage codePage = IniCodePage::Utf8;
        QByteArray newline = "\n"; // the file's first line break, used for the lines we add
        QList<Line> lines;
    };

    // The text is UTF-8 (after a byte-order mark, if any) when the whole file is valid UTF-8,
    // else Windows-1251. CR LF, LF and a lone CR each end a line, as they do in documents.
    Parsed parse(QByteArrayView bytes)
    {
        Parsed parsed;
        parsed.bytes = bytes;
        // The validator of the documents' code-page rule (platform/code_page); unlike a document,
        // a file of ASCII alone is UTF-8 here, so that a value we write in Russian goes in as
        // UTF-8, and a settings file is never read in the other code pages.
        qsizetype begin = bytes.startsWith(kUtf8Bom) ? 3 : 0;
        if (!isValidUtf8(bytes.sliced(begin))) {
            parsed.codePage = IniCodePage::Cp1251;
            begin = 0;
        }
        bool newlineKnown = false;
        while (begin < bytes.size()) {
            qsizetype end = begin;
            while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
                ++end;
            qsizetype next = end;
            if (next < bytes.size()) {
                const bool crLf
                    = bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n';
                next += crLf ? 2 : 1;
            }
            if (!newlineKnown && next > end) {
                parsed.newline = bytes.sliced(end, next - end).toByteArray();
                newlineKnown = true;
            }
            const QByteArrayView content = bytes.sliced(begin, end - begin);
            Line line = classify(
                parsed.codePage == IniCodePage::Utf8 ? decodeUtf8(content) : decodeCp1251(content));
            line.begin = begin;
            line.end = end;
            line.next = next;
            parsed.lines.append(std::move(line));
            begin = next;
        }
        return parsed;
    }

    std::optional<QString> findValue(const Parsed& parsed, QStringView section, QStringView key)
    {
        bool inSection = false;
        for (const Line& line : parsed.lines) {
            if (line.kind == Line::Kind::Section) {
                inSection = sameName(line.name, section);
            } else if (inSection && line.kind == Line::Kind::Key && sameName(line.name, key)) {
                QStringView value = line.value;
                if (value.size() >= 2 && value.front() == value.back()
                    && (value.front() == u'"' || value.front() == u'\''))
                    value = value.sliced(1, value.size() - 2);
                return value.toString();
            }
        }
        return std::nullopt;
    }

    // A line break inside a name or value would start a line of its own in the file.
    QString oneLine(const QString& text)
    {
        QString line = text;
        line.replace(u'\r', u' ');
        line.replace(u'\n', u' ');
        return line;
    }

    // A line we write, in the file's code page; nothing where Windows-1251 cannot hold it.
    std::optional<QByteArray> encodeLine(const QString& text, IniCodePage codePage)
    {
        if (codePage == IniCodePage::Utf8)
            return text.toUtf8();
        qsizetype firstBad = -1;
        QByteArray bytes = encodeCp1251(text, &firstBad);
        if (firstBad >= 0)
            return std::nullopt;
        return bytes;
    }

    // The file's bytes with key set to value; nothing where the line cannot be written in the
    // file's code page.
    std::optional<QByteArray> rewritten(
        const Parsed& parsed, const QString& section, const QString& key, const QString& value)
    {
        const QByteArrayView bytes = parsed.bytes;
        const QList<Line>& lines = parsed.lines;
        const QByteArray& newline = parsed.newline;

        // The key's line where it exists; else the line of the first matching section after
        // which a new key goes: its last key (or other content), or its header.
        bool inSection = false;
        bool inFirstSection = false;
        std::optional<qsizetype> anchor;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const Line& line = lines[i];
            if (line.kind == Line::Kind::Section) {
                inSection = sameName(line.name, section);
                inFirstSection = inSection && !anchor;
                if (inFirstSection)
                    anchor = i;
                continue;
            }
            if (!inSection)
                continue;
            if (line.kind == Line::Kind::Key && sameName(line.name, key)) {
                // Like the platform's profile functions, the whole line becomes "key=value";
                // the key keeps the spelling the file gives it.
                const std::optional<QByteArray> entry
                    = encodeLine(line.name + u'=' + value, parsed.codePage);
                if (!entry)
                    return std::nullopt;
                return bytes.first(line.begin).toByteArray() + *entry + bytes.sliced(line.end);
            }
            // Like the platform's ini functions, a new key goes after the last entry of its
            // section; comments and blank lines that follow stay below it, since they usually
            // lead in the next section.
            if (inFirstSection && (line.kind == Line::Kind::Key || line.kind == Line::Kind::Other))
                anchor = i;
        }

        const std::optional<QByteArray> entry
            = encodeLine(trimmedBlanks(key).toString() + u'=' + value, parsed.codePage);
        if (!entry)
            return std::nullopt;
        if (anchor) {
            const Line& line = lines[*anchor];
            const QByteArray breakAfter = line.next == line.end ? newline : QByteArray();
            return bytes.first(line.next).toByteArray() + breakAfter + *entry + newline
                + bytes.sliced(line.next);
        }
        const std::optional<QByteArray> header
            = encodeLine(u'[' + trimmedBlanks(section).toString() + u']', parsed.codePage);
        if (!header)
            return std::nullopt;
        QByteArray result = bytes.toByteArray();
        if (!lines.isEmpty() && lines.back().next == lines.back().end)
            result += newline;
        if (!lines.isEmpty() && lines.back().kind != Line::Kind::Blank)
            result += newline;
        return result + *header + newline + *entry + newline;
    }

} // namespace

IniFile::IniFile(QString path, QString readFallback)
    : m_path(std::move(path))
    , m_readFallback(std::move(readFallback))
{
}

QString IniFile::sourcePath() const
{
    if (!m_readFallback.isEmpty() && !QFileInfo::exists(m_path)
        && QFileInfo::exists(m_readFallback))
        return m_readFallback;
    return m_path;
}

QString IniFile::readStringFromBytes(const QByteArray& bytes, const QString& section,
    const QString& key, const QString& defaultValue)
{
    const std::optional<QString> value = findValue(parse(bytes), section, key);
    if (value)
        return cutTo(*value, kMaxValueLength);
    QStringView fallback = defaultValue;
    while (!fallback.isEmpty() && isBlank(fallback.back()))
        fallback.chop(1);
    return cutTo(fallback.toString(), kMaxValueLength);
}

QByteArray IniFile::writeStringToBytes(
    const QByteArray& bytes, const QString& section, const QString& key, const QString& value)
{
    const QString lineSection = oneLine(section);
    const QString lineKey = oneLine(key);
    const QString lineValue = oneLine(value);
    const Parsed parsed = parse(bytes);
    std::optional<QByteArray> result = rewritten(parsed, lineSection, lineKey, lineValue);
    // A Windows-1251 file stays one as long as it can, its lines keeping their bytes. It turns
    // into UTF-8 as a whole, every line's text kept, where the line we write needs a character
    // that Windows-1251 cannot hold, or where the bytes would now pass for UTF-8 and so change
    // what the other lines say.
    if (parsed.codePage == IniCodePage::Cp1251
        && (!result || (isValidUtf8(*result) && !isAscii(*result)))) {
        const QByteArray utf8 = decodeCp1251(bytes).toUtf8();
        result = rewritten(parse(utf8), lineSection, lineKey, lineValue);
    }
    return result.value_or(QByteArray());
}

QString IniFile::readString(
    const QString& section, const QString& key, const QString& defaultValue) const
{
    QFile file(sourcePath());
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return readStringFromBytes(bytes, section, key, defaultValue);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString fullPath = QFileInfo(m_path).absoluteFilePath();
    QByteArray bytes;
    if (const QString source = sourcePath(); QFileInfo::exists(source)) {
        // A file that exists but cannot be read must not be replaced by our one key.
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly))
            throw PlatformError(unableToWriteTo(fullPath));
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw PlatformError(unableToWriteTo(fullPath));
    }
    try {
        saveFileBytes(m_path, writeStringToBytes(bytes, section, key, value));
    } catch (const PlatformError&) {
        throw PlatformError(unableToWriteTo(fullPath));
    }
}

} // namespace platform
