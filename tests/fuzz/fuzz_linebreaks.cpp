// SPDX-License-Identifier: MIT
// The line-break rule as a file is read (the store's builder converting): no lone CR or LF
// remains, a second pass changes nothing, and it agrees with the plainest loop that
// states the rule.
#include "textstore.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string converted(std::string_view text)
{
    TextStoreBuilder builder;
    builder.add(text);
    return builder.take().text();
}

std::string reference(const std::string &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::string once = converted(text);
    for (std::size_t i = 0; i < once.size(); ++i) {
        const bool crWithoutLf = once[i] == '\r' && (i + 1 == once.size() || once[i + 1] != '\n');
        const bool lfWithoutCr = once[i] == '\n' && (i == 0 || once[i - 1] != '\r');
        if (crWithoutLf || lfWithoutCr)
            std::abort();
    }
    if (converted(once) != once || once != reference(text))
        std::abort();
    return 0;
}
