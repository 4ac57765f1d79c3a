// SPDX-License-Identifier: MIT
#pragma once

#include "filestamp.h"
#include "safesave.h"
#include "textstore.h"

#include <cstddef>
#include <string>
#include <string_view>

// Reading and writing a page's text: the program's one file format, 8-bit text whose
// lines are separated by CR LF. Reading is here, writing in safesave.h.
namespace TextFile {

// The text of the regular file at path as the editing area takes it, each lone LF and
// each lone CR made CR LF as the blocks are read. The limit counts the converted text
// without a final line break (CountedSize), as the editing area does. Raises EFOpenError
// when it cannot be opened or is not a regular file (a FIFO would block, a device never
// ends), ECapacityError when it is more than two bytes over the limit (before a byte is
// read) or the conversion takes it past the limit, EReadError when reading fails. Where
// stamp is given, it is set to the file as it was opened.
TextStore ReadText(const std::string &path, std::size_t limit, FileStamp *stamp = nullptr);

// The file at path as it is now, its links followed; not Known where there is none.
FileStamp Examine(const std::string &path);

} // namespace TextFile
