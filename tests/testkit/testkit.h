// Shared helpers for the tests: temporary folders, files, real windows and key events.
#pragma once

#include <QByteArray>
#include <QString>

namespace testkit {

// Reads and writes whole files as bytes.
QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);

} // namespace testkit
