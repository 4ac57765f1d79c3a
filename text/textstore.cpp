// SPDX-License-Identifier: MIT
#include "textstore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

// A chunk is never changed while another store holds it; the one holder may edit it in
// place within its capacity, which is what copy-on-write means here.
struct TextStore::Chunk
{
    std::string bytes;
    std::size_t breaks = 0;
    // Where the line breaks numbered stride, 2 stride, 3 stride ... of the chunk lie (the
    // offsets of their CRs), so that a lookup scans fewer than stride breaks; made by the
    // first lookup that needs them, and kept while the bytes stay (stride 0: none made).
    mutable std::vector<std::size_t> marks;
    mutable std::size_t stride = 0;
};

namespace {

// Zero means no failure is due. Once the countdown has fired it rests at zero, so later
// allocations pass until it is set again.
int failCountdown = 0;

// Every allocation the store and the builder make passes here first, so that a test can
// make any one of them fail.
void allocationPoint()
{
    if (failCountdown > 0 && --failCountdown == 0)
        throw std::bad_alloc();
}

// Counts CR LF pairs only; a lone CR or LF is no line break here. The search looks for LF from the
// second byte on, so that p[-1] can be read without leaving the data.
std::size_t countBreaks(const char *data, std::size_t size)
{
    if (size < 2)
        return 0;
    std::size_t count = 0;
    const char *const end = data + size;
    for (const char *p = data + 1; p < end; ++p) {
        p = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
        if (!p)
            break;
        if (p[-1] == '\r')
            ++count;
    }
    return count;
}

std::size_t countBreaks(std::string_view bytes)
{
    return countBreaks(bytes.data(), bytes.size());
}

// Offset of the first CR of a CR LF pair at or after from, or npos.
std::size_t findPair(std::string_view bytes, std::size_t from)
{
    const char *const data = bytes.data();
    const char *const end = data + bytes.size();
    // An LF at from itself is passed over, since its CR would lie before from. Starting on the LF
    // of a pair therefore finds the next pair, not that one.
    for (const char *p = data + from + 1; p < end; ++p) {
        p = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
        if (!p)
            break;
        if (p[-1] == '\r')
            return std::size_t(p - 1 - data);
    }
    return std::string_view::npos;
}

// A mark every 64 breaks in chunks of the usual size: a lookup then scans a few lines, and
// the marks cost under 1 % of the text even where every line is empty. Small chunks, for
// tests, get them every few breaks.
std::size_t strideFor(std::size_t chunkSize)
{
    return std::clamp<std::size_t>(chunkSize / 1024, 4, 64);
}

// The least a chunk should hold when it has neighbours to merge with: 4 bytes for a chunk size of
// 16, and never zero, so that an empty region counts as too small.
std::size_t minChunk(std::size_t chunkSize)
{
    return std::max<std::size_t>(1, chunkSize / 4);
}

// The most that stays in one chunk when text is cut or edited in place, twice the chunk size. The
// gap between this and the minimum keeps small edits from splitting and merging chunks again and
// again.
std::size_t maxChunk(std::size_t chunkSize)
{
    return 2 * chunkSize;
}

// Reads a sequence of views as one run of bytes.
class PartsReader
{
public:
    explicit PartsReader(const std::vector<std::string_view> &parts)
        : m_parts(parts)
    {
        skipEmpty();
    }

    // The caller must not ask for more bytes than are left, as the parts are indexed without a
    // check.
    void copyTo(std::string &out, std::size_t count)
    {
        while (count > 0) {
            const std::string_view part = m_parts[m_part];
            const std::size_t take = std::min(count, part.size() - m_offset);
            out.append(part.data() + m_offset, take);
            m_offset += take;
            count -= take;
            skipEmpty();
        }
    }

    bool nextIs(char c) const { return m_part < m_parts.size() && m_parts[m_part][m_offset] == c; }

private:
    // Keeps the reader on an unread byte or past the last part. Both copyTo and nextIs depend on
    // that, and an edit often yields empty parts, such as the piece before an offset at a chunk's
    // start.
    void skipEmpty()
    {
        while (m_part < m_parts.size() && m_offset == m_parts[m_part].size()) {
            ++m_part;
            m_offset = 0;
        }
    }

    const std::vector<std::string_view> &m_parts;
    std::size_t m_part = 0;
    std::size_t m_offset = 0;
};

} // namespace

namespace TextStoreFaults {
void failAllocation(int n)
{
    // 1 makes the next allocation point throw, 3 the third one from now, and 0 switches the
    // failure off.
    failCountdown = n;
}
} // namespace TextStoreFaults

namespace {

// Cuts size bytes of parts into balanced chunks, none holding half of a CR LF pair. A
// single chunk gets room for slack more bytes, so that typing does not copy it at every
// key; a large insert gets none, which would only cost memory.
template<typename Entry, typename Chunk>
std::vector<Entry> makeChunks(const std::vector<std::string_view> &parts,
                              std::size_t size,
                              std::size_t chunkSize,
                              std::size_t slack)
{
    std::vector<Entry> entries;
    if (size == 0)
        return entries;
    // With a chunk size of 16, 32 bytes stay one chunk, while 40 bytes make (40 + 15) / 16 = 3.
    std::size_t left = size <= maxChunk(chunkSize) ? 1 : (size + chunkSize - 1) / chunkSize;
    const std::size_t room = left == 1 ? slack : 0;
    allocationPoint();
    entries.reserve(left);
    PartsReader reader(parts);
    std::size_t remaining = size;
    while (remaining > 0) {
        // Dividing what remains by the chunks still due, rounded up, spreads the remainder: 40
        // bytes in 3 chunks become 14, 13 and 13, with no tiny one at the end.
        std::size_t take = (remaining + left - 1) / left;
        allocationPoint();
        auto chunk = std::make_shared<Chunk>();
        // The extra byte is for the LF that may be pulled in below, so that fetching it does not
        // reallocate.
        chunk->bytes.reserve(take + 1 + room);
        reader.copyTo(chunk->bytes, take);
        // The cut fell inside a pair, so its LF comes along. With no pair across a seam, the break
        // counts of the chunks simply add up to that of the text.
        if (chunk->bytes.back() == '\r' && reader.nextIs('\n')) {
            reader.copyTo(chunk->bytes, 1);
            ++take;
        }
        chunk->breaks = countBreaks(chunk->bytes);
        // The two zeros are the running ends of bytes and breaks. They mean nothing until the
        // caller runs updateIndex.
        entries.push_back({std::move(chunk), 0, 0});
        remaining -= take;
        left = std::max<std::size_t>(1, left - 1);
    }
    return entries;
}

} // namespace

TextStore::TextStore(std::string_view bytes, std::size_t chunkSize)
    : m_chunkSize(std::max<std::size_t>(2, chunkSize))
{
    m_entries = makeChunks<Entry, Chunk>({bytes}, bytes.size(), m_chunkSize, 0);
    updateIndex(0);
}

TextStore &TextStore::operator=(const TextStore &other)
{
    // The copy is made first and then moved in, so if copying throws, this store keeps its text.
    if (this != &other) {
        TextStore copy(other);
        *this = std::move(copy);
    }
    return *this;
}

std::size_t TextStore::size() const
{
    // Each entry holds the running total up to its own end, so the last entry's total is that of
    // the text.
    return m_entries.empty() ? 0 : m_entries.back().byteEnd;
}

std::size_t TextStore::lineCount() const
{
    // Breaks separate lines, so there is one line more than breaks: an empty text has 1 line, and
    // "a" followed by CR LF has 2.
    return (m_entries.empty() ? 0 : m_entries.back().breakEnd) + 1;
}

std::size_t TextStore::chunkStart(std::size_t index) const
{
    return index == 0 ? 0 : m_entries[index - 1].byteEnd;
}

std::size_t TextStore::breaksBefore(std::size_t index) const
{
    return index == 0 ? 0 : m_entries[index - 1].breakEnd;
}

std::string_view TextStore::chunkBytes(std::size_t index) const
{
    return m_entries[index].chunk->bytes;
}

// The chunk holding the byte at offset; for offset == size(), the last chunk.
std::size_t TextStore::chunkAt(std::size_t offset) const
{
    // Finds the first chunk that ends after offset. With ends at 10, 25 and 40, offset 10 gives
    // chunk 1, as byte 10 is its first; offset 40 is past them all and is brought back to chunk 2.
    // An empty store has no valid answer, so callers deal with that case before they ask.
    const auto it = std::upper_bound(
        m_entries.begin(), m_entries.end(), offset, [](std::size_t value, const Entry &entry) {
            return value < entry.byteEnd;
        });
    return std::min(std::size_t(it - m_entries.begin()), m_entries.size() - 1);
}

// Whether the chunk has its marks, made now if not. A chunk with fewer breaks than a
// stride needs none, and one whose marks find no memory goes without.
bool TextStore::hasMarks(std::size_t index) const noexcept
{
    const Chunk &chunk = *m_entries[index].chunk;
    if (chunk.stride != 0)
        return true;
    const std::size_t stride = strideFor(m_chunkSize);
    if (chunk.breaks < stride)
        return false;
    try {
        chunk.marks.reserve(chunk.breaks / stride);
    } catch (const std::bad_alloc &) {
        return false;
    }
    const std::string_view bytes = chunk.bytes;
    std::size_t pair = 0;
    for (std::size_t position = findPair(bytes, 0); position != std::string_view::npos;
         position = findPair(bytes, position + 2)) {
        if (pair > 0 && pair % stride == 0)
            chunk.marks.push_back(position);
        ++pair;
    }
    chunk.stride = stride;
    return true;
}

// Offset of the CR of the pair-th line break, counting from 0.
std::size_t TextStore::breakPosition(std::size_t pair) const
{
    const auto it = std::upper_bound(
        m_entries.begin(), m_entries.end(), pair, [](std::size_t value, const Entry &entry) {
            return value < entry.breakEnd;
        });
    const std::size_t index = std::size_t(it - m_entries.begin());
    const std::string_view bytes = chunkBytes(index);
    std::size_t skip = pair - breaksBefore(index);
    std::size_t position = std::string_view::npos;
    if (hasMarks(index)) {
        const Chunk &chunk = *m_entries[index].chunk;
        if (const std::size_t mark = skip / chunk.stride; mark > 0) {
            position = chunk.marks[mark - 1];
            skip %= chunk.stride;
        }
    }
    if (position == std::string_view::npos)
        position = findPair(bytes, 0);
    for (; skip > 0; --skip)
        position = findPair(bytes, position + 2);
    return chunkStart(index) + position;
}

std::size_t TextStore::lineStart(std::size_t line) const
{
    if (line >= lineCount())
        throw std::out_of_range("TextStore::lineStart");
    return line == 0 ? 0 : breakPosition(line - 1) + 2;
}

std::size_t TextStore::lineEnd(std::size_t line) const
{
    if (line >= lineCount())
        throw std::out_of_range("TextStore::lineEnd");
    return line + 1 == lineCount() ? size() : breakPosition(line);
}

std::size_t TextStore::lineOf(std::size_t offset) const
{
    if (offset > size())
        throw std::out_of_range("TextStore::lineOf");
    if (offset == 0)
        return 0;
    const std::size_t index = chunkAt(offset - 1);
    if (m_entries[index].chunk->breaks == 0)
        return breaksBefore(index); // a chunk of a long line: nothing to scan
    const char *const data = chunkBytes(index).data();
    const std::size_t end = offset - chunkStart(index);
    // Counted from the last mark whose pair lies wholly before the offset.
    std::size_t counted = 0;
    std::size_t from = 0;
    if (end >= 2 && hasMarks(index)) {
        const Chunk &chunk = *m_entries[index].chunk;
        const auto past = std::upper_bound(chunk.marks.begin(), chunk.marks.end(), end - 2);
        if (const auto marks = std::size_t(past - chunk.marks.begin()); marks > 0) {
            counted = marks * chunk.stride + 1;
            from = chunk.marks[marks - 1] + 2;
        }
    }
    return breaksBefore(index) + counted + countBreaks(data + from, end - from);
}

std::size_t TextStore::findLineBreak(std::size_t from) const
{
    if (from > size())
        throw std::out_of_range("TextStore::findLineBreak");
    if (from == size())
        return from;
    std::size_t index = chunkAt(from);
    std::size_t position = m_entries[index].chunk->breaks > 0
                               ? findPair(chunkBytes(index), from - chunkStart(index))
                               : std::string_view::npos;
    if (position != std::string_view::npos)
        return chunkStart(index) + position;
    // The next chunk with a pair is the first whose running total passes this one's: found
    // from the totals, without reading the chunks of a long line between.
    const auto next = std::upper_bound(
        m_entries.begin() + std::ptrdiff_t(index) + 1,
        m_entries.end(),
        m_entries[index].breakEnd,
        [](std::size_t value, const Entry &entry) { return value < entry.breakEnd; });
    if (next == m_entries.end())
        return size();
    index = std::size_t(next - m_entries.begin());
    return chunkStart(index) + findPair(chunkBytes(index), 0);
}

char TextStore::at(std::size_t offset) const
{
    if (offset >= size())
        throw std::out_of_range("TextStore::at");
    const std::size_t index = chunkAt(offset);
    return chunkBytes(index)[offset - chunkStart(index)];
}

std::string TextStore::text() const
{
    return text(0, size());
}

std::string TextStore::text(std::size_t offset, std::size_t length) const
{
    std::string out(length, '\0');
    copy(offset, length, out.data());
    return out;
}

void TextStore::copy(std::size_t offset, std::size_t length, char *to) const
{
    // The range is checked by pieces before the first byte is written. The caller provides room
    // for length bytes, and no terminating zero is added.
    for (const std::string_view piece : pieces(offset, length)) {
        std::memcpy(to, piece.data(), piece.size());
        to += piece.size();
    }
}

TextStore::Pieces TextStore::pieces(std::size_t offset, std::size_t length) const
{
    // Written as a subtraction because offset + length could wrap around and pass the test.
    if (offset > size() || length > size() - offset)
        throw std::out_of_range("TextStore::pieces");
    const std::size_t end = offset + length;
    // An empty range must not reach chunkAt, which has no answer for an empty store. An iterator
    // whose offset equals its end loads an empty piece and never looks at its chunk number.
    if (length == 0)
        return Pieces(PieceIterator(this, 0, end, end), PieceIterator(this, 0, end, end));
    return Pieces(PieceIterator(this, chunkAt(offset), offset, end),
                  PieceIterator(this, 0, end, end));
}

TextStore::Pieces TextStore::pieces() const
{
    return pieces(0, size());
}

TextStore::PieceIterator::PieceIterator(const TextStore *store,
                                        std::size_t chunk,
                                        std::size_t offset,
                                        std::size_t end)
    : m_store(store)
    , m_chunk(chunk)
    , m_offset(offset)
    , m_end(end)
{
    load();
}

void TextStore::PieceIterator::load()
{
    if (m_offset == m_end) {
        m_piece = {};
        return;
    }
    const std::size_t start = m_store->chunkStart(m_chunk);
    // A piece ends with its chunk or with the range, whichever comes first. With chunks ending at
    // 10 and 25, the range [8, 18) gives 2 bytes from the first and 8 from the second.
    const std::size_t stop = std::min(m_end, m_store->m_entries[m_chunk].byteEnd);
    m_piece = m_store->chunkBytes(m_chunk).substr(m_offset - start, stop - m_offset);
}

TextStore::PieceIterator &TextStore::PieceIterator::operator++()
{
    // A piece that does not finish the range reaches its chunk's end, so the new offset is the
    // first byte of the next chunk.
    m_offset += m_piece.size();
    ++m_chunk;
    load();
    return *this;
}

bool operator==(const TextStore &store, std::string_view bytes)
{
    // With equal sizes, the view below cannot run out before the pieces do.
    if (store.size() != bytes.size())
        return false;
    for (const std::string_view piece : store.pieces()) {
        if (bytes.substr(0, piece.size()) != piece)
            return false;
        bytes.remove_prefix(piece.size());
    }
    return true;
}

// Rebuilds the running totals from one entry on, trusting those before it. It has to follow every
// change of the entries or of a chunk's size or breaks, since all lookups search these totals.
void TextStore::updateIndex(std::size_t from) noexcept
{
    std::size_t bytes = chunkStart(from);
    std::size_t breaks = breaksBefore(from);
    for (std::size_t i = from; i < m_entries.size(); ++i) {
        bytes += m_entries[i].chunk->bytes.size();
        breaks += m_entries[i].chunk->breaks;
        m_entries[i].byteEnd = bytes;
        m_entries[i].breakEnd = breaks;
    }
}

// The cheap edit: one chunk no other store holds, changed within its capacity, staying
// between the size bounds and making no CR LF pair with a neighbour. Nothing here can
// throw, so there is nothing to undo.
bool TextStore::replaceInPlace(std::size_t index,
                               std::size_t offset,
                               std::size_t length,
                               std::string_view bytes)
{
    Chunk &chunk = *m_entries[index].chunk;
    if (m_entries[index].chunk.use_count() != 1)
        return false;
    std::string &data = chunk.bytes;
    const std::size_t at = offset - chunkStart(index);
    const std::size_t newSize = data.size() - length + bytes.size();
    const bool alone = m_entries.size() == 1;
    if (newSize == 0 || newSize > data.capacity() || newSize > maxChunk(m_chunkSize) ||
        (newSize < minChunk(m_chunkSize) && !alone))
        return false;
    // The first and last bytes after the edit, to check the seams with the neighbours.
    const char first = at > 0 ? data[0] : !bytes.empty() ? bytes.front() : data[at + length];
    const char last = at + length < data.size() ? data.back()
                      : !bytes.empty()          ? bytes.back()
                                                : data[at - 1];
    if (index > 0 && first == '\n' && chunkBytes(index - 1).back() == '\r')
        return false;
    if (index + 1 < m_entries.size() && last == '\r' && chunkBytes(index + 1).front() == '\n')
        return false;
    // Pairs can change only within one byte of the edit on either side.
    const std::size_t from = at > 0 ? at - 1 : 0;
    const std::size_t before =
        countBreaks(data.data() + from, std::min(data.size(), at + length + 1) - from);
    data.replace(at, length, bytes);
    const std::size_t after =
        countBreaks(data.data() + from, std::min(data.size(), at + bytes.size() + 1) - from);
    chunk.breaks = chunk.breaks - before + after;
    // The breaks after the edit keep their numbers and move with it unless the edit
    // changed the count; a mark in its reach is made again with all the others.
    bool marksHold = before == after;
    for (auto mark = chunk.marks.begin(); marksHold && mark != chunk.marks.end(); ++mark) {
        if (*mark >= at + length)
            *mark = *mark - length + bytes.size();
        else if (*mark >= from)
            marksHold = false;
    }
    if (!marksHold) {
        chunk.marks.clear();
        chunk.stride = 0;
    }
    // The totals after it move by what the edit changed: no other chunk need be read, which
    // in a large text would be a cache miss for each. Unsigned: a shrink wraps round, and
    // so subtracts.
    const std::size_t grown = bytes.size() - length;
    const std::size_t pairsGrown = after - before;
    for (std::size_t i = index; i < m_entries.size(); ++i) {
        m_entries[i].byteEnd += grown;
        m_entries[i].breakEnd += pairsGrown;
    }
    return true;
}

void TextStore::replace(std::size_t offset, std::size_t length, std::string_view bytes)
{
    const std::size_t total = size();
    if (offset > total || length > total - offset)
        throw std::out_of_range("TextStore::replace");
    if (length == 0 && bytes.empty())
        return;
    // A sixteenth of the chunk size: a store with chunks of 4096 bytes leaves 256 bytes for
    // typing.
    const std::size_t slack = m_chunkSize / 16;
    if (m_entries.empty()) {
        m_entries = makeChunks<Entry, Chunk>({bytes}, bytes.size(), m_chunkSize, slack);
        updateIndex(0);
        return;
    }
    // An insertion at a seam goes to the front of the chunk on the right, and one at the end of
    // the text goes into the last chunk.
    const std::size_t first = chunkAt(offset);
    // Asks for the last byte removed, not the one after it, so a removal that stops exactly at a
    // seam leaves the next chunk out of the rewrite.
    const std::size_t last = length > 0 ? chunkAt(offset + length - 1) : first;
    if (first == last && replaceInPlace(first, offset, length, bytes))
        return;

    // Grow the region to rewrite over whole neighbours while a CR LF pair would form
    // across its seam or it would be too small to stand alone.
    const std::size_t count = m_entries.size();
    std::size_t low = first;
    std::size_t high = last;
    std::vector<std::string_view> parts;
    std::size_t regionSize = 0;
    // Each pass gathers the region anew, because taking in a neighbour changes its size and its
    // outer bytes and may bring another seam into question. The loop ends, as each pass either
    // widens the region or stops.
    for (;;) {
        parts.clear();
        for (std::size_t i = low; i < first; ++i)
            parts.push_back(chunkBytes(i));
        // These are views into the old chunks, not copies. They stay valid because the entries are
        // erased only after makeChunks has copied the bytes.
        parts.push_back(chunkBytes(first).substr(0, offset - chunkStart(first)));
        parts.push_back(bytes);
        parts.push_back(chunkBytes(last).substr(offset + length - chunkStart(last)));
        for (std::size_t i = last + 1; i <= high; ++i)
            parts.push_back(chunkBytes(i));
        regionSize = chunkStart(high + 1) - chunkStart(low) - length + bytes.size();
        char front = 0;
        char back = 0;
        bool seen = false;
        for (const std::string_view part : parts) {
            if (part.empty())
                continue;
            if (!seen)
                front = part.front();
            seen = true;
            back = part.back();
        }
        const bool canLeft = low > 0;
        const bool canRight = high + 1 < count;
        const bool leftEndsCr = canLeft && chunkBytes(low - 1).back() == '\r';
        const bool rightStartsLf = canRight && chunkBytes(high + 1).front() == '\n';
        // When nothing is left of the region, its two neighbours would meet, so the CR of one and
        // the LF of the other have to be tested against each other.
        const bool leftPair = leftEndsCr && (regionSize > 0 ? front == '\n' : rightStartsLf);
        const bool rightPair = rightStartsLf && (regionSize > 0 ? back == '\r' : leftEndsCr);
        const bool small = regionSize < minChunk(m_chunkSize);
        // A pair at the left seam forces that side. A region that is merely small takes the
        // smaller neighbour, the left one when they are equal, which keeps the merged chunk down.
        if (canLeft && (leftPair || (small && (!canRight || chunkBytes(low - 1).size() <=
                                                                chunkBytes(high + 1).size()))))
            --low;
        else if (canRight && (rightPair || small))
            ++high;
        else
            break;
    }

    std::vector<Entry> fresh = makeChunks<Entry, Chunk>(parts, regionSize, m_chunkSize, slack);
    allocationPoint();
    // The last step that can throw, with the index still unchanged. Replacing 3 of 10 entries by 5
    // asks for 10 - 3 + 5 = 12.
    m_entries.reserve(count - (high - low + 1) + fresh.size());
    // From here nothing allocates: the chunks are made and the index has room.
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(low),
                    m_entries.begin() + std::ptrdiff_t(high + 1));
    m_entries.insert(m_entries.begin() + std::ptrdiff_t(low),
                     std::make_move_iterator(fresh.begin()),
                     std::make_move_iterator(fresh.end()));
    updateIndex(low);
}

void TextStore::replace(std::size_t offset, std::size_t length, const TextStore &with)
{
    const std::size_t total = size();
    if (offset > total || length > total - offset)
        throw std::out_of_range("TextStore::replace");
    // Text that fits in one chunk is copied, which lets it merge with its surroundings and perhaps
    // be edited in place. Larger text is shared chunk by chunk.
    if (with.size() <= maxChunk(m_chunkSize)) {
        replace(offset, length, with.text());
        return;
    }
    // Put together in a separate store, so an exception at any stage leaves this one as it was.
    TextStore result = slice(0, offset);
    result.appendShared(with);
    result.appendShared(slice(offset + length, total - offset - length));
    *this = std::move(result);
}

TextStore TextStore::slice(std::size_t offset, std::size_t length) const
{
    if (offset > size() || length > size() - offset)
        throw std::out_of_range("TextStore::slice");
    TextStore out;
    out.m_chunkSize = m_chunkSize;
    if (length == 0)
        return out;
    const std::size_t end = offset + length;
    const std::size_t first = chunkAt(offset);
    const std::size_t last = chunkAt(end - 1);
    allocationPoint();
    out.m_entries.reserve(last - first + 1);
    for (std::size_t i = first; i <= last; ++i) {
        const std::size_t start = chunkStart(i);
        const std::size_t from = std::max(offset, start) - start;
        const std::size_t to = std::min(end, m_entries[i].byteEnd) - start;
        // A chunk wholly inside the range is shared. Only the first and last can be cut, so a
        // slice copies the bytes of at most two chunks before its seams are mended.
        if (from == 0 && to == chunkBytes(i).size()) {
            out.m_entries.push_back({m_entries[i].chunk, 0, 0});
            continue;
        }
        allocationPoint();
        auto chunk = std::make_shared<Chunk>();
        chunk->bytes.assign(chunkBytes(i).substr(from, to - from));
        chunk->breaks = countBreaks(chunk->bytes);
        out.m_entries.push_back({std::move(chunk), 0, 0});
    }
    // Only the ends can be short; an inner seam is one of this store's own.
    if (out.m_entries.size() > 1) {
        // The last seam goes first: mending seam 1 may change the number of entries and so shift
        // the index of the last one. If this call leaves a single chunk, the next finds no seam 1
        // and returns.
        out.mendSeam(out.m_entries.size() - 1);
        out.mendSeam(1);
    }
    out.updateIndex(0);
    return out;
}

void TextStore::appendShared(const TextStore &other)
{
    if (other.isEmpty())
        return;
    const std::size_t seam = m_entries.size();
    allocationPoint();
    m_entries.reserve(seam + other.m_entries.size());
    // The copied entries still carry totals from the other store, so they are wrong until
    // updateIndex runs. mendSeam can work before that because it reads only the chunks.
    m_entries.insert(m_entries.end(), other.m_entries.begin(), other.m_entries.end());
    mendSeam(seam);
    updateIndex(0);
}

void TextStore::mendSeam(std::size_t seam)
{
    if (seam == 0 || seam >= m_entries.size())
        return;
    const auto bytesOf = [&](std::size_t i) -> std::string_view {
        return chunkBytes(i);
    };
    const std::size_t least = minChunk(m_chunkSize);
    std::size_t low = seam - 1;
    std::size_t high = seam;
    // Two reasons to rewrite: a pair cut in half, or a chunk below the minimum on either side.
    // Otherwise both chunks stay shared.
    const bool split = bytesOf(low).back() == '\r' && bytesOf(high).front() == '\n';
    if (!split && bytesOf(low).size() >= least && bytesOf(high).size() >= least)
        return;
    std::size_t region = bytesOf(low).size() + bytesOf(high).size();
    // Two short chunks can be too small even together. With a minimum of 4, chunks of 2 and 1
    // bytes make 3, so the smaller neighbour is taken in too.
    while (region < least) {
        const bool canLeft = low > 0;
        const bool canRight = high + 1 < m_entries.size();
        if (canLeft && (!canRight || bytesOf(low - 1).size() <= bytesOf(high + 1).size()))
            region += bytesOf(--low).size();
        else if (canRight)
            region += bytesOf(++high).size();
        else
            break;
    }
    std::vector<std::string_view> parts;
    for (std::size_t i = low; i <= high; ++i)
        parts.push_back(bytesOf(i));
    std::vector<Entry> fresh = makeChunks<Entry, Chunk>(parts, region, m_chunkSize, 0);
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(low),
                    m_entries.begin() + std::ptrdiff_t(high + 1));
    m_entries.insert(m_entries.begin() + std::ptrdiff_t(low),
                     std::make_move_iterator(fresh.begin()),
                     std::make_move_iterator(fresh.end()));
}

bool EndsWithBreak(const TextStore &text)
{
    const std::size_t size = text.size();
    return size >= 2 && text.at(size - 2) == '\r' && text.at(size - 1) == '\n';
}

std::size_t CountedSize(const TextStore &text)
{
    return EndsWithBreak(text) ? text.size() - 2 : text.size();
}

void TextStore::clear() noexcept
{
    // Swapping with an empty vector gives up the index's memory as well. The chunks go only when
    // no other store holds them.
    std::vector<Entry>().swap(m_entries);
}

std::size_t TextStore::memoryUsed() const
{
    // The shared control block of make_shared is about two pointers and two counts.
    constexpr std::size_t perChunk = sizeof(Chunk) + 2 * sizeof(void *) + 2 * sizeof(int);
    std::size_t bytes = sizeof(*this) + m_entries.capacity() * sizeof(Entry);
    for (const Entry &entry : m_entries)
        bytes += perChunk + entry.chunk->bytes.capacity() + 1 +
                 entry.chunk->marks.capacity() * sizeof(std::size_t);
    return bytes;
}

std::size_t TextStore::sharedChunkCount() const
{
    return std::size_t(std::count_if(m_entries.begin(), m_entries.end(), [](const Entry &entry) {
        return entry.chunk.use_count() > 1;
    }));
}

// The chunk size is at least 2 because add() divides by one less than it, and because a CR carried
// into a new buffer must leave room for its LF.
TextStoreBuilder::TextStoreBuilder(std::size_t chunkSize)
    : m_chunkSize(std::max<std::size_t>(2, chunkSize))
{
}

TextStoreBuilder::~TextStoreBuilder() = default;

namespace {

// The first CR or LF in [p, end), or end; eight bytes at a time, since most bytes are
// neither.
const char *findCrOrLf(const char *p, const char *end)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    while (end - p >= 8) {
        std::uint64_t word;
        // Copied into the word because p need not be aligned for an eight-byte read.
        std::memcpy(&word, p, sizeof word);
        const std::uint64_t cr = word ^ (ones * '\r');
        const std::uint64_t lf = word ^ (ones * '\n');
        // The XOR turns a matching byte into zero, and the subtraction then sets the high bit if
        // any byte was zero. This says only that the eight bytes hold a CR or LF, not where, so
        // the byte order does not matter and the loop below finds the place.
        if ((((cr - ones) & ~cr) | ((lf - ones) & ~lf)) & highs)
            break;
        p += 8;
    }
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

} // namespace

// The buffer is full: its bytes become a chunk, except for a final CR, which waits for
// the next byte in case that is its LF. The buffer is moved, not copied, so that add() can
// take its bytes back if a later allocation fails.
void TextStoreBuilder::cutChunk(std::vector<TextStore::Entry> &cut)
{
    // Both allocations come before the old buffer is touched. The buffer must hold at least one
    // byte, since its last one is read.
    allocationPoint();
    std::string next;
    next.resize(m_chunkSize);
    allocationPoint();
    auto chunk = std::make_shared<TextStore::Chunk>();
    const bool carry = m_buffer[m_fill - 1] == '\r';
    m_buffer.resize(m_fill - (carry ? 1 : 0));
    // Converted text has no CR or LF outside its pairs, so its LFs were counted as written.
    chunk->breaks = m_fillBreaks;
    chunk->bytes = std::move(m_buffer);
    cut.push_back({std::move(chunk), 0, 0});
    m_buffer = std::move(next);
    m_fill = 0;
    m_fillBreaks = 0;
    if (carry)
        m_buffer[m_fill++] = '\r';
}

void TextStoreBuilder::addConverted(std::string_view block, std::vector<TextStore::Entry> &cut)
{
    const char *p = block.data();
    const char *const end = p + block.size();
    // The previous block ended in CR and its full pair has already been written, so an LF that
    // opens this block is the other half of that break. The block must not be empty, which add()
    // sees to.
    if (m_skipLf && *p == '\n')
        ++p;
    m_skipLf = false;
    char *out = m_buffer.data() + m_fill;
    char *limit = m_buffer.data() + m_chunkSize;
    char *counted = out;
    auto cutHere = [&] {
        // Counts what was written since the last cut. After the cut, counted starts behind a
        // carried CR, so that byte is not counted twice.
        m_size += std::size_t(out - counted);
        m_fill = std::size_t(out - m_buffer.data());
        cutChunk(cut);
        out = m_buffer.data() + m_fill;
        limit = m_buffer.data() + m_chunkSize;
        counted = out;
    };
    while (p < end) {
        if (out == limit)
            cutHere();
        const char c = *p;
        // CR, LF and CR LF each become one CR LF: "a", LF, "b", CR, "c" grows from 5 bytes to 7.
        if (c == '\r' || c == '\n') {
            *out++ = '\r';
            // The buffer can fill up between the two halves. cutChunk then carries the CR over,
            // and the LF lands right behind it in the new buffer.
            if (out == limit)
                cutHere();
            *out++ = '\n';
            ++m_fillBreaks;
            ++p;
            if (c == '\r') {
                if (p == end)
                    m_skipLf = true;
                else if (*p == '\n')
                    ++p;
            }
            continue;
        }
        const char *const run = p;
        // Bounded by the input left and by the room in the buffer, so the copy cannot overrun
        // either. The byte at p is no CR or LF and there is room, so at least one byte moves.
        p = findCrOrLf(p, p + std::min(end - p, limit - out));
        std::memcpy(out, run, std::size_t(p - run));
        out += p - run;
    }
    // A full buffer is cut now, so that between calls it always has room.
    if (out == limit)
        cutHere();
    m_size += std::size_t(out - counted);
    m_fill = std::size_t(out - m_buffer.data());
}

void TextStoreBuilder::add(std::string_view block)
{
    if (block.empty())
        return;
    // Together with the first chunk cut, these four values are all that is needed to put the
    // builder back.
    const std::size_t fillBefore = m_fill;
    const std::size_t fillBreaksBefore = m_fillBreaks;
    const std::size_t sizeBefore = m_size;
    const bool skipLfBefore = m_skipLf;
    std::vector<TextStore::Entry> cut;
    try {
        // Converting at most doubles the bytes, and a chunk cut holds at least chunk size
        // less one of them: with this room no cut allocates.
        allocationPoint();
        // With a chunk size of 16, 5 bytes waiting and a block of 40, this is (5 + 80) / 15 + 2 =
        // 7 entries.
        cut.reserve((fillBefore + 2 * block.size()) / (m_chunkSize - 1) + 2);
        if (m_buffer.size() < m_chunkSize) {
            allocationPoint();
            m_buffer.resize(m_chunkSize);
        }
        addConverted(block, cut);
        allocationPoint();
        m_entries.reserve(m_entries.size() + cut.size());
    } catch (...) {
        // The first chunk cut holds the old buffer's bytes at its start, in the old
        // buffer's storage, so taking it back allocates nothing.
        if (!cut.empty()) {
            m_buffer = std::move(cut.front().chunk->bytes);
            m_buffer.resize(m_chunkSize);
        }
        // Bytes written behind the old fill may remain in the buffer, but they no longer count.
        m_fill = fillBefore;
        m_fillBreaks = fillBreaksBefore;
        m_size = sizeBefore;
        m_skipLf = skipLfBefore;
        throw;
    }
    // m_entries changes only here, after its room has been reserved, so the new chunks go in
    // without another allocation.
    m_entries.insert(
        m_entries.end(), std::make_move_iterator(cut.begin()), std::make_move_iterator(cut.end()));
}

TextStore TextStoreBuilder::take()
{
    TextStore store({}, m_chunkSize);
    std::vector<TextStore::Entry> entries;
    allocationPoint();
    entries.reserve(m_entries.size() + 1);
    // A copy of the entries, not a move, so that a failure below leaves the builder with all its
    // text.
    entries = m_entries;
    if (m_fill > 0) {
        // The tail gets a chunk of its own size; a small one joins the chunk before it.
        const std::string_view tail(m_buffer.data(), m_fill);
        // With a chunk size of 16, a tail of 3 bytes joins a chunk of 16 to make 19, while a tail
        // of 4 gets its own chunk.
        const bool join = !entries.empty() && tail.size() < minChunk(m_chunkSize) &&
                          entries.back().chunk->bytes.size() + tail.size() <= maxChunk(m_chunkSize);
        allocationPoint();
        auto chunk = std::make_shared<TextStore::Chunk>();
        if (join) {
            const std::string &previous = entries.back().chunk->bytes;
            // Joined in a new chunk, because the previous one still belongs to the builder's own
            // list and must stay intact if something fails.
            chunk->bytes.reserve(previous.size() + tail.size());
            chunk->bytes.append(previous).append(tail);
            entries.pop_back();
        } else {
            chunk->bytes.assign(tail);
        }
        chunk->breaks = countBreaks(chunk->bytes);
        entries.push_back({std::move(chunk), 0, 0});
    }
    store.m_entries = std::move(entries);
    store.updateIndex(0);
    // Nothing can throw any more, so the builder is emptied and can start another text. The buffer
    // is released too, and the next add() makes a new one.
    m_entries.clear();
    std::string().swap(m_buffer);
    m_fill = 0;
    m_fillBreaks = 0;
    m_size = 0;
    m_skipLf = false;
    return store;
}
