// SPDX-License-Identifier: MIT
// What screen readers get from the editing view, against what Qt's own QPlainTextEdit
// answers for the same text and the same questions.
#include "bytemapping.h"
#include "editoraccessible.h"
#include "editorview.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>

#include <climits>

#include <functional>
#include <random>
#include <stdexcept>

namespace {

// Bytes for the view: "\n" in the text stands for the line break, CR LF.
std::string bytesOf(const QString &text)
{
    // toStdString() gives UTF-8, where the byte \n is never part of a longer character, so going
    // byte by byte is enough. "a\nb" becomes four bytes: a, CR, LF, b.
    std::string bytes;
    for (const char c : text.toStdString()) {
        if (c == '\n')
            bytes += "\r\n";
        else
            bytes += c;
    }
    return bytes;
}

// Readers count code points, as the view does; Qt's control counts UTF-16 units and
// splits a pair where a reader asks inside it. So the control is given the text with each
// character past U+FFFF stood in for by one of the same kind inside the BMP (an
// ideograph, a symbol): its offsets are then the code points of the text itself.
QString standIns(const QString &text)
{
    // One UTF-16 unit for each code point of text: U+1F525 followed by x is three units and comes
    // out as two. The two kinds are told apart because word boundaries depend on the kind of
    // character.
    QString out;
    for (const char32_t c : text.toUcs4()) {
        if (c <= 0xFFFF)
            out += QChar(char16_t(c));
        else if (QChar::script(c) == QChar::Script_Han)
            out += QChar(u'\u4e01');
        else
            out += QChar(u'\u2600');
    }
    return out;
}

// The view, and Qt's own control beside it with the same text (in stand-ins).
struct Pair
{
    explicit Pair(const QString &text)
    {
        view.resize(400, 300);
        view.setText(TextStore(bytesOf(text)));
        // With wrapping, the control's line boundaries would depend on its width and not on the
        // text's breaks.
        control.setLineWrapMode(QPlainTextEdit::NoWrap);
        control.setPlainText(standIns(text));
        // Neither interface is owned here: Qt keeps them, and they are of use only while view and
        // control live.
        ours = QAccessible::queryAccessibleInterface(&view);
        theirs = QAccessible::queryAccessibleInterface(&control);
        if (!ours || !theirs || !ours->textInterface() || !theirs->textInterface())
            throw std::runtime_error("no text interface");
    }

    EditorView view;
    QPlainTextEdit control;
    QAccessibleInterface *ours = nullptr;
    QAccessibleInterface *theirs = nullptr;
};

using Question = QString (QAccessibleTextInterface::*)(int,
                                                       QAccessible::TextBoundaryType,
                                                       int *,
                                                       int *) const;

// The code point model of readers' offsets: the code points before units of a text, and
// the units before its first code points.
int codePointsOf(const QString &text, int units)
{
    // Each pair counts once, by its high half: for units 4 of x, U+1F600, y this gives 4 - 1 = 3.
    // units must not exceed the text's size.
    const auto high = [](QChar c) {
        return c.isHighSurrogate();
    };
    return units - int(std::count_if(text.begin(), text.begin() + units, high));
}

int unitsOf(const QString &text, int codePoints)
{
    // The way back: 2 code points of x, U+1F600, y are 1 + 2 = 3 units. Asked for more than the
    // text has, it stops at the end.
    int units = 0;
    for (; codePoints > 0 && units < text.size(); --codePoints)
        units += text[units].isHighSurrogate() ? 2 : 1;
    return units;
}

QString answer(QAccessibleInterface *accessible,
               Question question,
               int offset,
               QAccessible::TextBoundaryType type)
{
    // Unlike -1, which Qt uses for no text, -2 stays visible as an offset that was not set.
    int start = -2;
    int end = -2;
    const QString text = (accessible->textInterface()->*question)(offset, type, &start, &end);
    return QStringLiteral("%1..%2 \"%3\"").arg(start).arg(end).arg(standIns(text));
}

// Every event the view sends, in a readable form.
QStringList events;

// Set as EditorAccessible::Listener by init(). The wording of each line is what the told column of
// changesAreTold_data() is written against, so the two change together.
void record(const QAccessibleEvent &told)
{
    auto *event = const_cast<QAccessibleEvent *>(&told);
    switch (event->type()) {
    case QAccessible::TextInserted: {
        auto *e = static_cast<QAccessibleTextInsertEvent *>(event);
        events
            << QStringLiteral("insert %1 \"%2\"").arg(e->changePosition()).arg(e->textInserted());
        break;
    }
    case QAccessible::TextRemoved: {
        auto *e = static_cast<QAccessibleTextRemoveEvent *>(event);
        events << QStringLiteral("remove %1 \"%2\"").arg(e->changePosition()).arg(e->textRemoved());
        break;
    }
    case QAccessible::TextUpdated: {
        auto *e = static_cast<QAccessibleTextUpdateEvent *>(event);
        // Both texts go in with one arg() call: put in one after the other, a %3 in the removed
        // text would be taken for a place of its own.
        events << QStringLiteral("update %1 \"%2\" \"%3\"")
                      .arg(e->changePosition())
                      .arg(e->textRemoved(), e->textInserted());
        break;
    }
    case QAccessible::Focus:
        events << QStringLiteral("focus");
        break;
    case QAccessible::TextCaretMoved:
        events << QStringLiteral("caret %1")
                      .arg(static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition());
        break;
    case QAccessible::TextSelectionChanged: {
        auto *e = static_cast<QAccessibleTextSelectionEvent *>(event);
        events << QStringLiteral("selection %1 %2").arg(e->selectionStart()).arg(e->selectionEnd());
        break;
    }
    default:
        break;
    }
}

// A view that runs its commands as the program's does, counting them.
class GuardedView : public EditorView
{
public:
    int commands = 0;

protected:
    // The view hands its commands to run(), and this takes the place of its own, so the command
    // must be called here or nothing would happen.
    void run(const std::function<void()> &command) override
    {
        ++commands;
        command();
    }
};

} // namespace

// The tests hold the view's accessible interface against Qt's control where the two can be
// compared, and otherwise against fixed answers or the text decoded here. init() and cleanup() run
// around each test and each row, so the recorded events do not carry over.
class TestEditorAccessible : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void questionsAnswerAsQtsControl_data();
    void questionsAnswerAsQtsControl();
    void attributeRunsAreQtsControls_data();
    void attributeRunsAreQtsControls();
    void longLineIsAskedAboutThroughAWindow();
    void everyOffsetAndPointIsTakenWithinTheText();
    void aLongTextIsGivenAMebibyteAtATime();
    void editsKeepTheUserSelectionAsQtsControl_data();
    void editsKeepTheUserSelectionAsQtsControl();
    void readersCommandsRunAsTheViewsOwn();
    void offsetsFollowEveryEdit();
    void changesAreTold_data();
    void changesAreTold();
};

void TestEditorAccessible::init()
{
    events.clear();
    // The listener is one for all views, so it is in place before a test makes its own.
    EditorAccessible::Listener = record;
}

void TestEditorAccessible::cleanup()
{
    EditorAccessible::Listener = nullptr;
}

void TestEditorAccessible::questionsAnswerAsQtsControl_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("two words") << QStringLiteral("Hello world");
    QTest::newRow("sentences and lines")
        << QStringLiteral("Hello world. Next one!\nSecond line here.\n\nfour");
    QTest::newRow("breaks at both ends") << QStringLiteral("\nab  cd\n");
    QTest::newRow("punctuation and spaces") << QStringLiteral("a, b... (c) \"d\" e-f  g\t h?");
    QTest::newRow("beyond the BMP") << QString::fromUtf8("\xf0\x9f\x94\xa5 x\xf0\x9f\x98\x80y "
                                                         "\xf0\xa0\x82\x80\xf0\xa0\x82\x81.");
    // What a reader sees as one character may be several code points here, such as e, U+0301 and
    // U+0323, so character boundaries and offsets do not go in step.
    QTest::newRow("combining marks")
        << QString::fromUtf8("e\xcc\x81t\xc3\xa9 cafe\xcc\x81\xcc\xa3 a\xcc\x81\nu\xcc\x88");
    QTest::newRow("other scripts") << QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8 \xe4\xbd\xa0"
                                                        "\xe5\xa5\xbd\xe3\x80\x82 "
                                                        "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7");
}

void TestEditorAccessible::questionsAnswerAsQtsControl()
{
    QFETCH(QString, text);
    Pair pair(text);
    QAccessibleTextInterface *ours = pair.ours->textInterface();
    QCOMPARE(ours->characterCount(), int(text.toUcs4().size()));
    QCOMPARE(ours->text(0, ours->characterCount()), text);
    const QAccessible::TextBoundaryType types[] = {QAccessible::CharBoundary,
                                                   QAccessible::WordBoundary,
                                                   QAccessible::SentenceBoundary,
                                                   QAccessible::ParagraphBoundary,
                                                   QAccessible::LineBoundary,
                                                   QAccessible::NoBoundary};
    const std::pair<Question, const char *> questions[] = {
        {&QAccessibleTextInterface::textAtOffset, "at"},
        {&QAccessibleTextInterface::textBeforeOffset, "before"},
        {&QAccessibleTextInterface::textAfterOffset, "after"}};
    // Every offset, the end included.
    for (int offset = 0; offset <= ours->characterCount(); ++offset) {
        for (const QAccessible::TextBoundaryType type : types) {
            for (const auto &[question, name] : questions) {
                const QString where = QStringLiteral("%1 offset %2 boundary %3")
                                          .arg(QLatin1String(name))
                                          .arg(offset)
                                          .arg(int(type));
                QCOMPARE(where + answer(pair.ours, question, offset, type),
                         where + answer(pair.theirs, question, offset, type));
            }
        }
    }
}

// Readers build the line they speak from the runs of attributes: ours are Qt's control's
// at every offset (the ends, -1 and -2 included), with the same font, and name the colours
// the text is shown in.
void TestEditorAccessible::attributeRunsAreQtsControls_data()
{
    // Takes over that test's column and rows, so a text added there is checked here as well.
    questionsAnswerAsQtsControl_data();
    QTest::newRow("empty lines") << QStringLiteral("\n\nab\n\n");
}

void TestEditorAccessible::attributeRunsAreQtsControls()
{
    QFETCH(QString, text);
    Pair pair(text);
    QFont font(QStringLiteral("DejaVu Sans Mono"), 11);
    // Both get the same font, because the font's fields are compared; the colours go to the view
    // alone, because those are checked against fixed values.
    pair.view.setFont(font);
    pair.control.setFont(font);
    QPalette colours = pair.view.palette();
    colours.setColor(QPalette::Base, QColor(0, 0, 128));
    colours.setColor(QPalette::Text, QColor(255, 255, 0));
    pair.view.setPalette(colours);
    QAccessibleTextInterface *ours = pair.ours->textInterface();
    QAccessibleTextInterface *theirs = pair.theirs->textInterface();
    const auto fields = [](const QString &attributes) {
        QStringList kept;
        for (const QString &field : attributes.split(u';', Qt::SkipEmptyParts)) {
            // The colour fields are left out of the comparison. "background-color:" does not start
            // with "color:", so both have to be tested for.
            if (!field.startsWith(QLatin1String("color:")) &&
                !field.startsWith(QLatin1String("background-color:")))
                kept << field;
        }
        return kept;
    };
    for (int offset = -2; offset <= ours->characterCount() + 1; ++offset) {
        int ourStart = 0;
        int ourEnd = 0;
        int theirStart = 0;
        int theirEnd = 0;
        const QString ourAttributes = ours->attributes(offset, &ourStart, &ourEnd);
        const QString theirAttributes = theirs->attributes(offset, &theirStart, &theirEnd);
        const QString where = QStringLiteral("offset %1: ").arg(offset);
        QCOMPARE(where + QStringLiteral("%1 %2").arg(ourStart).arg(ourEnd),
                 where + QStringLiteral("%1 %2").arg(theirStart).arg(theirEnd));
        QCOMPARE(fields(ourAttributes), fields(theirAttributes));
        // With a negative start there is no run at the offset, and so no colours to look for.
        if (ourStart >= 0)
            QVERIFY(ourAttributes.contains(
                QLatin1String("background-color:rgb(0,0,128);color:rgb(255,255,0);")));
    }
}

void TestEditorAccessible::longLineIsAskedAboutThroughAWindow()
{
    QString text;
    // 20000 words of 6 characters and the last 4 make 120004, all ASCII, so characters, units and
    // code points are the same number and mid() below can take the offsets as they are.
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("word%1 ").arg(i % 10);
    text += QStringLiteral("end.");
    Pair pair(text);
    const int count = pair.ours->textInterface()->characterCount();
    QCOMPARE(count, text.size());
    // Characters and words are as Qt's control finds them, at the start, the middle and
    // the end; a line or a sentence is the part of it around the offset.
    for (const int offset : {0, 3, count / 2, count / 2 + 5, count - 2, count}) {
        for (const QAccessible::TextBoundaryType type :
             {QAccessible::CharBoundary, QAccessible::WordBoundary}) {
            QCOMPARE(answer(pair.ours, &QAccessibleTextInterface::textAtOffset, offset, type),
                     answer(pair.theirs, &QAccessibleTextInterface::textAtOffset, offset, type));
            QCOMPARE(answer(pair.ours, &QAccessibleTextInterface::textAfterOffset, offset, type),
                     answer(pair.theirs, &QAccessibleTextInterface::textAfterOffset, offset, type));
            QCOMPARE(
                answer(pair.ours, &QAccessibleTextInterface::textBeforeOffset, offset, type),
                answer(pair.theirs, &QAccessibleTextInterface::textBeforeOffset, offset, type));
        }
        for (const QAccessible::TextBoundaryType type : {QAccessible::LineBoundary,
                                                         QAccessible::SentenceBoundary,
                                                         QAccessible::ParagraphBoundary}) {
            int start = -1;
            int end = -1;
            const QString got =
                pair.ours->textInterface()->textAtOffset(offset, type, &start, &end);
            QVERIFY2(start <= offset && offset <= end, qPrintable(QString::number(offset)));
            // The answer is cut to a window around the offset, 16384 characters at most, however
            // long the line is.
            QVERIFY(end - start <= 16 * 1024);
            QCOMPARE(got, text.mid(start, end - start));
            // The part reaches an end of the text only when the offset is within 4096 of it. With
            // 120004 characters, offset 3 gives start 0 but an end short of the text, 60002 gives
            // neither end, and 120002, being past 115908, gives the end but not the start.
            QCOMPARE(start == 0, offset < 4096);
            QCOMPARE(end == count, offset > count - 4096);
        }
    }
}

// Readers may send any int at all: each question and command at the edges of int, of the
// text and inside a character is answered within the text, with no arithmetic past int
// (the sanitized build aborts on that), and a point anywhere is the nearest offset.
void TestEditorAccessible::everyOffsetAndPointIsTakenWithinTheText()
{
    // The literal is in two pieces because d is a hex digit: in one piece, \xa5d would be read as
    // a single escape. The text is 5 code points in 6 UTF-16 units.
    const QString text = QString::fromUtf8("ab\n\xf0\x9f\x94\xa5"
                                           "d");
    Pair pair(text);
    pair.view.show();
    // Points and rectangles are in screen coordinates, so the window has to be on screen before
    // its position is read.
    QVERIFY(QTest::qWaitForWindowExposed(&pair.view));
    QAccessibleTextInterface *ours = pair.ours->textInterface();
    QAccessibleEditableTextInterface *editable = pair.ours->editableTextInterface();
    QVERIFY(editable);
    const int n = ours->characterCount();
    QCOMPARE(n, text.toUcs4().size());
    const int offsets[] = {INT_MIN, -1, 0, 3 /* before the pair */, n, n + 1, INT_MAX};
    const QRect screen(pair.view.mapToGlobal(QPoint()), pair.view.size());
    for (const int offset : offsets) {
        const QString where = QStringLiteral("offset %1").arg(offset);
        const QRect rect = ours->characterRect(offset);
        QVERIFY2(screen.adjusted(-1, -1, 1, 1).contains(rect.topLeft()), qPrintable(where));
        for (const int other : offsets) {
            // Tries each pair, a start after its end included. An empty answer passes, since any
            // text contains the empty one.
            const QString got = ours->text(offset, other);
            QVERIFY2(text.contains(got), qPrintable(where));
        }
        int start = 0;
        int end = 0;
        for (const QAccessible::TextBoundaryType type :
             {QAccessible::CharBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary}) {
            ours->textAtOffset(offset, type, &start, &end);
            QVERIFY2(0 <= start && start <= end && end <= n, qPrintable(where));
            // Before and after may find nothing and answer with negative offsets, so unlike above
            // no lower bound is asked for.
            ours->textBeforeOffset(offset, type, &start, &end);
            QVERIFY2(start <= end && end <= n, qPrintable(where));
            ours->textAfterOffset(offset, type, &start, &end);
            QVERIFY2(start <= end && end <= n, qPrintable(where));
        }
        ours->setSelection(0, offset, INT_MAX);
        ours->setSelection(0, INT_MIN, offset);
        ours->setCursorPosition(offset);
        QVERIFY(0 <= ours->cursorPosition() && ours->cursorPosition() <= n);
        // Both edits change nothing wherever offset is taken to be, so the text has to stay the
        // same and n stays right for the rest of the loop.
        editable->insertText(offset, QString());
        editable->deleteText(offset, offset);
        QCOMPARE(ours->text(0, n), text);
    }
    // Turning INT_MIN into view coordinates by plain int subtraction would overflow when the
    // window is not at the very edge, so the point has to be limited first.
    const QPoint points[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, 0}, {0, INT_MAX}};
    for (const QPoint &point : points) {
        const int offset = ours->offsetAtPoint(point);
        QVERIFY2(0 <= offset && offset <= n, qPrintable(QString::number(offset)));
    }
    // Above and left of the window: the start, the nearest, never the end.
    QCOMPARE(ours->offsetAtPoint(screen.topLeft() - QPoint(500, 500)), 0);
    QCOMPARE(ours->offsetAtPoint({INT_MIN, INT_MIN}), 0);
}

// The whole of a text of 3 MiB asked for at once: its first mebibyte, cut after a
// character, never a copy of it all.
void TestEditorAccessible::aLongTextIsGivenAMebibyteAtATime()
{
    EditorView view;
    std::string bytes;
    while (bytes.size() < 3 * 1024 * 1024)
        bytes += "caf\xc3\xa9 \xf0\x9f\x94\xa5 line\r\n";
    view.setText(TextStore(bytes));
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(&view)->textInterface();
    const QString got = text->text(0, text->characterCount());
    const QString whole =
        QString::fromUtf8(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QVERIFY(whole.startsWith(got));
    QVERIFY(!got.back().isHighSurrogate());
    // Its bytes in the text (each line break shown is two): a mebibyte, and the rest of the
    // character or the break that it ends in.
    const qsizetype stored = got.toUtf8().size() + got.count(u'\n');
    // A repeated line is 17 bytes, and 61680 of them are 1048560, so the mebibyte mark, 1048576,
    // falls between the CR and the LF of the next. The least answer that passes is thus 1048577
    // bytes, with the whole break in it.
    QVERIFY2(stored >= 1024 * 1024 && stored < 1024 * 1024 + 4,
             qPrintable(QString::number(stored)));
}

void TestEditorAccessible::editsKeepTheUserSelectionAsQtsControl_data()
{
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("inserted");
    // The selection before, inside, at both ends of and after the changed range.
    const std::pair<int, int> selections[] = {{2, 5}, {5, 2}, {3, 3}, {4, 4}, {6, 8}, {0, 10}};
    // An insertion within or at the end of {2, 5}, a deletion, a replacement of 3 by 2, and one of
    // 3 by a single code point that takes four bytes in the view, which tells code points from
    // bytes and units.
    const std::tuple<int, int, QString> edits[] = {{3, 3, QStringLiteral("XY")},
                                                   {5, 5, QStringLiteral("XY")},
                                                   {3, 6, QString()},
                                                   {3, 6, QStringLiteral("XY")},
                                                   {2, 5, QString::fromUtf8("\xf0\x9f\x98\x80")}};
    for (const auto &[anchor, caret] : selections) {
        for (const auto &[from, to, inserted] : edits) {
            QTest::addRow("%d,%d %d..%d %s", anchor, caret, from, to, qPrintable(inserted))
                << anchor << caret << from << to << inserted;
        }
    }
}

void TestEditorAccessible::editsKeepTheUserSelectionAsQtsControl()
{
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, inserted);
    Pair pair(QStringLiteral("0123456789"));
    QTextCursor cursor = pair.control.textCursor();
    // The first call moves both ends and the second, keeping the anchor, moves the caret alone, so
    // the order matters: with 5 and 2 the caret is before the anchor.
    cursor.setPosition(anchor);
    cursor.setPosition(caret, QTextCursor::KeepAnchor);
    pair.control.setTextCursor(cursor);
    // setSelection() takes byte offsets; in ten ASCII digits these are the readers' offsets too.
    pair.view.setSelection(std::size_t(anchor), std::size_t(caret));
    for (QAccessibleInterface *accessible : {pair.ours, pair.theirs}) {
        QAccessibleEditableTextInterface *editable = accessible->editableTextInterface();
        const QString text = accessible == pair.ours ? inserted : standIns(inserted);
        // The row picks the operation: no text is a deletion, an empty range an insertion, and the
        // rest a replacement, as with 3..6 and "XY".
        if (inserted.isEmpty())
            editable->deleteText(from, to);
        else if (from == to)
            editable->insertText(from, text);
        else
            editable->replaceText(from, to, text);
    }
    QCOMPARE(standIns(QString::fromStdString(pair.view.text())), pair.control.toPlainText());
    QAccessibleTextInterface *ours = pair.ours->textInterface();
    int start = 0;
    int end = 0;
    ours->selection(0, &start, &end);
    QCOMPARE(ours->cursorPosition(), pair.control.textCursor().position());
    QCOMPARE(ours->selectionCount(), pair.control.textCursor().hasSelection() ? 1 : 0);
    // start and end mean something only while there is a selection, so without one just the caret
    // and the count are compared.
    if (ours->selectionCount() > 0) {
        QCOMPARE(start, pair.control.textCursor().selectionStart());
        QCOMPARE(end, pair.control.textCursor().selectionEnd());
    }
}

void TestEditorAccessible::readersCommandsRunAsTheViewsOwn()
{
    GuardedView view;
    view.setText(TextStore("abc def"));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&view);
    QAccessibleTextInterface *text = accessible->textInterface();
    QAccessibleEditableTextInterface *editable = accessible->editableTextInterface();
    const std::function<void()> commands[] = {
        [&] { editable->insertText(1, QStringLiteral("x")); },
        [&] { editable->deleteText(0, 1); },
        [&] { editable->replaceText(0, 2, QStringLiteral("yz")); },
        [&] { text->setSelection(0, 1, 3); },
        [&] { text->addSelection(0, 2); },
        [&] { text->removeSelection(0); },
        [&] { text->setCursorPosition(4); },
        [&] { text->scrollToSubstring(0, 1); },
    };
    // setText() above must not have counted, as the first command has to bring the count to 1.
    int expected = 0;
    for (const auto &command : commands) {
        command();
        // Exactly one more for each: a command that did its work in two runs, or outside run(),
        // would fail here.
        QCOMPARE(view.commands, ++expected);
    }
    // abc def becomes axbc def, then xbc def, then yzc def; the commands after these leave the
    // text alone.
    QCOMPARE(view.text(), std::string("yzc def"));
}

void TestEditorAccessible::offsetsFollowEveryEdit()
{
    // Marks every 4 KiB: a text of several, with characters of every length, breaks,
    // and bytes that are not UTF-8, edited at random places (at marks too), each answer
    // against the whole text decoded afresh. Now and then the text is new or a change is
    // of megabytes, and some rounds ask nothing past the caret, so that edits also meet
    // marks made only part of the way.
    std::string bytes;
    const std::string pieces[] = {
        "a", "\xc3\xa9", "\xe4\xbd\xa0", "\xf0\x9f\x94\xa5", "\r\n", "\xff", "\r", "e\xcc\x81"};
    std::mt19937 random(11);
    while (bytes.size() < 80 * 1024)
        bytes += pieces[random() % std::size(pieces)];
    EditorView view;
    view.setText(TextStore(bytes));
    auto *accessible =
        static_cast<EditorAccessible *>(QAccessible::queryAccessibleInterface(&view));
    QVERIFY(accessible->characterCount() > 0);
    for (int round = 0; round < 300; ++round) {
        const std::size_t size = view.document().size();
        std::size_t at = random() % (size + 1);
        // Every seventh round starts at a multiple of 4096 or up to 8 bytes after it, where a mark
        // may be; min() keeps this within a text that has become shorter.
        if (round % 7 == 0)
            at = std::min(size, std::size_t(4 * 1024 * (random() % 20)) + random() % 9);
        // One time in three the range is up to 39999 bytes, enough to take out several marks at
        // once, and otherwise at most 5.
        const std::size_t length = random() % 3 == 0 ? random() % 40000 : random() % 6;
        view.setSelection(at, std::min(size, at + length));
        // Rounds 25, 75 and so on insert 5 MiB, rounds 40, 90 and so on set a new text, and the
        // others pick one of the remaining four.
        const int what = round % 50 == 25 ? 4 : round % 50 == 40 ? 5 : int(random() % 4);
        if (what == 5) {
            // A new text is a new document to readers, with an interface of its own.
            view.setText(TextStore(bytes));
            accessible =
                static_cast<EditorAccessible *>(QAccessible::queryAccessibleInterface(&view));
        } else if (what == 4)
            view.insertBytes(std::string(5 * 1024 * 1024, 'q') + "\xc3\xa9");
        else if (what == 0)
            view.insertBytes(pieces[random() % std::size(pieces)]);
        else if (what == 1)
            view.deleteSelection();
        else if (what == 2)
            view.insertBytes(std::string(random() % 50000, 'z') + "\xe2\x82");
        else
            view.undo();
        const std::string now = view.text();
        const QString shown = ByteMapping::Decode(now);
        if (round % 3 == 0)
            QCOMPARE(accessible->characterCount(), codePointsOf(shown, int(shown.size())));
        for (int probe = 0; probe < 4; ++probe) {
            // The first probe is at the caret, where the edit ended, and the others up to 19999
            // bytes after it; those past the end are passed over.
            const std::size_t byte = view.caret() + (probe == 0 ? 0 : random() % 20000);
            if (byte > now.size())
                continue;
            const std::size_t snappedByte = [&] {
                // Goes back to where a character or a break begins: in a, CR, LF the offset 2
                // becomes 1, and inside a four-byte character it becomes the first byte's. Cut
                // elsewhere, the part before would decode to other characters than the whole text
                // does.
                std::size_t b = byte;
                while (
                    b > 0 && b < now.size() &&
                    (Shown::IsContinuationByte(now[b]) || (now[b] == '\n' && now[b - 1] == '\r')))
                    --b;
                return b;
            }();
            const QString before = ByteMapping::Decode(now.substr(0, snappedByte));
            QCOMPARE(accessible->charactersBefore(snappedByte),
                     codePointsOf(before, int(before.size())));
        }
        if (round % 3 != 0)
            continue;
        const int count = codePointsOf(shown, int(shown.size()));
        const int middle = count / 2;
        const int end = std::min(middle + 30, count);
        // mid() takes UTF-16 units and text() takes code points, so both ends are converted. 30
        // code points are asked for from the middle.
        const int from = unitsOf(shown, middle);
        QVERIFY2(accessible->text(middle, end) == shown.mid(from, unitsOf(shown, end) - from),
                 qPrintable(QStringLiteral("round %1 what %2 at %3 length %4")
                                .arg(round)
                                .arg(what)
                                .arg(at)
                                .arg(length)));
    }
}

void TestEditorAccessible::changesAreTold_data()
{
    QTest::addColumn<QString>("start");
    // A small language: type:, select:, insert: and set: act through events, the reader's
    // interface or setText(), and anything else is the name of a key.
    QTest::addColumn<QStringList>("keys");
    // The order counts: a change of the text is told first, then the selection, then the caret.
    QTest::addColumn<QStringList>("told");
    // Offsets count code points: the emoji is one.
    const QString text = QString::fromUtf8("ab\xf0\x9f\x98\x80"
                                           "c");
    QTest::newRow("typing") << text << QStringList{QStringLiteral("End"), QStringLiteral("type:x")}
                            << QStringList{QStringLiteral("caret 4"),
                                           QStringLiteral("insert 4 \"x\""),
                                           QStringLiteral("caret 5")};
    QTest::newRow("backspace") << text
                               << QStringList{QStringLiteral("End"), QStringLiteral("Backspace")}
                               << QStringList{QStringLiteral("caret 4"),
                                              QStringLiteral("remove 3 \"c\""),
                                              QStringLiteral("caret 3")};
    // The two letters are told one by one as they are typed, but undone and redone as one change
    // of "xy" at 4.
    QTest::newRow("undo and redo") << text
                                   << QStringList{QStringLiteral("End"),
                                                  QStringLiteral("type:xy"),
                                                  QStringLiteral("Ctrl+Z"),
                                                  QStringLiteral("Ctrl+Shift+Z")}
                                   << QStringList{QStringLiteral("caret 4"),
                                                  QStringLiteral("insert 4 \"x\""),
                                                  QStringLiteral("caret 5"),
                                                  QStringLiteral("insert 5 \"y\""),
                                                  QStringLiteral("caret 6"),
                                                  QStringLiteral("remove 4 \"xy\""),
                                                  QStringLiteral("caret 4"),
                                                  QStringLiteral("insert 4 \"xy\""),
                                                  QStringLiteral("caret 6")};
    QTest::newRow("select all") << text << QStringList{QStringLiteral("Ctrl+A")}
                                << QStringList{QStringLiteral("selection 0 4"),
                                               QStringLiteral("caret 4")};
    // The third step crosses the emoji at once, from 2 to 3. Left then drops the selection and
    // goes to its start, 0, which is told as an empty selection.
    QTest::newRow("shift and arrows") << text
                                      << QStringList{QStringLiteral("Shift+Right"),
                                                     QStringLiteral("Shift+Right"),
                                                     QStringLiteral("Shift+Right"),
                                                     QStringLiteral("Left")}
                                      << QStringList{QStringLiteral("selection 0 1"),
                                                     QStringLiteral("caret 1"),
                                                     QStringLiteral("selection 0 2"),
                                                     QStringLiteral("caret 2"),
                                                     QStringLiteral("selection 0 3"),
                                                     QStringLiteral("caret 3"),
                                                     QStringLiteral("selection 0 0"),
                                                     QStringLiteral("caret 0")};
    QTest::newRow("a reader selects")
        << text << QStringList{QStringLiteral("select:1,4")}
        << QStringList{QStringLiteral("selection 1 4"), QStringLiteral("caret 4")};
    // The insertion before the selection moves it from 1..4 to 2..5; as its offsets changed, both
    // selection and caret are told again.
    QTest::newRow("a reader inserts into a selection")
        << text << QStringList{QStringLiteral("select:1,4"), QStringLiteral("insert:0,Q")}
        << QStringList{QStringLiteral("selection 1 4"),
                       QStringLiteral("caret 4"),
                       QStringLiteral("insert 0 \"Q\""),
                       QStringLiteral("selection 2 5"),
                       QStringLiteral("caret 5")};
    // The old and new text are told as one update, then the caret going from 4 back to 0, then
    // focus, because a new text is a new document with an interface of its own.
    QTest::newRow("a new text") << text
                                << QStringList{QStringLiteral("End"), QStringLiteral("set:xyz")}
                                << QStringList{QStringLiteral("caret 4"),
                                               QStringLiteral("update 0 \"") + text +
                                                   QStringLiteral("\" \"xyz\""),
                                               QStringLiteral("caret 0"),
                                               QStringLiteral("focus")};
    // With nothing put in, this is told as a removal, and with the caret at 0 already there is no
    // move to tell.
    QTest::newRow("a text emptied")
        << text << QStringList{QStringLiteral("set:")}
        << QStringList{QStringLiteral("remove 0 \"") + text + QStringLiteral("\""),
                       QStringLiteral("focus")};
}

void TestEditorAccessible::changesAreTold()
{
    QFETCH(QString, start);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, told);
    EditorView view;
    view.resize(400, 300);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    view.setFocus();
    view.setText(TextStore(bytesOf(start)));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&view);
    // Drops what showing, focusing and filling the view have told, so the list starts with the
    // first key.
    events.clear();
    for (const QString &key : keys) {
        const QString argument = key.section(u':', 1);
        if (key.startsWith(QLatin1String("type:"))) {
            for (const QChar c : argument) {
                // The key code is 0, so the letter comes from the event's text alone. There is one
                // event for each UTF-16 unit, which suits the letters in the table but would split
                // an emoji.
                QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(&view, &typed);
            }
        } else if (key.startsWith(QLatin1String("select:"))) {
            accessible->textInterface()->setSelection(
                0, argument.section(u',', 0, 0).toInt(), argument.section(u',', 1).toInt());
        } else if (key.startsWith(QLatin1String("insert:"))) {
            accessible->editableTextInterface()->insertText(argument.section(u',', 0, 0).toInt(),
                                                            argument.section(u',', 1));
        } else if (key.startsWith(QLatin1String("set:"))) {
            // accessible belongs to the old text after this, so no step using it may follow; in
            // the table set: comes last.
            view.setText(TextStore(bytesOf(argument)));
        } else {
            const QKeyCombination combination = QKeySequence::fromString(key)[0];
            QTest::keyClick(&view, combination.key(), combination.keyboardModifiers());
        }
    }
    // Joined, the two lists are shown whole in a failure, and not just where they first differ.
    QCOMPARE(events.join(u'|'), told.join(u'|'));
}

QTEST_MAIN(TestEditorAccessible)
#include "tst_editoraccessible.moc"
