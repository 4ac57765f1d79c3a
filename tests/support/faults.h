// SPDX-License-Identifier: MIT
#pragma once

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
