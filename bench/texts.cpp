// SPDX-License-Identifier: MIT
#include "texts.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

// The most that writeText asks for at a time, whatever the size of the file.
constexpr std::size_t BlockSize = 8 * MiB;

// xorshift64*: cheap enough to make a gigabyte of text in a second or two.
class Random
{
public:
    std::uint64_t next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 2685821657736338717ULL;
    }

private:
    // The seed must not be zero, as the shifts would then give zero for ever. Being fixed, it
    // makes each new generator repeat the same sequence, and so the same text.
    std::uint64_t m_state = 0x9E3779B97F4A7C15ULL;
};

// Log-like lines, handed out in blocks of any size: a line cut by the end of one block
// goes on at the start of the next.
class LogLines
{
public:
    // Gives exactly size bytes. With size 100 and lines of 70 and 60 bytes, the block grows to
    // 130, is cut to 100, and the last 30 bytes open the next block.
    void fill(std::string &block, std::size_t size)
    {
        block.assign(m_pending);
        m_pending.clear();
        while (block.size() < size)
            appendLine(block);
        if (block.size() > size) {
            // The second argument is a position: everything from size on is kept, and this must
            // happen before the resize drops it.
            m_pending.assign(block, size);
            block.resize(size);
        }
    }

private:
    void appendLine(std::string &to)
    {
        static constexpr char Alphabet[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        char line[128];
        // The whole length with CR LF, from 40 to 120, so a line fits the 128-byte buffer.
        const int length = 40 + int(m_random.next() % 81);
        // The minute runs from 10 to 59 and so keeps two digits; the prefix is 22 bytes on every
        // line.
        int used = std::snprintf(line, sizeof line, "2026-12-18 10:%02d INFO ", 10 + m_line % 50);
        std::uint64_t bits = 0;
        int left = 0;
        for (int i = 0; used < length - 2; ++i, ++used) {
            // Every seventh byte of the filler is a space, which makes words of six characters.
            if (i % 7 == 6) {
                line[used] = ' ';
                continue;
            }
            // One 64-bit number serves ten characters at six bits each; the four bits left over
            // are dropped.
            if (left == 0) {
                bits = m_random.next();
                left = 10;
            }
            // Six bits reach 63 but there are 62 characters, so 62 and 63 wrap round to "a" and
            // "b".
            line[used] = Alphabet[(bits & 63) % 62];
            bits >>= 6;
            --left;
        }
        line[used++] = '\r';
        line[used++] = '\n';
        to.append(line, std::size_t(used));
        ++m_line;
    }

    Random m_random;
    std::string m_pending;
    int m_line = 0;
};

// Holds the position in the text between fills, so one maker must serve all the blocks of a file;
// a new one starts the text again.
class TextMaker
{
public:
    explicit TextMaker(TextKind kind)
        : m_kind(kind)
    {
    }

    void fill(std::string &block, std::size_t size)
    {
        switch (m_kind) {
        case TextKind::Log:
            m_log.fill(block, size);
            break;
        case TextKind::Line:
            block.assign(size, 'w');
            break;
        case TextKind::LineBreaks:
            block.assign(size, '\n');
            break;
        case TextKind::ZeroWidthLine:
            // Its three bytes go on across blocks.
            block.resize(size);
            // A block of 8 MiB leaves 2 over when divided by 3, so it ends inside a character and
            // the next block starts with the third byte. Resetting the phase would break the
            // sequence there.
            for (char &c : block)
                c = "\xe2\x80\x8b"[m_phase++ % 3];
            break;
        }
    }

private:
    TextKind m_kind;
    std::size_t m_phase = 0;
    LogLines m_log;
};

void writeAll(int fd, const char *data, std::size_t size, const std::string &path)
{
    // write may take fewer bytes than it was given, so the loop goes on from where it stopped. A
    // size of 0 writes nothing.
    for (std::size_t done = 0; done < size;) {
        const ssize_t put = ::write(fd, data + done, size - done);
        if (put <= 0)
            throw std::runtime_error("cannot write " + path);
        done += std::size_t(put);
    }
}

// Empties a file that already exists. O_CLOEXEC keeps the descriptor out of the programs the
// benchmark starts.
int createFile(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    return fd;
}

} // namespace

std::string makeText(TextKind kind, std::size_t size)
{
    std::string text;
    TextMaker(kind).fill(text, size);
    return text;
}

void writeText(const std::string &path, TextKind kind, std::size_t size)
{
    const int fd = createFile(path);
    TextMaker maker(kind);
    std::string block;
    // Each fill gives exactly the size asked for, so 20 MiB goes out as blocks of 8, 8 and 4 MiB.
    for (std::size_t done = 0; done < size; done += block.size()) {
        maker.fill(block, std::min(BlockSize, size - done));
        writeAll(fd, block.data(), block.size(), path);
    }
    // Some file systems report a failed write only at close, so its result counts as well.
    if (::close(fd) != 0)
        throw std::runtime_error("cannot write " + path);
}

void writeBytes(const std::string &path, const std::string &bytes)
{
    const int fd = createFile(path);
    writeAll(fd, bytes.data(), bytes.size(), path);
    if (::close(fd) != 0)
        throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info
    {
    };
    if (fd < 0 || ::fstat(fd, &info) != 0)
        throw std::runtime_error("cannot read " + path);
    // The size is taken once, before reading: a file that shrinks meanwhile fails the check below,
    // and bytes added later are not read.
    std::string bytes(std::size_t(info.st_size), '\0');
    std::size_t used = 0;
    for (ssize_t got;
         used < bytes.size() && (got = ::read(fd, bytes.data() + used, bytes.size() - used)) > 0;)
        used += std::size_t(got);
    ::close(fd);
    if (used != bytes.size())
        throw std::runtime_error("cannot read " + path);
    return bytes;
}

void removeFile(const std::string &path)
{
    ::unlink(path.c_str());
}

// The buffer must already have the file's size: its length limits the reading, and once it is full
// the read asks for 0 bytes and ends the loop.
void readFloor(const std::string &path, std::string &buffer)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t used = 0;
    for (ssize_t got; (got = ::read(fd, buffer.data() + used, buffer.size() - used)) > 0;)
        used += std::size_t(got);
    ::close(fd);
}

// One block of 1 MiB is used again for each read, so the file is not held whole beside the store.
TextStore readIntoStore(const std::string &path)
{
    TextStoreBuilder builder;
    std::vector<char> block(MiB);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0;)
        builder.add(std::string_view(block.data(), std::size_t(got)));
    ::close(fd);
    return builder.take();
}

void writeFloor(const std::string &path, const std::string &bytes)
{
    const int fd = createFile(path);
    writeAll(fd, bytes.data(), bytes.size(), path);
    ::fsync(fd);
    ::close(fd);
    // "/tmp/a.txt" gives "/tmp/". Without a slash, npos + 1 wraps to 0 and the empty result stands
    // for the current folder.
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Binary units are used only for whole multiples, as in "1 GiB" or "8 MiB"; other sizes are cut
// down to whole decimal units, so 1500000 gives "1 MB".
std::string sizeName(std::size_t bytes)
{
    if (bytes >= GiB && bytes % GiB == 0)
        return std::to_string(bytes / GiB) + " GiB";
    if (bytes >= MiB && bytes % MiB == 0 && bytes % MB != 0)
        return std::to_string(bytes / MiB) + " MiB";
    if (bytes < MB)
        return std::to_string(bytes / 1000) + " kB";
    return std::to_string(bytes / MB) + " MB";
}

// User and system time of the whole process, all threads together, so it can grow faster than the
// clock.
double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

namespace {

long fieldKb(const char *file, const char *field)
{
    std::ifstream in(file);
    const std::size_t length = std::strlen(field);
    for (std::string line; std::getline(in, line);) {
        // The colon must follow directly, or a field would also match a longer name that starts
        // with it. stol skips the blanks before the number and stops at the unit.
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::stol(line.substr(length + 1));
    }
    return -1;
}

} // namespace

long statusKb(const char *field)
{
    return fieldKb("/proc/self/status", field);
}

void resetPeak()
{
    // A failure here is not reported; the peak then still includes whatever came before.
    std::ofstream("/proc/self/clear_refs") << "5";
}

long availableMemoryKb()
{
    // The kernel's estimate of what programs can get without swapping, which is more than the free
    // memory, as it counts cache that can be given up.
    return fieldKb("/proc/meminfo", "MemAvailable");
}

std::size_t freeDiskBytes(const std::string &folder)
{
    struct statvfs info
    {
    };
    if (::statvfs(folder.c_str(), &info) != 0)
        return 0;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. A failed call gives
    // 0, the same as a full disk.
    return std::size_t(info.f_bavail) * std::size_t(info.f_frsize);
}
