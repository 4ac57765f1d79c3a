// SPDX-License-Identifier: MIT
#include "textfile.h"

#include "exceptions.h"
#include "unixfile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TextFile {

std::string Read(const std::string &path, std::size_t limit)
{
    // Non-blocking, so that opening a FIFO without a writer returns at once.
    const UnixFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.valid())
        throw EFOpenError(path);
    struct stat st
    {
    };
    if (::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EFOpenError(path);
    if (std::size_t(st.st_size) > limit)
        throw ECapacityError();

    // Sized from fstat, but read to the end: the file may change while it is read.
    std::string bytes(std::size_t(st.st_size) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > limit)
                throw ECapacityError();
            bytes.resize(std::min(bytes.size() * 2, limit + 1));
        }
        const ssize_t got = ::read(file.fd(), bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw EReadError();
        }
        if (got == 0)
            break;
        used += std::size_t(got);
    }
    if (used > limit)
        throw ECapacityError();
    bytes.resize(used);
    return bytes;
}

std::string NormalizeLineBreaks(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end) {
        const char *run = p;
        while (p < end && *p != '\r' && *p != '\n')
            ++p;
        out.append(run, p);
        if (p == end)
            break;
        out.append("\r\n");
        p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
    }
    return out;
}

} // namespace TextFile
