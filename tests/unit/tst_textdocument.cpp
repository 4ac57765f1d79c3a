// SPDX-License-Identifier: MIT
// The editing area's text with its history, without a window: what undo and redo give
// back, how typing is grouped, and that a failed allocation changes nothing.
#include "textdocument.h"

#include <QTest>

#include <new>

using Kind = TextDocument::EditKind;
using Selection = TextDocument::Selection;

class tst_TextDocument : public QObject
{
    Q_OBJECT

private slots:
    void typingIsOneStepUntilTheCaretMoves();
    void undoAndRedoGiveBackTextAndSelection();
    void joinedEditsAreOneStep();
    void replacingTheTextForgetsTheHistory();
    void failedAllocationChangesNothing();
};

namespace {

// Types text one byte at a time at offset, as keys do.
void type(TextDocument &document, std::size_t offset, std::string_view text)
{
    for (const char c : text) {
        document.edit(offset,
                      0,
                      std::string_view(&c, 1),
                      Kind::Typing,
                      {offset, offset},
                      {offset + 1, offset + 1});
        ++offset;
    }
}

} // namespace

void tst_TextDocument::typingIsOneStepUntilTheCaretMoves()
{
    TextDocument document;
    type(document, 0, "abc");
    document.closeStep();
    type(document, 3, "de");
    type(document, 1, "X"); // not where the typing went on: a step of its own
    QVERIFY(document.store() == "aXbcde");
    document.undo();
    QVERIFY(document.store() == "abcde");
    document.undo();
    QVERIFY(document.store() == "abc");
    document.undo();
    QVERIFY(document.store() == "");
    QVERIFY(!document.canUndo());
}

void tst_TextDocument::undoAndRedoGiveBackTextAndSelection()
{
    TextDocument document;
    document.reset(TextStore("one two three"));
    document.edit(4, 4, "", Kind::Other, {4, 8}, {4, 4});
    document.edit(0, 3, "ONE", Kind::Other, {0, 3}, {3, 3});
    QVERIFY(document.store() == "ONE three");
    QCOMPARE(document.undo(), (Selection{0, 3}));
    QCOMPARE(document.undo(), (Selection{4, 8}));
    QVERIFY(document.store() == "one two three");
    QCOMPARE(document.redo(), (Selection{4, 4}));
    QVERIFY(document.store() == "one three");
    document.edit(0, 0, "x", Kind::Other, {0, 0}, {1, 1}); // a new edit ends what redo had
    QVERIFY(!document.canRedo());
}

void tst_TextDocument::joinedEditsAreOneStep()
{
    TextDocument document;
    document.reset(TextStore("ab cd"));
    document.edit(0, 2, "", Kind::Other, {0, 2}, {1, 3});
    document.edit(1, 0, "ab", Kind::Joined, {0, 2}, {1, 3});
    QVERIFY(document.store() == " abcd");
    QCOMPARE(document.undo(), (Selection{0, 2}));
    QVERIFY(document.store() == "ab cd");
    QVERIFY(!document.canUndo());
}

void tst_TextDocument::replacingTheTextForgetsTheHistory()
{
    TextDocument document;
    type(document, 0, "typed");
    const std::size_t revision = document.revision();
    document.reset(TextStore("another page"));
    QVERIFY(document.revision() != revision);
    QVERIFY(!document.canUndo());
    QVERIFY(!document.canRedo());
}

void tst_TextDocument::failedAllocationChangesNothing()
{
    TextDocument document;
    document.reset(TextStore(std::string(300000, 'x'), 64));
    document.edit(10, 5, "edit", Kind::Other, {10, 15}, {14, 14});
    int failures = 0;
    for (int n = 1; n <= 3; ++n) {
        TextStoreFaults::failAllocation(n);
        bool failed = false;
        try {
            document.edit(100, 1000, std::string(5000, 'y'), Kind::Other, {}, {});
        } catch (const std::bad_alloc &) {
            failed = true;
        }
        TextStoreFaults::failAllocation(0);
        if (!failed)
            break;
        ++failures;
        QCOMPARE(document.size(), std::size_t(300000 - 1));
        QVERIFY(document.canUndo());
        document.undo(); // still undoes the edit before
        QCOMPARE(document.size(), std::size_t(300000));
        document.redo();
    }
    QVERIFY(failures > 0);
}

QTEST_APPLESS_MAIN(tst_TextDocument)
#include "tst_textdocument.moc"
