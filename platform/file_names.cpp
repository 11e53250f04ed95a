// SPDX-License-Identifier: GPL-3.0-or-later
// Native file names: the escape of bytes that are not UTF-8, and the file operations on them.
#include "platform/file_names.h"

#include "platform/code_page.h"
#include "platform/cp1251.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

    // An invalid byte b from 0x80 to 0xFF is kept as the lone code unit kEscapeBase + b, so byte
    // 0xE9 becomes U+DCE9.
    constexpr char16_t kEscapeBase = 0xDC00;

    // Only units from U+DC80 to U+DCFF count, and only when no high surrogate comes right before
    // them.
    bool isEscapedByte(QStringView text, qsizetype i)
    {
        const char16_t c = text[i].unicode();
        // A low surrogate right after a high one is half of a real character.
        return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF
            && (i == 0 || !QChar::isHighSurrogate(text[i - 1].unicode()));
    }

}

QString pathFromNative(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    QString path;
    // UTF-8 never yields more UTF-16 units than it has bytes, so this reserve is an upper bound.
    path.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        if (data[i] < 0x80) {
            path += QLatin1Char(char(data[i]));
            ++i;
            continue;
        }
        const qsizetype length = utf8SequenceLength(data + i, size - i);
        // Where no valid sequence starts here (length 0), only this one byte is escaped and
        // decoding resumes at the next byte. The bytes after it are not lost.
        if (length == 0) {
            path += QChar(char16_t(kEscapeBase + data[i]));
            ++i;
            continue;
        }
        path += QString::fromUtf8(bytes.sliced(i, length));
        i += length;
    }
    return path;
}

QByteArray nativePath(QStringView path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!isEscapedByte(path, i))
            continue;
        // Each run of ordinary text between escapes is encoded as UTF-8, then the escaped unit
        // becomes its single byte: "a", U+DCE9, "b" gives 61 E9 62.
        bytes += path.sliced(runStart, i - runStart).toUtf8();
        bytes += char(path[i].unicode() - kEscapeBase);
        runStart = i + 1;
    }
    // This adds the tail after the last escape, or the whole path when it has none.
    bytes += path.sliced(runStart).toUtf8();
    return bytes;
}

QString displayPath(QStringView path)
{
    QString shown = path.toString();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (isEscapedByte(shown, i)) {
            const char byte = char(shown[i].unicode() - kEscapeBase);
            // One unit is replaced by one unit, so the indices of the rest of the string stay
            // valid during the loop.
            shown[i] = decodeCp1251(QByteArrayView(&byte, 1)).at(0);
        }
    }
    return shown;
}

QString absolutePath(const QString& path)
{
    if (path.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(path);
    // The current folder may itself have a name that is not UTF-8.
    const std::unique_ptr<char, decltype(&std::free)> current(getcwd(nullptr, 0), &std::free);
    const QString folder = current ? pathFromNative(current.get()) : QDir::currentPath();
    return QDir::cleanPath(folder + QLatin1Char('/') + path);
}

bool isRegularFile(const QString& path, QString* reason)
{
    struct stat status {
    };
    if (::stat(nativePath(path).constData(), &status) != 0) {
        // The text comes from errno, so it must be read right after the failed stat.
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (S_ISREG(status.st_mode))
        return true;
    if (reason) {
        *reason = S_ISDIR(status.st_mode) ? QString::fromLocal8Bit(std::strerror(EISDIR))
                                          : QStringLiteral("Not a regular file");
    }
    return false;
}

bool openForReading(QFile& file, const QString& path)
{
    // Not blocking: opening a pipe for reading would otherwise wait for a writer.
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat status {
    };
    // The descriptor is closed here on any failure. On success QFile owns it through
    // AutoCloseHandle.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || ::fcntl(fd, F_SETFL, O_RDONLY) != 0
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool looksLikeUri(QStringView text)
{
    if (text.startsWith(QLatin1String("file:/"), Qt::CaseInsensitive))
        return true;
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 2 || !text.sliced(colon + 1).startsWith(QLatin1String("//")))
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const char16_t c = text[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool digit = c >= u'0' && c <= u'9';
        // The first character must be a letter; after it, digits, "+", "-" and "." are allowed
        // too.
        if (!letter && (i == 0 || (!digit && c != u'+' && c != u'-' && c != u'.')))
            return false;
    }
    return true;
}

std::optional<QString> pathFromFileUri(QStringView uri)
{
    // Bytes, so that a URI holding characters beyond ASCII, or escapes of bytes that are not
    // UTF-8 (a Windows-1251 name), names the file by its bytes.
    QByteArray bytes = nativePath(uri.trimmed());
    if (!bytes.toLower().startsWith("file:"))
        return std::nullopt;
    bytes.remove(0, 5);
    if (bytes.startsWith("//")) {
        const qsizetype slash = bytes.indexOf('/', 2);
        if (slash < 0)
            return std::nullopt;
        const QByteArray host = bytes.mid(2, slash - 2).toLower();
        if (!host.isEmpty() && host != "localhost")
            return std::nullopt;
        bytes.remove(0, slash);
    }
    if (!bytes.startsWith('/'))
        return std::nullopt;
    const QByteArray path = QByteArray::fromPercentEncoding(bytes);
    // A "%00" would put a NUL into the path, which a native file name cannot hold.
    if (path.contains('\0'))
        return std::nullopt;
    // Decoded bytes that are not UTF-8 come back as escapes: "%E9" gives U+DCE9.
    return pathFromNative(path);
}

std::optional<QString> firstLocalFile(const QMimeData& data)
{
    const QString listType = QStringLiteral("text/uri-list");
    QByteArrayList uris;
    if (data.hasFormat(listType)) {
        // One URI a line, lines ended by CR LF; "#" starts a comment line.
        for (const QByteArray& line : data.data(listType).split('\n')) {
            const QByteArray uri = line.trimmed();
            if (!uri.isEmpty() && !uri.startsWith('#'))
                uris << uri;
        }
    } else {
        for (const QUrl& url : data.urls())
            uris << url.toEncoded();
    }
    for (const QByteArray& uri : uris) {
        // The URI's bytes are escaped into a QString that pathFromFileUri turns back into the same
        // bytes. URIs of other schemes are skipped, and the first local file wins.
        if (std::optional<QString> path = pathFromFileUri(pathFromNative(uri)))
            return path;
    }
    return std::nullopt;
}

std::optional<QString> takeDroppedFile(QDropEvent& event)
{
    // A drag that cannot be copied is refused before its data is read.
    if (!event.mimeData() || !(event.possibleActions() & Qt::CopyAction))
        return std::nullopt;
    std::optional<QString> path = firstLocalFile(*event.mimeData());
    // The event is accepted only when a local file was found; any other drag keeps its own action.
    if (path) {
        event.setDropAction(Qt::CopyAction);
        event.accept();
    }
    return path;
}

} // namespace platform
