// SPDX-License-Identifier: GPL-3.0-or-later
// The program's settings file: profile strings read from and written to an ini file on disk.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// One ini file, known by its path only: like the platform's profile-string functions, every read
// parses the file as it is at that moment and every write rewrites it, so nothing is cached.
//
// File syntax: "[Section]" lines open a section (the name runs to the first "]"); "key=value"
// lines hold values; lines starting with ";" are comments; blank lines and any other line are
// kept as they are. Section and key names match regardless of case; blanks around names and
// values are ignored, and a value enclosed in a pair of matching ' or " has them dropped. Where a
// key occurs twice, the first one in the file counts, for reading and for writing alike.
//
// The text is UTF-8; a file that is not valid UTF-8 is read as Windows-1251. A write changes or
// adds one line and copies every other line byte for byte, in whatever code page it is; the line
// written is in the file's code page (UTF-8 for a new file). A Windows-1251 file turns into UTF-8
// as a whole, every line's text kept, only where the line needs a character that Windows-1251
// cannot hold (or where its bytes would then pass for UTF-8). CR LF, LF and a lone CR each end a
// line; new lines get the file's first line ending (LF in a new file).
class IniFile
{
public:
    // Longest value a read returns; longer stored values are cut.
    static constexpr qsizetype kMaxValueLength = 2047;

    // readFallback, where given, stands in for the file while the file does not exist: reads
    // come from it and the first write starts from its contents, so that settings kept where
    // they cannot be written are read from there and copied to path only when one is written.
    explicit IniFile(QString path, QString readFallback = {});

    // The file's full path, as given: the one that writes go to.
    QString path() const { return m_path; }

    // The value of key in section, or defaultValue (trailing blanks dropped) when the file, the
    // section or the key is absent or the file cannot be read. Cut to kMaxValueLength.
    QString readString(
        const QString& section, const QString& key, const QString& defaultValue) const;

    // Sets key in section to value: an existing key's line becomes "key=value" in place (the key
    // spelt as in the file, the blanks around "=" dropped, as the platform's profile functions
    // write it), a new key goes after the last key of its section, a new section at the end of
    // the file; the file is created when absent. Every other line is kept as it was. Line breaks
    // in the arguments become blanks, so a value can never add lines of its own. The file is
    // written through saveFileBytes, so a failed write leaves it as it was.
    // Throws PlatformError "Unable to write to <full path>" when the file cannot be written.
    void writeString(const QString& section, const QString& key, const QString& value);

    // The same two operations on a file's contents in memory (used by the two above, and by the
    // fuzz target): readString on these bytes, and the bytes that writeString would store.
    static QString readStringFromBytes(const QByteArray& bytes, const QString& section,
        const QString& key, const QString& defaultValue);
    static QByteArray writeStringToBytes(
        const QByteArray& bytes, const QString& section, const QString& key, const QString& value);

private:
    // The file that reads and the next write start from: path, or the fallback in its stead.
    QString sourcePath() const;

    QString m_path;
    QString m_readFallback;
};

} // namespace platform
