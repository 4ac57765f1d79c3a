// SPDX-License-Identifier: MIT
#pragma once

#include "textstore.h"

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

// The editing area's text with its undo history. Offsets are bytes. The history holds
// the text each step removed and inserted as stores that share the text's chunks, so a
// step over a whole large text costs its index, not its bytes. Every operation either
// completes, its undo step included, or leaves the document as it was (a failed
// allocation included).
class TextDocument
{
public:
    // How an edit joins the step before it, as in Qt's own controls: typing joins typing
    // that it continues, Backspace a run of Backspace, Delete a run of Delete, while the
    // caret has not been moved in between; Joined always joins (the two halves of moving
    // text by drag and drop); every other edit is a step of its own.
    enum class EditKind { Typing, Backspace, Delete, Joined, Other };

    // What one change did: the bytes [offset, offset + removed) became inserted bytes;
    // offset was in line firstLine, and the text had `lines` lines before and linesAfter
    // after (when they are equal, only the lines from firstLine to the change's end
    // changed, and no line moved). removedText holds the bytes removed, while listeners
    // are told.
    struct Change
    {
        std::size_t offset = 0;
        std::size_t removed = 0;
        std::size_t inserted = 0;
        std::size_t firstLine = 0;
        std::size_t lines = 0;
        std::size_t linesAfter = 0;
        const TextStore *removedText = nullptr;
    };
    // Told once of every change of the text after it is made: edits, undo and redo (a
    // step of several edits as the one range they span); a reset is a change of
    // everything.
    using Listener = std::function<void(const Change &)>;
    void listen(Listener listener) { m_listeners.push_back(std::move(listener)); }

    const TextStore &store() const { return m_store; }
    std::size_t size() const { return m_store.size(); }

    // The most bytes an edit may leave, as CountedSize counts them.
    void setCapacity(std::size_t bytes) { m_capacity = bytes; }
    std::size_t capacity() const { return m_capacity; }
    // Whether replacing length bytes at offset with bytes stays within the capacity.
    bool fits(std::size_t offset, std::size_t length, std::string_view bytes) const;

    // Replaces the whole text and forgets the history: undo never brings back text that
    // the program itself replaced.
    void reset(TextStore text);

    // The bytes in [offset, offset + length) become bytes. Raises std::length_error,
    // changing nothing, when the text would pass the capacity.
    void edit(std::size_t offset, std::size_t length, std::string_view bytes, EditKind kind);
    // Moves length bytes at from to the place `to` (an offset outside them, in the text as
    // it is now), as one step. Answers where the moved bytes start afterwards.
    std::size_t move(std::size_t from, std::size_t length, std::size_t to);

    // Ends the step that typing or a run of deletions is adding to: the caret moved, or
    // another command ran.
    void closeStep() { m_stepOpen = false; }

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    // Each answers where the caret goes: after the text that undo put back or redo put in.
    std::size_t undo();
    std::size_t redo();

    // Bumped by every change of the text, so that caches can tell what they hold is stale.
    std::size_t revision() const { return m_revision; }

private:
    struct Edit
    {
        std::size_t offset;
        TextStore removed;
        TextStore inserted;
    };
    struct Step
    {
        std::vector<Edit> edits;
        EditKind kind;
    };

    // The step an edit of this kind at this place adds to, or null for a step of its own.
    Step *joinedStep(std::size_t offset, std::size_t length, std::string_view bytes, EditKind kind);
    // Applies a step's edits (forwards or backwards) to a copy of the text, then takes it
    // and tells the listeners.
    // Within the capacity, when asked: a move can take a final line break away.
    void apply(const Step &step, bool forwards, bool withinCapacity = false);
    void tell(const Change &change);
    // Moves the last step of from onto to, undoing or redoing it; answers the caret.
    std::size_t travel(std::vector<Step> &from, std::vector<Step> &to, bool forwards);

    TextStore m_store;
    std::vector<Step> m_undo;
    std::vector<Step> m_redo;
    bool m_stepOpen = false;
    std::size_t m_revision = 0;
    std::size_t m_capacity = std::size_t(-1);
    std::vector<Listener> m_listeners;
};
