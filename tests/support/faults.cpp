// SPDX-License-Identifier: MIT
#include "faults.h"

#include <csignal>
#include <new>
#include <stdexcept>

// Both guards change process-wide state on construction and put it back on destruction.
FileSizeLimit::FileSizeLimit(rlim_t limit)
{
    if (::getrlimit(RLIMIT_FSIZE, &m_old) != 0)
        throw std::runtime_error("getrlimit");
    // Ignored before the limit drops, since the signal's default action ends the process.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Keeping the hard limit lets the destructor raise the soft one again.
    const rlimit lowered{limit, m_old.rlim_max};
    if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0)
        throw std::runtime_error("setrlimit");
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}

MemoFault::MemoFault(TMemo::Step step)
{
    s_step = step;
    s_armed = true;
    TMemo::FaultHook = &MemoFault::reached;
}

MemoFault::~MemoFault()
{
    TMemo::FaultHook = nullptr;
    s_armed = false;
}

void MemoFault::reached(TMemo::Step step)
{
    if (s_armed && step == s_step) {
        // Disarmed before throwing, so the fault strikes once.
        s_armed = false;
        throw std::bad_alloc();
    }
}
