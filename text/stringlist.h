// SPDX-License-Identifier: MIT
#pragma once

#include "textstore.h"

#include <cstddef>
#include <string>
#include <string_view>

// An ordered list of 8-bit lines without their line breaks. It keeps its lines as one
// text in a TextStore, each line followed by CR LF, so that handing the whole text to the
// editing area or to a file costs no joining, and copying a list copies no byte.
class TStringList
{
public:
    static constexpr std::string_view LineBreak = "\r\n";

    TStringList() = default;
    // Copies share the chunks, as Assign does; the joined text is not copied.
    TStringList(const TStringList &other)
        : m_store(other.m_store)
    {
    }
    TStringList &operator=(const TStringList &other)
    {
        Assign(other);
        return *this;
    }

    void Clear();
    std::size_t Count() const;
    // A view of the line, valid until the list changes. A line that spans chunks is read
    // from the joined text, which is then kept like Text()'s.
    std::string_view Strings(std::size_t index) const;
    void Add(std::string_view line);
    // Shares the other list's chunks.
    void Assign(const TStringList &other);

    // Splits text into lines at each CR LF; a final CR LF starts no empty last line.
    void SetText(std::string_view text);
    // Every line followed by CR LF, the last one included; empty when there are no lines.
    // Joined on first use and kept until the list changes: prefer Store().
    const std::string &Text() const;

    const TextStore &Store() const { return m_store; }
    // Takes the store's text as SetText takes text, sharing its chunks.
    void SetStore(TextStore store);

private:
    void changed() noexcept;

    TextStore m_store;
    mutable std::string m_text;
    mutable bool m_textJoined = false;
    // The last line looked up, so that reading the lines in order searches no index.
    mutable std::size_t m_lastLine = 0;
    mutable std::size_t m_lastStart = 0;
};
