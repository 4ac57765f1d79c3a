// SPDX-License-Identifier: MIT
#include "textdocument.h"

#include <utility>

namespace {

// Room for one more, made before anything changes so that the push cannot fail; grown by
// half again each time, so that a long history is not copied at every edit.
template<class T> void makeRoom(std::vector<T> &list)
{
    if (list.size() == list.capacity())
        list.reserve(list.size() + list.size() / 2 + 8);
}

} // namespace

void TextDocument::reset(TextStore text)
{
    m_store = std::move(text);
    m_undo.clear();
    m_redo.clear();
    m_stepOpen = false;
    ++m_revision;
}

void TextDocument::edit(std::size_t offset,
                        std::size_t length,
                        std::string_view bytes,
                        EditKind kind,
                        Selection before,
                        Selection after)
{
    Change change{offset, m_store.text(offset, length), std::string(bytes)};
    Step *joined = nullptr;
    if (kind == EditKind::Joined && !m_undo.empty()) {
        joined = &m_undo.back();
    } else if (kind == EditKind::Typing && m_stepOpen && !m_undo.empty()) {
        Step &last = m_undo.back();
        const Change &previous = last.changes.back();
        if (last.kind == EditKind::Typing && length == 0 &&
            offset == previous.offset + previous.inserted.size())
            joined = &last;
    }
    // Everything that can fail happens before the text changes.
    if (joined)
        makeRoom(joined->changes);
    else
        makeRoom(m_undo);
    m_store.replace(offset, length, bytes); // all or nothing by itself

    if (joined) {
        joined->changes.push_back(std::move(change));
        joined->after = after;
    } else {
        Step step{{}, before, after, kind};
        step.changes.push_back(std::move(change));
        m_undo.push_back(std::move(step));
    }
    m_redo.clear();
    m_stepOpen = kind == EditKind::Typing;
    ++m_revision;
}

void TextDocument::apply(const Step &step, bool forwards)
{
    TextStore changed = m_store;
    if (forwards) {
        for (const Change &c : step.changes)
            changed.replace(c.offset, c.removed.size(), c.inserted);
    } else {
        for (auto c = step.changes.rbegin(); c != step.changes.rend(); ++c)
            changed.replace(c->offset, c->inserted.size(), c->removed);
    }
    m_store = std::move(changed);
    ++m_revision;
}

TextDocument::Selection
TextDocument::travel(std::vector<Step> &from, std::vector<Step> &to, bool forwards)
{
    if (from.empty())
        return {};
    makeRoom(to);
    apply(from.back(), forwards);
    to.push_back(std::move(from.back()));
    from.pop_back();
    m_stepOpen = false;
    return forwards ? to.back().after : to.back().before;
}

TextDocument::Selection TextDocument::undo()
{
    return travel(m_undo, m_redo, false);
}

TextDocument::Selection TextDocument::redo()
{
    return travel(m_redo, m_undo, true);
}
