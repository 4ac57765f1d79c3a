// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// The line-break rule on a whole text at once, the oracle that the tests and the fuzzers
// hold the program's block-by-block conversion to, and the benchmark's floor for it: each
// lone LF and each lone CR becomes CR LF; CR LF stays. Standard C++ only.
inline std::string NormalizeLineBreaks(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end) {
        const char *run = p;
        while (p < end && *p != '\r' && *p != '\n')
            ++p;
        out.append(run, p);
        if (p == end)
            break;
        out.append("\r\n");
        p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
    }
    return out;
}
