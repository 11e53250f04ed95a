// SPDX-License-Identifier: GPL-3.0-or-later
// A large plain-text file kept open and read part by part, so that its bytes are never all in
// memory beside its text.
#pragma once

#include "platform/code_page.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>

// Plain-text files of this size and more are read part by part as they load; smaller ones whole.
constexpr qint64 kReadInPartsFrom = qint64(8) << 20;

class PlainFile
{
public:
    // Opens a regular file for reading (a folder, a pipe or a device is refused); throws
    // platform::PlatformError.
    explicit PlainFile(const QString& path);
    PlainFile(const PlainFile&) = delete;
    PlainFile& operator=(const PlainFile&) = delete;

    const QString& path() const { return m_path; }
    // The size when it was opened: the file is read up to there.
    qint64 size() const { return m_size; }
    // `length` bytes from `offset`, fewer only at the end. Throws platform::PlatformError where
    // the file cannot be read, or has lost bytes since it was opened.
    QByteArray read(qint64 offset, qint64 length) const;
    // Exactly `length` bytes from `offset` into `into`; throws as read() does.
    void readInto(char* into, qint64 offset, qint64 length) const;
    QByteArray readAll() const { return read(0, m_size); }
    // Hands the bytes from `offset` on to `part`, in parts of about `partSize`, until it
    // returns false or the file ends.
    void forEachPart(
        qint64 offset, qint64 partSize, const std::function<bool(QByteArrayView)>& part) const;

    // The single-byte code page that the file reads as (platform::judgeSingleByte), from the
    // bytes that it judges by.
    platform::CodePage judgeSingleByte() const;

private:
    QString m_path;
    QFile m_file;
    qint64 m_size = 0;
};
