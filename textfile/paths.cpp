// SPDX-License-Identifier: MIT
#include "paths.h"

#include "exceptions.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace TextFile {
namespace {

constexpr int MaxSymlinks = 40;

// The kernel's rule for links (fs.protected_symlinks), kept here since we read links
// ourselves: in a sticky world-writable folder such as /tmp, a link is followed only when
// it is the user's or the folder owner's. Otherwise another user could swap the file for
// a link to any file of the user's and have the save write there.
bool mayFollow(const std::string &link, const struct stat &st)
{
    if (st.st_uid == ::geteuid())
        return true;
    struct stat folder
    {
    };
    if (::stat(folderOf(link).c_str(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || folder.st_uid == st.st_uid;
}

} // namespace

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

std::string finalTarget(const std::string &path)
{
    std::string current = path;
    for (int hops = 0; hops < MaxSymlinks; ++hops) {
        struct stat st
        {
        };
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        if (!mayFollow(current, st))
            throw EFCreateError(path);
        std::string link(std::size_t(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        if (length < 0)
            throw EFCreateError(path);
        link.resize(std::size_t(length));
        current = link.starts_with('/') ? link : folderOf(current) + '/' + link;
    }
    throw EFCreateError(path);
}

} // namespace TextFile
