// SPDX-License-Identifier: MIT
// The store against a plain string: the input is read as a run of edits, copies, failed
// allocations and queries on small chunks, and every answer must match the string's.
#include "textstore.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// Each fuzz input drives a TextStore and a std::string through the same operations, and a mismatch
// aborts the process. Input deals out the raw bytes as opcodes, offsets, lengths and text, and
// checkStore compares a store with its model in full. The entry point keeps two pairs, the live
// store and an earlier copy, each with its own model string, so an edit that leaks into the copy
// shows up at the end. Checks in the loop are mostly narrow; the full one runs on slices and on
// both pairs last.
class Input
{
public:
    Input(const uint8_t *data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool done() const { return m_at >= m_size; }
    // Gives 0 once the bytes run out, so an operation begun near the end still completes.
    unsigned next() { return m_at < m_size ? m_data[m_at++] : 0; }
    // Two bytes reach at most 65535, and the remainder keeps the result under bound; a zero bound
    // gives 0 instead of dividing by zero.
    std::size_t below(std::size_t bound) { return bound == 0 ? 0 : (next() << 8 | next()) % bound; }
    // Mostly line-break bytes, so that pairs form and split often.
    std::string bytes(std::size_t count)
    {
        static const char alphabet[] = {'\r', '\n', 'a', '\r', '\n', 'b', '\0', '\xff'};
        std::string out;
        // Stops early when the input ends, so the result can be shorter than count.
        for (std::size_t i = 0; i < count && !done(); ++i)
            out += alphabet[next() % sizeof alphabet];
        return out;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkStore(const TextStore &store, const std::string &model)
{
    check(store == model && store.size() == model.size());
    // A line starts at 0 and after each CR LF: "a\r\nb" gives 0 and 3, and an empty text still has
    // one line.
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i + 1 < model.size(); ++i) {
        if (model[i] == '\r' && model[i + 1] == '\n')
            starts.push_back(i + 2);
    }
    check(store.lineCount() == starts.size());
    for (std::size_t line = 0; line < starts.size(); ++line) {
        check(store.lineStart(line) == starts[line]);
        // A line's end leaves out its CR LF, hence the 2 taken off the next start; the last line
        // ends with the text.
        check(store.lineEnd(line) ==
              (line + 1 < starts.size() ? starts[line + 1] - 2 : model.size()));
        check(store.lineOf(starts[line]) == line);
    }
    std::string_view previous;
    std::string joined;
    for (const std::string_view piece : store.pieces()) {
        check(!piece.empty() && piece.size() <= 2 * store.chunkSize());
        // No CR LF pair may straddle two pieces.
        check(!(previous.ends_with('\r') && piece.starts_with('\n')));
        previous = piece;
        joined += piece;
    }
    check(joined == model);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input input(data, size);
    // Chunks of 2 to 15 bytes make even short inputs cross chunk borders.
    TextStore store({}, 2 + input.next() % 14);
    std::string model;
    TextStore snapshot;
    std::string snapshotModel;
    while (!input.done()) {
        const unsigned op = input.next() % 8;
        if (op <= 3) {
            // Operation 3 appends: the offset is the end and nothing is removed.
            const std::size_t offset = op == 3 ? model.size() : input.below(model.size() + 1);
            const std::size_t length =
                op == 3 ? 0 : std::min(model.size() - offset, input.below(24));
            const std::string bytes = input.bytes(input.next() % 24);
            store.replace(offset, length, bytes);
            model.replace(offset, length, bytes);
        } else if (op == 4 && input.next() % 2 == 0) {
            snapshot = store;
            snapshotModel = model;
        } else if (op == 4) {
            // A slice put back elsewhere, as the undo history does.
            const std::size_t from = input.below(model.size() + 1);
            const std::size_t length = std::min(model.size() - from, input.below(64));
            const std::size_t at = input.below(model.size() + 1);
            const std::size_t removed = std::min(model.size() - at, input.below(24));
            const TextStore slice = store.slice(from, length);
            const std::string sliced = model.substr(from, length);
            checkStore(slice, sliced);
            store.replace(at, removed, slice);
            model.replace(at, removed, sliced);
        } else if (op == 5) {
            const std::size_t offset = input.below(model.size() + 1);
            const std::size_t pair = model.find("\r\n", offset);
            check(store.findLineBreak(offset) == (pair == std::string::npos ? model.size() : pair));
            std::size_t line = 0;
            for (std::size_t i = 0; i + 2 <= offset; ++i)
                line += model[i] == '\r' && model[i + 1] == '\n';
            check(store.lineOf(offset) == line);
            if (offset < model.size())
                check(store.at(offset) == model[offset]);
        } else if (op == 6) {
            const std::size_t offset = input.below(model.size() + 1);
            const std::size_t length = std::min(model.size() - offset, input.below(64));
            check(store.text(offset, length) == model.substr(offset, length));
        } else {
            // An edit whose n-th allocation fails either happens whole or not at all.
            const std::size_t offset = input.below(model.size() + 1);
            const std::size_t length = std::min(model.size() - offset, input.below(24));
            const std::string bytes = input.bytes(input.next() % 40);
            TextStoreFaults::failAllocation(int(1 + input.next() % 4));
            try {
                store.replace(offset, length, bytes);
                // Reached only if the store's edit did not throw, so after a failure the model
                // still holds the old text for the comparison below.
                model.replace(offset, length, bytes);
            } catch (const std::bad_alloc &) {
            }
            // Reset even when the edit made too few allocations to fail, so that the fault cannot
            // strike a later operation.
            TextStoreFaults::failAllocation(0);
            check(store == model);
        }
    }
    checkStore(store, model);
    checkStore(snapshot, snapshotModel);
    return 0;
}
