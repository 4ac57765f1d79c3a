// SPDX-License-Identifier: MIT
// The editing area's text to a line list and back: the lines joined by CR LF are the
// text, with one CR LF added only where a non-empty text did not end in one.
#include "stringlist.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    TStringList list;
    list.SetText(text);
    std::string expected = text;
    if (!expected.empty() && !expected.ends_with("\r\n"))
        expected += "\r\n";
    if (list.Text() != expected)
        std::abort();
    std::string joined;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const std::string_view line = list.Strings(i);
        if (line.find("\r\n") != std::string_view::npos)
            std::abort();
        joined.append(line).append("\r\n");
    }
    if (joined != expected)
        std::abort();
    TStringList copy;
    copy.Assign(list);
    if (copy.Text() != list.Text() || copy.Count() != list.Count())
        std::abort();
    return 0;
}
