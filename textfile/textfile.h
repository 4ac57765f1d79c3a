// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Reading and writing a page's text: the program's one file format, 8-bit text whose
// lines are separated by CR LF.
namespace TextFile {

// Every byte of the regular file at path. Raises EFOpenError when it cannot be opened or
// is not a regular file (a FIFO would block, a device never ends), ECapacityError when it
// holds more than limit bytes (before a byte is read), EReadError when reading fails.
std::string Read(const std::string &path, std::size_t limit);

// Each lone LF and each lone CR becomes CR LF; CR LF stays.
std::string NormalizeLineBreaks(std::string_view text);

// Replaces the file's contents so that a failure leaves the old file as it was; see
// safesave.cpp. Raises EFCreateError when no file can be created, EWriteError when
// writing fails.
void Write(const std::string &path, std::string_view bytes);

} // namespace TextFile
