// Who wrote a file of the state folder: a process of this boot of this machine, told apart from
// a later process that got the same id, and whether it still runs.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace platform {

struct ProcessIdentity {
    qint64 pid = 0;
    QByteArray started; // clock ticks since boot, from /proc/PID/stat
    QByteArray boot; // /proc/sys/kernel/random/boot_id
    QByteArray host; // the host name, percent-encoded

    static const ProcessIdentity& self();
    // "PID-START-BOOT@HOST", the form files are named by.
    QByteArray stem() const;
    // The identity a stem names; nullopt for one that does not have that form.
    static std::optional<ProcessIdentity> fromStem(QByteArrayView stem);
    // Whether the process still runs, as far as this machine can tell: one of another machine
    // sharing the home folder is taken for running. A process killed and not yet reaped by its
    // parent (a zombie) has ended.
    bool running() const;
};

// When the process started, in clock ticks since boot; empty when it does not run (a zombie
// included).
QByteArray processStartTicks(qint64 pid);

} // namespace platform
