// SPDX-License-Identifier: MIT
#include "stringlist.h"

// Stores lines as one text plus the offset where each starts; both must change together, since
// reading a line slices between neighbouring offsets.
void TStringList::Clear()
{
    // Swapping with a temporary gives the memory back, which clear() need not.
    std::string().swap(m_text);
    std::vector<std::size_t>().swap(m_starts);
}

std::string_view TStringList::Strings(std::size_t index) const
{
    const std::size_t start = m_starts.at(index);
    const std::size_t end = index + 1 < m_starts.size() ? m_starts[index + 1] : m_text.size();
    return std::string_view(m_text).substr(start, end - start - LineBreak.size());
}

void TStringList::Add(std::string_view line)
{
    m_starts.push_back(m_text.size());
    m_text.append(line);
    m_text.append(LineBreak);
}

void TStringList::Assign(const TStringList &other)
{
    if (this != &other) {
        m_text = other.m_text;
        m_starts = other.m_starts;
    }
}

void TStringList::SetText(std::string_view text)
{
    Clear();
    if (text.empty())
        return;
    m_text.reserve(text.size() + LineBreak.size());
    m_text.assign(text);
    if (!m_text.ends_with(LineBreak))
        m_text.append(LineBreak);
    const std::string_view all(m_text);
    for (std::size_t start = 0; start < all.size();) {
        m_starts.push_back(start);
        // The final break guarantees a match; npos + 2 would wrap to 1 and loop forever.
        start = all.find(LineBreak, start) + LineBreak.size();
    }
}
