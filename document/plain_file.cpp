// SPDX-License-Identifier: GPL-3.0-or-later
// A large plain-text file read part by part.
#include "document/plain_file.h"

#include "platform/errors.h"
#include "platform/file_names.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

constexpr qint64 kScanPart = qint64(1) << 20;

} // namespace

PlainFile::PlainFile(const QString& path)
    : m_path(path)
{
    if (!platform::openForReading(m_file, path))
        throw platform::PlatformError(platform::cannotOpenFile(path));
    m_size = m_file.size();
}

QByteArray PlainFile::read(qint64 offset, qint64 length) const
{
    QByteArray bytes(qBound<qint64>(0, length, m_size - offset), Qt::Uninitialized);
    readInto(bytes.data(), offset, bytes.size());
    return bytes;
}

void PlainFile::readInto(char* into, qint64 offset, qint64 length) const
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t got
            = ::pread(m_file.handle(), into + done, size_t(length - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        // A file cut short while it loads ends the loading, as a file that cannot be read does.
        if (got <= 0)
            throw platform::PlatformError(platform::cannotOpenFile(m_path));
        done += got;
    }
}

void PlainFile::forEachPart(
    qint64 offset, qint64 partSize, const std::function<bool(QByteArrayView)>& part) const
{
    for (qint64 at = offset; at < m_size; at += partSize) {
        if (!part(read(at, partSize)))
            return;
    }
}

platform::CodePage PlainFile::judgeSingleByte() const
{
    // The first byte beyond ASCII, then the bytes that the judgement reads around it: the line
    // before it, up to 256 bytes, and kJudgedBytes from there.
    qint64 scanned = 0;
    qint64 first = -1;
    forEachPart(0, kScanPart, [&](QByteArrayView bytes) {
        const auto high = std::find_if(bytes.begin(), bytes.end(), [](char c) { return c < 0; });
        if (high != bytes.end()) {
            first = scanned + (high - bytes.begin());
            return false;
        }
        scanned += bytes.size();
        return true;
    });
    if (first < 0)
        return platform::CodePage::Windows1251;
    const qint64 from = qMax<qint64>(0, first - 256);
    return platform::judgeSingleByte(read(from, first - from + platform::kJudgedBytes));
}
