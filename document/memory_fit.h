// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a file's text can fit: in the memory the system can give this process, and in the
// document, whose positions are 32-bit numbers.
#pragma once

#include <QByteArray>
#include <QString>

class PlainFile;

namespace memoryfit {

// The most characters the document holds (its positions are int, the last is its own end).
constexpr qint64 kMostCharacters = 2'147'483'646;

// Bytes this process can still be given: the least of what the system has free (MemAvailable and
// free swap), what its address-space and data limits leave (RLIMIT_AS, RLIMIT_DATA) and what its
// control group leaves (memory.max); -1 when nothing can be told.
qint64 memoryAvailable();

// Whether a file's characters may have to be counted before it is known to fit (see
// checkFileText): a large plain-text one whose size neither lets in nor refuses (checkFileSize);
// the count takes seconds for gigabytes that are not yet in memory.
bool mustCountFirst(const QString& path);

// Before reading: throws platform::PlatformError "Файл NAME слишком велик: ..." when a file of
// that size cannot fit whatever it holds (its bytes, and its text of at least a character per
// three bytes, two bytes and a quarter each).
void checkFileSize(const QString& path, qint64 size);
// After reading, before decoding: the same from the characters the bytes make (each byte one,
// CR LF one; in UTF-8 each sequence one, or two beyond the 16-bit range), the fewer of the two.
void checkFileText(const QString& path, const QByteArray& bytes);
// The same for a large file read part by part, whose bytes are never all in memory.
void checkFileText(const PlainFile& file);

// Each replacement of Replace All costs the document about this much beyond the text it puts
// in: the fragments it splits and its undo entries (measured in the program on a 100 MB file:
// 165 to 200 bytes of address space a replacement, whatever the replacement's length).
constexpr qint64 kBytesPerReplacement = 256;
// Before Replace All changes anything: throws platform::PlatformError with
// platform::outOfMemory() ("Недостаточно памяти: действие не выполнено") when `count`
// replacements by a text of `length` characters cannot fit in memoryAvailable(). The text each
// puts in stays in the document (its undo keeps what it took out): two bytes and a quarter a
// character, as a file's text while it loads; each costs kBytesPerReplacement besides; and
// the longest line it reads, `longestLine` characters, is held beside them as it goes.
void checkReplacement(qint64 count, qint64 length, qint64 longestLine);

// The fewest characters the bytes make, read as Windows-1251 (each byte one, CR LF one) or as
// UTF-8 (each sequence one, two beyond the 16-bit range), the fewer of the two.
qint64 leastCharacters(QByteArrayView bytes);

// The error of a load that ran out of memory part of the way.
QString outOfMemoryLoading(const QString& path);

} // namespace memoryfit
