// SPDX-License-Identifier: MIT
// Saves path over and over, alternating a text of 'a's and one of 'b's, until killed or
// for the number of rounds given. A save that fails prints its message and ends it.
#include "exceptions.h"
#include "textfile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char *argv[])
{
    if (argc != 3 && argc != 4)
        return 2;
    const std::string path = argv[1];
    const std::size_t size = std::strtoul(argv[2], nullptr, 10);
    const std::string texts[] = {std::string(size, 'a'), std::string(size, 'b')};
    std::puts("saving");
    std::fflush(stdout);
    const unsigned long rounds = argc == 4 ? std::strtoul(argv[3], nullptr, 10) : 0;
    for (unsigned long round = 0; rounds == 0 || round < rounds; ++round) {
        try {
            TextFile::Write(path, texts[round % 2]);
        } catch (const Exception &e) {
            std::printf("round %lu: %s\n", round, e.Message().c_str());
            return 1;
        }
    }
    return 0;
}
