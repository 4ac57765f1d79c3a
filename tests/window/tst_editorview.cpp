// SPDX-License-Identifier: MIT
// The editing view against tables of keys and mouse actions, each with the text, caret
// and selection it must give. In a case, "|" marks the caret and "^" the other end of the
// selection; "\n" stands for the line break, CR LF.
#include "boundaries.h"
#include "bytemapping.h"
#include "differential.h"
#include "editorview.h"
#include "fixtures.h"
#include "notation.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <random>

namespace {

using State = EditingState;

State parse(std::string_view notation)
{
    return ParseEditingState(notation);
}

// The way back from parse, so that a failing row prints text, caret and selection in one string. A
// CR LF and a lone LF both come out as "\n". A caret between CR and LF gets no "|" at all, which
// makes the comparison fail.
std::string notationOf(const EditorView &view)
{
    std::string out;
    const std::string text = view.text();
    // Runs up to and including the size of the text, since a mark may stand after the last byte;
    // the break below leaves the loop before that offset is read as a character.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (view.selectionLength() > 0 && i == view.anchor())
            out += '^';
        if (i == view.caret())
            out += '|';
        if (i == text.size())
            break;
        // Near the end compare looks at fewer than two bytes, so a CR that ends the text does not
        // match and is copied as it is, like a lone CR elsewhere.
        if (text.compare(i, 2, "\r\n") == 0) {
            out += '\n';
            // Skips the LF as well, the loop's own step having been for the CR.
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A shown, focused view with a text in it.
struct ViewFixture
{
    // The window is shown and active before it gets the focus and the text, so the tests start
    // from the state a user types in.
    explicit ViewFixture(const std::string &notation)
    {
        view.resize(400, 300);
        view.show();
        view.activateWindow();
        // A QVERIFY here would return from the constructor alone, and the test would go on with a
        // view that is not active. The exception stops the test instead.
        if (!QTest::qWaitForWindowActive(&view))
            throw std::runtime_error("the view did not become active");
        view.setFocus();
        const State state = parse(notation);
        view.setText(TextStore(state.text));
        // Comes after setText, which puts the caret back at 0 and would undo a selection made
        // before it.
        view.setSelection(state.anchor, state.caret);
    }

    // "Ctrl+Right", "Shift+End", ... or "type:text".
    void press(const QString &key)
    {
        // What follows the five characters of the prefix is taken as it stands, spaces included:
        // "type: two three" starts by typing a space.
        if (key.startsWith(QLatin1String("type:"))) {
            // As a keyboard layout delivers them: a key event per character, carrying
            // its text (a pair of UTF-16 units for a character past U+FFFF).
            for (const char32_t c : key.mid(5).toUcs4()) {
                // The key code is 0, so the text of the event is all that tells the view what was
                // typed.
                QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(&c, 1));
                QApplication::sendEvent(&view, &typed);
            }
            return;
        }
        // Reads the portable key names, which do not depend on the language of the desktop, and
        // uses the first combination of the sequence.
        const QKeyCombination combination = QKeySequence::fromString(key)[0];
        QTest::keyClick(&view, combination.key(), combination.keyboardModifiers());
    }

    // The middle of the caret's height at that offset, in the viewport's coordinates. For an
    // offset scrolled out of view the point lies outside the viewport.
    QPoint pointOf(std::size_t offset) const { return view.caretRect(offset).center(); }

    EditorView view;
};

// What a widget repaints, as the paint events it gets say.
class PaintRecorder : public QObject
{
public:
    // Recording starts here, so whatever was painted before the recorder was made is not counted.
    // One recorder watches one widget: the viewport and each scroll bar need their own.
    explicit PaintRecorder(QWidget *widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
    }

    // The union of the regions of the paint events seen, in the widget's own coordinates.
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(event)->region();
            ++paints;
        }
        // False lets the event go on to the widget, which still paints itself as usual.
        return false;
    }

private:
    QWidget *m_widget;
};

} // namespace

class TestEditorView : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void typingIsOneUndoStepAndRedoGivesItBack();
    void programReplacementIsNoEditAndForgetsHistory();
    void editsAreReported();
    void tabIsNeverText();
    void arrowsMoveAsQtsControlInEveryDirection_data();
    void arrowsMoveAsQtsControlInEveryDirection();
    void mouse_data();
    void mouse();
    void dragSelects();
    void copyAndPasteKeepEveryByte();
    void dropFromAnotherProgramInsertsAndSelects();
    void wheelScrollsLinesAndWithShiftPages();
    void contextMenuOffersTheEditCommands();
    void shiftF10OpensTheContextMenuAtTheCaret();
    void inputMethodComposesAtTheCaret();
    void screenReadersReadTheText();
    void randomKeysAndClicksKeepCaretAndTextSound();
    void repaintLaysNothingOutAgain();
    void keystrokeRepaintsOnlyWhatItChanged_data();
    void keystrokeRepaintsOnlyWhatItChanged();
    void horizontalRangeFollowsTheWidestLineInView();
    void dragPastTheEdgeKeepsSelectingWords();
    void tabsInALongLineStopFromTheLineStart_data();
    void tabsInALongLineStopFromTheLineStart();
    void longWordIsOneWord_data();
    void longWordIsOneWord();
    void longLineLaysOutOnlyWhatIsInView_data();
    void longLineLaysOutOnlyWhatIsInView();
    void caretStaysInViewAtTheEndOfALongLine();
    void typingAtAnEdgeScrollsOnlyNowAndThen();
    void caretStaysInViewInALineWiderThanTheScrollBarCounts();
    void layoutsKeptAcrossEditsShowTheTextAsItIs();
    void longLineKeepsEveryCharacterWhole_data();
    void longLineKeepsEveryCharacterWhole();
    void typingAlongALongLineLaysOutOnlyThePieceTypedIn();
    void longLineLayoutsKeptAcrossEditsShowTheTextAsItIs();
    void noCommandIsACharacterKey();
};

// Each row gives a start in the notation, the keys pressed in turn and the state at the end. The
// states in between are not compared, so a row with several keys is built so that a wrong step
// shows in the last one.
void TestEditorView::keys_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("after");
    auto row = [](const char *name, const char *before, QStringList keys, const char *after) {
        QTest::newRow(name) << QString::fromUtf8(before) << keys << QString::fromUtf8(after);
    };
    row("right", "ab|c", {"Right"}, "abc|");
    row("left", "ab|c", {"Left"}, "a|bc");
    // One press takes the caret from byte 2 to byte 4, over CR and LF together.
    row("right over a line break", "ab|\ncd", {"Right"}, "ab\n|cd");
    row("left over a line break", "ab\n|cd", {"Left"}, "ab|\ncd");
    row("right at the end", "ab|", {"Right"}, "ab|");
    // The letter is one byte and the mark U+0301 two; the caret goes from 0 to 3 and does not stop
    // between them.
    row("combining mark is one step", "|e\xcc\x81x", {"Right"}, "e\xcc\x81|x");
    row("placeholder is one step",
        "|\xff\xfe"
        "A",
        {"Right"},
        "\xff|\xfe"
        "A");
    // CR is joined to what follows when that is LF, and here it is "A": the caret goes from 0 to
    // 1.
    row("lone CR is one step", "|\rA", {"Right"}, "\r|A");
    row("pair is one step",
        "|a\xf0\x9f\x98\x80"
        "b",
        {"Right", "Right"},
        "a\xf0\x9f\x98\x80|b");
    // The stop is the start of the next word, with the space already passed: from 0 to 4, not to
    // 3.
    row("word right", "|foo bar", {"Ctrl+Right"}, "foo |bar");
    row("word left", "foo bar|", {"Ctrl+Left"}, "foo |bar");
    // A run of separators is a stop of its own. If one press took "ab--" together, the second
    // would reach the "e".
    row("word right stops at separators", "|ab--cd e", {"Ctrl+Right", "Ctrl+Right"}, "ab--|cd e");
    // The flag is two characters of four bytes each, the family two of four bytes with a
    // three-byte joiner between them: the caret goes from 0 to 8 and then to 19.
    row("right over a flag and a family",
        "|\xf0\x9f\x87\xab\xf0\x9f\x87\xb7\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9x",
        {"Right", "Right"},
        "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9|x");
    row("end", "ab|cd\nef", {"End"}, "abcd|\nef");
    row("home", "ab|cd\nef", {"Home"}, "|abcd\nef");
    row("down keeps the column", "a|bc\nxyz", {"Down"}, "abc\nx|yz");
    // The column aimed at outlives a line too short for it: the caret starts at column 3, has to
    // stop at column 1 after "x", and is back at column 3 on the line below.
    row("down through a short line", "abc|\nx\nabcd", {"Down", "Down"}, "abc\nx\nabc|d");
    // The first press keeps column 1 and reaches "c|d". The second has no line to go to and takes
    // the caret to the end of the line.
    row("down on the last line goes to its end", "a|b\ncd", {"Down", "Down"}, "ab\ncd|");
    row("up on the first line goes to its start", "a|b\ncd", {"Up"}, "|ab\ncd");
    row("shift down on the last line selects to its end", "a|b", {"Shift+Down"}, "a^b|");
    row("shift up on the first line selects to its start", "a|b", {"Shift+Up"}, "|a^b");
    // With fewer lines below than a page holds, the move stops at the last line and keeps its
    // column; the next row shows that a further press goes to the end.
    row("page down to the last line", "a|b\ncd", {"PgDown"}, "ab\nc|d");
    row("page down on the last line", "ab\nc|d", {"PgDown"}, "ab\ncd|");
    row("page up on the first line", "a|b\ncd", {"PgUp"}, "|ab\ncd");
    row("text end", "|ab\ncd", {"Ctrl+End"}, "ab\ncd|");
    row("text start", "ab\nc|d", {"Ctrl+Home"}, "|ab\ncd");
    row("select right", "a|bc", {"Shift+Right"}, "a^b|c");
    row("select to text end", "a|b\ncd", {"Ctrl+Shift+End"}, "a^b\ncd|");
    row("select word left", "foo bar|", {"Ctrl+Shift+Left"}, "foo |bar^");
    row("select down", "a|bc\nxyz", {"Shift+Down"}, "a^bc\nx|yz");
    // The key drops the selection and goes no further: the caret moves from 1 to the selection's
    // end at 3, not to 2. Left does the same towards the start.
    row("right leaves a selection at its end", "a|bc^d", {"Right"}, "abc|d");
    row("left leaves a selection at its start", "a^bc|d", {"Left"}, "a|bcd");
    // Down starts from the caret, not from either end by rule: column 2 on the first line gives
    // column 2 on the second.
    row("down drops a selection", "a^b|c\nxyz", {"Down"}, "abc\nxy|z");
    // The anchor goes to the start and the caret to the end, wherever the caret was.
    row("select all", "a|bc", {"Ctrl+A"}, "^abc|");
    row("type", "a|c", {"type:b"}, "ab|c");
    row("type over a selection", "a^bc|d", {"type:X"}, "aX|d");
    row("type beyond ASCII", "|", {"type:\xc3\xa9\xe2\x82\xac"}, "\xc3\xa9\xe2\x82\xac|");
    row("enter", "ab|cd", {"Return"}, "ab\n|cd");
    row("shift enter is enter", "ab|cd", {"Shift+Return"}, "ab\n|cd");
    row("backspace", "ab|c", {"Backspace"}, "a|c");
    row("backspace joins lines", "ab\n|c", {"Backspace"}, "ab|c");
    // Backspace takes back the last character typed, here the two-byte mark alone. Delete, a few
    // rows down, takes the letter with its mark, three bytes at once.
    row("backspace takes a mark off its letter", "e\xcc\x81|", {"Backspace"}, "e|");
    row("backspace takes a whole pair", "a\xf0\x9f\x98\x80|", {"Backspace"}, "a|");
    row("backspace a placeholder", "a\xff|", {"Backspace"}, "a|");
    row("backspace at the start", "|ab", {"Backspace"}, "|ab");
    row("backspace a selection", "a^bc|d", {"Backspace"}, "a|d");
    row("delete", "a|bc", {"Delete"}, "a|c");
    row("delete joins lines", "ab|\ncd", {"Delete"}, "ab|cd");
    row("delete a letter with its mark", "|e\xcc\x81x", {"Delete"}, "|x");
    row("delete a flag", "|\xf0\x9f\x87\xab\xf0\x9f\x87\xb7x", {"Delete"}, "|x");
    row("delete at the end", "ab|", {"Delete"}, "ab|");
    row("delete word back", "foo bar|", {"Ctrl+Backspace"}, "foo |");
    row("delete word forward", "|foo bar", {"Ctrl+Delete"}, "|bar");
    row("undo typing", "|", {"type:xyz", "Ctrl+Z"}, "|");
    // Moving the caret ends the run of typing, so undo removes the "c" alone and leaves "ab", with
    // the caret where the "c" had been put.
    row("undo after a move is two steps", "|", {"type:ab", "Left", "type:c", "Ctrl+Z"}, "a|b");
    row("redo", "|", {"type:xy", "Ctrl+Z", "Ctrl+Shift+Z"}, "xy|");
    // The text comes back but the selection does not: the caret stands at 3, after the restored
    // "bc".
    row("undo a deletion puts the caret after the text", "a^bc|d", {"Delete", "Ctrl+Z"}, "abc|d");
    // Undo must also end the run of backspaces, so that the typed letter starts a step of its own
    // and is added after the restored "o".
    row("typing after undoing a backspace keeps the text",
        "hello|",
        {"Backspace", "Ctrl+Z", "type:X"},
        "helloX|");
    row("a run of backspaces is one step",
        "hello|",
        {"Backspace", "Backspace", "Ctrl+Z"},
        "hello|");
    // Delete removes forwards, so "h" and then "e" go from the same offset 0. One undo returns
    // both in their order, with the caret after them at 2.
    row("a run of deletes is one step", "|hello", {"Delete", "Delete", "Ctrl+Z"}, "he|llo");
    row("redo a run of backspaces",
        "hello|",
        {"Backspace", "Backspace", "Ctrl+Z", "Ctrl+Shift+Z"},
        "hel|");
    row("type a character past U+FFFF", "e|f", {"type:\xf0\x9f\x98\x80"}, "e\xf0\x9f\x98\x80|f");
    // U+200C to U+200F have no shape of their own but are text all the same, and must not be
    // dropped as if they were control keys.
    row("type format characters",
        "|",
        {"type:\xe2\x80\x8c\xe2\x80\x8d\xe2\x80\x8e\xe2\x80\x8f"},
        "\xe2\x80\x8c\xe2\x80\x8d\xe2\x80\x8e\xe2\x80\x8f|");
    // One from the Basic Multilingual Plane, U+E000, and one past it, U+F0000, which reaches the
    // view as a pair.
    row("type private-use characters",
        "|",
        {"type:\xee\x80\x80\xf3\xb0\x80\x80"},
        "\xee\x80\x80\xf3\xb0\x80\x80|");
    // Characters past U+FFFF whose second UTF-16 half lies among the placeholders
    // (U+DC80..U+DD7F) and at the edges of the planes.
    for (const char *c : {"\xf0\x90\x80\x80",
                          "\xf0\x90\x82\x80",
                          "\xf0\x9f\x94\xa5",
                          "\xf0\x9f\x92\xaf",
                          "\xf0\x9f\x98\x80",
                          "\xf0\xa0\x82\x80",
                          "\xf4\x8f\xbf\xbf"}) {
        const std::string ch(c);
        // The bytes in hexadecimal keep the row's name plain ASCII and different for each
        // character, such as f09f94a5 for U+1F525, whose second half is U+DD25.
        const QByteArray name = QByteArray::fromStdString(ch).toHex();
        // The "x" has to land after all four bytes of the character: the caret goes from 0 to 4
        // and then to 5.
        QTest::newRow(("right then type after " + name).constData())
            << QString::fromStdString("|" + ch + "ab") << QStringList{"Right", "type:x"}
            << QString::fromStdString(ch + "x|ab");
        // Crosses the character both ways: Left from byte 5 to byte 1, then Shift+Right back to 5,
        // which leaves exactly its four bytes selected.
        QTest::newRow(("left over " + name).constData())
            << QString::fromStdString("a" + ch + "|b") << QStringList{"Left", "Shift+Right"}
            << QString::fromStdString("a^" + ch + "|b");
        // Two copies on each side leave one on each side. A key that removed half a pair, or took
        // two characters, would show in what is left.
        QTest::newRow(("backspace and delete " + name).constData())
            << QString::fromStdString(ch + ch + "|" + ch + ch) << QStringList{"Backspace", "Delete"}
            << QString::fromStdString(ch + "|" + ch);
    }
}

void TestEditorView::keys()
{
    QFETCH(QString, before);
    QFETCH(QStringList, keys);
    QFETCH(QString, after);
    ViewFixture f(before.toStdString());
    for (const QString &key : keys)
        f.press(key);
    QCOMPARE(QString::fromStdString(notationOf(f.view)), after);
}

void TestEditorView::typingIsOneUndoStepAndRedoGivesItBack()
{
    // The typed text has spaces in it, so this also shows that a new word does not start a new
    // undo step.
    ViewFixture f("one|");
    f.press("type: two three");
    f.press("Ctrl+Z");
    QCOMPARE(f.view.text(), std::string("one"));
    // One undo has brought back "one" and nothing is left to undo, so all ten characters were a
    // single step.
    QVERIFY(!f.view.document().canUndo());
    f.press("Ctrl+Y");
    QCOMPARE(f.view.text(), std::string("one two three"));
}

void TestEditorView::programReplacementIsNoEditAndForgetsHistory()
{
    ViewFixture f("|");
    // Gives the history something to forget; without it, the undo at the end would have nothing to
    // bring back in any case.
    f.press("type:typed");
    // Made after the typing, so that the count below is of signals from setText alone.
    QSignalSpy edited(&f.view, &EditorView::edited);
    f.view.setText(TextStore(std::string("other page")));
    QCOMPARE(edited.count(), 0);
    QCOMPARE(f.view.caret(), std::size_t(0));
    // Must do nothing: a step kept from the earlier text would be applied to a text it does not
    // fit.
    f.press("Ctrl+Z");
    QCOMPARE(f.view.text(), std::string("other page"));
}

void TestEditorView::editsAreReported()
{
    ViewFixture f("ab|");
    QSignalSpy edited(&f.view, &EditorView::edited);
    // Moves and selections change no text, and the count has to be still 0 after them.
    f.press("Left");
    f.press("Shift+Left");
    f.press("Ctrl+A");
    QCOMPARE(edited.count(), 0);
    f.press("type:x");
    f.press("Ctrl+Z");
    f.press("Return");
    f.press("Backspace");
    // One signal for each of the four keys. Typing "x" over the selected "ab" removes and inserts
    // but is reported once, and undo counts as an edit too.
    QCOMPARE(edited.count(), 4);
}

void TestEditorView::tabIsNeverText()
{
    ViewFixture f("a|b");
    f.press("Tab");
    // The key is sent to the view itself, so it arrives even if the Tab before it moved the focus
    // elsewhere.
    f.press("Shift+Tab");
    QCOMPARE(f.view.text(), std::string("ab"));
}

// The arrows, alone and with Ctrl and Shift, and Up and Down, from every place of lines
// laid out left to right and right to left (Hebrew first, digits before Hebrew, Hebrew among Latin
// words, Arabic), against Qt's own control with the same text: where the caret and the anchor go.
void TestEditorView::arrowsMoveAsQtsControlInEveryDirection_data()
{
    QTest::addColumn<QString>("text");
    const QString hebrew = QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d");
    const QString arabic = QString::fromUtf8("\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7");
    QTest::newRow("right to left between others")
        << QStringLiteral("left one\n%1 %1\nleft two").arg(hebrew);
    QTest::newRow("digits before Hebrew") << QStringLiteral("123%1 x\nab").arg(hebrew);
    QTest::newRow("Hebrew among Latin words") << QStringLiteral("ab %1 cd\n%1 ab cd").arg(hebrew);
    QTest::newRow("Arabic with punctuation") << QStringLiteral("%1, %1.\n").arg(arabic);
}

void TestEditorView::arrowsMoveAsQtsControlInEveryDirection()
{
    QFETCH(QString, text);
    ViewFixture f("|");
    f.view.setText(TextStore(ByteMapping::BytesFromForeignText(text)));
    QPlainTextEdit control;
    control.setPlainText(text);
    const QString shown = control.toPlainText();
    std::vector<QKeyCombination> keys = ArrowKeys();
    keys.insert(keys.end(), {Qt::Key_Up, Qt::Key_Down});
    for (const QKeyCombination key : keys) {
        for (int at = 0; at <= int(shown.size()); ++at) {
            // Up on the first line and Down on the last go to its end here, by design.
            const qsizetype line = shown.left(at).count(u'\n');
            if ((key.key() == Qt::Key_Up && line == 0) ||
                (key.key() == Qt::Key_Down && line == shown.count(u'\n')))
                continue;
            QTextCursor cursor = control.textCursor();
            cursor.setPosition(at);
            control.setTextCursor(cursor);
            QTest::keyClick(&control, key.key(), key.keyboardModifiers());
            f.view.setSelection(BytesBefore(shown, at), BytesBefore(shown, at));
            QTest::keyClick(&f.view, key.key(), key.keyboardModifiers());
            const QString where =
                QKeySequence(key).toString() + QStringLiteral(" from %1: ").arg(at);
            QCOMPARE(where + QString::number(f.view.caret()),
                     where + QString::number(BytesBefore(shown, control.textCursor().position())));
            QCOMPARE(where + QString::number(f.view.anchor()),
                     where + QString::number(BytesBefore(shown, control.textCursor().anchor())));
        }
    }
}

void TestEditorView::mouse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("action"); // click, shiftclick, double, triple
    QTest::addColumn<int>("at");         // byte offset clicked
    QTest::addColumn<QString>("after");
    QTest::newRow("click") << "|foo bar\nbaz"
                           << "click" << 5 << "foo b|ar\nbaz";
    QTest::newRow("click on the second line") << "|foo\nbaz"
                                              << "click" << 6 << "foo\nb|az";
    QTest::newRow("click below the last line") << "|ab\ncd"
                                               << "below" << 4 << "ab\ncd|";
    QTest::newRow("shift click extends") << "f|oo bar"
                                         << "shiftclick" << 6 << "f^oo ba|r";
    QTest::newRow("double click selects a word") << "|foo bar baz"
                                                 << "double" << 5 << "foo ^bar| baz";
    // The word as Qt's control selects it: separators are a run of their own, an
    // ideograph is part of its run, and on the left half of the space after a word (where
    // the caret goes) the word is selected.
    QTest::newRow("double click on the point of a number") << "|3.14"
                                                           << "double" << 1 << "3^.|14";
    QTest::newRow("double click before an apostrophe") << "|don't"
                                                       << "double" << 2 << "^don|'t";
    QTest::newRow("double click at a word's end") << "|word next"
                                                  << "double" << 4 << "^word| next";
    QTest::newRow("double click in a run of ideographs")
        << QString::fromUtf8("|\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97") << "double" << 3
        << QString::fromUtf8("^\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97|");
    QTest::newRow("triple click selects the line") << "|ab\ncd ef\ngh"
                                                   << "triple" << 5 << "ab\n^cd ef\n|gh";
    // Shift+click after a double or triple click goes on by its words or lines, until a key.
    QTest::newRow("shift click after a double click, on a word")
        << "|ab cd ef gh"
        << "double shift:10" << 4 << "ab ^cd ef gh|";
    QTest::newRow("shift click after a double click, back")
        << "|ab cd ef gh"
        << "double shift:1" << 7 << "|ab cd ef^ gh";
    QTest::newRow("shift click after a triple click, on the next line's start")
        << "|ab\ncd\nef"
        << "triple shift:8" << 5 << "ab\n^cd\n|ef";
    QTest::newRow("shift click after a triple click, in the next line")
        << "|ab\ncd\nef"
        << "triple shift:9" << 5 << "ab\n^cd\nef|";
    QTest::newRow("shift click after a double click and Shift alone")
        << "|ab cd ef gh"
        << "double Shift shift:10" << 4 << "ab ^cd ef gh|";
    QTest::newRow("shift click after a double click and a key")
        << "|ab cd ef gh"
        << "double End shift:1" << 4 << "a|b cd ef gh^";
}

void TestEditorView::mouse()
{
    QFETCH(QString, text);
    QFETCH(QString, action);
    QFETCH(int, at);
    QFETCH(QString, after);
    ViewFixture f(text.toStdString());
    const QPoint point = f.pointOf(std::size_t(at));
    QWidget *viewport = f.view.viewport();
    if (action == QLatin1String("click")) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
    } else if (action == QLatin1String("below")) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, point + QPoint(0, 3 * f.view.lineHeight()));
    } else if (action == QLatin1String("shiftclick")) {
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, point);
    } else {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
        if (action.startsWith(QLatin1String("triple")))
            QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
    }
    // Then keys, and a Shift+click at an offset ("shift:10").
    for (const QString &then : action.split(u' ').mid(1)) {
        if (then.startsWith(QLatin1String("shift:")))
            QTest::mouseClick(
                viewport, Qt::LeftButton, Qt::ShiftModifier, f.pointOf(then.mid(6).toULongLong()));
        else
            f.press(then);
    }
    QCOMPARE(QString::fromStdString(notationOf(f.view)), after);
}

void TestEditorView::dragSelects()
{
    ViewFixture f("|abc\ndef\nghi");
    QWidget *viewport = f.view.viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, f.pointOf(1));
    // Byte 7 is the place before "f" on the second line: three letters, two bytes of line break,
    // then "de".
    QTest::mouseMove(viewport, f.pointOf(7));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, f.pointOf(7));
    QCOMPARE(QString::fromStdString(notationOf(f.view)), QString("a^bc\nde|f\nghi"));
}

// The whole text goes through the clipboard and comes back, so a byte changed or lost either way
// shows in the second half.
void TestEditorView::copyAndPasteKeepEveryByte()
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    // Line breaks of each kind next to one another, then U+2028 and a no-break space, which
    // conversions to and from plain text tend to replace.
    all += "\r\n\r\r\n\n\xe2\x80\xa8\xc2\xa0";
    ViewFixture f("|");
    // The text is set directly, because parse would take the bytes for "|" and "^" as marks and
    // turn a lone LF into CR LF.
    f.view.setText(TextStore(all));
    f.press("Ctrl+A");
    f.press("Ctrl+C");
    // Drops the selection and goes to the end; pasting over the selected text would leave one copy
    // and not two.
    f.press("Ctrl+End");
    f.press("Ctrl+V");
    QCOMPARE(bytes(f.view.text()), bytes(all + all));
}

void TestEditorView::dropFromAnotherProgramInsertsAndSelects()
{
    ViewFixture f("|ab\ncd");
    // The events below hold a pointer to this object and do not own it, so it must outlive both.
    QMimeData data;
    data.setText(QStringLiteral("X\nY"));
    const QPoint point = f.pointOf(5); // between c and d
    // The enter event comes first, as in a real drag, where a widget that does not accept it gets
    // no drop.
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(f.view.viewport(), &enter);
    QVERIFY(enter.isAccepted());
    // No QDrag is running, so the event has no source widget, just as when the drag comes from
    // another program.
    QDropEvent drop(point, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(f.view.viewport(), &drop);
    QCOMPARE(QString::fromStdString(notationOf(f.view)), QString("ab\nc^X\nY|d"));
}

void TestEditorView::wheelScrollsLinesAndWithShiftPages()
{
    ViewFixture f("|");
    std::string text;
    // Enough lines that a page down from the top is not cut short by the end of the range.
    for (int i = 0; i < 500; ++i)
        text += "line\r\n";
    f.view.setText(TextStore(text));
    const QPoint centre = f.view.viewport()->rect().center();
    // Sends one notch towards the user and returns how far the vertical bar moved. The second call
    // goes on from where the first stopped, which is why it compares values before and after.
    auto notch = [&](Qt::KeyboardModifiers modifiers) {
        const int before = f.view.verticalScrollBar()->value();
        // The angle is in eighths of a degree: 120 is 15 degrees, one notch of a common wheel, and
        // the minus sign scrolls down.
        QWheelEvent down(centre,
                         f.view.viewport()->mapToGlobal(centre),
                         {},
                         {0, -120},
                         Qt::NoButton,
                         modifiers,
                         Qt::NoScrollPhase,
                         false);
        QApplication::sendEvent(f.view.viewport(), &down);
        return f.view.verticalScrollBar()->value() - before;
    };
    // The bar counts in lines, so the system's setting of lines per notch is the expected
    // difference as it stands.
    QCOMPARE(notch(Qt::NoModifier), QApplication::wheelScrollLines());
    QCOMPARE(notch(Qt::ShiftModifier), f.view.verticalScrollBar()->pageStep());
    QCOMPARE(f.view.horizontalScrollBar()->value(), 0);
}

void TestEditorView::contextMenuOffersTheEditCommands()
{
    ViewFixture f("a^b|c");
    // An earlier copy, in this program or another, would turn Paste on.
    QGuiApplication::clipboard()->clear();
    QContextMenuEvent event(
        QContextMenuEvent::Mouse, f.pointOf(1), f.view.viewport()->mapToGlobal(f.pointOf(1)));
    // The menu must open without waiting for a choice. If it ran its own event loop, sendEvent
    // would not return until somebody closed it.
    QApplication::sendEvent(f.view.viewport(), &event);
    QMenu *menu = f.view.findChild<QMenu *>();
    QVERIFY(menu);
    QStringList items;
    for (const QAction *action : menu->actions()) {
        // The "&" that marks a shortcut letter is taken out. The selected "b" turns on Cut, Copy
        // and Delete, while a new view has nothing to undo or redo.
        if (!action->isSeparator())
            items << action->text().remove(u'&') + (action->isEnabled() ? "" : " (off)");
    }
    QCOMPARE(
        items,
        QStringList(
            {"Undo (off)", "Redo (off)", "Cut", "Copy", "Paste (off)", "Delete", "Select All"}));
    menu->close();
}

// The keyboard's way to the menu, as on the rest of the desktop; F10 alone is no such key.
void TestEditorView::shiftF10OpensTheContextMenuAtTheCaret()
{
    ViewFixture f("ab\ncd|");
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    QTest::keyClick(&f.view, Qt::Key_F10);
    QVERIFY(!f.view.findChild<QMenu *>());
    QTest::keyClick(&f.view, Qt::Key_F10, Qt::ShiftModifier);
    QMenu *menu = f.view.findChild<QMenu *>();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    const QPoint caret = f.view.viewport()->mapToGlobal(f.view.caretRect(f.view.caret()).center());
    QCOMPARE(menu->geometry().topLeft(), caret);
    QCOMPARE(f.view.text(), std::string("ab\r\ncd"));
    menu->close();
}

void TestEditorView::inputMethodComposesAtTheCaret()
{
    ViewFixture f("ab\nc|d");
    QSignalSpy edited(&f.view, &EditorView::edited);
    // One character still being composed, without attributes for its style or cursor.
    QInputMethodEvent composing(QStringLiteral("\u304b"), {});
    QApplication::sendEvent(&f.view, &composing);
    QCOMPARE(f.view.text(), std::string("ab\r\ncd")); // pre-edit text is shown, not stored
    QCOMPARE(edited.count(), 0);
    // Paints once with the pre-edit text in place, so the answers below are taken from a view that
    // has shown it.
    f.view.viewport()->repaint();

    // The position counts within the surrounding text, which is the caret's line: the caret is at
    // byte 5 of the text and at 1 in "cd". The composed character is not counted.
    QCOMPARE(f.view.inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);
    QCOMPARE(f.view.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("cd"));
    const QRect caret = f.view.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QCOMPARE(caret, f.view.caretRect(f.view.caret()));
    QVERIFY(f.view.viewport()->rect().contains(caret.center()));

    // An event with a commit string and no pre-edit text ends the composition: what was being
    // composed goes, and the committed text is stored.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u304b\u306a"));
    QApplication::sendEvent(&f.view, &commit);
    QCOMPARE(QString::fromStdString(notationOf(f.view)),
             QString::fromUtf8("ab\nc\xe3\x81\x8b\xe3\x81\xaa|d"));
    // Two characters of three bytes each come in as one edit, and the composing before it added
    // none.
    QCOMPARE(edited.count(), 1);
    QVERIFY(f.view.testAttribute(Qt::WA_InputMethodEnabled));
}

void TestEditorView::screenReadersReadTheText()
{
    // Offsets count the characters shown as code points: a placeholder, a character past
    // U+FFFF and a line break are one each.
    ViewFixture f("|a\xff\xc3\xa9\nb\xf0\x9f\x98\x80"
                  "c");
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&f.view);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QAccessibleTextInterface *text = accessible->textInterface();
    QVERIFY(text);
    const QString shown = QString::fromUtf8("a") + QChar(char16_t(ByteMapping::EscapeBase + 0xFF)) +
                          QString::fromUtf8("\xc3\xa9\nb\xf0\x9f\x98\x80"
                                            "c");
    const int count = int(shown.toUcs4().size());
    QCOMPARE(text->characterCount(), count);
    QCOMPARE(text->text(0, text->characterCount()), shown);
    QCOMPARE(text->text(3, 5), QStringLiteral("\nb"));

    f.press("Ctrl+End");
    f.press("Left");
    QCOMPARE(text->cursorPosition(), count - 1);
    text->setCursorPosition(5);
    QCOMPARE(f.view.caret(), std::size_t(7)); // before the pair

    text->setSelection(0, 1, 4);
    QCOMPARE(QString::fromStdString(notationOf(f.view)),
             QString::fromUtf8("a^\xff\xc3\xa9\n|b\xf0\x9f\x98\x80"
                               "c"));
    QAccessibleEditableTextInterface *editable = accessible->editableTextInterface();
    QVERIFY(editable);
    editable->replaceText(1, 4, QStringLiteral("Z"));
    QCOMPARE(f.view.text(),
             std::string("aZb\xf0\x9f\x98\x80"
                         "c"));
}

namespace {

// A place the caret may stand: not inside a UTF-8 sequence, not between CR and LF.
bool isCaretPlace(const std::string &text, std::size_t offset)
{
    // Comes first, so that the text is not read past its end below.
    if (offset > text.size())
        return false;
    if (offset == 0 || offset == text.size())
        return true;
    if (text[offset - 1] == '\r' && text[offset] == '\n')
        return false;
    // A byte of the form 10xxxxxx continues a sequence when a byte beyond ASCII stands before it;
    // after an ASCII byte it stands alone and the caret may be there. Offset 1 in the bytes C3 A9
    // is refused. A place between a letter and its combining mark is accepted.
    return (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80 ||
           (static_cast<unsigned char>(text[offset - 1]) & 0x80) == 0;
}

} // namespace

void TestEditorView::randomKeysAndClicksKeepCaretAndTextSound()
{
    // Lines of every kind: multi-byte, combining, placeholders, a lone CR, an empty line,
    // and one long enough to be laid out in pieces.
    std::string text =
        "caf\xc3\xa9 e\xcc\x81 \xff\xfe\r\n\r\nlone\rcr\r\n\xe2\x82\xac\xf0\x9f\x98\x80\r\n";
    // Each round adds five bytes, 7500 in all, which is more than one piece of 4096.
    for (int i = 0; i < 1500; ++i)
        text += "w\xc3\xa9x ";
    text += "\r\nend";
    ViewFixture f("|");
    f.view.setText(TextStore(text));
    // The seed is fixed, and the generator gives the same numbers with any standard library, so
    // the step a failure names can be reached again. The remainders are taken by hand because the
    // library's distributions may differ.
    std::mt19937 random(7);
    const QStringList keys = {"Right",
                              "Left",
                              "Up",
                              "Down",
                              "Home",
                              "End",
                              "PgDown",
                              "PgUp",
                              "Ctrl+Right",
                              "Ctrl+Left",
                              "Shift+Right",
                              "Shift+Down",
                              "Ctrl+Shift+Left",
                              "Backspace",
                              "Delete",
                              "Return",
                              "type:x",
                              "type:\u00e9",
                              "Ctrl+Z",
                              "Ctrl+Shift+Z",
                              "Ctrl+A",
                              "Ctrl+End",
                              "Ctrl+Home",
                              "Ctrl+Backspace"};
    QWidget *viewport = f.view.viewport();
    for (int step = 0; step < 1500; ++step) {
        // About one step in eight is a click, half of them with Shift so that selections grow from
        // wherever the keys left the anchor.
        if (random() % 8 == 0) {
            const QPoint at(int(random() % std::uint32_t(viewport->width())),
                            int(random() % std::uint32_t(viewport->height())));
            QTest::mouseClick(
                viewport, Qt::LeftButton, random() % 2 ? Qt::ShiftModifier : Qt::NoModifier, at);
        } else {
            f.press(keys[int(random() % std::uint32_t(keys.size()))]);
        }
        const std::string now = f.view.text();
        // Checked after each step and not at the end, where a later move could have put a wrong
        // caret right again. The message gives the step.
        QVERIFY2(isCaretPlace(now, f.view.caret()), qPrintable(QString::number(step)));
        QVERIFY2(isCaretPlace(now, f.view.anchor()), qPrintable(QString::number(step)));
        // Painting now and then makes the view lay out and draw the text as the edits have left
        // it.
        if (step % 100 == 0)
            f.view.viewport()->repaint();
    }
}

void TestEditorView::repaintLaysNothingOutAgain()
{
    ViewFixture f("|");
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + " of some text\r\n";
    f.view.setText(TextStore(text));
    f.view.viewport()->repaint();
    const std::size_t made = f.view.layoutCache().layoutsMade();
    // Shows that the counter counts at all; otherwise 0 would equal 0 below and the test would
    // prove nothing.
    QVERIFY(made > 0);
    for (int i = 0; i < 5; ++i) {
        f.view.viewport()->repaint(f.view.caretRect(f.view.caret())); // as a blink does
        f.view.viewport()->repaint();
    }
    QCOMPARE(f.view.layoutCache().layoutsMade(), made);
}

void TestEditorView::keystrokeRepaintsOnlyWhatItChanged_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("firstChanged"); // the first line whose row changes
    QTest::addColumn<bool>("linesBelow");  // and every row below it
    QTest::addColumn<bool>("across");      // the horizontal bar's range changes
    QTest::addColumn<bool>("down");        // the vertical bar's range changes
    QTest::newRow("a letter") << 10 << 3 << "type:x" << 10 << false << false << false;
    QTest::newRow("Backspace in a line") << 10 << 3 << "Backspace" << 10 << false << false << false;
    QTest::newRow("Delete in a line") << 10 << 3 << "Del" << 10 << false << false << false;
    // The horizontal range moves by a quarter of the view at a time.
    QTest::newRow("a letter that widens the widest line")
        << 0 << 0 << "type:x" << 0 << false << false << false;
    QTest::newRow("a word that widens the widest line by more than a quarter of the view")
        << 0 << 0 << "type:" + QString(40, u'x') << 0 << false << true << false;
    QTest::newRow("a line break") << 10 << 3 << "Return" << 10 << true << false << true;
    QTest::newRow("Backspace joining two lines")
        << 10 << 0 << "Backspace" << 9 << true << false << true;
    QTest::newRow("Delete joining two lines") << 10 << 7 << "Del" << 10 << true << false << true;
}

// Measured from paint events, not time: a key must not make Qt redraw lines it left as
// they were, nor a scroll bar that did not change.
void TestEditorView::keystrokeRepaintsOnlyWhatItChanged()
{
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, key);
    QFETCH(int, firstChanged);
    QFETCH(bool, linesBelow);
    QFETCH(bool, across);
    QFETCH(bool, down);
    ViewFixture f("|");
    // The first line is wider than the view; the others, "line NN" on many more lines than
    // it shows, are not.
    std::string text = std::string(120, 'w') + "\r\n";
    for (int i = 1; i < 100; ++i)
        text += "line " + std::to_string(10 + i) + "\r\n";
    f.view.setText(TextStore(text));
    const std::size_t lineStart = text.find("line " + std::to_string(10 + line));
    f.view.setSelection(line == 0 ? 0 : lineStart + std::size_t(column),
                        line == 0 ? 0 : lineStart + std::size_t(column));
    f.view.viewport()->repaint();           // measures the lines' widths for the horizontal bar
    for (int round = 0; round < 3; ++round) // and lets all that follows from it settle
        QApplication::processEvents();
    const int top = f.view.caretRect(0).top(); // the first line is in view
    const int height = f.view.lineHeight();
    const int rowTop = top + firstChanged * height;
    QWidget *viewport = f.view.viewport();
    const QRect changed(
        0, rowTop, viewport->width(), linesBelow ? viewport->height() - rowTop : height);
    // Read before the key, to compare with the range after it.
    const int acrossRange = f.view.horizontalScrollBar()->maximum();
    const int downRange = f.view.verticalScrollBar()->maximum();

    // Made when the view has settled, so that what they record comes from the key alone.
    const PaintRecorder view(viewport);
    const PaintRecorder acrossBar(f.view.horizontalScrollBar());
    const PaintRecorder downBar(f.view.verticalScrollBar());
    f.press(key);
    // A widget asked to update is painted later, from the event loop, so the test waits for the
    // paint and then lets the remaining events through.
    QTRY_VERIFY(view.paints > 0);
    QApplication::processEvents();
    // Had the view scrolled, the rows would no longer be where the expected rectangle was worked
    // out.
    QCOMPARE(f.view.horizontalScrollBar()->value(), 0);
    QCOMPARE(f.view.verticalScrollBar()->value(), 0);
    QCOMPARE(f.view.horizontalScrollBar()->maximum() != acrossRange, across);
    QCOMPARE(f.view.verticalScrollBar()->maximum() != downRange, down);

    QCOMPARE(view.painted.intersected(changed), QRegion(changed)); // all of what changed
    // And nothing beyond it: a single row too many, or the whole viewport, fails here with the
    // bounds of what was painted.
    QVERIFY2(view.painted.subtracted(changed).isEmpty(),
             qPrintable(QStringLiteral("painted %1 rectangles around %2, %3 %4x%5")
                            .arg(view.painted.rectCount())
                            .arg(view.painted.boundingRect().x())
                            .arg(view.painted.boundingRect().y())
                            .arg(view.painted.boundingRect().width())
                            .arg(view.painted.boundingRect().height())));
    // A bar repaints exactly when its range changes.
    QCOMPARE(acrossBar.paints > 0, across);
    QCOMPARE(downBar.paints > 0, down);
}

void TestEditorView::horizontalRangeFollowsTheWidestLineInView()
{
    // Scrolled all the way right at once, the view shows the end of a line of a megabyte,
    // however little of it was ever laid out; the range goes when the line does.
    const std::size_t length = 1 << 20;
    std::string text(length, 'w');
    for (int i = 0; i < 200; ++i)
        text += "\r\nshort";
    ViewFixture f("|");
    f.view.setText(TextStore(text));
    QScrollBar *across = f.view.horizontalScrollBar();
    QTRY_VERIFY(across->maximum() > 0);
    // One jump to the end, so the pieces between have had no reason to be laid out and the
    // position has to come from an estimate.
    across->setValue(across->maximum());
    QApplication::processEvents();
    // The last pixel before the right margin, at the height of the first line.
    const QPoint rightEdge(f.view.viewport()->width() - EditorView::Margin - 1,
                           f.view.caretRect(0).center().y());
    QCOMPARE(f.view.offsetAt(rightEdge), length);
    across->setValue(across->maximum() / 2);
    QApplication::processEvents();
    const std::size_t middle = f.view.offsetAt(rightEdge);
    // Half the range should show about half the line. The limits of a third and two thirds leave
    // room for widths that are estimated and not measured.
    QVERIFY2(middle > length / 3 && middle < length * 2 / 3, qPrintable(QString::number(middle)));

    f.view.verticalScrollBar()->setValue(100);
    QTRY_COMPARE(across->maximum(), 0);
    f.view.verticalScrollBar()->setValue(0);
    QTRY_VERIFY(across->maximum() > 0);
}

void TestEditorView::dragPastTheEdgeKeepsSelectingWords()
{
    // A selection a double click started grows by whole words while the view scrolls
    // under a pointer held below it.
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "alpha beta gamma delta\r\n";
    ViewFixture f("|");
    f.view.setText(TextStore(text));
    QWidget *viewport = f.view.viewport();
    // Byte 8 is in the middle of "beta", which takes up bytes 6 to 10.
    const QPoint beta = f.pointOf(8);
    // As the window system sends them: press, release, then the second press as a double
    // click, held while the pointer moves.
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, {});
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, beta, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, beta, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, beta, Qt::LeftButton);
    QCOMPARE(f.view.selectionEnd(), std::size_t(10));
    const QPoint below(beta.x(), viewport->height() + 60);
    // A move is caused by no button, so the first argument is NoButton, while the second says that
    // the left one is still held.
    QMouseEvent move(
        QEvent::MouseMove, below, viewport->mapToGlobal(below), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &move);
    // One move is all that is sent. The view has to go on scrolling by itself while the pointer
    // rests below it, and the wait runs the event loop that lets it.
    QTRY_VERIFY(f.view.verticalScrollBar()->value() > 20);
    send(QEvent::MouseButtonRelease, below, Qt::NoButton);
    // Ends after a whole word of a line, never inside one nor at a line's start.
    QCOMPARE(f.view.selectionStart(), std::size_t(6));
    const std::size_t end = f.view.selectionEnd();
    QVERIFY(end > 1000);
    QVERIFY2(text[end] == ' ' || text[end] == '\r',
             qPrintable(QString::fromStdString(text.substr(end - 5, 10))));
}

void TestEditorView::tabsInALongLineStopFromTheLineStart_data()
{
    // Characters of several bytes, each one column, then one-byte letters.
    QTest::addColumn<QByteArray>("character");
    QTest::newRow("letters of two bytes") << QByteArray("\xc3\xa9");
    QTest::newRow("lone continuation bytes") << QByteArray("\x80");
    QTest::newRow("a letter and its mark") << QByteArray("e\xcc\x81");
}

void TestEditorView::tabsInALongLineStopFromTheLineStart()
{
    // A tab just past where the third piece would start: a piece of the line starts at the
    // tab, and the tab goes on to the next stop counted in characters (one column each, a
    // placeholder too) from the line's start, as it would if the line were laid out whole,
    // not from the piece's start.
    QFETCH(QByteArray, character);
    ViewFixture f("|");
    QFont mono(QStringLiteral("Liberation Mono"));
    mono.setPixelSize(13);
    f.view.setFont(mono);
    QVERIFY(QFontInfo(mono).fixedPitch());
    const qreal column = QFontMetricsF(mono).horizontalAdvance(QLatin1Char(' '));
    const std::size_t tab = 2 * LayoutCache::PieceBytes + 5;
    const std::size_t count = tab / 3 / std::size_t(character.size()) * 2 + 1;
    std::string text = character.repeated(qsizetype(count)).toStdString();
    // Columns before the tab: a code point a column, as shown.
    const std::size_t columns =
        std::size_t(QString::fromUtf8(text).toUcs4().size()) + (tab - text.size());
    text += std::string(3 * LayoutCache::PieceBytes - text.size(), 'a');
    text[tab] = '\t';
    QCOMPARE(LayoutCache::pieceStart(TextStore(text), 0, text.size(), 2), tab);
    f.view.setText(TextStore(text));
    f.view.setSelection(tab, tab); // brings the piece into view
    const qreal before = f.view.caretRect(tab).x();
    const qreal after = f.view.caretRect(tab + 1).x();
    QCOMPARE(qRound((after - before) / column), int(8 - columns % 8));
}

void TestEditorView::longWordIsOneWord_data()
{
    // Words longer than the pieces a long line is laid out in, of letters and of letters
    // beyond ASCII, and a run of word separators (which pieces may cut anywhere), with a
    // word before and after. A double click takes a word of letters whole.
    QTest::addColumn<QByteArray>("letter");
    QTest::addColumn<bool>("letters");
    QTest::newRow("ASCII") << QByteArray("w") << true;
    QTest::newRow("accented") << QByteArray("\xc3\xa9") << true;
    QTest::newRow("separators") << QByteArray("-") << false;
}

void TestEditorView::longWordIsOneWord()
{
    QFETCH(QByteArray, letter);
    QFETCH(bool, letters);
    // 20000 bytes whatever the letter: 20000 of one byte or 10000 of two.
    const std::string word = letter.repeated(20000 / letter.size()).toStdString();
    ViewFixture f("|");
    f.view.setText(TextStore("ab " + word + " cd"));
    const std::size_t start = 3;
    const std::size_t end = start + word.size();
    f.view.setSelection(start, start);
    f.press("Ctrl+Right");
    // The move ends after the space, at the "c", having crossed each piece of the word without
    // stopping.
    QCOMPARE(f.view.caret(), end + 1);
    f.press("Ctrl+Left");
    QCOMPARE(f.view.caret(), start);
    f.view.setSelection(end, end);
    f.press("Ctrl+Left");
    QCOMPARE(f.view.caret(), start);
    // Half of the word is byte 10000, an even number, so the caret does not fall inside a two-byte
    // letter.
    f.view.setSelection(start + word.size() / 2, start + word.size() / 2);
    f.press("Ctrl+Shift+Left");
    QCOMPARE(f.view.caret(), start);
    if (letters) {
        const QPoint middle = f.pointOf(f.view.caret() + word.size() / 2);
        QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, {}, middle);
        QCOMPARE(f.view.selectionStart(), start);
        QCOMPARE(f.view.selectionEnd(), end);
    }
    // Starts afresh, because the double click may have left a selection. Deleting takes the word
    // and the space after it, which leaves the one before it between "ab" and "cd".
    f.view.setSelection(start, start);
    f.press("Ctrl+Delete");
    QCOMPARE(f.view.text(), std::string("ab cd"));
}

void TestEditorView::longLineLaysOutOnlyWhatIsInView_data()
{
    // Pieces of characters without width never reach the right edge: what is laid out
    // must be bounded by count, not by width alone.
    QTest::addColumn<QByteArray>("character");
    QTest::newRow("letters") << QByteArray("w");
    QTest::newRow("zero-width spaces") << QByteArray("\xe2\x80\x8b");
    QTest::newRow("zero-width joiners") << QByteArray("\xe2\x80\x8d");
    QTest::newRow("combining marks") << QByteArray("\xcc\x81");
}

void TestEditorView::longLineLaysOutOnlyWhatIsInView()
{
    QFETCH(QByteArray, character);
    ViewFixture f("|");
    // A megabyte in each row, so about 256 pieces of 4096 bytes; laying out the whole line even
    // once would go well over the limit of 60.
    f.view.setText(TextStore(character.repeated((1 << 20) / character.size()).toStdString()));
    f.view.viewport()->repaint();
    f.press("End");
    f.view.viewport()->repaint();
    f.press("type:x");
    f.view.viewport()->repaint();
    // A few pieces at the start, at the end and after the edit: never the whole line.
    QVERIFY2(f.view.layoutCache().layoutsMade() < 60,
             qPrintable(QString::number(f.view.layoutCache().layoutsMade())));
}

void TestEditorView::caretStaysInViewAtTheEndOfALongLine()
{
    ViewFixture f("|");
    f.view.setText(TextStore(std::string(100000, 'w') + "\r\nshort"));
    f.press("End");
    const QRect caret = f.view.caretRect(f.view.caret());
    QVERIFY(f.view.viewport()->rect().contains(caret.center()));
    // The two mappings must agree at the far end: the point drawn for the caret leads back to the
    // caret's own offset.
    QCOMPARE(f.view.offsetAt(caret.center()), std::size_t(100000));
    f.press("Down");
    // Column 100000 does not exist in "short", so the caret stops at its end.
    QCOMPARE(f.view.caret(), f.view.text().size());
}

// Typing on at the right edge, or going back past the left one, moves the view a quarter
// of its width at a time: each scroll repaints the whole view and the bar.
void TestEditorView::typingAtAnEdgeScrollsOnlyNowAndThen()
{
    ViewFixture f("|");
    f.view.setText(TextStore(std::string(200, 'w') + "\r\nshort"));
    f.press("End");
    QScrollBar *across = f.view.horizontalScrollBar();
    int scrolls = 0;
    QObject::connect(across, &QScrollBar::valueChanged, [&] { ++scrolls; });
    const int keys = 60;
    const QRect inView = f.view.viewport()->rect();
    for (const QString &key : {QStringLiteral("type:x"), QStringLiteral("Left")}) {
        if (key == QLatin1String("Left"))
            f.press("End"); // the left edge is met going back from the end
        scrolls = 0;
        const int before = across->value();
        for (int i = 0; i < keys; ++i) {
            f.press(key);
            QVERIFY(inView.contains(f.view.caretRect(f.view.caret()).center()));
        }
        const int moved = std::abs(across->value() - before);
        QVERIFY2(moved > 0, qPrintable(key));
        const int pitch = f.view.caretRect(1).x() - f.view.caretRect(0).x();
        QVERIFY2(scrolls <= keys * pitch / (inView.width() / 4 - pitch) + 1,
                 qPrintable(QStringLiteral("%1 scrolls for %2 keys").arg(scrolls).arg(keys)));
    }
}

// A scroll bar counts in int: a line of hundreds of megabytes is wider than that in
// pixels. A large font makes one of a few megabytes.
void TestEditorView::caretStaysInViewInALineWiderThanTheScrollBarCounts()
{
    ViewFixture f("|");
    QFont huge = f.view.font();
    // The line has 6291456 letters, so a "w" wider than about 341 pixels is enough to take it past
    // the 2147483647 that an int holds.
    huge.setPixelSize(1000);
    f.view.setFont(huge);
    // Taller than a line of this font, so that the middle of the caret can be in view.
    f.view.resize(800, 1500);
    const std::size_t length = 6 << 20;
    f.view.setText(TextStore(std::string(length, 'w') + "\r\nshort"));
    // Visits both ends, steps back from the far one and comes up from the short line. The last key
    // has to be End, as the check after the loop expects the caret at the end of the long line.
    for (const char *key : {"End", "Left", "Home", "Ctrl+End", "Up", "End"}) {
        f.press(QString::fromLatin1(key));
        const QRect caret = f.view.caretRect(f.view.caret());
        QVERIFY2(f.view.viewport()->rect().contains(caret.center()), key);
        QCOMPARE(f.view.offsetAt(caret.center()), f.view.caret());
    }
    QCOMPARE(f.view.caret(), length);
    QScrollBar *bar = f.view.horizontalScrollBar();
    // The end of the line must be reached with the bar as well as with the keys, though the bar
    // cannot count each pixel.
    bar->setValue(bar->maximum());
    QCOMPARE(f.view.offsetAt(f.view.caretRect(length).center()), length);
    QVERIFY(f.view.viewport()->rect().contains(f.view.caretRect(length).center()));
}

void TestEditorView::longLineKeepsEveryCharacterWhole_data()
{
    QTest::addColumn<QByteArray>("character");
    QTest::addRow("a letter with two accents") << QByteArray("e\xCC\x81\xCC\xA3");
    QTest::addRow("an emoji sequence")
        << QByteArray("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D"
                      "\xF0\x9F\x91\xA7");
    QTest::addRow("a flag") << QByteArray("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
    QTest::addRow("a Hangul syllable of jamo")
        << QByteArray("\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8");
    // U+0600 joins the character after it, so both signs, the space and its two accents are one
    // character of nine bytes, with a space in the middle where a cut might seem harmless.
    QTest::addRow("signs that prepend to a space")
        << QByteArray("\xD8\x80\xD8\x80 \xCC\x81\xCC\x81");
}

// A long line is laid out in pieces; the caret must still step over each character whole
// wherever the pieces meet.
void TestEditorView::longLineKeepsEveryCharacterWhole()
{
    QFETCH(QByteArray, character);
    const auto size = std::size_t(character.size());
    std::string line = "x"; // so that no piece could start on a character by chance
    // Goes just past 13000 bytes, more than three pieces of 4096, so there are several places
    // where pieces meet.
    while (line.size() < 13000)
        line.append(character.constData(), size);
    ViewFixture f("|");
    f.view.setText(TextStore(line));
    // A reference into the view's own document; nothing below edits the text while it is used.
    const TextStore &store = f.view.document().store();
    for (std::size_t k = 0; k < LayoutCache::pieceCount(line.size()); ++k) {
        const std::size_t start = LayoutCache::pieceStart(store, 0, line.size(), k);
        // A piece starting inside a character would draw it in two parts, so each start is checked
        // before the caret is tried.
        QVERIFY2(Boundaries::IsCharacterBoundary(store, start), qPrintable(QString::number(start)));
    }
    f.view.setSelection(1, 1);
    // With the five-byte letter the caret must be at 1, 6, 11 and so on. An extra stop inside a
    // character shows at the next comparison.
    for (std::size_t at = 1; at < line.size(); at += size) {
        QCOMPARE(f.view.caret(), at);
        f.press("Right");
    }
    QCOMPARE(f.view.caret(), line.size());
    // The same places backwards. The size less one is a multiple of the character's size, so the
    // count comes down to exactly 1 and cannot wrap below 0.
    for (std::size_t at = line.size(); at > 1; at -= size) {
        QCOMPARE(f.view.caret(), at);
        f.press("Left");
    }
    QCOMPARE(f.view.caret(), std::size_t(1));
}

// An edit that makes or removes no line break keeps the layouts of the other lines: each
// line's layout must still show what the line holds, after any keys.
void TestEditorView::layoutsKeptAcrossEditsShowTheTextAsItIs()
{
    ViewFixture f("|");
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    f.view.setText(TextStore(text));
    // Breaks are made and removed among plain edits, and undo does both, so that lines change
    // their numbers while layouts of others are kept.
    const char *const keys[] = {"type:a",
                                "type:xy",
                                "Return",
                                "Backspace",
                                "Delete",
                                "Up",
                                "Down",
                                "Home",
                                "End",
                                "Shift+Down",
                                "Shift+Right",
                                "Ctrl+Z",
                                "Ctrl+Shift+Z"};
    std::mt19937 random(7);
    // The cast lets piece be called on the very cache the view uses, so layouts left from before
    // an edit are the ones compared.
    auto &kept = const_cast<LayoutCache &>(f.view.layoutCache());
    for (int round = 0; round < 1000; ++round) {
        f.press(QString::fromLatin1(keys[random() % std::size(keys)]));
        const TextStore store(f.view.text());
        // A new cache for each round knows nothing of earlier texts, so what it lays out comes
        // from the present text alone.
        LayoutCache fresh;
        fresh.setFont(f.view.font());
        // All the lines are compared, not just the edited one: a layout kept under the wrong line
        // number would show on a line the key did not touch. Piece 0 is the beginning of the line.
        for (std::size_t line = 0; line < store.lineCount(); ++line)
            QCOMPARE(kept.piece(store, line, 0).text, fresh.piece(store, line, 0).text);
    }
}

// Each key lays out the piece it types in, and no piece before it that it left as it was.
void TestEditorView::typingAlongALongLineLaysOutOnlyThePieceTypedIn()
{
    ViewFixture f("|");
    f.view.setText(TextStore(std::string(1 << 20, 'w')));
    f.press("End");
    f.press("type:x");
    f.view.viewport()->repaint();
    const std::size_t before = f.view.layoutCache().layoutsMade();
    for (int i = 0; i < 10; ++i) {
        f.press("type:x");
        f.view.viewport()->repaint();
    }
    QCOMPARE(f.view.layoutCache().layoutsMade() - before, std::size_t(10));
}

// The pieces an edit of a long line keeps are those a fresh layout makes: the same bytes
// and the same tab stops, with edits next to where pieces are cut (spaces, tabs and
// combining marks move the cuts) and undo and redo of several edits at once.
void TestEditorView::longLineLayoutsKeptAcrossEditsShowTheTextAsItIs()
{
    ViewFixture f("|");
    std::string line;
    std::mt19937 random(11);
    const std::string parts[] = {
        "word", " ", "\t", "e\xcc\x81", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
    while (line.size() < 5 * LayoutCache::PieceBytes)
        line += parts[random() % std::size(parts)];
    f.view.setText(TextStore(line + "\r\nnext"));
    const std::string inserts[] = {"x", " ", "\t", "\xcc\x81", "  ", "\r\n"};
    auto &kept = const_cast<LayoutCache &>(f.view.layoutCache());
    for (int round = 0; round < 400; ++round) {
        const std::size_t length = f.view.document().store().lineEnd(0);
        // Mostly near a cut, where the next piece starts.
        const std::size_t cut = LayoutCache::PieceBytes * (1 + random() % 4);
        const std::size_t at =
            random() % 4 == 0
                ? random() % length
                : std::min(length, cut - 8 + random() % (LayoutCache::CutWindow + 16));
        switch (random() % 5) {
        case 0:
            f.view.setSelection(at, at + 1 + random() % 3);
            f.view.deleteSelection();
            break;
        case 1:
            f.view.undo();
            break;
        case 2:
            f.view.redo();
            break;
        default:
            f.view.setSelection(at, at);
            f.view.insertBytes(inserts[random() % std::size(inserts)]);
        }
        f.view.viewport()->repaint();
        const TextStore store(f.view.text());
        LayoutCache fresh;
        fresh.setFont(f.view.font());
        for (std::size_t ln = 0; ln < store.lineCount(); ++ln) {
            const std::size_t start = store.lineStart(ln);
            const std::size_t pieces = LayoutCache::pieceCount(store.lineEnd(ln) - start);
            for (std::size_t k = 0; k < pieces; ++k) {
                const LayoutCache::Piece &a = kept.piece(store, ln, k);
                const LayoutCache::Piece &b = fresh.piece(store, ln, k);
                QCOMPARE(a.start, b.start);
                QCOMPARE(a.text, b.text);
                QCOMPARE(a.whole, b.whole);
                QCOMPARE(a.layout.textOption().tabs(), b.layout.textOption().tabs());
            }
        }
    }
}

// Typed text skips the editing commands: no command may be bound to a character key with
// no modifier but Shift, in the key scheme of the platform the tests run on.
void TestEditorView::noCommandIsACharacterKey()
{
    const QMetaEnum keys = QMetaEnum::fromType<QKeySequence::StandardKey>();
    for (int i = 0; i < keys.keyCount(); ++i) {
        const auto standard = QKeySequence::StandardKey(keys.value(i));
        for (const QKeySequence &binding : QKeySequence::keyBindings(standard)) {
            const QKeyCombination combination = binding[0];
            const bool character = combination.key() < Qt::Key_Escape;
            const bool plain =
                !(combination.keyboardModifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
            QVERIFY2(!(character && plain), keys.key(i));
        }
    }
}

// Makes the QApplication that widgets need and runs the private slots, handing each one the rows
// of its _data slot if it has one.
QTEST_MAIN(TestEditorView)
#include "tst_editorview.moc"
