// Parsing and rewriting ini files line by line, keeping every line we do not change.
#include "platform/ini_file.h"

#include "platform/cp1251.h"
#include "platform/errors.h"
#include "platform/safe_save.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringDecoder>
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

    struct Line {
        enum class Kind { Blank, Comment, Section, Key, Other };
        Kind kind = Kind::Other;
        qsizetype begin = 0; // first character
        qsizetype end = 0; // end of the content, before the line break
        qsizetype next = 0; // after the line break (end of the text for a last line without one)
        QStringView name; // section or key name, trimmed
        qsizetype valueBegin = 0; // Key: after "=" and the blanks that follow it
    };

    Line classify(QStringView text, qsizetype begin, qsizetype end, qsizetype next)
    {
        Line line;
        line.begin = begin;
        line.end = end;
        line.next = next;
        const QStringView content = text.sliced(begin, end - begin);
        const QStringView trimmed = trimmedBlanks(content);
        if (trimmed.isEmpty()) {
            line.kind = Line::Kind::Blank;
        } else if (trimmed.front() == u';') {
            line.kind = Line::Kind::Comment;
        } else if (trimmed.front() == u'[') {
            line.kind = Line::Kind::Section;
            const QStringView inside = trimmed.sliced(1);
            const qsizetype close = inside.indexOf(u']');
            line.name = trimmedBlanks(close < 0 ? inside : inside.first(close));
        } else if (const qsizetype equals = content.indexOf(u'='); equals >= 0) {
            line.kind = Line::Kind::Key;
            line.name = trimmedBlanks(content.first(equals));
            qsizetype value = begin + equals + 1;
            while (value < end && isBlank(text[value]))
                ++value;
            line.valueBegin = value;
        }
        return line;
    }

    QList<Line> splitLines(QStringView text)
    {
        QList<Line> lines;
        qsizetype begin = 0;
        while (begin < text.size()) {
            const qsizetype lineFeed = text.indexOf(u'\n', begin);
            const qsizetype next = lineFeed < 0 ? text.size() : lineFeed + 1;
            qsizetype end = lineFeed < 0 ? text.size() : lineFeed;
            if (lineFeed >= 0 && end > begin && text[end - 1] == u'\r')
                --end;
            lines.append(classify(text, begin, end, next));
            begin = next;
        }
        return lines;
    }

    struct Decoded {
        QString text;
        bool bom = false; // a UTF-8 byte-order mark to write back in front
    };

    Decoded decode(const QByteArray& bytes)
    {
        Decoded decoded;
        QByteArrayView rest(bytes);
        if (rest.startsWith(kUtf8Bom)) {
            decoded.bom = true;
            rest = rest.sliced(3);
        }
        QStringDecoder utf8(QStringConverter::Utf8,
            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        decoded.text = utf8.decode(rest);
        if (utf8.hasError()) {
            decoded.text = decodeCp1251(bytes);
            decoded.bom = false;
        }
        return decoded;
    }

    std::optional<QString> findValue(QStringView text, QStringView section, QStringView key)
    {
        bool inSection = false;
        for (const Line& line : splitLines(text)) {
            if (line.kind == Line::Kind::Section) {
                inSection = sameName(line.name, section);
            } else if (inSection && line.kind == Line::Kind::Key && sameName(line.name, key)) {
                QStringView value
                    = trimmedBlanks(text.sliced(line.valueBegin, line.end - line.valueBegin));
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

    QString rewritten(
        const QString& text, const QString& section, const QString& key, const QString& value)
    {
        const QList<Line> lines = splitLines(text);
        const qsizetype firstBreak = text.indexOf(u'\n');
        const QString newline = firstBreak > 0 && text[firstBreak - 1] == u'\r'
            ? QStringLiteral("\r\n")
            : QStringLiteral("\n");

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
            if (line.kind == Line::Kind::Key && sameName(line.name, key))
                return text.first(line.valueBegin) + value + text.sliced(line.end);
            // Like the platform's ini functions, a new key goes after the last entry of its
            // section; comments and blank lines that follow stay below it, since they usually
            // lead in the next section.
            if (inFirstSection && (line.kind == Line::Kind::Key || line.kind == Line::Kind::Other))
                anchor = i;
        }

        const QString entry = trimmedBlanks(key) + u'=' + value + newline;
        if (anchor) {
            const Line& line = lines[*anchor];
            const QString breakAfter = line.next == line.end ? newline : QString();
            return text.first(line.next) + breakAfter + entry + text.sliced(line.next);
        }
        QString result = text;
        if (!result.isEmpty() && !result.endsWith(u'\n'))
            result += newline;
        if (!lines.isEmpty() && lines.back().kind != Line::Kind::Blank)
            result += newline;
        return result + u'[' + trimmedBlanks(section) + u']' + newline + entry;
    }

} // namespace

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
}

QString IniFile::readStringFromBytes(const QByteArray& bytes, const QString& section,
    const QString& key, const QString& defaultValue)
{
    const std::optional<QString> value = findValue(decode(bytes).text, section, key);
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
    const Decoded decoded = decode(bytes);
    const QString text = rewritten(decoded.text, oneLine(section), oneLine(key), oneLine(value));
    return (decoded.bom ? QByteArray(kUtf8Bom) : QByteArray()) + text.toUtf8();
}

QString IniFile::readString(
    const QString& section, const QString& key, const QString& defaultValue) const
{
    QFile file(m_path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return readStringFromBytes(bytes, section, key, defaultValue);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString fullPath = QFileInfo(m_path).absoluteFilePath();
    QByteArray bytes;
    if (QFileInfo::exists(m_path)) {
        // A file that exists but cannot be read must not be replaced by our one key.
        QFile file(m_path);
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
