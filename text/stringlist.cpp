// SPDX-License-Identifier: MIT
#include "stringlist.h"

#include <stdexcept>

// Keeps lines as one chunked text in which each ends with CR LF, and answers lookups from that
// text. Two caches, the joined text and the last line found, are filled by const readers, so even
// reads change state. Whatever replaces or extends the store must call this reset afterwards, or
// lookups would use stale positions.
void TStringList::changed() noexcept
{
    std::string().swap(m_text);
    m_textJoined = false;
    m_lastLine = 0;
    m_lastStart = 0;
}

void TStringList::Clear()
{
    m_store.clear();
    changed();
}

std::size_t TStringList::Count() const
{
    // The closing CR LF leaves an empty line behind it, which is not counted.
    return m_store.isEmpty() ? 0 : m_store.lineCount() - 1;
}

std::string_view TStringList::Strings(std::size_t index) const
{
    if (index >= Count())
        throw std::out_of_range("TStringList::Strings");
    std::size_t start = 0;
    if (index == m_lastLine)
        start = m_lastStart;
    else if (index == m_lastLine + 1)
        start = m_store.findLineBreak(m_lastStart) + LineBreak.size();
    else
        start = m_store.lineStart(index);
    m_lastLine = index;
    m_lastStart = start;
    const std::size_t length = m_store.findLineBreak(start) - start;
    if (length == 0)
        return {};
    if (!m_textJoined) {
        const std::string_view piece = *m_store.pieces(start, length).begin();
        if (piece.size() == length)
            return piece;
    }
    return std::string_view(Text()).substr(start, length);
}

void TStringList::Add(std::string_view line)
{
    std::string entry;
    entry.reserve(line.size() + LineBreak.size());
    entry.append(line).append(LineBreak);
    m_store.append(entry);
    changed();
}

void TStringList::Assign(const TStringList &other)
{
    if (this != &other) {
        m_store = other.m_store;
        changed();
    }
}

void TStringList::SetText(std::string_view text)
{
    SetStore(TextStore(text));
}

const std::string &TStringList::Text() const
{
    if (!m_textJoined) {
        m_text = m_store.text();
        m_textJoined = true;
    }
    return m_text;
}

void TStringList::SetStore(TextStore store)
{
    // Closes an unfinished last line, which Count relies on: "a\r\nb" gains a break and counts 2.
    if (!store.isEmpty() && !EndsWithBreak(store))
        store.append(LineBreak);
    m_store = std::move(store);
    changed();
}
