// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// What a file was when the editor last read or wrote it: which file it was (device and
// inode), its size, when its bytes and its inode last changed, and its mode. Another
// program that writes, replaces or deletes the file changes at least one of them.
struct FileStamp
{
    // False where no file has been read or written under the page's path.
    bool Known = false;
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Size = 0;
    std::int64_t Modified = 0; // nanoseconds since the epoch
    std::int64_t Changed = 0;
    std::uint32_t Mode = 0;

    bool operator==(const FileStamp &) const = default;
};
