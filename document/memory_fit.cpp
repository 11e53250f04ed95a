// SPDX-License-Identifier: GPL-3.0-or-later
// Telling in advance that a file cannot fit, from its size and from its bytes.
#include "document/memory_fit.h"

#include "document/file_forms.h"
#include "document/plain_file.h"
#include "platform/code_page.h"
#include "platform/errors.h"
#include "platform/file_names.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cstring>
#include <functional>
#include <sys/resource.h>

namespace memoryfit {

namespace {

    // A field of a /proc file in kB ("MemAvailable:   123 kB"), in bytes; -1 when missing.
    qint64 procField(const char* file, const QByteArray& name)
    {
        QFile proc(QString::fromLatin1(file));
        if (!proc.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = proc.readAll();
        const QByteArray key = name + ':';
        const qsizetype at = text.indexOf(QByteArray('\n' + key));
        const qsizetype from = at >= 0 ? at + 1 : (text.startsWith(key) ? 0 : -1);
        if (from < 0)
            return -1;
        const qsizetype end = text.indexOf('\n', from);
        const qsizetype start = from + key.size();
        QByteArray value = text.mid(start, end < 0 ? -1 : end - start).trimmed();
        value.chop(value.endsWith("kB") ? 2 : 0);
        bool ok = false;
        const qint64 kb = value.trimmed().toLongLong(&ok);
        return ok ? kb * 1024 : -1;
    }

    qint64 readNumber(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        bool ok = false;
        const qint64 number = file.readAll().trimmed().toLongLong(&ok);
        return ok ? number : -1; // "max" reads as no limit
    }

    // What the control groups of this process leave, the least over it and its parents.
    qint64 cgroupLeft()
    {
        QFile self(QStringLiteral("/proc/self/cgroup"));
        if (!self.open(QIODevice::ReadOnly))
            return -1;
        qint64 least = -1;
        for (const QByteArray& line : self.readAll().split('\n')) {
            if (!line.startsWith("0::"))
                continue;
            QString group = QString::fromUtf8(line.mid(3));
            for (;;) {
                const QString folder = QStringLiteral("/sys/fs/cgroup") + group;
                const qint64 max = readNumber(folder + QStringLiteral("/memory.max"));
                const qint64 current = readNumber(folder + QStringLiteral("/memory.current"));
                if (max >= 0 && current >= 0)
                    least = least < 0 ? qMax<qint64>(0, max - current)
                                      : qMin(least, qMax<qint64>(0, max - current));
                if (group.isEmpty() || group == QStringLiteral("/"))
                    break;
                group.truncate(group.lastIndexOf(QLatin1Char('/')));
            }
        }
        return least;
    }

    qint64 limitLeft(int resource, const QByteArray& usedField)
    {
        rlimit limit {};
        if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return -1;
        const qint64 used = procField("/proc/self/status", usedField);
        return qMax<qint64>(0, qint64(limit.rlim_cur) - qMax<qint64>(0, used));
    }

    QString megabytes(qint64 bytes)
    {
        return QLocale(QLocale::Russian).toString((bytes + (1 << 20) - 1) >> 20)
            + QStringLiteral(" МБ");
    }

    // The memory a text of that many characters needs while it loads, with `held` bytes of the
    // file in memory beside it: a character takes two bytes in the document, and its blocks,
    // fragments and the growth of its text about a quarter more.
    qint64 memoryNeeded(qint64 held, qint64 characters)
    {
        return held + 2 * characters + characters / 4;
    }

    // The file's bytes in memory while it loads: all of a small one, about kReadInPartsFrom of
    // a large plain-text one, read part by part.
    qint64 heldBytes(const QString& path, qint64 size)
    {
        return size < kReadInPartsFrom || fileforms::isRichTextName(path) ? size : kReadInPartsFrom;
    }

    // What the bytes can make at least: read as Windows-1251 each byte is a character and CR LF
    // one; read as UTF-8 a sequence is one (two beyond the 16-bit range). Either way the text is
    // at least the fewer of the two.
    struct TextCount {
        qint64 size = 0;
        qint64 breaks = 0;
        qint64 continuing = 0;
        qint64 fourBytes = 0;
        bool afterCr = false;

        void add(QByteArrayView bytes)
        {
            size += bytes.size();
            if (bytes.isEmpty())
                return;
            // Eight bytes at a time, each kind of byte a mask of the bytes' top bits.
            const auto* data = reinterpret_cast<const uchar*>(bytes.data());
            breaks += afterCr && data[0] == '\n';
            constexpr quint64 kTop = 0x8080808080808080;
            constexpr quint64 kLow = 0x7F7F7F7F7F7F7F7F;
            const auto equal = [](quint64 word, quint64 repeated) {
                const quint64 x = word ^ repeated; // a zero byte where word has that byte
                return ~(((x & kLow) + kLow) | x | kLow);
            };
            // Each byte lane counts up to 255 words, then the lanes are added up.
            const auto lanes = [](quint64 counts) {
                const quint64 pairs
                    = (counts & 0x00FF00FF00FF00FF) + ((counts >> 8) & 0x00FF00FF00FF00FF);
                return qint64((pairs * 0x0001000100010001) >> 48);
            };
            qsizetype i = 0;
            while (i + 8 <= bytes.size()) {
                quint64 continuingLanes = 0, fourLanes = 0, breakLanes = 0;
                for (int words = 0; words < 255 && i + 8 <= bytes.size(); ++words, i += 8) {
                    quint64 word;
                    std::memcpy(&word, data + i, 8);
                    continuingLanes += (word & ~(word << 1) & kTop) >> 7; // 10xxxxxx
                    fourLanes += (word & (word << 1) & (word << 2) & (word << 3) & kTop) >> 7;
                    // A line feed whose byte before, in this word or the last, is a carriage
                    // return.
                    const quint64 crs = equal(word, 0x0D0D0D0D0D0D0D0D);
                    const quint64 crBefore
                        = (crs << 8) | ((i > 0 && data[i - 1] == '\r') ? 0x80 : 0);
                    breakLanes += (equal(word, 0x0A0A0A0A0A0A0A0A) & crBefore) >> 7;
                }
                continuing += lanes(continuingLanes);
                fourBytes += lanes(fourLanes);
                breaks += lanes(breakLanes);
            }
            for (; i < bytes.size(); ++i) {
                continuing += (data[i] & 0xC0) == 0x80;
                fourBytes += data[i] >= 0xF0;
                breaks += i > 0 && data[i] == '\n' && data[i - 1] == '\r';
            }
            afterCr = data[bytes.size() - 1] == '\r';
        }
        // What the bytes so far make at least, whatever follows: a byte still to come adds a
        // character to either reading and takes at most one off (a line feed after CR, or a
        // byte that continues a sequence).
        qint64 provenSoFar() const { return size - breaks - continuing; }
        qint64 atLeast() const
        {
            return qMin(size - breaks, size - continuing + fourBytes - breaks);
        }
    };

    // Whether the text of a file of that size might not fit, which only counting can tell: no
    // file holds more characters than bytes, and where even that fits nothing needs counting
    // (a pass over every byte is a fifth of a large file's load).
    bool mightNotFit(qint64 held, qint64 size)
    {
        const qint64 available = memoryAvailable();
        return size > kMostCharacters || (available >= 0 && memoryNeeded(held, size) > available);
    }

    // Refuses a text of that many characters, with the file's bytes beside it.
    void check(const QString& path, qint64 held, qint64 characters)
    {
        const QString name = platform::displayPath(path);
        if (characters > kMostCharacters)
            throw platform::PlatformError(
                QStringLiteral(
                    "Файл %1 слишком велик: в нем не меньше %2 символов, а документ вмещает "
                    "не больше %3. Файл не открыт")
                    .arg(name, QLocale(QLocale::Russian).toString(characters),
                        QLocale(QLocale::Russian).toString(kMostCharacters)));
        const qint64 needed = memoryNeeded(held, characters);
        const qint64 available = memoryAvailable();
        if (available >= 0 && needed > available)
            throw platform::PlatformError(QStringLiteral(
                "Файл %1 слишком велик: чтобы его открыть, нужно не меньше %2 памяти, "
                "а система может дать только %3. Файл не открыт")
                                              .arg(name, megabytes(needed), megabytes(available)));
    }

} // namespace

qint64 memoryAvailable()
{
    qint64 least = -1;
    const auto take = [&least](qint64 left) {
        if (left >= 0)
            least = least < 0 ? left : qMin(least, left);
    };
    const qint64 free = procField("/proc/meminfo", "MemAvailable");
    if (free >= 0)
        take(free + qMax<qint64>(0, procField("/proc/meminfo", "SwapFree")));
    take(limitLeft(RLIMIT_AS, "VmSize"));
    take(limitLeft(RLIMIT_DATA, "VmData"));
    take(cgroupLeft());
    return least;
}

bool mustCountFirst(const QString& path)
{
    const qint64 size = QFileInfo(path).size();
    if (size < kReadInPartsFrom || fileforms::isRichTextName(path)
        || !mightNotFit(heldBytes(path, size), size))
        return false;
    // A file whose size alone refuses it is refused at once.
    try {
        checkFileSize(path, size);
    } catch (const platform::PlatformError&) {
        return false;
    }
    return true;
}

void checkFileSize(const QString& path, qint64 size)
{
    check(path, heldBytes(path, size), size / 3);
}

namespace {

    // After reading: a file of `size` bytes, `held` of them in memory while it loads, whose
    // first bytes are `head`; `count` counts its characters when they must be counted.
    void checkText(const QString& path, qint64 held, qint64 size, QByteArrayView head,
        const std::function<TextCount()>& count)
    {
        if (!mightNotFit(held, size))
            return;
        // UTF-16 takes two bytes a character, or four for two.
        if (const std::optional<platform::CodePage> marked = platform::markedCodePage(head);
            marked && platform::isUtf16(*marked)) {
            check(path, held, (size - platform::markSize(*marked)) / 2);
            return;
        }
        // A count cut short has proved the text too long for the document already.
        const TextCount counted = count();
        check(path, held, counted.size < size ? counted.provenSoFar() : counted.atLeast());
    }

} // namespace

void checkFileText(const QString& path, const QByteArray& bytes)
{
    checkText(path, bytes.size(), bytes.size(), bytes, [&bytes] {
        TextCount count;
        count.add(bytes);
        return count;
    });
}

void checkFileText(const PlainFile& file)
{
    checkText(
        file.path(), heldBytes(file.path(), file.size()), file.size(), file.read(0, 4), [&file] {
            TextCount count;
            // Counting stops once the bytes so far prove the text too long for the document.
            file.forEachPart(0, qint64(1) << 20, [&count](QByteArrayView part) {
                count.add(part);
                return count.provenSoFar() <= kMostCharacters;
            });
            return count;
        });
}

void checkReplacement(qint64 count, qint64 length, qint64 longestLine)
{
    const qint64 needed
        = memoryNeeded(2 * longestLine, count * length) + count * kBytesPerReplacement;
    const qint64 available = memoryAvailable();
    if (available >= 0 && needed > available)
        throw platform::PlatformError(platform::outOfMemory());
}

qint64 leastCharacters(QByteArrayView bytes)
{
    TextCount count;
    count.add(bytes);
    return count.atLeast();
}

QString outOfMemoryLoading(const QString& path)
{
    return QStringLiteral("Недостаточно памяти, чтобы открыть файл %1. Файл не открыт")
        .arg(platform::displayPath(path));
}

} // namespace memoryfit
