// SPDX-License-Identifier: MIT
// The builder against the line-break rule applied to the whole text at once: the input
// picks the chunk size and cuts the rest into blocks, which must not change the result.
#include "../support/linebreaks.h"
#include "textstore.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t chunkSize = 2 + data[0] % 30;
    const std::size_t step = 1 + data[1] % 64;
    const std::string_view text(reinterpret_cast<const char *>(data) + 2, size - 2);
    TextStoreBuilder converting(chunkSize);
    // Blocks of varying length: each byte's value nudges the next cut.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = std::min(text.size() - at, 1 + (step + uint8_t(text[at])) % 67);
        converting.add(text.substr(at, length));
        at += length;
    }
    const TextStore converted = converting.take();
    if (!(converted == NormalizeLineBreaks(text)))
        std::abort();
    std::string_view previous;
    for (const std::string_view piece : converted.pieces()) {
        if (previous.ends_with('\r') && piece.starts_with('\n'))
            std::abort();
        previous = piece;
    }
    return 0;
}
