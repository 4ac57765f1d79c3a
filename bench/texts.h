// SPDX-License-Identifier: MIT
#pragma once

#include "textstore.h"

#include <cstddef>
#include <string>

// The texts the benchmark loads, made a block at a time so that a gigabyte is never held
// twice, and the plain system calls that the editor's own work is measured against.

constexpr std::size_t MB = 1000 * 1000;
constexpr std::size_t MiB = 1024 * 1024;
constexpr std::size_t GiB = 1024 * MiB;

enum class TextKind {
    Log,        // log-like lines of 40 to 120 bytes, CR LF separated
    Line,       // one line without a break
    LineBreaks, // nothing but LF
    ZeroWidthLine, // one line of U+200B ZERO WIDTH SPACE, characters that have no width
};

std::string makeText(TextKind kind, std::size_t size);
// Writes the same bytes as makeText to path, block by block.
void writeText(const std::string &path, TextKind kind, std::size_t size);
void writeBytes(const std::string &path, const std::string &bytes);
std::string readFile(const std::string &path);
void removeFile(const std::string &path);

// What a load must do at least: read(2) of the file into a buffer of its size.
void readFloor(const std::string &path, std::string &buffer);
// ...and with the line-break rule on the way: read(2) in blocks into the text store.
TextStore readIntoStore(const std::string &path);
// What a save must do at least: write(2) of the bytes into a new file and fsync, and the
// fsync of its folder, without which a new file may be gone after a crash.
void writeFloor(const std::string &path, const std::string &bytes);

std::string sizeName(std::size_t bytes);

double cpuSeconds();
// A field of /proc/self/status in kB (VmRSS, VmHWM), or -1.
long statusKb(const char *field);
// Sets the peak resident size (VmHWM) back to the current one, where the kernel allows.
void resetPeak();
long availableMemoryKb();
std::size_t freeDiskBytes(const std::string &folder);
