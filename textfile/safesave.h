// SPDX-License-Identifier: MIT
#pragma once

#include "filestamp.h"
#include "textstore.h"

#include <string>
#include <string_view>

namespace TextFile {

// Gives the file at path (its links followed) the bytes, keeping what the file is and
// who may use it (how: safesave.cpp). A file that is replaced is old or new after any
// failure; a file written in place may be left partly written. before is the file as it
// was last read or written: where it has gone since, the file made anew gets the
// permissions it had. Returns the file as written. Raises EFCreateError when the file
// cannot be created or the user may not write it, EWriteError when writing fails.
FileStamp Write(const std::string &path, const TextStore &text, const FileStamp &before = {});
FileStamp Write(const std::string &path, std::string_view bytes);

} // namespace TextFile
