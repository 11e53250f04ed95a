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
// The text is UTF-8; a file that is not valid UTF-8 is read as Windows-1251 (and written back as
// UTF-8 at the next write). Line endings of an existing file are kept (a file whose first line
// ends in CR LF gets CR LF on new lines too); a new file gets LF.
class IniFile
{
public:
    // Longest value a read returns; longer stored values are cut.
    static constexpr qsizetype kMaxValueLength = 2047;

    explicit IniFile(QString path);

    // The file's full path, as given.
    QString path() const { return m_path; }

    // The value of key in section, or defaultValue (trailing blanks dropped) when the file, the
    // section or the key is absent or the file cannot be read. Cut to kMaxValueLength.
    QString readString(
        const QString& section, const QString& key, const QString& defaultValue) const;

    // Sets key in section to value: an existing key's value is replaced in place, a new key goes
    // after the last key of its section, a new section at the end of the file; the file is
    // created when absent. Every other line is kept as it was. Line breaks in the arguments
    // become blanks, so a value can never add lines of its own. The file is written through
    // saveFileBytes, so a failed write leaves it as it was.
    // Throws PlatformError "Unable to write to <full path>" when the file cannot be written.
    void writeString(const QString& section, const QString& key, const QString& value);

    // The same two operations on a file's contents in memory (used by the two above, and by the
    // fuzz target): readString on these bytes, and the bytes that writeString would store.
    static QString readStringFromBytes(const QByteArray& bytes, const QString& section,
        const QString& key, const QString& defaultValue);
    static QByteArray writeStringToBytes(
        const QByteArray& bytes, const QString& section, const QString& key, const QString& value);

private:
    QString m_path;
};

} // namespace platform
