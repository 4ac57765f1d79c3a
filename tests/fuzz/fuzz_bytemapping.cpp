// SPDX-License-Identifier: MIT
// For any bytes, decoding then encoding gives them back; and the text that decoding
// makes (all the editing area ever holds) survives encoding and decoding again.
#include "bytemapping.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const QString shown = ByteMapping::Decode(bytes);
    const std::string back = ByteMapping::Encode(shown);
    if (back != bytes)
        std::abort();
    if (ByteMapping::Decode(back) != shown)
        std::abort();
    return 0;
}
