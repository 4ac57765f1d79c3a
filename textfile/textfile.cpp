// SPDX-License-Identifier: MIT
#include "textfile.h"

#include "exceptions.h"
#include "unixfile.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace TextFile {

namespace {

// The regular file at path, opened for reading, when it is at most limit bytes; raises as
// ReadText says.
UnixFile openForReading(const std::string &path, std::size_t limit)
{
    // Non-blocking, so that opening a FIFO without a writer returns at once.
    UnixFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.valid())
        throw EFOpenError(path);
    struct stat st
    {
    };
    if (::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode))
        throw EFOpenError(path);
    if (std::size_t(st.st_size) > limit)
        throw ECapacityError();
    return file;
}

// Reads what read(2) gives into buffer; 0 at the end of the file. A failure while reading
// what was opened (EIO) is the read-error class.
std::size_t readSome(const UnixFile &file, char *buffer, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(file.fd(), buffer, size);
        if (got >= 0)
            return std::size_t(got);
        if (errno != EINTR)
            throw EReadError();
    }
}

} // namespace

// Read in blocks straight into the store's chunks, converting as they come: the text is
// never held twice. Read to the end, whatever fstat said: the file may change meanwhile.
TextStore ReadText(const std::string &path, std::size_t limit)
{
    // The final line break is not counted (CountedSize); the conversion never makes a
    // text smaller.
    const UnixFile file = openForReading(path, limit + 2);
    constexpr std::size_t BlockSize = 1 << 20;
    const std::unique_ptr<char[]> block(new char[BlockSize]);
    TextStoreBuilder builder;
    for (;;) {
        const std::size_t got = readSome(file, block.get(), BlockSize);
        if (got == 0)
            break;
        builder.add(std::string_view(block.get(), got));
        if (builder.size() > limit + 2)
            throw ECapacityError();
    }
    TextStore text = builder.take();
    if (CountedSize(text) > limit)
        throw ECapacityError();
    return text;
}

} // namespace TextFile
