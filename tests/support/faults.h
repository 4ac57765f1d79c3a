// SPDX-License-Identifier: MIT
#pragma once

#include "memo.h"

#include <sys/resource.h>

// While it lives, no file can grow past limit bytes: writes beyond fail with EFBIG, as on
// a full disk, instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// While it lives, the editing area fails with std::bad_alloc the first time it reaches
// step, as it would when memory runs out there; later steps go through.
class MemoFault
{
public:
    explicit MemoFault(TMemo::Step step);
    ~MemoFault();
    MemoFault(const MemoFault &) = delete;
    MemoFault &operator=(const MemoFault &) = delete;

    bool fired() const { return !s_armed; }

private:
    static void reached(TMemo::Step step);
    static inline TMemo::Step s_step = TMemo::Step::Encode;
    static inline bool s_armed = false;
};
