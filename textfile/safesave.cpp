// SPDX-License-Identifier: MIT
//
// Saving never loses the old file. The new text goes to a temporary file in the same
// folder, is flushed to disk, takes the old file's mode and owner, and is renamed over the
// old file; a failure at any step removes the temporary file and leaves the old one as it
// was. Where renaming would change the file's identity (hard links, extended attributes
// or an ACL, an owner we cannot give, a folder that takes no new file), the file is
// written in place instead, with its new size reserved first so that a full disk shows
// before any byte changes.

#include "textfile.h"

#include "exceptions.h"
#include "unixfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace TextFile {
namespace {

constexpr int MaxSymlinks = 40;

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path finally names, following symbolic links (which stay links).
std::string finalTarget(const std::string &path)
{
    std::string current = path;
    for (int hops = 0; hops < MaxSymlinks; ++hops) {
        struct stat st
        {
        };
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string link(std::size_t(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        if (length < 0)
            throw EFCreateError(path);
        link.resize(std::size_t(length));
        current = link.starts_with('/') ? link : folderOf(current) + '/' + link;
    }
    throw EFCreateError(path);
}

bool hasExtendedAttributes(const std::string &path)
{
    const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
    if (size <= 0)
        return false;
    std::string names(std::size_t(size), '\0');
    const ssize_t got = ::listxattr(path.c_str(), names.data(), names.size());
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

bool writeAll(int fd, std::string_view bytes, off_t offset)
{
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        bytes.remove_prefix(std::size_t(written));
        offset += written;
    }
    return true;
}

bool syncFolder(const std::string &folder)
{
    const UnixFile dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Some file systems cannot sync a folder; the rename is then as durable as they allow.
    return !dir.valid() || ::fsync(dir.fd()) == 0 || errno == EINVAL || errno == EROFS;
}

mode_t creationMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void writeInPlace(const std::string &path, const std::string &target, std::string_view bytes)
{
    UnixFile file(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!file.valid())
        throw EFCreateError(path);
    if (!bytes.empty()) {
        const int reserved = ::posix_fallocate(file.fd(), 0, off_t(bytes.size()));
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL)
            throw EWriteError();
    }
    if (!writeAll(file.fd(), bytes, 0) || ::ftruncate(file.fd(), off_t(bytes.size())) != 0 ||
        ::fsync(file.fd()) != 0 || !file.close())
        throw EWriteError();
}

// A temporary file that is removed unless it was renamed into place.
class TemporaryFile
{
public:
    explicit TemporaryFile(const std::string &target)
        : m_path(folderOf(target) + "/." + nameOf(target).substr(0, NAME_MAX - 16) + ".XXXXXX")
        , m_file(::mkostemp(m_path.data(), O_CLOEXEC))
    {
    }
    ~TemporaryFile()
    {
        m_file.close();
        if (!m_renamed)
            ::unlink(m_path.c_str());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    bool created() const { return m_file.valid(); }
    int fd() const { return m_file.fd(); }
    bool close() { return m_file.close(); }
    bool renameTo(const std::string &target)
    {
        m_renamed = ::rename(m_path.c_str(), target.c_str()) == 0;
        return m_renamed;
    }

private:
    std::string m_path;
    UnixFile m_file;
    bool m_renamed = false;
};

} // namespace

void Write(const std::string &path, std::string_view bytes)
{
    const std::string target = finalTarget(path);
    struct stat old
    {
    };
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        throw EFCreateError(path);
    if (exists && (old.st_nlink > 1 || hasExtendedAttributes(target))) {
        writeInPlace(path, target, bytes);
        return;
    }

    TemporaryFile temporary(target);
    if (!temporary.created()) {
        if (!exists)
            throw EFCreateError(path);
        writeInPlace(path, target, bytes);
        return;
    }
    if (exists) {
        // Owner first: changing it clears the setuid and setgid bits.
        struct stat mine
        {
        };
        const bool ownerGiven = ::fstat(temporary.fd(), &mine) == 0 &&
                                ((mine.st_uid == old.st_uid && mine.st_gid == old.st_gid) ||
                                 ::fchown(temporary.fd(), old.st_uid, old.st_gid) == 0);
        if (!ownerGiven || ::fchmod(temporary.fd(), old.st_mode & 07777) != 0) {
            temporary.close();
            writeInPlace(path, target, bytes);
            return;
        }
    } else if (::fchmod(temporary.fd(), creationMode()) != 0) {
        throw EWriteError();
    }
    if (!writeAll(temporary.fd(), bytes, 0) || ::fsync(temporary.fd()) != 0 || !temporary.close() ||
        !temporary.renameTo(target) || !syncFolder(folderOf(target)))
        throw EWriteError();
}

} // namespace TextFile
