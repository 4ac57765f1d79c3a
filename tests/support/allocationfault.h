// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

// While it lives, every allocation of at least bytes fails as it does when memory runs
// out (malloc gives null, so new and Qt's containers throw std::bad_alloc); smaller ones
// go through, so the program runs on around the one large allocation under test. Only
// where the test owns malloc: a sanitized build's runtime owns it there.
class LargeAllocationFault
{
public:
    static bool available();

    explicit LargeAllocationFault(std::size_t bytes);
    ~LargeAllocationFault();
    LargeAllocationFault(const LargeAllocationFault &) = delete;
    LargeAllocationFault &operator=(const LargeAllocationFault &) = delete;

    bool fired() const;

private:
    unsigned long m_refusedBefore;
};
