// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// An ordered list of 8-bit lines without their line breaks. It keeps its lines as one
// text, each line followed by CR LF, so that handing the whole text to the editing area
// or to a file costs no joining.
class TStringList
{
public:
    static constexpr std::string_view LineBreak = "\r\n";

    void Clear();
    std::size_t Count() const { return m_starts.size(); }
    std::string_view Strings(std::size_t index) const;
    void Add(std::string_view line);
    void Assign(const TStringList &other);

    // Splits text into lines at each CR LF; a final CR LF starts no empty last line.
    void SetText(std::string_view text);
    // Every line followed by CR LF, the last one included; empty when there are no lines.
    const std::string &Text() const { return m_text; }

private:
    std::string m_text;
    std::vector<std::size_t> m_starts;
};
