// SPDX-License-Identifier: MIT
#include "faults.h"

#include <csignal>
#include <stdexcept>

FileSizeLimit::FileSizeLimit(rlim_t limit)
{
    if (::getrlimit(RLIMIT_FSIZE, &m_old) != 0)
        throw std::runtime_error("getrlimit");
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit lowered{limit, m_old.rlim_max};
    if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0)
        throw std::runtime_error("setrlimit");
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}
