// SPDX-License-Identifier: MIT
#pragma once

#include "textstore.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The editing area's text with its undo history. Offsets are bytes; the view owns the
// caret and the selection and hands them in, so that undo and redo can put them back.
// Every operation either completes or leaves the document as it was (a failed
// allocation included).
class TextDocument
{
public:
    struct Selection
    {
        std::size_t anchor = 0;
        std::size_t position = 0;
        bool operator==(const Selection &) const = default;
    };

    // Typing joins the edit before it while the caret has not moved away; Joined always
    // joins it (the two halves of moving text by drag and drop); every other edit is a
    // step of its own in the history.
    enum class EditKind { Typing, Joined, Other };

    const TextStore &store() const { return m_store; }
    std::size_t size() const { return m_store.size(); }

    // Replaces the whole text and forgets the history: undo never brings back text that
    // the program itself replaced.
    void reset(TextStore text);

    // The bytes in [offset, offset + length) become bytes. before is the selection to put
    // back when this edit is undone; after, the one redo gives.
    void edit(std::size_t offset,
              std::size_t length,
              std::string_view bytes,
              EditKind kind,
              Selection before,
              Selection after);

    // Ends the step that typing is adding to: the caret moved, or another command ran.
    void closeStep() { m_stepOpen = false; }

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    // Each answers the selection to show afterwards.
    Selection undo();
    Selection redo();

    // Bumped by every change of the text, so that caches can tell what they hold is stale.
    std::size_t revision() const { return m_revision; }

private:
    struct Change
    {
        std::size_t offset;
        std::string removed;
        std::string inserted;
    };
    struct Step
    {
        std::vector<Change> changes;
        Selection before;
        Selection after;
        EditKind kind;
    };

    // Applies the changes (forwards or backwards) to a copy, then takes it: all or nothing.
    void apply(const Step &step, bool forwards);
    // Moves the last step of from onto to, undoing or redoing it; answers its selection.
    Selection travel(std::vector<Step> &from, std::vector<Step> &to, bool forwards);

    TextStore m_store;
    std::vector<Step> m_undo;
    std::vector<Step> m_redo;
    bool m_stepOpen = false;
    std::size_t m_revision = 0;
};
