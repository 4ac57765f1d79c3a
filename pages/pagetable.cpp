// SPDX-License-Identifier: MIT
#include "pagetable.h"

#include "shown.h"

#include <algorithm>

// Keeps the table of pages and derives their names: PageFileName lower-cases a path, and
// PageCaption shortens such a name for a tab. FirstFreePage takes a slot as free while its Lines
// is null, whatever else it holds. AllPagesSaved checks free slots too, so a Modified flag left
// set in one counts as unsaved.
std::array<TPageRec, PageCount> Pages;

namespace {

constexpr std::size_t CaptionLength = 12;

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
    // Counts characters but advances by their bytes, so no character is cut in half: twelve
    // two-byte letters leave end at 24.
    for (std::size_t count = 0; count < CaptionLength && end < part.size(); ++count)
        end += Shown::CodePointLength(part.substr(end));
    std::string caption(part.substr(0, end));
    if (!caption.empty() && caption[0] >= 'a' && caption[0] <= 'z')
        caption[0] = char(caption[0] - 'a' + 'A');
    return caption;
}
