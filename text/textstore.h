// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The bytes of one text in chunks of bounded size, shared by copies of the store until one
// of them edits a chunk, with the count of line breaks of every chunk so that a line is
// found without reading the text before it. A line break is the pair CR LF; a lone CR or
// LF is an ordinary byte. No pair is ever split across two chunks, so a chunk's count is
// exact and a line break is always seen whole.
//
// Every operation gives the strong guarantee: when it throws (std::bad_alloc, or
// std::out_of_range for an offset or line beyond the end) the store is as it was. Views
// handed out (pieces, lines) stay valid until the store is next modified or destroyed.
// Stores that share chunks belong to one thread: an edit tells a chunk it alone holds by
// the chunk's use count, and changes such a chunk in place.
class TextStore
{
    struct Chunk;
    // A chunk with the running totals up to its end: bytes and line breaks.
    struct Entry
    {
        std::shared_ptr<Chunk> chunk;
        std::size_t byteEnd = 0;
        std::size_t breakEnd = 0;
    };

public:
    static constexpr std::size_t DefaultChunkSize = 64 * 1024;

    // Chunks aim at chunkSize bytes (at least 2), never hold more than twice that, and are
    // merged with a neighbour below a quarter of it. Small sizes are for tests.
    TextStore() = default;
    explicit TextStore(std::string_view bytes, std::size_t chunkSize = DefaultChunkSize);
    // A copy shares every chunk: no byte is copied.
    TextStore(const TextStore &other) = default;
    TextStore(TextStore &&other) noexcept = default;
    TextStore &operator=(const TextStore &other);
    TextStore &operator=(TextStore &&other) noexcept = default;

    std::size_t size() const;
    bool isEmpty() const { return m_entries.empty(); }
    std::size_t chunkSize() const { return m_chunkSize; }

    // Lines are what CR LF separates: one more than the pairs, so an empty store has one
    // (empty) line, and a text ending in CR LF has an empty last line. A line's lookup
    // scans at most a few lines of its chunk, after the first in that chunk has noted
    // where its breaks lie; so a store, and the stores that share its chunks, serve one
    // thread at a time.
    std::size_t lineCount() const;
    std::size_t lineStart(std::size_t line) const;
    // Offset of the line's CR LF, or size() for the last line.
    std::size_t lineEnd(std::size_t line) const;
    // The line holding offset (0 to size()): the number of pairs that end at or before it.
    std::size_t lineOf(std::size_t offset) const;
    // Offset of the first CR LF at or after from, or size(); costs the distance scanned.
    std::size_t findLineBreak(std::size_t from) const;

    char at(std::size_t offset) const;
    std::string text() const;
    std::string text(std::size_t offset, std::size_t length) const;
    void copy(std::size_t offset, std::size_t length, char *to) const;

    class PieceIterator;
    class Pieces;
    // The bytes of a range as the views of the chunks that hold them, in order.
    Pieces pieces(std::size_t offset, std::size_t length) const;
    Pieces pieces() const;

    // Replaces length bytes at offset with bytes; inserting and deleting are the cases
    // with one of them empty. Only the chunks touched are copied.
    void replace(std::size_t offset, std::size_t length, std::string_view bytes);
    void append(std::string_view bytes) { replace(size(), 0, bytes); }
    // The same with the bytes of another store, whose chunks are shared, not copied (but
    // for the few at the seams).
    void replace(std::size_t offset, std::size_t length, const TextStore &with);

    // The bytes of a range as a store of their own that shares every chunk the range holds
    // whole; only the chunks at its two ends are copied.
    TextStore slice(std::size_t offset, std::size_t length) const;
    void clear() noexcept;

    friend bool operator==(const TextStore &store, std::string_view bytes);

    // Bytes held for this store: chunk capacities, their bookkeeping and the index,
    // counting shared chunks in full. Allocator overhead is not included.
    std::size_t memoryUsed() const;
    std::size_t chunkCount() const { return m_entries.size(); }
    // Chunks also held by another store (copies of this one).
    std::size_t sharedChunkCount() const;

private:
    friend class TextStoreBuilder;

    std::size_t chunkAt(std::size_t offset) const;
    std::size_t chunkStart(std::size_t index) const;
    std::size_t breaksBefore(std::size_t index) const;
    std::string_view chunkBytes(std::size_t index) const;
    bool hasMarks(std::size_t index) const noexcept;
    std::size_t breakPosition(std::size_t pair) const;
    bool replaceInPlace(std::size_t index,
                        std::size_t offset,
                        std::size_t length,
                        std::string_view bytes);
    void updateIndex(std::size_t from) noexcept;
    // Appends other's chunks, shared, and mends the seam between them.
    void appendShared(const TextStore &other);
    // Rewrites the chunks beside the seam before chunk `seam` when a CR LF pair is split
    // there or one of them is under the lower bound; for stores being put together.
    void mendSeam(std::size_t seam);

    std::vector<Entry> m_entries;
    std::size_t m_chunkSize = DefaultChunkSize;
};

class TextStore::PieceIterator
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string_view *;
    using reference = std::string_view;

    PieceIterator() = default;
    std::string_view operator*() const { return m_piece; }
    PieceIterator &operator++();
    PieceIterator operator++(int)
    {
        PieceIterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const PieceIterator &other) const { return m_offset == other.m_offset; }

private:
    friend class TextStore;
    PieceIterator(const TextStore *store, std::size_t chunk, std::size_t offset, std::size_t end);
    void load();

    const TextStore *m_store = nullptr;
    std::size_t m_chunk = 0;
    std::size_t m_offset = 0;
    std::size_t m_end = 0;
    std::string_view m_piece;
};

class TextStore::Pieces
{
public:
    PieceIterator begin() const { return m_begin; }
    PieceIterator end() const { return m_end; }

private:
    friend class TextStore;
    Pieces(PieceIterator begin, PieceIterator end)
        : m_begin(begin)
        , m_end(end)
    {
    }
    PieceIterator m_begin;
    PieceIterator m_end;
};

// Makes a store from blocks as read(2) hands them, in one pass, converting line breaks:
// each lone LF and each lone CR becomes CR LF and CR LF stays, whatever the blocks'
// boundaries. add() gives the strong guarantee: a block is taken whole or not at all.
class TextStoreBuilder
{
public:
    explicit TextStoreBuilder(std::size_t chunkSize = TextStore::DefaultChunkSize);
    TextStoreBuilder(const TextStoreBuilder &) = delete;
    TextStoreBuilder &operator=(const TextStoreBuilder &) = delete;
    ~TextStoreBuilder();

    void add(std::string_view block);
    // Bytes of the store so far, after conversion.
    std::size_t size() const { return m_size; }
    // The store of everything added; the builder starts again empty.
    TextStore take();

private:
    void addConverted(std::string_view block, std::vector<TextStore::Entry> &cut);
    void cutChunk(std::vector<TextStore::Entry> &cut);

    std::size_t m_chunkSize;
    std::vector<TextStore::Entry> m_entries;
    // The chunk being filled: always chunk size long, its first m_fill bytes used.
    std::string m_buffer;
    std::size_t m_fill = 0;
    std::size_t m_fillBreaks = 0;
    std::size_t m_size = 0;
    bool m_skipLf = false;
};

// Whether the text's last two bytes are a line break.
bool EndsWithBreak(const TextStore &text);

// The size that the editing area's capacity counts: the text less a final line break, so
// that the break a page switch adds to a text without one always fits.
std::size_t CountedSize(const TextStore &text);

// Test seam: the store's and the builder's n-th allocation from now on raises
// std::bad_alloc (0 disarms it).
namespace TextStoreFaults {
void failAllocation(int n);
}
