// SPDX-License-Identifier: MIT
#include "pagetable.h"

#include <algorithm>

std::array<TPageRec, PageCount> Pages;

namespace {

constexpr std::size_t CaptionLength = 12;

// Bytes of the character starting at s[0]: a well-formed UTF-8 sequence counts as one
// character, any other byte on its own.
std::size_t characterLength(std::string_view s)
{
    const auto lead = static_cast<unsigned char>(s[0]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                                                              : 1;
    if (length > s.size())
        return 1;
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return 1;
    }
    return length;
}

} // namespace

bool IsUntitled(const TPageRec &page)
{
    return page.FileName == Untitled;
}

bool AllPagesSaved()
{
    return std::none_of(
        Pages.begin(), Pages.end(), [](const TPageRec &page) { return page.Modified; });
}

int FirstFreePage()
{
    const auto free = std::find_if(
        Pages.begin(), Pages.end(), [](const TPageRec &page) { return page.Lines == nullptr; });
    return free == Pages.end() ? -1 : int(free - Pages.begin());
}

std::string PageFileName(std::string_view path)
{
    std::string name(path);
    for (char &c : name) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return name;
}

std::string PageCaption(std::string_view fileName)
{
    const std::size_t separator = fileName.find_last_of("/\\:");
    std::string_view part =
        separator == std::string_view::npos ? fileName : fileName.substr(separator + 1);
    std::size_t end = 0;
    for (std::size_t count = 0; count < CaptionLength && end < part.size(); ++count)
        end += characterLength(part.substr(end));
    std::string caption(part.substr(0, end));
    if (!caption.empty() && caption[0] >= 'a' && caption[0] <= 'z')
        caption[0] = char(caption[0] - 'a' + 'A');
    return caption;
}
