// SPDX-License-Identifier: MIT
#include "linebreaks.h"
#include "stringlist.h"
#include "textstore.h"

#include <QTest>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks a chunked text store by making the same change to it and to a plain std::string, then
// comparing the answers. Table rows and seeded random runs supply the edits, slices and block
// splits, and checkAgainst judges the result, including chunk sizes and CR LF pairs that must stay
// within one chunk. Because a failed check in that helper returns from the helper alone, the long
// loops ask QTest::currentTestFailed() and print where they stood. Other tests cover chunk sharing
// between copies, the state left by out-of-range calls and by injected allocation failures, and a
// line list that reads from a store.
struct Edit
{
    // Offset and length count bytes in the text as the earlier edits of the same row left it. Both
    // are cast to std::size_t where they are used, so neither may be negative.
    int offset;
    int length;
    QByteArray bytes;
};

// The conversion goes by length and keeps NUL bytes, which the builder's "bytes pass unchanged"
// row depends on. Passing a const char * instead would stop at the first NUL.
std::string str(const QByteArray &bytes)
{
    return bytes.toStdString();
}

// Line starts of the model: each CR LF pair ends a line.
std::vector<std::size_t> lineStarts(const std::string &model)
{
    std::vector<std::size_t> starts{0};
    // Writing i + 1 < size() rather than i < size() - 1 keeps an empty model from wrapping around.
    // "ab\r\ncd" gives the starts 0 and 4, and an empty text still has its one line at 0.
    for (std::size_t i = 0; i + 1 < model.size(); ++i) {
        if (model[i] == '\r' && model[i + 1] == '\n')
            starts.push_back(i + 2);
    }
    return starts;
}

std::vector<std::string_view> piecesOf(const TextStore &store)
{
    // The views are gathered in a vector so that a chunk can be compared with its neighbour by
    // index. They own nothing, so the result is usable just while the store stays unchanged.
    std::vector<std::string_view> pieces;
    for (const std::string_view piece : store.pieces())
        pieces.push_back(piece);
    return pieces;
}

// Everything the store answers, against the plain string; with every offset checked
// when thorough, a few otherwise.
void checkAgainst(const TextStore &store, const std::string &model, bool thorough = true)
{
    QCOMPARE(store.size(), model.size());
    QVERIFY(store == model);
    QCOMPARE(store.text(), model);

    const std::vector<std::string_view> pieces = piecesOf(store);
    QCOMPARE(pieces.size(), store.chunkCount());
    const std::size_t chunkSize = store.chunkSize();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // An empty store must therefore report no chunks at all, rather than one empty chunk.
        QVERIFY(!pieces[i].empty());
        QVERIFY2(pieces[i].size() <= 2 * chunkSize, "chunk over the bound");
        // The lower bound is waived for a single chunk, since a short text has nothing to merge
        // with. With chunk size 16, several chunks must hold 4 to 32 bytes each; with size 2 or 3
        // the quarter rounds to 0 and max() raises it to 1.
        if (pieces.size() > 1)
            QVERIFY2(pieces[i].size() >= std::max<std::size_t>(1, chunkSize / 4), "tiny chunk");
        if (i + 1 < pieces.size())
            QVERIFY2(!(pieces[i].back() == '\r' && pieces[i + 1].front() == '\n'),
                     "CR LF split across chunks");
    }

    const std::vector<std::size_t> starts = lineStarts(model);
    QCOMPARE(store.lineCount(), starts.size());
    for (std::size_t line = 0; line < starts.size(); ++line) {
        QCOMPARE(store.lineStart(line), starts[line]);
        const std::size_t end = line + 1 < starts.size() ? starts[line + 1] - 2 : model.size();
        QCOMPARE(store.lineEnd(line), end);
    }
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.lineStart(starts.size()));

    auto checkOffset = [&](std::size_t offset) {
        const std::size_t line =
            std::size_t(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) -
            1;
        QCOMPARE(store.lineOf(offset), line);
        const std::size_t pair = model.find("\r\n", offset);
        // The search looks for a whole pair at or after the offset, so starting on the LF of a
        // pair misses that pair. With no pair left, the store answers with its size.
        QCOMPARE(store.findLineBreak(offset), pair == std::string::npos ? model.size() : pair);
        if (offset < model.size())
            QCOMPARE(store.at(offset), model[offset]);
    };
    // Each offset searches the model again, so checking them all grows with the square of the
    // text. Long texts are therefore sampled at a few offsets unless the caller asks for more.
    if (thorough || model.size() < 64) {
        for (std::size_t offset = 0; offset <= model.size(); ++offset)
            checkOffset(offset);
    } else {
        for (std::size_t offset :
             {std::size_t(0), model.size() / 3, model.size() / 2, model.size()})
            checkOffset(offset);
    }
    // The offset just past the last byte is a valid place for lineOf, as the caret can stand
    // there, but at() has no byte to return for it.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.lineOf(model.size() + 1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.at(model.size()));

    // A third plus a half never passes the end, so this range is valid for any size, including
    // zero.
    const std::size_t from = model.size() / 3;
    const std::size_t length = model.size() / 2;
    QCOMPARE(store.text(from, length), model.substr(from, length));
    std::string buffer(length, '?');
    store.copy(from, length, buffer.data());
    QCOMPARE(buffer, model.substr(from, length));
}

// The chunks as they are, to show that a failed operation left them alone.
std::vector<std::string> layout(const TextStore &store)
{
    // The chunks are copied into strings because views would follow the store's memory, and a
    // snapshot must not change along with the store it is later compared to.
    std::vector<std::string> chunks;
    for (const std::string_view piece : store.pieces())
        chunks.emplace_back(piece);
    return chunks;
}

} // namespace

// QTest keeps table values by metatype, so the Edit and QList<Edit> columns need this declaration.
Q_DECLARE_METATYPE(Edit)

class tst_TextStore : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs a slot ending in _data to fill the table for the test of the same name, then runs
    // that test once for each row.
    void editsMatchAString_data();
    void editsMatchAString();
    void randomEditsMatchAString();
    void lookupsFollowEditsInLongChunks();
    void slicesAndStoresPutInMatchAString();
    void copiesShareChunksUntilEdited();
    void outOfRangeChangesNothing();
    void builderMatchesTheLineBreakRule_data();
    void builderMatchesTheLineBreakRule();
    void builderAgreesForEveryBlockSplit();
    void failedAllocationLeavesStoreAsItWas_data();
    void failedAllocationLeavesStoreAsItWas();
    void failedAllocationLeavesBuilderAsItWas();
    void lineListUsesTheStore();
};

void tst_TextStore::editsMatchAString_data()
{
    QTest::addColumn<int>("chunkSize");
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<QList<Edit>>("edits");

    const QByteArray letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    QTest::newRow("empty store") << 4 << QByteArray() << QList<Edit>{};
    QTest::newRow("insert into empty") << 4 << QByteArray() << QList<Edit>{{0, 0, "ab\r\nc"}};
    // The 40 letters grow to 41 and then 43 bytes, so the last offset, 43, is exactly the end of
    // the text.
    QTest::newRow("insert at start, middle, end")
        << 4 << letters << QList<Edit>{{0, 0, "X"}, {20, 0, "YY"}, {43, 0, "Z"}};
    QTest::newRow("delete everything")
        << 4 << QByteArray("abc\r\ndefghij\r\n") << QList<Edit>{{0, 14, ""}};
    QTest::newRow("delete across chunk boundaries")
        << 4 << letters << QList<Edit>{{3, 20, ""}, {0, 2, ""}, {10, 5, ""}};
    QTest::newRow("replace across chunks")
        << 4 << letters << QList<Edit>{{5, 17, "\r\n\r\nxyz"}, {1, 3, "\n\r"}};
    // The first edit splits the pair at 3 and the second removes its CR. By the last edit the text
    // is 18 bytes long with a pair at 16; a CR put in at 17 joins the LF, and the old CR before it
    // becomes a lone byte.
    QTest::newRow("breaks at chunk boundaries")
        << 4 << QByteArray("abc\r\ndef\r\n\r\nghi\r\n")
        << QList<Edit>{{4, 0, "-"}, {3, 1, ""}, {0, 0, "\n"}, {17, 0, "\r"}};
    QTest::newRow("insert between CR and LF splits the pair")
        << 4 << QByteArray("ab\r\ncd") << QList<Edit>{{3, 0, "x"}};
    // Removing the eight letters leaves "aaa\r\nccc", so a deletion raises the line count from one
    // to two. The CR and LF come from either side of the cut and must end up in the same chunk.
    QTest::newRow("delete between CR and LF joins a pair")
        << 4 << QByteArray("aaa\rbbbbbbbb\nccc") << QList<Edit>{{4, 8, ""}};
    // The LF makes a pair, its removal breaks it again, and of the two LFs typed last just the
    // first joins the CR.
    QTest::newRow("LF typed after a CR that ends a chunk")
        << 4 << QByteArray("abc\rdefgh") << QList<Edit>{{4, 0, "\n"}, {4, 1, ""}, {4, 0, "\n\n"}};
    QTest::newRow("CR typed before an LF that starts a chunk")
        << 4 << QByteArray("abcd\nefgh") << QList<Edit>{{4, 0, "\r"}, {4, 0, "x"}, {5, 1, ""}};
    QTest::newRow("long line over many chunks")
        << 4 << (QByteArray(200, 'x') + "\r\ny")
        << QList<Edit>{{50, 100, ""}, {30, 0, "\r\n"}, {0, 0, QByteArray(300, 'z')}};
    // Deleting the second CR brings the first one up against the LF, so the pair moves from offset
    // 1 to 0.
    QTest::newRow("lone CR and LF are bytes")
        << 3 << QByteArray("\r\r\n\n\r\n\r") << QList<Edit>{{1, 1, ""}, {0, 0, "\n"}};
    // The insert lands inside the first pair and gives CR CR LF LF CR LF CR LF. The replacement
    // then leaves a lone CR followed by three pairs, in chunks of at most 4 bytes.
    QTest::newRow("smallest chunks")
        << 2 << QByteArray("\r\n\r\n\r\n") << QList<Edit>{{1, 0, "\r\n"}, {2, 3, "\n\r"}};
    // The second edit deletes the break the first one put in, leaving 50002 bytes. The third then
    // inserts 70000 bytes two bytes before the end.
    QTest::newRow("default chunk size")
        << int(TextStore::DefaultChunkSize) << QByteArray(200000, 'q')
        << QList<Edit>{{100000, 0, "\r\n"}, {0, 150000, ""}, {50000, 0, QByteArray(70000, 'r')}};
}

void tst_TextStore::editsMatchAString()
{
    QFETCH(int, chunkSize);
    QFETCH(QByteArray, initial);
    QFETCH(QList<Edit>, edits);

    std::string model = str(initial);
    TextStore store(model, std::size_t(chunkSize));
    checkAgainst(store, model, model.size() < 1000);
    for (const Edit &edit : edits) {
        // Both sides receive the same edit before they are compared, so a mismatch shows up right
        // after the edit that caused it.
        model.replace(std::size_t(edit.offset), std::size_t(edit.length), str(edit.bytes));
        store.replace(std::size_t(edit.offset), std::size_t(edit.length), str(edit.bytes));
        checkAgainst(store, model, model.size() < 1000);
    }
}

void tst_TextStore::randomEditsMatchAString()
{
    // A fixed seed repeats the same edits on the same standard library, so the chunk size and step
    // printed on failure lead back to the failing edit.
    std::mt19937 random(20261218);
    // Four of the six characters are CR or LF, so pairs are made, split and joined all the time.
    const std::string alphabet = "\r\n\r\nab";
    for (const std::size_t chunkSize : {2, 3, 4, 7, 16}) {
        std::string model;
        TextStore store({}, chunkSize);
        for (int step = 0; step < 3000; ++step) {
            const std::size_t offset =
                std::uniform_int_distribution<std::size_t>(0, model.size())(random);
            // Deletes slightly outweigh inserts once the text is long, so it stays small.
            const std::size_t most = model.size() > 300 ? 40 : 12;
            // The length is cut to what is left after the offset. std::string would shorten an
            // overlong range by itself, but the store throws std::out_of_range.
            const std::size_t length = std::min(
                model.size() - offset, std::uniform_int_distribution<std::size_t>(0, most)(random));
            std::string bytes(std::uniform_int_distribution<std::size_t>(0, 10)(random), ' ');
            for (char &c : bytes)
                c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(
                    random)];
            // Every seventh step goes through append() and ignores the offset and length drawn
            // above. The draws still take place, which leaves the order of random numbers the same
            // for both branches.
            if (step % 7 == 0) {
                model.append(bytes);
                store.append(bytes);
            } else {
                model.replace(offset, length, bytes);
                store.replace(offset, length, bytes);
            }
            checkAgainst(store, model, step % 50 == 0);
            // A failed QCOMPARE in checkAgainst returns from that function alone. Without this
            // test the loop would go on with a store that already differs and bury the first
            // failure.
            if (QTest::currentTestFailed()) {
                qWarning("chunk size %zu, step %d", chunkSize, step);
                return;
            }
        }
    }
}

// Chunks of the usual size hold hundreds of lines, and a line's lookup starts from the
// chunk's noted breaks: typing, new lines and joins anywhere, each edit in place, must
// leave every answer right, the breaks before and after the edit included.
void tst_TextStore::lookupsFollowEditsInLongChunks()
{
    std::mt19937 random(20270102);
    // The bound is exclusive here and must be at least 1, since bound - 1 would wrap around at 0.
    // Callers wanting the end of the text as an offset pass size() + 1.
    auto below = [&](std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
    };
    for (const std::size_t chunkSize : {std::size_t(4096), TextStore::DefaultChunkSize}) {
        std::string model;
        for (int line = 0; line < 2500; ++line)
            model += "line " + std::to_string(line) + "\r\n";
        TextStore store(model, chunkSize);
        for (int step = 0; step < 1500; ++step) {
            // Between the bytes of a pair too: a split pair joins again later.
            const std::size_t offset = below(model.size() + 1);
            static const std::string inserts[] = {"x", "\r\n", "\r", "\n", "ab\r\ncd"};
            if (step % 3 == 0) {
                // Up to three bytes go, fewer near the end and none at the end itself, which can
                // remove one half of a pair or a whole one.
                const std::size_t length = std::min(model.size() - offset, below(4));
                model.erase(offset, length);
                store.replace(offset, length, std::string_view());
            } else {
                const std::string &bytes = inserts[below(std::size(inserts))];
                model.insert(offset, bytes);
                store.replace(offset, 0, bytes);
            }
            const std::vector<std::size_t> starts = lineStarts(model);
            QCOMPARE(store.lineCount(), starts.size());
            // Around the edit, and anywhere.
            for (const std::size_t at : {offset, offset + 1, offset + 3, below(model.size() + 1)}) {
                // An offset up to 3 past the edit may lie beyond the text, where lineOf would
                // throw.
                const std::size_t inText = std::min(at, model.size());
                const std::size_t line =
                    std::size_t(std::upper_bound(starts.begin(), starts.end(), inText) -
                                starts.begin()) -
                    1;
                QCOMPARE(store.lineOf(inText), line);
                QCOMPARE(store.lineStart(line), starts[line]);
            }
            const std::size_t line = below(starts.size());
            QCOMPARE(store.lineStart(line), starts[line]);
            QCOMPARE(store.lineEnd(line),
                     line + 1 < starts.size() ? starts[line + 1] - 2 : model.size());
            // The full comparison reads the whole text and every line, so it runs on five of the
            // 1500 steps; the lookups above run on each.
            if (step % 300 == 0)
                checkAgainst(store, model, false);
            if (QTest::currentTestFailed()) {
                qWarning("chunk size %zu, step %d", chunkSize, step);
                return;
            }
        }
    }
}

void tst_TextStore::slicesAndStoresPutInMatchAString()
{
    // Slices of a text put back elsewhere in it, as the undo history does: every answer
    // as the string's, the chunks within their bounds and no line break split.
    std::mt19937 random(20261219);
    const std::string alphabet = "\r\n\r\nab";
    for (const std::size_t chunkSize : {2, 3, 4, 7, 16}) {
        std::string model;
        // The index works out to i % 5, because 7 leaves 1 when divided by 6 and i / 5 makes up
        // the rest. The starting text is thus CR LF CR LF a, repeated 120 times.
        for (int i = 0; i < 600; ++i)
            model += alphabet[std::size_t(i * 7 + i / 5) % alphabet.size()];
        TextStore store(model, chunkSize);
        for (int step = 0; step < 300; ++step) {
            // Unlike the helper of the same name in the test above, this one includes its bound,
            // so a bound of 0 is allowed and gives 0.
            auto below = [&](std::size_t bound) {
                return std::uniform_int_distribution<std::size_t>(0, bound)(random);
            };
            const std::size_t from = below(model.size());
            const std::size_t length = below(std::min<std::size_t>(model.size() - from, 200));
            // The slice may begin at the LF or end at the CR of a pair. That half is then a lone
            // byte in the slice, and may pair up again where the slice is put back.
            const TextStore slice = store.slice(from, length);
            checkAgainst(slice, model.substr(from, length), false);
            const std::size_t at = below(model.size());
            const std::size_t removed = below(std::min<std::size_t>(model.size() - at, 150));
            // substr() makes its copy before replace() changes the model, just as the slice was
            // taken before the store is edited. The removed range may therefore overlap the copied
            // one.
            model.replace(at, removed, model.substr(from, length));
            store.replace(at, removed, slice);
            checkAgainst(store, model, step % 50 == 0);
            if (QTest::currentTestFailed()) {
                qWarning("chunk size %zu, step %d", chunkSize, step);
                return;
            }
        }
    }
}

void tst_TextStore::copiesShareChunksUntilEdited()
{
    const std::string text = std::string(100, 'a') + "\r\n" + std::string(100, 'b');
    // The text has 202 bytes and a chunk holds at most 32, so there are at least seven chunks.
    TextStore original(text, 16);
    QVERIFY(original.chunkCount() > 5);
    QCOMPARE(original.sharedChunkCount(), std::size_t(0));

    TextStore copy = original;
    // Sharing is counted from both sides: after a copy, each store reports all its chunks as
    // shared.
    QCOMPARE(copy.sharedChunkCount(), copy.chunkCount());
    QCOMPARE(original.sharedChunkCount(), original.chunkCount());

    // A small edit fits in the chunk's room, but the chunk is shared: it must be copied.
    original.replace(50, 0, "x");
    QVERIFY(original == std::string(text).insert(50, "x"));
    QVERIFY(copy == text);
    // One inserted byte may take at most three chunks out of sharing, and must take at least one.
    // More would mean that a small edit copies text it does not touch.
    QVERIFY(original.sharedChunkCount() >= original.chunkCount() - 3);
    QVERIFY(original.sharedChunkCount() < original.chunkCount());

    copy.replace(0, 10, "");
    QVERIFY(copy == text.substr(10));
    QVERIFY(original == std::string(text).insert(50, "x"));

    TextStore assigned;
    assigned = copy;
    QCOMPARE(assigned.sharedChunkCount(), assigned.chunkCount());
    // The cleared store gives up chunks that the assigned one still uses, and these must outlive
    // it.
    copy.clear();
    assigned.replace(0, 0, "y");
    QVERIFY(copy == "");
    QVERIFY(assigned == "y" + text.substr(10));
}

void tst_TextStore::outOfRangeChangesNothing()
{
    TextStore store("ab\r\ncd", 2);
    const std::vector<std::string> before = layout(store);
    // The text has 6 bytes. Offset 7 is refused even with nothing to delete, and the two ranges
    // after it, 3 + 4 and 5 + 2, both end at 7. Comparing layouts rather than text also shows that
    // no chunk was split or merged on the way.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.replace(7, 0, "x"));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.replace(3, 4, ""));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, store.pieces(5, 2));
    QCOMPARE(layout(store), before);
}

void tst_TextStore::builderMatchesTheLineBreakRule_data()
{
    QTest::addColumn<QByteArrayList>("blocks");

    QTest::newRow("no blocks") << QByteArrayList{};
    QTest::newRow("lone LF") << QByteArrayList{"a\nb"};
    QTest::newRow("lone CR") << QByteArrayList{"a\rb"};
    QTest::newRow("CR LF stays") << QByteArrayList{"a\r\nb\r\n"};
    QTest::newRow("LF CR is two breaks") << QByteArrayList{"a\n\rb"};
    // When the block "ab\r" ends, the builder cannot yet tell a lone CR from the first half of a
    // pair. The rows from here on vary what comes next: an LF, a letter, nothing at all, or an
    // empty block.
    QTest::newRow("CR ends a block, LF starts the next") << QByteArrayList{"ab\r", "\ncd"};
    QTest::newRow("CR ends a block, a letter starts the next") << QByteArrayList{"ab\r", "cd"};
    QTest::newRow("CR at the very end") << QByteArrayList{"ab", "c\r"};
    QTest::newRow("a block that is one LF") << QByteArrayList{"a\r", "\n", "\n", "\r"};
    QTest::newRow("empty blocks between") << QByteArrayList{"a\r", "", "\nb", ""};
    // The explicit length of 4 is needed because the bytes start with a NUL, which would otherwise
    // end the literal at once.
    QTest::newRow("bytes pass unchanged") << QByteArrayList{QByteArray("\0\xff\xe9\r", 4), "\n"};
    QTest::newRow("many chunks") << QByteArrayList{QByteArray(5000, '\n'), QByteArray(3000, 'x')};
}

void tst_TextStore::builderMatchesTheLineBreakRule()
{
    QFETCH(QByteArrayList, blocks);

    const std::string joined = str(blocks.join());
    for (const std::size_t chunkSize :
         {std::size_t(2), std::size_t(5), TextStore::DefaultChunkSize}) {
        TextStoreBuilder converting(chunkSize);
        for (const QByteArray &block : blocks)
            converting.add(str(block));
        const std::string expected = NormalizeLineBreaks(joined);
        // The size is read before take(), so a CR waiting at the end of the last block must
        // already be counted at its converted length.
        QCOMPARE(converting.size(), expected.size());
        checkAgainst(converting.take(), expected, false);
        // take() empties the builder, and a second take() gives an empty store instead of the old
        // text.
        QCOMPARE(converting.size(), std::size_t(0));
        QVERIFY(converting.take() == "");
    }
}

void tst_TextStore::builderAgreesForEveryBlockSplit()
{
    const std::string text = "a\r\n\r\r\n\n\rb\n\r\r\nc\r";
    const std::string expected = NormalizeLineBreaks(text);
    for (std::size_t chunkSize = 2; chunkSize <= 6; ++chunkSize) {
        // Two cuts with i <= j divide the 15 bytes into three blocks in 136 ways, for each of five
        // chunk sizes. Equal cuts and cuts at either end supply the empty blocks.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            for (std::size_t j = i; j <= text.size(); ++j) {
                TextStoreBuilder converting(chunkSize);
                converting.add(text.substr(0, i));
                converting.add(text.substr(i, j - i));
                converting.add(text.substr(j));
                checkAgainst(converting.take(), expected, false);
                if (QTest::currentTestFailed()) {
                    qWarning("chunk size %zu, split at %zu and %zu", chunkSize, i, j);
                    return;
                }
            }
        }
    }
}

void tst_TextStore::failedAllocationLeavesStoreAsItWas_data()
{
    QTest::addColumn<QByteArray>("initial");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("shared");

    const QByteArray text = QByteArray(30, 'a') + "\r\n" + QByteArray(30, 'b');
    QTest::newRow("insert") << text << Edit{10, 0, "xyz"} << false;
    QTest::newRow("insert into a shared chunk") << text << Edit{10, 0, "x"} << true;
    QTest::newRow("delete across chunks") << text << Edit{5, 40, ""} << false;
    QTest::newRow("replace making many chunks")
        << text << Edit{20, 20, QByteArray(100, 'c')} << true;
    // The text is 62 bytes long, so this edit sits at its end and the test sends it through
    // append().
    QTest::newRow("append") << text << Edit{62, 0, "\r\nend"} << true;
    QTest::newRow("into empty") << QByteArray() << Edit{0, 0, QByteArray(50, 'd')} << false;
}

void tst_TextStore::failedAllocationLeavesStoreAsItWas()
{
    QFETCH(QByteArray, initial);
    QFETCH(Edit, edit);
    QFETCH(bool, shared);

    std::string expected = str(initial);
    expected.replace(std::size_t(edit.offset), std::size_t(edit.length), str(edit.bytes));
    // Fail the first allocation, then the second, and so on, until the edit needs no more.
    for (int n = 1;; ++n) {
        // The store and its copy are built anew for each n, before the fault is armed, so that
        // just the edit's own allocations are counted.
        TextStore store(str(initial), 8);
        // The copy is not read again; it stays alive to keep the chunks shared, which forces the
        // edit to copy what it changes.
        const TextStore copy = shared ? store : TextStore();
        const std::vector<std::string> before = layout(store);
        TextStoreFaults::failAllocation(n);
        try {
            if (std::size_t(edit.offset) == store.size() && edit.length == 0)
                store.append(str(edit.bytes));
            else
                store.replace(std::size_t(edit.offset), std::size_t(edit.length), str(edit.bytes));
        } catch (const std::bad_alloc &) {
            // The fault is switched off before the checks, which must not run into it themselves.
            // The chunks have to be the same as before, not merely the text.
            TextStoreFaults::failAllocation(0);
            QCOMPARE(layout(store), before);
            checkAgainst(store, str(initial));
            continue;
        }
        TextStoreFaults::failAllocation(0);
        checkAgainst(store, expected);
        // Finishing at n = 1 means that no allocation was needed. With shared chunks that would
        // mean the edit wrote into memory the copy also uses.
        QVERIFY(n > 1 || !shared);
        break;
    }
}

void tst_TextStore::failedAllocationLeavesBuilderAsItWas()
{
    const QByteArrayList blocks{"ab\r", "\ncdefgh\n\n\rijklmnop\r", "\r\nqrstuvw", "\r"};
    const std::string joined = str(blocks.join());
    const std::string expected = NormalizeLineBreaks(joined);
    // Each call may fail at each of its allocations; taken again, the same call must then
    // give the same store as if nothing had failed.
    for (qsizetype failing = 0; failing <= blocks.size(); ++failing) {
        for (int n = 1;; ++n) {
            TextStoreBuilder builder(4);
            for (qsizetype i = 0; i < failing; ++i)
                builder.add(str(blocks[i]));
            const std::size_t sizeBefore = builder.size();
            bool failed = false;
            TextStoreFaults::failAllocation(n);
            try {
                if (failing < blocks.size())
                    builder.add(str(blocks[failing]));
                else
                    checkAgainst(builder.take(), expected, false);
            } catch (const std::bad_alloc &) {
                failed = true;
            }
            TextStoreFaults::failAllocation(0);
            if (!failed)
                break;
            // Besides the size, a builder that failed must remember a CR pending from the block
            // before: the first block ends in CR and the second begins with LF. Adding the
            // remaining blocks again shows whether it did; if take() failed, there are none left
            // and it is simply called again.
            QCOMPARE(builder.size(), sizeBefore);
            for (qsizetype i = failing; i < blocks.size(); ++i)
                builder.add(str(blocks[i]));
            checkAgainst(builder.take(), expected, false);
        }
    }
}

void tst_TextStore::lineListUsesTheStore()
{
    // Lines longer than a chunk, read in order and out of order.
    const std::string text = std::string(40, 'a') + "\r\nb\r\n\r\n" + std::string(30, 'c');
    TStringList list;
    list.SetStore(TextStore(text, 4));
    // The list ends its last line with CR LF when the store's text does not, so the four lines
    // read back with one more break. Text that already ends in a break, as "done\r\n" below, stays
    // as it is, and an empty store gives no lines.
    QCOMPARE(list.Store().text(), text + "\r\n");
    QCOMPARE(list.Count(), std::size_t(4));
    const std::vector<std::string> lines{std::string(40, 'a'), "b", "", std::string(30, 'c')};
    // The order goes forward, repeats a line, steps back and jumps, so an answer may not depend on
    // the line read before.
    for (std::size_t i : {0, 1, 2, 3, 3, 1, 0, 2})
        QCOMPARE(std::string(list.Strings(i)), lines[i]);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Strings(4));

    TStringList copy;
    copy.Assign(list);
    // Assign() shares the chunks instead of copying the text, and the copy keeps its four lines
    // when the first list is given another store.
    QCOMPARE(copy.Store().sharedChunkCount(), copy.Store().chunkCount());
    QCOMPARE(copy.Text(), text + "\r\n");

    list.SetStore(TextStore("done\r\n", 4));
    QCOMPARE(list.Text(), std::string("done\r\n"));
    QCOMPARE(copy.Count(), std::size_t(4));
    list.SetStore(TextStore());
    QCOMPARE(list.Count(), std::size_t(0));
    QCOMPARE(list.Text(), std::string());
}

QTEST_MAIN(tst_TextStore)
#include "tst_textstore.moc"
