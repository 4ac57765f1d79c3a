// SPDX-License-Identifier: MIT
#pragma once

#include <string>

class Results;
class TempFolder;

// Another program reading what the editor copied: the real clipboard of an X server of the
// benchmark's own, read by xclip, with the editor in a fresh process on that server.

// The child mode: opens the file, Select All + Copy, then times xclip reading the
// clipboard, and prints the time, the bytes read and the resident sizes.
int readByOtherProgramMode(const std::string &path);

// Starts the X server and the child, and reports their figures; smoke: 1 MB, no targets.
void runReadByOtherProgram(Results &results, const TempFolder &folder, bool smoke);
