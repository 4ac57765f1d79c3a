// SPDX-License-Identifier: MIT
//
// Saving gives the file its new bytes without changing what the file is or who may use it.
//
// An existing file is opened once for writing, with no link followed and without blocking:
// the open is the kernel's own answer to whether the user may write it, and its descriptor,
// checked to be the regular file that was examined, is the one an in-place write uses.
// The new text goes to a private temporary file in the same folder (without a name while it
// is written, where the file system allows), is flushed to disk,
// takes the old file's owner and mode, and is renamed over the old file, which is then old
// or new, never a mix. Where renaming would change the file's identity (hard links,
// extended attributes or an ACL, an owner we cannot give, a folder that takes no new file,
// a file mounted over the name) the file is written in place instead, its new size
// reserved first where the file system can, so that a full disk shows before any byte
// changes. A new file is created as any program creates one, so the umask or the folder's
// default ACL decides its mode.

#include "safesave.h"
#include "textfile.h"

#include "closer.h"
#include "exceptions.h"
#include "paths.h"
#include "unixfile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace TextFile {
namespace {

// The regular file that is saved over, open for writing.
struct OldFile
{
    // Invalid for a program that is running (ETXTBSY): it can be replaced, not written.
    UnixFile file;
    struct stat st
    {
    };
};

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the file that lstat examined, or raises EFCreateError when the user may not write
// it or something else has taken its place (a link, a FIFO, another file).
OldFile openOld(const std::string &path, const std::string &target, const struct stat &examined)
{
    OldFile old{
        UnixFile(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)),
        examined};
    if (!old.file.valid()) {
        // The kernel checks the permission before it finds the program running.
        if (errno == ETXTBSY)
            return old;
        throw EFCreateError(path);
    }
    if (::fstat(old.file.fd(), &old.st) != 0 || !S_ISREG(old.st.st_mode) ||
        !sameFile(old.st, examined))
        throw EFCreateError(path);
    return old;
}

bool hasExtendedAttributes(const OldFile &old, const std::string &target)
{
    const auto list = [&](char *names, std::size_t size) {
        return old.file.valid() ? ::flistxattr(old.file.fd(), names, size)
                                : ::llistxattr(target.c_str(), names, size);
    };
    const ssize_t size = list(nullptr, 0);
    if (size <= 0)
        return false;
    std::string names(std::size_t(size), '\0');
    const ssize_t got = list(names.data(), names.size());
    if (got <= 0)
        return got < 0; // changed meanwhile: assume it has some
    names.resize(std::size_t(got));
    // Every file has a security label where a security module labels them; a file
    // created beside it is labelled the same way, so the label alone does not count.
    for (std::size_t start = 0; start < names.size();) {
        const std::size_t end = names.find('\0', start);
        const std::string name = names.substr(start, end - start);
        if (name != "security.selinux")
            return true;
        start = end == std::string::npos ? names.size() : end + 1;
    }
    return false;
}

// The text chunk by chunk, as the store holds it: no joined copy is made, and many chunks
// go in one call. The disk is set to work on each few megabytes as soon as they are
// written, so that the fsync that follows finds little left to do.
bool writeAll(int fd, const TextStore &text)
{
    constexpr off_t FlushEvery = off_t(8) << 20;
    constexpr std::size_t Batch = 256;
    std::vector<iovec> batch;
    batch.reserve(Batch);
    off_t offset = 0;
    off_t flushed = 0;
    auto writeBatch = [&] {
        std::size_t first = 0;
        while (first < batch.size()) {
            const ssize_t written =
                ::pwritev(fd, batch.data() + first, int(batch.size() - first), offset);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            offset += written;
            // Skip what went, and shorten the piece it stopped in.
            for (auto left = std::size_t(written); left > 0;) {
                iovec &piece = batch[first];
                const std::size_t taken = std::min(left, piece.iov_len);
                piece.iov_base = static_cast<char *>(piece.iov_base) + taken;
                piece.iov_len -= taken;
                left -= taken;
                if (piece.iov_len == 0)
                    ++first;
            }
        }
        batch.clear();
        if (offset - flushed >= FlushEvery) {
            // Only a hint: where the file system cannot, the fsync does it all.
            ::sync_file_range(fd, flushed, offset - flushed, SYNC_FILE_RANGE_WRITE);
            flushed = offset;
        }
        return true;
    };
    for (const std::string_view piece : text.pieces()) {
        batch.push_back({const_cast<char *>(piece.data()), piece.size()});
        if (batch.size() == Batch && !writeBatch())
            return false;
    }
    return writeBatch();
}

bool syncFolder(const std::string &folder)
{
    const UnixFile dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Some file systems cannot sync a folder; the rename is then as durable as they allow.
    return !dir.valid() || ::fsync(dir.fd()) == 0 || errno == EINVAL || errno == EROFS;
}

// Reserves size bytes without changing the file's length, so that a full disk shows
// before any byte changes. Not posix_fallocate: where the file system cannot reserve, it
// emulates by reading the file, which fails on a write-only descriptor. Such a file
// system is written without a reservation.
bool reserve(int fd, off_t size)
{
    for (;;) {
        if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0)
            return true;
        if (errno != EINTR)
            return errno == EOPNOTSUPP || errno == ENOSYS;
    }
}

void writeInPlace(const std::string &path, OldFile &old, const TextStore &bytes)
{
    if (!old.file.valid())
        throw EFCreateError(path);
    const int fd = old.file.fd();
    const off_t size = off_t(bytes.size());
    if ((size > 0 && !reserve(fd, size)) || !writeAll(fd, bytes) || ::ftruncate(fd, size) != 0 ||
        ::fsync(fd) != 0 || !old.file.close())
        throw EWriteError();
}

// Nothing to preserve: the kernel applies the umask or the folder's default ACL. A file
// that was there when the page last read or wrote it, and has gone since, comes back with
// the permissions it had, not wider ones. A file that could not be written whole is
// removed again.
void writeNew(const std::string &path,
              const std::string &target,
              const TextStore &bytes,
              const FileStamp &before)
{
    const mode_t mode = before.Known ? 0600 : 0666;
    UnixFile file(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
    if (!file.valid())
        throw EFCreateError(path);
    struct stat made
    {
    };
    if (::fstat(file.fd(), &made) == 0 && writeAll(file.fd(), bytes) && ::fsync(file.fd()) == 0 &&
        (!before.Known || ::fchmod(file.fd(), before.Mode & 0777) == 0) && file.close() &&
        syncFolder(folderOf(target)))
        return;
    struct stat now
    {
    };
    if (::lstat(target.c_str(), &now) == 0 && made.st_ino != 0 && sameFile(now, made))
        ::unlink(target.c_str());
    throw EWriteError();
}

// A temporary file that is removed unless it was renamed into place. It is created 0600
// and stays so until its bytes are complete. Where the file system allows, it has no name
// while it is written either (O_TMPFILE): it is linked under its temporary name only once
// written, flushed and given its mode, just before the rename, so that a save killed
// while it writes leaves nothing behind. Elsewhere it has its name from the start, and a
// kill leaves it there, private.
class TemporaryFile
{
public:
    explicit TemporaryFile(const std::string &target)
        : m_path(folderOf(target) + "/." + nameOf(target).substr(0, NAME_MAX - 16) + ".XXXXXX")
        , m_file(create(folderOf(target), m_path, m_named))
    {
    }
    ~TemporaryFile()
    {
        m_file.close();
        if (m_named && !m_renamed)
            ::unlink(m_path.c_str());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    bool created() const { return m_file.valid(); }
    int fd() const { return m_file.fd(); }
    // Gives the complete file its temporary name, where it has none yet.
    bool name()
    {
        m_named = m_named || link(m_file.fd(), m_path);
        return m_named;
    }
    bool close() { return m_file.close(); }
    // A file created in a folder with a default ACL takes that ACL. The file it replaces
    // has none (a file with an ACL is written in place), so its successor may have none.
    bool dropInheritedAcl()
    {
        return ::fremovexattr(fd(), "system.posix_acl_access") == 0 || errno == ENODATA ||
               errno == EOPNOTSUPP;
    }
    bool renameTo(const std::string &target)
    {
        m_renamed = ::rename(m_path.c_str(), target.c_str()) == 0;
        return m_renamed;
    }

private:
    static int create(const std::string &folder, std::string &path, bool &named)
    {
        const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        named = unnamed < 0;
        return named ? ::mkostemp(path.data(), O_CLOEXEC) : unnamed;
    }

    // Links the unnamed file of fd under the path's template, its last six characters
    // made afresh until the name is one nobody has.
    static bool link(int fd, std::string &path)
    {
        static constexpr char Letters[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            unsigned char random[6] = {};
            if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random))
                return false;
            for (std::size_t i = 0; i < sizeof random; ++i)
                path[path.size() - sizeof random + i] = Letters[random[i] % (sizeof Letters - 1)];
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return true;
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    std::string m_path;
    bool m_named = true;
    UnixFile m_file;
    bool m_renamed = false;
};

// Only root gives files away: anyone else saves another user's file in place rather than
// write it twice.
bool ownerCanBeGiven(int fd, const struct stat &old)
{
    struct stat mine
    {
    };
    return ::fstat(fd, &mine) == 0 && (mine.st_uid == old.st_uid || ::geteuid() == 0);
}

// Owner first: changing it clears the setuid and setgid bits.
bool giveOwnerAndMode(int fd, const struct stat &old)
{
    struct stat mine
    {
    };
    return ::fstat(fd, &mine) == 0 &&
           ((mine.st_uid == old.st_uid && mine.st_gid == old.st_gid) ||
            ::fchown(fd, old.st_uid, old.st_gid) == 0) &&
           ::fchmod(fd, old.st_mode & 07777) == 0;
}

// Renames a complete copy over the target. False, with the copy gone, where that would
// change what the file is or who may use it: the caller writes it in place instead.
bool replaced(const std::string &target, const OldFile &old, const TextStore &bytes)
{
    TemporaryFile temporary(target);
    if (!temporary.created() || !temporary.dropInheritedAcl() ||
        !ownerCanBeGiven(temporary.fd(), old.st))
        return false;
    if (!writeAll(temporary.fd(), bytes) || ::fsync(temporary.fd()) != 0)
        throw EWriteError();
    if (!giveOwnerAndMode(temporary.fd(), old.st))
        return false;
    if (!temporary.name() || !temporary.close())
        throw EWriteError();
    if (!temporary.renameTo(target)) {
        // A file mounted over the name cannot be renamed over, but it can be written.
        if (errno != EBUSY)
            throw EWriteError();
        return false;
    }
    if (!syncFolder(folderOf(target)))
        throw EWriteError();
    return true;
}

// The files that saves replaced a moment ago may not have given their blocks back yet.
// Where the disk is short of room for this text, they are waited for.
void makeRoom(const std::string &target, std::size_t size)
{
    if (!Closer::pending())
        return;
    struct statvfs fs
    {
    };
    constexpr unsigned long long Slack = 1 << 20; // for the file system's own records
    if (::statvfs(folderOf(target).c_str(), &fs) != 0 ||
        (unsigned long long)(fs.f_bavail) * fs.f_frsize < 2ULL * size + Slack)
        Closer::wait();
}

} // namespace

FileStamp Write(const std::string &path, std::string_view bytes)
{
    return Write(path, TextStore(bytes));
}

FileStamp Write(const std::string &path, const TextStore &bytes, const FileStamp &before)
{
    const std::string target = finalTarget(path);
    makeRoom(target, bytes.size());
    struct stat examined
    {
    };
    if (::lstat(target.c_str(), &examined) != 0) {
        if (errno != ENOENT)
            throw EFCreateError(path);
        writeNew(path, target, bytes, before);
        return Examine(target);
    }
    if (!S_ISREG(examined.st_mode))
        throw EFCreateError(path);
    OldFile old = openOld(path, target, examined);
    if (old.st.st_nlink > 1 || hasExtendedAttributes(old, target) ||
        !replaced(target, old, bytes)) {
        writeInPlace(path, old, bytes);
        return Examine(target);
    }
    // The replaced text goes when this last descriptor of it closes.
    Closer::closeLater(std::move(old.file));
    return Examine(target);
}

} // namespace TextFile
