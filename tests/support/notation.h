// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A text with its caret and selection written in one string, for tables of editing cases:
// '|' is the caret, '^' the selection's other end (the caret's place when absent), a line
// feed a CR LF break and the two characters "\n" a lone LF.
struct EditingState
{
    std::string text;
    std::size_t anchor = 0;
    std::size_t caret = 0;
};

inline EditingState ParseEditingState(std::string_view notation)
{
    EditingState state;
    bool anchorSeen = false;
    for (std::size_t i = 0; i < notation.size(); ++i) {
        const char c = notation[i];
        if (c == '\\' && notation.substr(i + 1, 1) == "n") {
            state.text += '\n';
            ++i;
        } else if (c == '|') {
            state.caret = state.text.size();
        } else if (c == '^') {
            state.anchor = state.text.size();
            anchorSeen = true;
        } else if (c == '\n') {
            state.text += "\r\n";
        } else {
            state.text += c;
        }
    }
    if (!anchorSeen)
        state.anchor = state.caret;
    return state;
}
