// SPDX-License-Identifier: MIT
#pragma once

#include "memo.h"
#include "texts.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

// What the benchmark asks of the editing area beyond its window's commands: whether it takes
// a text, and painting, whichever widget it is.

// The text as the editing area shows it: CR LF is one break. The texts here are ASCII.
QString shownText(std::string_view bytes);

// Lets pending events run, then paints the widget at once.
void paint(QWidget *widget);

// Whether the editing area takes a text of that many bytes (after the line-break rule).
inline bool fits(std::size_t bytes)
{
    return bytes <= TMemo::Capacity;
}

// The size of the longest text the editing area takes, when that is under a gigabyte
// (the gigabyte text stands for it otherwise).
inline std::optional<std::size_t> capacityBelowAGigabyte()
{
    if (TMemo::Capacity >= GiB)
        return std::nullopt;
    return TMemo::Capacity;
}
