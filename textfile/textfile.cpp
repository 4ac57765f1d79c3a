// SPDX-License-Identifier: MIT
#include "textfile.h"

#include "exceptions.h"
#include "unixfile.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace TextFile {

namespace {

FileStamp StampOf(const struct stat &st)
{
    constexpr std::int64_t Second = 1000000000;
    FileStamp stamp;
    stamp.Known = true;
    stamp.Device = st.st_dev;
    stamp.Inode = st.st_ino;
    stamp.Size = std::uint64_t(st.st_size);
    stamp.Modified = std::int64_t(st.st_mtim.tv_sec) * Second + st.st_mtim.tv_nsec;
    stamp.Changed = std::int64_t(st.st_ctim.tv_sec) * Second + st.st_ctim.tv_nsec;
    stamp.Mode = st.st_mode;
    return stamp;
}

} // namespace

FileStamp Examine(const std::string &path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 ? StampOf(st) : FileStamp{};
}

namespace {

// The regular file at path, opened for reading, when it is at most limit bytes; raises as
// ReadText says.
UnixFile openForReading(const std::string &path, std::size_t limit, FileStamp *stamp)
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
    if (stamp)
        *stamp = StampOf(st);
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
TextStore ReadText(const std::string &path, std::size_t limit, FileStamp *stamp)
{
    // The final line break is not counted (CountedSize); the conversion never makes a
    // text smaller.
    // Stamped as opened, before a byte is read: a change while it is read shows later.
    FileStamp opened;
    const UnixFile file = openForReading(path, limit + 2, &opened);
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
    if (stamp)
        *stamp = opened;
    return text;
}

} // namespace TextFile
