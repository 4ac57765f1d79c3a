// SPDX-License-Identifier: MIT
#include "textdocument.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

// Room for one more, made before anything changes so that the push cannot fail; grown by
// half again each time, so that a long history is not copied at every edit.
template<class T> void makeRoom(std::vector<T> &list)
{
    // A full list of 8 gets room for 8 + 4 + 8 = 20, and the constant gives an empty list its
    // first room. Callers do this before they touch the text, so the later push_back has nothing
    // left to allocate.
    if (list.size() == list.capacity())
        list.reserve(list.size() + list.size() / 2 + 8);
}

} // namespace

// Works from sizes and at most two bytes, without building the edited text. The range must lie
// inside the text, or the unsigned subtraction wraps.
bool TextDocument::fits(std::size_t offset, std::size_t length, std::string_view bytes) const
{
    const std::size_t size = m_store.size() - length + bytes.size();
    if (size <= m_capacity)
        return true;
    // The last two bytes of the text as the edit leaves it: from the tail kept, then the
    // bytes put in, then the text before them.
    char last[2] = {};
    int got = 0;
    for (std::size_t i = m_store.size(); i > offset + length && got < 2;)
        last[got++] = m_store.at(--i);
    for (std::size_t i = bytes.size(); i > 0 && got < 2;)
        last[got++] = bytes[--i];
    for (std::size_t i = offset; i > 0 && got < 2;)
        last[got++] = m_store.at(--i);
    // The bytes were collected back to front, so a final CR LF reads as LF, then CR. With a
    // capacity of 4, an edit that leaves "abcd" and a line break has size 6 and still fits,
    // because that last pair is not counted.
    const bool endsWithBreak = got == 2 && last[0] == '\n' && last[1] == '\r';
    return size - (endsWithBreak ? 2 : 0) <= m_capacity;
}

void TextDocument::reset(TextStore text)
{
    const TextStore old = std::exchange(m_store, std::move(text));
    m_undo.clear();
    m_redo.clear();
    m_stepOpen = false;
    ++m_revision;
    tell({0, old.size(), m_store.size(), 0, old.lineCount(), m_store.lineCount(), &old});
}

TextDocument::Step *TextDocument::joinedStep(std::size_t offset,
                                             std::size_t length,
                                             std::string_view bytes,
                                             EditKind kind)
{
    if (m_undo.empty())
        return nullptr;
    Step &last = m_undo.back();
    // Tested before m_stepOpen, so a Joined edit joins even a step that has been closed.
    if (kind == EditKind::Joined)
        return &last;
    if (!m_stepOpen || last.kind != kind)
        return nullptr;
    const Edit &previous = last.edits.back();
    // The place must continue the previous edit exactly. After 3 bytes typed at 5, typing joins at
    // 8; after a Backspace that left offset 5, one that removes [4, 5) joins; a Delete run stays
    // at one offset, as the bytes behind it slide up.
    switch (kind) {
    case EditKind::Typing:
        return length == 0 && offset == previous.offset + previous.inserted.size() ? &last
                                                                                   : nullptr;
    case EditKind::Backspace:
        return bytes.empty() && offset + length == previous.offset ? &last : nullptr;
    case EditKind::Delete:
        return bytes.empty() && offset == previous.offset ? &last : nullptr;
    case EditKind::Joined:
    case EditKind::Other:
        break;
    }
    return nullptr;
}

void TextDocument::edit(std::size_t offset,
                        std::size_t length,
                        std::string_view bytes,
                        EditKind kind)
{
    if (!fits(offset, length, bytes))
        throw std::length_error("TextDocument::edit");
    // Everything that can fail happens before the text changes: the step, or the step it
    // joins as it will be, is made first.
    const TextStore removed = m_store.slice(offset, length);
    Change change{
        offset, length, bytes.size(), m_store.lineOf(offset), m_store.lineCount(), 0, &removed};
    Step *const joined = joinedStep(offset, length, bytes, kind);
    // Typing, Backspace and Delete runs grow the edit before them; the rest add one.
    const bool grows = joined != nullptr && kind != EditKind::Joined;
    Edit made{offset, removed, grows ? TextStore() : TextStore(bytes, m_store.chunkSize())};
    Step step{{}, kind};
    if (grows) {
        // Typing at its end, a Backspace run at its start, a Delete run at its end.
        Edit &previous = joined->edits.back();
        Edit grown{previous.offset, previous.removed, previous.inserted};
        if (kind == EditKind::Typing) {
            grown.inserted.append(bytes);
        } else if (kind == EditKind::Backspace) {
            grown.offset = offset;
            grown.removed.replace(0, 0, made.removed);
        } else {
            grown.removed.replace(grown.removed.size(), 0, made.removed);
        }
        made = std::move(grown);
    } else if (joined) {
        makeRoom(joined->edits);
    } else {
        makeRoom(m_undo);
        step.edits.reserve(1);
    }
    m_store.replace(offset, length, bytes); // all or nothing by itself

    if (grows) {
        joined->edits.back() = std::move(made);
    } else {
        if (joined == nullptr)
            m_undo.push_back(std::move(step));
        m_undo.back().edits.push_back(std::move(made));
    }
    m_redo.clear();
    m_stepOpen =
        kind == EditKind::Typing || kind == EditKind::Backspace || kind == EditKind::Delete;
    ++m_revision;
    change.linesAfter = m_store.lineCount();
    tell(change);
}

std::size_t TextDocument::move(std::size_t from, std::size_t length, std::size_t to)
{
    // The second edit runs on text that has already lost the moved bytes, so a place behind them
    // shifts: moving 3 bytes from 2 to 8 inserts them at 5.
    const std::size_t target = to > from ? to - length : to;
    Step step{{}, EditKind::Other};
    step.edits.reserve(2);
    TextStore moving = m_store.slice(from, length);
    step.edits.push_back({from, moving, {}});
    step.edits.push_back({target, {}, std::move(moving)});
    makeRoom(m_undo);
    apply(step, true, true);
    m_undo.push_back(std::move(step));
    m_redo.clear();
    m_stepOpen = false;
    return target;
}

void TextDocument::apply(const Step &step, bool forwards, bool withinCapacity)
{
    TextStore changed = m_store;
    // The range the edits span, in the text before them [low, oldHigh) and after them
    // [low, high): each edit widens it to what it touched.
    std::size_t low = std::size_t(-1);
    std::size_t oldHigh = 0;
    std::size_t high = 0;
    auto replace = [&](std::size_t offset, const TextStore &out, const TextStore &in) {
        if (low == std::size_t(-1)) {
            low = offset;
            oldHigh = high = offset + out.size();
        }
        low = std::min(low, offset);
        if (offset + out.size() > high) {
            oldHigh += offset + out.size() - high;
            high = offset + out.size();
        }
        high = high - out.size() + in.size();
        changed.replace(offset, out.size(), in);
    };
    if (forwards) {
        for (const Edit &e : step.edits)
            replace(e.offset, e.removed, e.inserted);
    } else {
        for (auto e = step.edits.rbegin(); e != step.edits.rend(); ++e)
            replace(e->offset, e->inserted, e->removed);
    }
    if (withinCapacity && CountedSize(changed) > m_capacity)
        throw std::length_error("TextDocument::apply");
    const TextStore removed = m_store.slice(low, oldHigh - low);
    const Change change{low,
                        oldHigh - low,
                        high - low,
                        m_store.lineOf(low),
                        m_store.lineCount(),
                        changed.lineCount(),
                        &removed};
    m_store = std::move(changed);
    ++m_revision;
    tell(change);
}

void TextDocument::tell(const Change &change)
{
    for (const Listener &listener : m_listeners)
        listener(change);
}

std::size_t TextDocument::travel(std::vector<Step> &from, std::vector<Step> &to, bool forwards)
{
    if (from.empty())
        return 0;
    // Comes before apply, since once the text has changed the step must reach the other list
    // without fail.
    makeRoom(to);
    apply(from.back(), forwards);
    to.push_back(std::move(from.back()));
    from.pop_back();
    m_stepOpen = false;
    const Step &done = to.back();
    // Undo ends with the step's first edit. Undoing a move of 3 bytes away from 2 puts the caret
    // at 2 + 3 = 5.
    const Edit &last = forwards ? done.edits.back() : done.edits.front();
    return last.offset + (forwards ? last.inserted.size() : last.removed.size());
}

std::size_t TextDocument::undo()
{
    return travel(m_undo, m_redo, false);
}

std::size_t TextDocument::redo()
{
    return travel(m_redo, m_undo, true);
}
