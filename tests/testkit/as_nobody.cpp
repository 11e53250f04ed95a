// SPDX-License-Identifier: GPL-3.0-or-later
// A test row run again as the account nobody, through setpriv.
#include "testkit/as_nobody.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace testkit {

QString rowAsNobody()
{
    // Both names are looked up first, so a system without them gets a message instead of a setpriv
    // failure.
    const passwd* nobody = ::getpwnam("nobody");
    const group* nogroup = ::getgrnam("nogroup");
    if (!nobody || !nogroup)
        return QStringLiteral("no account nobody:nogroup to run the row as");
    // Everything the child touches is its own: a folder under root's home (a clone there, say)
    // may not be entered by nobody, so the executable is copied too.
    QTemporaryDir home;
    const QString executable = home.filePath(QStringLiteral("test"));
    // /proc/self/exe is this running executable, so the child runs the same tests.
    if (!QFile::copy(QStringLiteral("/proc/self/exe"), executable))
        return QStringLiteral("cannot copy the test executable to ") + executable;
    QDir(home.path()).mkdir(QStringLiteral("runtime"));
    for (const QString& path :
        { home.path(), executable, home.filePath(QStringLiteral("runtime")) }) {
        // Giving files to another account needs root, so run as any other user this loop returns a
        // message.
        if (::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nogroup->gr_gid) != 0)
            return QStringLiteral("cannot give %1 to nobody").arg(path);
    }
    // Owner-only rights: after the chown the owner is nobody, so the child can still enter its
    // home and write there.
    QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    const char* tag = QTest::currentDataTag();
    // Qt Test runs a single row when given function:tag on its command line; with no data tag the
    // whole function is run.
    const QString row = tag ? function + QLatin1Char(':') + QString::fromUtf8(tag) : function;
    // Starts from an empty environment rather than ours, so only these entries and the sanitizer
    // options copied below reach the child.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("TMPDIR"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    const QProcessEnvironment ours = QProcessEnvironment::systemEnvironment();
    for (const QString& name :
        { QStringLiteral("ASAN_OPTIONS"), QStringLiteral("UBSAN_OPTIONS") }) {
        if (ours.contains(name))
            environment.insert(name, ours.value(name));
    }
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(home.path());
    child.setProcessChannelMode(QProcess::MergedChannels);
    // -o -,txt sends plain-text results to standard output, which MergedChannels joins with
    // standard error for the check below.
    child.start(QStringLiteral("/usr/bin/setpriv"),
        { QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
            QStringLiteral("--clear-groups"), QStringLiteral("--"), executable,
            QStringLiteral("-o"), QStringLiteral("-,txt"), row });
    // Waits at most 240000 ms, four minutes, for the child to end.
    if (!child.waitForFinished(240000))
        return QStringLiteral("the row did not end as nobody: ") + child.errorString();
    const QString output = QString::fromUtf8(child.readAll());
    // The row itself must have run and passed: a skip there is a permission path not tested.
    const QString passed
        = QStringLiteral("::%1(%2)").arg(function, tag ? QString::fromUtf8(tag) : QString());
    const QStringList lines = output.split(QLatin1Char('\n'));
    const bool rowPassed = std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) {
        return line.startsWith(QLatin1String("PASS   : ")) && line.endsWith(passed);
    });
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !rowPassed)
        return QStringLiteral("the row as nobody did not pass:\n") + output;
    return {};
}

} // namespace testkit
