// SPDX-License-Identifier: MIT
// Saves path over and over, alternating a text of 'a's and one of 'b's, until killed.
#include "textfile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    const std::string path = argv[1];
    const std::size_t size = std::strtoul(argv[2], nullptr, 10);
    const std::string texts[] = {std::string(size, 'a'), std::string(size, 'b')};
    std::puts("saving");
    std::fflush(stdout);
    for (unsigned long round = 0;; ++round)
        TextFile::Write(path, texts[round % 2]);
}
