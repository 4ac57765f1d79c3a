// SPDX-License-Identifier: MIT
#pragma once

#include <unistd.h>
#include <utility>

// Owns a file descriptor and closes it.
class UnixFile
{
public:
    explicit UnixFile(int fd = -1)
        : m_fd(fd)
    {
    }
    ~UnixFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    UnixFile(UnixFile &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    UnixFile(const UnixFile &) = delete;
    UnixFile &operator=(const UnixFile &) = delete;

    bool valid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // Gives the descriptor up without closing it.
    int release() { return std::exchange(m_fd, -1); }
    // Closes now and tells whether the close succeeded (it can report a failed write).
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};
