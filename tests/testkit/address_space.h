// SPDX-License-Identifier: GPL-3.0-or-later
// Running out of memory for real: the process's address space capped for one scope.
#pragma once

#include <QFile>
#include <sys/resource.h>

namespace testkit {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// The address space the process holds now, in bytes, or 0 when it cannot be read.
inline rlim_t addressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return rlim_t(line.mid(7).trimmed().split(' ').constFirst().toULongLong()) * 1024;
    }
    return 0;
}

// Caps the process's address space at what it holds now plus some room, for one scope: a larger
// allocation then fails as it does on a machine out of memory. (The address sanitizer reserves
// more address space than a cap allows: tests skip under it.)
class AddressSpaceCap
{
public:
    explicit AddressSpaceCap(rlim_t room)
    {
        const rlim_t used = addressSpaceInUse();
        m_set = !kAddressSanitizer && used != 0 && getrlimit(RLIMIT_AS, &m_before) == 0;
        rlimit capped = m_before;
        capped.rlim_cur = used + room;
        m_set = m_set && capped.rlim_cur <= m_before.rlim_max && setrlimit(RLIMIT_AS, &capped) == 0;
    }
    ~AddressSpaceCap()
    {
        if (m_set)
            setrlimit(RLIMIT_AS, &m_before);
    }
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;
    bool isSet() const { return m_set; }

private:
    rlimit m_before {};
    bool m_set = false;
};

} // namespace testkit
