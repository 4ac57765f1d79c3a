// SPDX-License-Identifier: MIT
// The editing rules without a view: tables of moves, deletions and commands over text at
// the edges of the character rules, each with the text, caret and selection it must give;
// where a caret may stand; the vertical moves at the first and last line; undo and redo.
// In a case, "|" marks the caret and "^" the other end of the selection; "\n" stands for
// the line break, CR LF, and "\\n" for a lone LF; every other byte is itself.
#include "editing.h"
#include "notation.h"
#include "shown.h"

#include <QTest>

#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>

namespace {

using State = EditingState;

// Runs named commands on an Editing and compares the outcome in the same notation the case was
// written in. A row's first text is parsed into a Fixture, which loads the document and sets the
// selection; run() turns each command into calls on the Editing; notationOf() writes the text,
// caret and anchor back out. Vertical moves take their positions from the monospace geometry, so
// no widget is involved. Caret placement and the capacity limit are checked by slots of their own,
// directly on the Editing and its document.
State parse(std::string_view notation)
{
    return ParseEditingState(notation);
}

// Walks the bytes once and writes each mark before the byte at its offset. A caret between CR and
// LF would be stepped over and leave no mark, so a row that ended there would fail.
QByteArray notationOf(const Editing &editing)
{
    QByteArray out;
    const TextStore &store = editing.document().store();
    const std::string text = store.text(0, store.size());
    // Runs one past the last byte, so that a caret or anchor at the end of the text is written
    // too.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // Without a selection the anchor equals the caret, and only "|" is written.
        if (editing.selectionLength() > 0 && i == editing.anchor())
            out += '^';
        if (i == editing.caret())
            out += '|';
        if (i == text.size())
            break;
        // Tested before the lone LF, and takes two bytes at once. Past the end compare() uses what
        // is left, so a final CR does not match.
        if (text.compare(i, 2, "\r\n") == 0) {
            out += '\n';
            ++i;
        } else if (text[i] == '\n') {
            // Written as a backslash and an n, to keep it apart from the real line break a CR LF
            // gives.
            out += "\\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

// A view that draws every code point one unit wide, and moves pageLines lines a page.
Editing::Geometry monospace(const TextDocument &document, std::size_t pageLines = 2)
{
    // Reads the store anew at each call, so one geometry stays right while commands edit the text.
    // It holds the document by reference and must not outlive it.
    const auto lineText = [&document](std::size_t line) {
        const TextStore &store = document.store();
        const std::size_t start = store.lineStart(line);
        return store.text(start, store.lineEnd(line) - start);
    };
    return {
        [&document, lineText](std::size_t offset) {
            const TextStore &store = document.store();
            const std::size_t line = store.lineOf(offset);
            const std::string text = lineText(line);
            const std::size_t end = offset - store.lineStart(line);
            double x = 0;
            // Counts code points, not bytes: after a four-byte emoji at the line start, offset 4
            // gives x = 1.
            for (std::size_t i = 0; i < end; i += Shown::CodePointLength(text.substr(i)))
                ++x;
            return x;
        },
        [&document, lineText](std::size_t line, double x) {
            const std::string text = lineText(line);
            std::size_t i = 0;
            // The inverse of the function above: x = 2.6 rounds to 3 and passes three code points.
            // A shorter line ends the loop early and gives the end of its text.
            for (double at = 0; i < text.size() && at < std::round(x); ++at)
                i += Shown::CodePointLength(text.substr(i));
            return document.store().lineStart(line) + i;
        },
        pageLines,
    };
}

// One command as a key or the view gives it: "Shift+Ctrl+Left", "Backspace", "type:text"
// (a key a code point), "insert:text" (a paste), "Undo", "SelectAll", "moveTo:offset" (a
// drag of the selection), "select:anchor,caret".
void run(Editing &editing, const QByteArray &command, const Editing::Geometry &geometry)
{
    using Move = Editing::Move;
    using Erase = Editing::Erase;
    static const std::map<QByteArray, Move> moves = {
        {"Left", Move::PreviousChar},
        {"Right", Move::NextChar},
        {"Ctrl+Left", Move::PreviousWord},
        {"Ctrl+Right", Move::NextWord},
        {"Home", Move::LineStart},
        {"End", Move::LineEnd},
        {"Up", Move::PreviousLine},
        {"Down", Move::NextLine},
        {"PgUp", Move::PreviousPage},
        {"PgDown", Move::NextPage},
        {"Ctrl+Home", Move::TextStart},
        {"Ctrl+End", Move::TextEnd},
    };
    static const std::map<QByteArray, Erase> erases = {
        {"Backspace", Erase::PreviousCodePoint},
        {"Delete", Erase::NextCharacter},
        {"Ctrl+Backspace", Erase::PreviousWord},
        {"Ctrl+Delete", Erase::NextWord},
        {"DeleteSelection", Erase::Selection},
    };
    // "Shift+" is honoured for moves only. The erasing commands are looked up by the full name, so
    // "Shift+Delete" ends in the qFatal below.
    const bool select = command.startsWith("Shift+");
    const QByteArray key = select ? command.mid(6) : command;
    if (const auto move = moves.find(key); move != moves.end()) {
        editing.move(move->second, select, geometry);
    } else if (const auto erase = erases.find(command); erase != erases.end()) {
        // erasing() hands back the edit to make, and apply() makes it. With no edit,
        // erasedNothing() still has to be called, because such a key press also forgets the kept
        // column.
        if (const std::optional<Editing::Edit> edit = editing.erasing(erase->second))
            editing.apply(*edit);
        else
            editing.erasedNothing();
    } else if (command.startsWith("type:")) {
        const std::string text = command.mid(5).toStdString();
        // Each code point is an edit of its own, made from the selection as the previous one left
        // it: the first replaces what was selected, the next ones go in at the caret. The Typing
        // kind lets them share one undo step.
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t length = Shown::CodePointLength(text.substr(i));
            const std::string key = text.substr(i, length);
            editing.apply(editing.replacingSelection(key, Editing::EditKind::Typing));
            i += length;
        }
    } else if (command.startsWith("insert:")) {
        // Put in whole, without the Typing kind, so it forms an undo step apart from the typing
        // around it.
        editing.apply(editing.replacingSelection(command.mid(7).toStdString()));
    } else if (command == "Undo") {
        editing.undo();
    } else if (command == "Redo") {
        editing.redo();
    } else if (command == "SelectAll") {
        editing.selectAll();
    } else if (command.startsWith("moveTo:")) {
        // Offsets in commands count bytes, so a line break takes two: in "ab\ncd" the end is 6.
        editing.moveSelectionTo(command.mid(7).toULongLong());
    } else if (command.startsWith("select:")) {
        const QList<QByteArray> ends = command.mid(7).split(',');
        // The anchor comes first and the caret second, as setSelection() takes them.
        editing.setSelection(ends[0].toULongLong(), ends[1].toULongLong());
    } else {
        // Aborts the run, so that a misspelt command cannot pass as one that changes nothing.
        qFatal("unknown command %s", command.constData());
    }
}

// A document with an editing on it, set up from a notation.
struct Fixture
{
    explicit Fixture(const QByteArray &notation)
    {
        const State state =
            parse(std::string_view(notation.constData(), std::size_t(notation.size())));
        // The text has to be in place before the selection is set, since offsets past the end are
        // pulled back to it.
        editing.reset(TextStore(state.text, 4)); // small chunks: every rule reads across them
        editing.setSelection(state.anchor, state.caret);
    }

    // May be called again on the same fixture: text, selection and undo steps carry on from the
    // last call. The :: inside is needed because this member hides the free function of the same
    // name.
    void run(const QList<QByteArray> &commands)
    {
        const Editing::Geometry geometry = monospace(document);
        for (const QByteArray &command : commands)
            ::run(editing, command, geometry);
    }

    // Must stay declared before editing, which is constructed from it; members are built in this
    // order and destroyed in reverse.
    TextDocument document;
    Editing editing{document};
};

} // namespace

class tst_Editing : public QObject
{
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void caretNeverStandsInsideACharacter_data();
    void caretNeverStandsInsideACharacter();
    void editPastTheCapacityChangesNothing();
};

void tst_Editing::commands_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<QByteArray>("after");
    // The parameter types turn the literals into QByteArray, which the columns need; a bare
    // literal would not match them.
    const auto row = [](const char *name,
                        const QByteArray &before,
                        const QList<QByteArray> &commands,
                        const QByteArray &after) {
        QTest::newRow(name) << before << commands << after;
    };
    // Characters over the edges of the rules.
    row("right over a line break", "ab|\ncd", {"Right"}, "ab\n|cd");
    row("left over a line break", "ab\n|cd", {"Left"}, "ab|\ncd");
    row("backspace takes the whole line break", "ab\n|cd", {"Backspace"}, "ab|cd");
    row("delete takes the whole line break", "ab|\ncd", {"Delete"}, "ab|cd");
    row("lone CR is a character", "a|\rb", {"Right", "Right"}, "a\rb|");
    // The "\n" is itself CR LF, so the text holds CR CR LF. The first step passes the lone CR, the
    // second the two bytes of the break.
    row("lone CR before a line break", "a|\r\nb", {"Right", "Right"}, "a\r\n|b");
    row("backspace after a lone CR before a line break",
        "a\r\n|b",
        {"Backspace", "Backspace"},
        "a|b");
    row("emoji past U+FFFF is one step", "|\xF0\x9F\x94\xA5x", {"Right"}, "\xF0\x9F\x94\xA5|x");
    row("emoji back", "\xF0\x9F\x94\xA5|x", {"Left"}, "|\xF0\x9F\x94\xA5x");
    row("backspace takes the whole emoji", "a\xF0\x9F\x94\xA5|", {"Backspace"}, "a|");
    // The literal is split because the a after \xA5 would be read as another hex digit.
    row("delete takes the whole emoji",
        "|\xF0\x9F\x94\xA5"
        "a",
        {"Delete"},
        "|a");
    // The first F0 cannot start a sequence, as another lead byte follows it. The steps are
    // therefore one byte, then four.
    row("emoji after a lone lead byte",
        "|\xF0\xF0\x9F\x94\xA5",
        {"Right", "Right"},
        "\xF0\xF0\x9F\x94\xA5|");
    row("backspace over an emoji after a lone lead byte",
        "\xF0\xF0\x9F\x94\xA5|",
        {"Backspace"},
        "\xF0|");
    // Two people of four bytes each and a three-byte joiner between them: one step of 11 bytes.
    row("family is one character",
        "|\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",
        {"Right"},
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9|");
    // Backspace goes by code point where Delete goes by whole character: the last four bytes go,
    // and the joiner stays before the caret.
    row("backspace takes one person off a family",
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9|",
        {"Backspace"},
        "\xF0\x9F\x91\xA8\xE2\x80\x8D|");
    row("delete takes the whole family",
        "|\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",
        {"Delete"},
        "|");
    // Three regional indicators: the first two pair up, the third stands alone, so two steps reach
    // the end.
    row("flags are a pair each",
        "|\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9",
        {"Right", "Right"},
        "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9|");
    row("backspace takes half a flag",
        "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7|",
        {"Backspace"},
        "\xF0\x9F\x87\xAB|");
    row("delete takes the whole flag", "|\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", {"Delete"}, "|");
    row("letter with its mark is one step", "|e\xCC\x81x", {"Right"}, "e\xCC\x81|x");
    row("backspace takes the mark off its letter", "e\xCC\x81|x", {"Backspace"}, "e|x");
    row("delete takes the letter with its mark", "|e\xCC\x81x", {"Delete"}, "|x");
    // C3 wants a continuation byte and gets x, so it counts as invalid by itself, like FF before
    // it.
    row("each invalid byte is a step", "|\xFF\xC3x", {"Right", "Right"}, "\xFF\xC3|x");
    row("sequence cut short is a byte a step", "\xF0\x9F\x94|", {"Left", "Left"}, "\xF0|\x9F\x94");
    row("backspace takes one invalid byte", "\xF0\x9F\x94|", {"Backspace"}, "\xF0\x9F|");
    // Though well-formed as U+2028, the three bytes are stepped over singly: Right passes E2, then
    // Delete takes 80 alone.
    row("line separator bytes are placeholders", "|\xE2\x80\xA8", {"Right", "Delete"}, "\xE2|\xA8");
    // A leading consonant, a vowel and a final consonant of three bytes each, passed as one step
    // of 9 bytes.
    row("Hangul syllable of jamo is one step",
        "|\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8x",
        {"Right"},
        "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8|x");
    row("backspace takes the last jamo",
        "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8|",
        {"Backspace"},
        "\xE1\x84\x80\xE1\x85\xA1|");
    row("delete takes the whole syllable",
        "|\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8",
        {"Delete"},
        "|");
    // Deletions that join the bytes either side into one character.
    row("delete that makes a line break leaves the caret before it",
        "a\r|X\\nb",
        {"Delete"},
        "a|\nb");
    // With X gone the caret would be at offset 2, between CR and LF. These are now one break, so
    // it moves back to offset 1.
    row("backspace that makes a line break leaves the caret before it",
        "a\rX|\\nb",
        {"Backspace"},
        "a|\nb");
    // Redo has to apply the same correction as the first deletion did.
    row("redo that makes a line break", "a\rX|\\nb", {"Backspace", "Undo", "Redo"}, "a|\nb");
    // Removing A brings D4 and 9F together as one two-byte letter, so offset 1 is inside it and
    // the caret goes to 0.
    row("delete that makes a letter leaves the caret before it",
        "\xD4|A\x9F",
        {"Delete"},
        "|\xD4\x9F");
    row("backspace that makes a letter leaves the caret before it",
        "\xD4"
        "A|\x9F",
        {"Backspace"},
        "|\xD4\x9F");
    row("nothing to delete at the ends", "|ab", {"Backspace", "Ctrl+Backspace", "Left"}, "|ab");
    row("nothing to delete at the end", "ab|", {"Delete", "Ctrl+Delete", "Right"}, "ab|");
    // Words.
    row("word right", "|foo bar", {"Ctrl+Right"}, "foo |bar");
    row("word left", "foo bar|", {"Ctrl+Left"}, "foo |bar");
    row("word right over a line break", "foo|\nbar", {"Ctrl+Right"}, "foo\n|bar");
    row("ctrl+backspace takes the word", "foo bar|", {"Ctrl+Backspace"}, "foo |");
    row("ctrl+delete takes the word and its space", "|foo bar", {"Ctrl+Delete"}, "|bar");
    row("ctrl+backspace at a line start takes the break",
        "foo\n|bar",
        {"Ctrl+Backspace"},
        "foo|bar");
    row("shift+ctrl+right selects a word", "|foo bar", {"Shift+Ctrl+Right"}, "^foo |bar");
    // Selections.
    row("left leaves a selection at its start", "a^bc|d", {"Left"}, "a|bcd");
    // The selection is only given up: the caret goes from 1 to its end at 3, not one step on to 2.
    row("right leaves a selection at its end", "a|bc^d", {"Right"}, "abc|d");
    row("shift extends", "a^b|cd", {"Shift+Right", "Shift+Right"}, "a^bcd|");
    // The caret goes from 2 to 1, where nothing is selected, and on to 0; the anchor stays at 1
    // throughout.
    row("shift back past the anchor", "a^b|cd", {"Shift+Left", "Shift+Left"}, "|a^bcd");
    row("backspace takes the selection", "a^bc|d", {"Backspace"}, "a|d");
    row("delete takes the selection", "a|bc^d", {"Delete"}, "a|d");
    row("ctrl+backspace takes only the selection", "foo b^a|r", {"Ctrl+Backspace"}, "foo b|r");
    row("typing replaces the selection", "a^bc|d", {"type:X"}, "aX|d");
    row("select all", "ab|\ncd", {"SelectAll"}, "^ab\ncd|");
    row("select all, then type", "ab|\ncd", {"SelectAll", "type:x"}, "x|");
    row("delete selection", "a^b\nc|d", {"DeleteSelection"}, "a|d");
    row("delete no selection", "ab|cd", {"DeleteSelection"}, "ab|cd");
    // Lines and the text.
    row("home and end", "ab\nc|d\nef", {"Home", "Shift+End"}, "ab\n^cd|\nef");
    row("text start and end", "ab\nc|d\nef", {"Ctrl+End", "Shift+Ctrl+Home"}, "|ab\ncd\nef^");
    row("up on the first line goes to its start", "ab|c\nde", {"Up"}, "|abc\nde");
    row("shift+up on the first line selects to its start", "ab|c\nde", {"Shift+Up"}, "|ab^c\nde");
    row("down on the last line goes to its end", "abc\nd|e", {"Down"}, "abc\nde|");
    row("shift+down on the last line selects to its end", "abc\nd|e", {"Shift+Down"}, "abc\nd^e|");
    row("page up on the first line", "ab|c\nde", {"PgUp"}, "|abc\nde");
    row("page down on the last line", "abc\nd|e", {"PgDown"}, "abc\nde|");
    row("down keeps the column", "ab|c\nxyz", {"Down"}, "abc\nxy|z");
    // Column 3 is remembered while the caret stands at the end of "x", and is used again on the
    // longer line.
    row("column kept over a short line", "abc|\nx\nabcd", {"Down", "Down"}, "abc\nx\nabc|d");
    row("column kept back up", "abc|\nx\nabcd", {"Down", "Up"}, "abc|\nx\nabcd");
    // The second Down finds no further line and goes to the end of the text, yet column 2 survives
    // for the Up.
    row("column kept past the last line", "ab|c\nx", {"Down", "Down", "Up"}, "ab|c\nx");
    row("column counts characters past U+FFFF",
        "\xF0\x9F\x94\xA5|a\nxyz",
        {"Down"},
        "\xF0\x9F\x94\xA5"
        "a\nx|yz");
    row("page down moves a page", "a|b\ncd\nef\ngh", {"PgDown"}, "ab\ncd\ne|f\ngh");
    // With fewer lines left than a page the caret stops on the last one and keeps its column; only
    // a move that starts on that line goes to its end.
    row("page down short of a page", "a|b\ncd", {"PgDown"}, "ab\nc|d");
    row("page up with shift", "ab\ncd\ne|f", {"Shift+PgUp"}, "a|b\ncd\ne^f");
    row("a horizontal move forgets the column",
        "abc|\nx\nabcd",
        {"Down", "Left", "Down"},
        "abc\nx\n|abcd");
    // The caret is in column 8 after SelectAll, so Up ends after "wxyz". Had column 2 been kept,
    // it would stand after "wx".
    row("select all forgets the column",
        "ab|cd\nwxyz\nabcdefgh",
        {"Down", "SelectAll", "Up"},
        "abcd\nwxyz|\nabcdefgh");
    row("a delete that takes nothing forgets the column too",
        "abcd|\nx",
        {"Down", "Delete", "Up"},
        "a|bcd\nx");
    // Typing z leaves the caret in column 2, and Down uses that rather than the 4 it started from.
    row("an edit forgets the column",
        "abcd|\nx\nabcd",
        {"Down", "type:z", "Down"},
        "abcd\nxz\nab|cd");
    // Undo and redo.
    row("undo puts the caret after the text put back, then typing goes there",
        "hello|",
        {"Backspace", "Undo", "type:X"},
        "helloX|");
    row("a backspace run is one step",
        "hello|",
        {"Backspace", "Backspace", "Backspace", "Undo"},
        "hello|");
    // The caret goes after the text put back, at 2, not to where it stood before the deletions.
    row("a delete run is one step", "|hello", {"Delete", "Delete", "Undo"}, "he|llo");
    row("redo puts the caret after the text put in", "|", {"type:abc", "Undo", "Redo"}, "abc|");
    row("undo leaves nothing selected", "a^bc|d", {"type:X", "Undo"}, "abc|d");
    row("typing is one step", "|", {"type:abc", "Undo"}, "|");
    // Left and Right bring the caret back to the same offset, yet c starts a new step: the move
    // itself ends the run, not a change of place.
    row("a move ends the typing step", "|", {"type:ab", "Left", "Right", "type:c", "Undo"}, "ab|");
    row("typing elsewhere is a step of its own",
        "|",
        {"type:ab", "select:0,0", "type:c", "Undo"},
        "|ab");
    // Three steps: "ab", "cd" and "e". Two undos take the last two.
    row("a paste is a step of its own",
        "|",
        {"type:ab", "insert:cd", "type:e", "Undo", "Undo"},
        "ab|");
    row("typing after a backspace run is its own step",
        "abc|",
        {"Backspace", "type:X", "Undo"},
        "ab|");
    row("undo with nothing to undo", "ab|c", {"Undo", "Redo"}, "ab|c");
    // Moving the selection by drag and drop.
    row("drag forwards", "^ab|cdef", {"moveTo:5"}, "cde^ab|f");
    // The target counts in the text before the move. In the row above, 5 lies between e and f and
    // becomes 3 once "ab" is taken out; here it lies before the selection and needs no shift.
    row("drag backwards", "abc^de|f", {"moveTo:1"}, "a^de|bcf");
    row("drag over a line break", "^ab|\ncd", {"moveTo:6"}, "\ncd^ab|");
    // 2 lies inside the selection, 1 and 3 are its two edges; all of them leave text and selection
    // alone.
    row("drag onto itself moves nothing", "a^bc|d", {"moveTo:2", "moveTo:1", "moveTo:3"}, "a^bc|d");
    // The lone LF lands behind the CR and forms a break with it. A selection from 1 would start
    // inside that break, so it is widened to 0.
    row("drag that makes a line break selects all of it", "\rab^\\n|", {"moveTo:1"}, "^\n|ab");
    row("drag is one step", "^ab|cdef", {"moveTo:5", "Undo"}, "ab|cdef");
}

void tst_Editing::commands()
{
    QFETCH(QByteArray, before);
    QFETCH(QList<QByteArray>, commands);
    QFETCH(QByteArray, after);
    Fixture fixture(before);
    fixture.run(commands);
    QCOMPARE(notationOf(fixture.editing), after);
}

void tst_Editing::caretNeverStandsInsideACharacter_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("expected");
    const auto row = [](const char *name, const QByteArray &text, int offset, int expected) {
        QTest::newRow(name) << text << offset << expected;
    };
    row("inside an emoji", "a\xF0\x9F\x94\xA5", 3, 1);
    row("inside an emoji, last byte", "a\xF0\x9F\x94\xA5", 4, 1);
    row("after an emoji", "a\xF0\x9F\x94\xA5", 5, 5);
    row("inside a two-byte letter", "\xC3\xA9", 1, 0);
    row("between CR and LF", "ab\r\ncd", 3, 2);
    row("between CR and LF at the end", "ab\r\n", 3, 2);
    // Offset 2 is between the lone CR and the break, not inside the break, so it stands.
    row("lone CR then LF of a break", "a\r\r\n", 2, 2);
    row("past the end", "ab", 9, 2);
    // An incomplete sequence is no character, so each of its bytes has a place for the caret
    // beside it.
    row("inside a sequence cut short", "\xF0\x9F\x94", 2, 2);
    row("stray continuation byte", "a\xA5", 1, 1);
    row("inside line separator bytes", "\xE2\x80\xA8", 1, 1);
    row("inside encoded surrogate bytes", "\xED\xB4\xA5", 2, 2);
    // Snapping goes to whole code points, not whole characters: the caret may stand here though
    // Right passes letter and mark together, and Backspace needs this place after taking off a
    // mark.
    row("between a letter and its mark", "e\xCC\x81", 1, 1);
    row("inside a mark", "e\xCC\x81", 2, 1);
}

void tst_Editing::caretNeverStandsInsideACharacter()
{
    QFETCH(QByteArray, text);
    QFETCH(int, offset);
    QFETCH(int, expected);
    TextDocument document;
    Editing editing(document);
    editing.reset(TextStore(text.toStdString(), 2));
    QCOMPARE(editing.snapped(std::size_t(offset)), std::size_t(expected));
    // Setting the selection has to apply the same rule as snapped() to both of its ends.
    editing.setSelection(std::size_t(offset), std::size_t(offset));
    QCOMPARE(editing.caret(), std::size_t(expected));
    QCOMPARE(editing.anchor(), std::size_t(expected));
}

void tst_Editing::editPastTheCapacityChangesNothing()
{
    Fixture fixture("a^b|");
    fixture.document.setCapacity(3);
    // Replacing b would give "aXYZ", 4 bytes against a capacity of 3. The check after it shows
    // that the selected b is neither deleted nor deselected.
    QVERIFY_THROWS_EXCEPTION(std::length_error, fixture.run({"insert:XYZ"}));
    QCOMPARE(notationOf(fixture.editing), QByteArray("a^b|"));
    // The same fixture goes on working after the exception: "aX" fits.
    fixture.run({"type:X"});
    QCOMPARE(notationOf(fixture.editing), QByteArray("aX|"));
    // A final line break is not counted, but moved to the front it is.
    Fixture moving("ab^\n|");
    // The text is 4 bytes with its final CR LF, so it fits a capacity of 2 only while that break
    // is last. In front of "ab" all 4 would count.
    moving.document.setCapacity(2);
    QVERIFY_THROWS_EXCEPTION(std::length_error, moving.run({"moveTo:0"}));
    QCOMPARE(notationOf(moving.editing), QByteArray("ab^\n|"));
    // A refused move must not leave a step to undo either, not even for the half that takes the
    // text out.
    QVERIFY(!moving.document.canUndo());
}

// Creates no application object at all, so nothing tested here may depend on one.
QTEST_APPLESS_MAIN(tst_Editing)
#include "tst_editing.moc"
