// SPDX-License-Identifier: MIT
#pragma once

#include "memo.h"
#include "texts.h"

#include <QString>
#include <QStringView>

#include <concepts>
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

// An editing area that weighs its text by more than its bytes says so with a Cost of the
// shown text, measured against the same Capacity.
template<typename Memo>
concept Weighed = requires(QStringView text)
{
    {
        Memo::Cost(text)
        } -> std::convertible_to<std::size_t>;
};

template<typename Memo = TMemo> bool fits(const std::string &bytes)
{
    if (bytes.size() > Memo::Capacity)
        return false;
    if constexpr (Weighed<Memo>)
        return Memo::Cost(shownText(bytes)) <= Memo::Capacity;
    return true;
}

// The longest log-like text the editing area takes, when that is under a gigabyte (the
// gigabyte text stands for it otherwise).
template<typename Memo = TMemo> std::optional<std::string> capacityText()
{
    if (Memo::Capacity >= GiB)
        return std::nullopt;
    std::string text = makeText(TextKind::Log, Memo::Capacity);
    if constexpr (Weighed<Memo>) {
        const QString shown = shownText(text);
        const QStringView all(shown);
        qsizetype low = 0;
        qsizetype high = all.size();
        while (low < high) {
            const qsizetype mid = low + (high - low + 1) / 2;
            if (Memo::Cost(all.left(mid)) <= Memo::Capacity)
                low = mid;
            else
                high = mid - 1;
        }
        text.resize(std::size_t(low + all.left(low).count(u'\n')));
    }
    return text;
}
