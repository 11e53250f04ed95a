// Process identities from /proc: the start time that tells a process from a later one with the
// same id, and the state that tells a zombie from a running process.
#include "platform/process_identity.h"

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <unistd.h>

namespace platform {

namespace {

    QByteArray readSmallFile(const QByteArray& path)
    {
        QFile file(QString::fromLatin1(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }

} // namespace

QByteArray processStartTicks(qint64 pid)
{
    const QByteArray stat = readSmallFile("/proc/" + QByteArray::number(pid) + "/stat");
    // The command name in parentheses may hold blanks; the fields after it are plain numbers.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // The state is field 3 of the line, the first after the name; the start time is field 22.
    // A zombie (Z) or a process being torn down (X) has ended: only its entry is left.
    if (fields.size() <= 19 || fields[0] == "Z" || fields[0] == "X")
        return {};
    return fields[19];
}

const ProcessIdentity& ProcessIdentity::self()
{
    static const ProcessIdentity identity { qint64(::getpid()), processStartTicks(::getpid()),
        readSmallFile("/proc/sys/kernel/random/boot_id"),
        QSysInfo::machineHostName().toUtf8().toPercentEncoding() };
    return identity;
}

QByteArray ProcessIdentity::stem() const
{
    return QByteArray::number(pid) + '-' + started + '-' + boot + '@' + host;
}

std::optional<ProcessIdentity> ProcessIdentity::fromStem(QByteArrayView stem)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d+)-(\\d+)-([0-9a-fA-F-]*)@([^/]*)$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(stem));
    if (!match.hasMatch())
        return std::nullopt;
    return ProcessIdentity { match.captured(1).toLongLong(), match.captured(2).toLatin1(),
        match.captured(3).toLatin1(), match.captured(4).toLatin1() };
}

bool ProcessIdentity::running() const
{
    const ProcessIdentity& me = self();
    if (host != me.host)
        return true;
    if (boot != me.boot)
        return false;
    return processStartTicks(pid) == started;
}

} // namespace platform
