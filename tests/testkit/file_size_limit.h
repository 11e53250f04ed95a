// SPDX-License-Identifier: GPL-3.0-or-later
// A write that fails for real: the largest file this process may write, lowered for one scope.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace testkit {

// Lowers the largest file this process may write, and lets a write beyond it fail with EFBIG
// instead of ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous {};
    void (*m_handler)(int) = nullptr;
};

}
