// Placeholder for the settings file reader and writer.
#pragma once

#include <QString>

namespace platform {

class IniFile
{
public:
    explicit IniFile(QString path)
        : m_path(std::move(path))
    {
    }
    QString path() const { return m_path; }

private:
    QString m_path;
};

} // namespace platform
