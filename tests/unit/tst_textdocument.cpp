// SPDX-License-Identifier: MIT
// The editing area's text with its history, without a window: what undo and redo give
// back and where they leave the caret, how typing and deletions are grouped, that the
// history shares the text, the capacity, and that a failed allocation changes nothing.
#include "textdocument.h"

#include <QTest>

#include <new>
#include <stdexcept>

using Kind = TextDocument::EditKind;
using Change = TextDocument::Change;

Q_DECLARE_METATYPE(Kind)

class tst_TextDocument : public QObject
{
    Q_OBJECT

private slots:
    void typingIsOneStepUntilTheCaretMoves();
    void undoAndRedoPutTheCaretAfterTheText();
    void runsOfDeletionsAreOneStep();
    void moveIsOneStep();
    void replacingTheTextForgetsTheHistory();
    void historySharesTheText();
    void listenersAreToldWhatChanged();
    void eachChangeToldTurnsTheOldTextIntoTheNew();
    void capacityHoldsForEdits_data();
    void capacityHoldsForEdits();
    void failedAllocationChangesNothing_data();
    void failedAllocationChangesNothing();
};

namespace {

// Types text one byte at a time at offset, as keys do.
void type(TextDocument &document, std::size_t offset, std::string_view text)
{
    for (const char c : text)
        document.edit(offset++, 0, std::string_view(&c, 1), Kind::Typing);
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
    QCOMPARE(document.undo(), std::size_t(1));
    QVERIFY(document.store() == "abcde");
    QCOMPARE(document.undo(), std::size_t(3));
    QVERIFY(document.store() == "abc");
    QCOMPARE(document.undo(), std::size_t(0));
    QVERIFY(document.store() == "");
    QVERIFY(!document.canUndo());
}

void tst_TextDocument::undoAndRedoPutTheCaretAfterTheText()
{
    TextDocument document;
    document.reset(TextStore("one two three"));
    document.edit(4, 4, "", Kind::Other);
    document.edit(0, 3, "ONE!", Kind::Other);
    QVERIFY(document.store() == "ONE! three");
    QCOMPARE(document.undo(), std::size_t(3)); // after "one", put back
    QCOMPARE(document.undo(), std::size_t(8)); // after "two ", put back
    QVERIFY(document.store() == "one two three");
    QCOMPARE(document.redo(), std::size_t(4)); // where "two " was
    QCOMPARE(document.redo(), std::size_t(4)); // after "ONE!"
    QVERIFY(document.store() == "ONE! three");
    QCOMPARE(document.undo(), std::size_t(3));
    document.edit(0, 0, "x", Kind::Other); // a new edit ends what redo had
    QVERIFY(!document.canRedo());
}

void tst_TextDocument::runsOfDeletionsAreOneStep()
{
    TextDocument document;
    document.reset(TextStore("abcdef"));
    document.edit(3, 1, "", Kind::Backspace); // from after the d: the d, then the c
    document.edit(2, 1, "", Kind::Backspace);
    document.edit(2, 1, "", Kind::Delete); // another kind: a step of its own
    document.edit(2, 1, "", Kind::Delete);
    QVERIFY(document.store() == "ab");
    QCOMPARE(document.undo(), std::size_t(4));
    QVERIFY(document.store() == "abef");
    QCOMPARE(document.undo(), std::size_t(4));
    QVERIFY(document.store() == "abcdef");
    QVERIFY(!document.canUndo());
    document.redo();
    document.closeStep(); // the caret moved: the next deletion starts a new step
    document.edit(1, 1, "", Kind::Backspace);
    document.undo();
    QVERIFY(document.store() == "abef");
}

void tst_TextDocument::moveIsOneStep()
{
    TextDocument document;
    document.reset(TextStore("ab cd"));
    QCOMPARE(document.move(0, 2, 5), std::size_t(3));
    QVERIFY(document.store() == " cdab");
    QCOMPARE(document.move(3, 2, 0), std::size_t(0));
    QVERIFY(document.store() == "ab cd");
    document.undo();
    QCOMPARE(document.undo(), std::size_t(2));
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

void tst_TextDocument::historySharesTheText()
{
    // Deleting a whole text and undoing it gives back the very chunks: no byte of the
    // text was copied into the history or back.
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line of text " + std::to_string(i) + "\r\n";
    TextDocument document;
    document.reset(TextStore(text, 1024));
    const TextStore before = document.store();
    document.edit(0, document.size(), "", Kind::Other);
    QCOMPARE(document.size(), std::size_t(0));
    document.undo();
    QVERIFY(document.store() == text);
    QCOMPARE(document.store().sharedChunkCount(), document.store().chunkCount());
    document.redo();
    document.undo();
    QVERIFY(document.store() == text);
    QCOMPARE(document.store().sharedChunkCount(), document.store().chunkCount());

    // The middle of it, cut and put back, shares all but the chunks at its ends.
    document.edit(5000, 300000, "", Kind::Other);
    document.undo();
    QVERIFY(document.store() == text);
    QVERIFY(document.store().sharedChunkCount() + 4 >= document.store().chunkCount());
}

void tst_TextDocument::listenersAreToldWhatChanged()
{
    TextDocument document;
    document.reset(TextStore("ab\r\ncd\r\nef"));
    std::vector<Change> told;
    document.listen([&](const Change &change) { told.push_back(change); });
    document.edit(4, 1, "X", Kind::Other);
    document.edit(5, 3, "", Kind::Other); // joins lines 1 and 2
    document.undo();
    QCOMPARE(told.size(), std::size_t(3));
    auto same = [](const Change &a, const Change &b) {
        return a.offset == b.offset && a.removed == b.removed && a.inserted == b.inserted &&
               a.firstLine == b.firstLine && a.lines == b.lines && a.linesAfter == b.linesAfter;
    };
    QVERIFY(same(told[0], {4, 1, 1, 1, 3, 3}));
    QVERIFY(same(told[1], {5, 3, 0, 1, 3, 2}));
    QVERIFY(same(told[2], {5, 0, 3, 1, 2, 3}));
}

void tst_TextDocument::eachChangeToldTurnsTheOldTextIntoTheNew()
{
    // What listeners are told is all they need to follow the text: each change, the
    // removed bytes included, applied to the text before it gives the text after it.
    TextDocument document;
    document.reset(TextStore("one\r\ntwo\r\nthree"));
    std::string before = document.store().text();
    int told = 0;
    document.listen([&](const Change &change) {
        ++told;
        QVERIFY(change.removedText != nullptr);
        QCOMPARE(change.removedText->text(), before.substr(change.offset, change.removed));
        const std::string after = document.store().text();
        QCOMPARE(before.substr(0, change.offset) + after.substr(change.offset, change.inserted) +
                     before.substr(change.offset + change.removed),
                 after);
        QCOMPARE(change.lines, TextStore(before).lineCount());
        QCOMPARE(change.linesAfter, document.store().lineCount());
        before = after;
    });
    document.edit(3, 0, "x", Kind::Typing);
    document.edit(4, 0, "y", Kind::Typing); // grows the step before
    document.edit(0, 2, "", Kind::Backspace);
    document.move(0, 3, 12); // a step of two edits, forwards
    document.move(10, 4, 1); // and backwards, over a line break
    document.undo();
    document.undo();
    document.redo();
    document.undo();
    document.undo();
    document.undo();
    document.reset(TextStore("new"));
    QCOMPARE(told, 12);
}

void tst_TextDocument::capacityHoldsForEdits_data()
{
    // Capacity 10, counted without a final line break.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("fits");
    QTest::newRow("up to it") << QByteArray("012345678") << 9 << 0 << QByteArray("9") << true;
    QTest::newRow("one past it") << QByteArray("0123456789") << 10 << 0 << QByteArray("x") << false;
    QTest::newRow("a final break is not counted")
        << QByteArray("0123456789") << 10 << 0 << QByteArray("\r\n") << true;
    QTest::newRow("a break that becomes final")
        << QByteArray("0123456789\r") << 11 << 0 << QByteArray("\n") << true;
    QTest::newRow("a break not at the end is counted")
        << QByteArray("0123456789") << 0 << 0 << QByteArray("\r\n") << false;
    QTest::newRow("past it by replacing")
        << QByteArray("0123456789") << 2 << 2 << QByteArray("abc") << false;
    QTest::newRow("the same size over a full text")
        << QByteArray("0123456789") << 2 << 3 << QByteArray("abc") << true;
    QTest::newRow("typing before a final break")
        << QByteArray("012345678\r\n") << 9 << 0 << QByteArray("9") << true;
}

void tst_TextDocument::capacityHoldsForEdits()
{
    QFETCH(QByteArray, text);
    QFETCH(int, offset);
    QFETCH(int, length);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, fits);
    TextDocument document;
    document.setCapacity(10);
    document.reset(TextStore(text.toStdString()));
    const std::string edit = bytes.toStdString();
    QCOMPARE(document.fits(std::size_t(offset), std::size_t(length), edit), fits);
    if (fits) {
        document.edit(std::size_t(offset), std::size_t(length), edit, Kind::Typing);
        QVERIFY(document.canUndo());
        return;
    }
    const std::size_t revision = document.revision();
    QVERIFY_THROWS_EXCEPTION(
        std::length_error,
        document.edit(std::size_t(offset), std::size_t(length), edit, Kind::Typing));
    QVERIFY(document.store() == text.toStdString());
    QVERIFY(!document.canUndo());
    QCOMPARE(document.revision(), revision);
}

void tst_TextDocument::failedAllocationChangesNothing_data()
{
    QTest::addColumn<QString>("operation");
    for (const char *operation :
         {"edit", "typing joined", "backspace joined", "delete joined", "move", "undo", "redo"})
        QTest::newRow(operation) << QString::fromLatin1(operation);
}

void tst_TextDocument::failedAllocationChangesNothing()
{
    // Each allocation in turn fails, until the operation goes through: every failure must
    // leave the text, the history, the revision and the listeners as they were.
    QFETCH(QString, operation);
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "some text " + std::to_string(i) + "\r\n";
    auto prepared = [&] {
        auto document = std::make_unique<TextDocument>();
        document->reset(TextStore(text, 64));
        document->edit(10, 5, "edit", Kind::Other);
        document->edit(20, 0, "t", Kind::Typing);
        document->edit(40, 1, "", Kind::Backspace);
        document->edit(60, 1, "", Kind::Delete);
        if (operation == QLatin1String("edit") || operation == QLatin1String("move"))
            document->closeStep();
        if (operation == QLatin1String("redo"))
            document->undo();
        return document;
    };
    auto run = [&](TextDocument &document) {
        if (operation == QLatin1String("edit"))
            document.edit(100, 30000, std::string(5000, 'y'), Kind::Other);
        else if (operation == QLatin1String("typing joined"))
            document.edit(21, 0, std::string(3000, 'y'), Kind::Typing);
        else if (operation == QLatin1String("backspace joined"))
            document.edit(39, 1, "", Kind::Backspace);
        else if (operation == QLatin1String("delete joined"))
            document.edit(60, 1, "", Kind::Delete);
        else if (operation == QLatin1String("move"))
            document.move(100, 20000, 40000);
        else if (operation == QLatin1String("undo"))
            document.undo();
        else
            document.redo();
    };
    int failures = 0;
    for (int n = 1;; ++n) {
        const auto document = prepared();
        int told = 0;
        document->listen([&](const Change &) { ++told; });
        const std::string before = document->store().text();
        const std::size_t revision = document->revision();
        const bool couldUndo = document->canUndo();
        const bool couldRedo = document->canRedo();
        TextStoreFaults::failAllocation(n);
        bool failed = false;
        try {
            run(*document);
        } catch (const std::bad_alloc &) {
            failed = true;
        }
        TextStoreFaults::failAllocation(0);
        if (!failed)
            break;
        ++failures;
        QVERIFY(document->store() == before);
        QCOMPARE(document->revision(), revision);
        QCOMPARE(told, 0);
        QCOMPARE(document->canUndo(), couldUndo);
        QCOMPARE(document->canRedo(), couldRedo);
        // What the history held still takes the text back to where it started.
        while (document->canUndo())
            document->undo();
        QVERIFY(document->store() == text);
    }
    QVERIFY(failures > 0);
}

QTEST_APPLESS_MAIN(tst_TextDocument)
#include "tst_textdocument.moc"
