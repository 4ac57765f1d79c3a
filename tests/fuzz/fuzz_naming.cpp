// SPDX-License-Identifier: MIT
// The naming rule: only A-Z are lower-cased; a caption holds at most twelve characters,
// is a prefix of the name's last part (but for its first letter), and holds exactly the
// characters the tab shows for the part's start.
#include "bytemapping.h"
#include "pagetable.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path(reinterpret_cast<const char *>(data), size);
    const std::string name = PageFileName(path);
    if (name.size() != path.size())
        std::abort();
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        const char expected = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        if (name[i] != expected)
            std::abort();
    }

    const std::string caption = PageCaption(name);
    const std::size_t separator = name.find_last_of("/\\:");
    const std::string part = separator == std::string::npos ? name : name.substr(separator + 1);
    if (caption.size() > part.size() || caption.find_first_of("/\\:") != std::string::npos)
        std::abort();
    if (!caption.empty()) {
        const char first = part[0] >= 'a' && part[0] <= 'z' ? char(part[0] - 'a' + 'A') : part[0];
        if (caption[0] != first ||
            caption.compare(1, std::string::npos, part, 1, caption.size() - 1) != 0)
            std::abort();
    }
    // The tab shows the first twelve characters of what the whole part would show, never
    // a piece of one: the cut counts characters as the byte mapping shows them.
    const QList<uint> shownPart = ByteMapping::Decode(part).toUcs4();
    const QList<uint> shown = ByteMapping::Decode(caption).toUcs4();
    if (shown.size() != std::min<qsizetype>(shownPart.size(), 12) ||
        shown.mid(1) != shownPart.mid(1, shown.size() - 1))
        std::abort();
    return 0;
}
