// SPDX-License-Identifier: MIT
#include "differential.h"

#include "bytemapping.h"
#include "layoutcache.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <array>

namespace {

// The most a document and the clipboard's text may hold together, in UTF-16 units, for a paste to
// go ahead. deliver() turns down a larger paste before either widget sees it, so the two stay
// alike.
constexpr qsizetype MostCharacters = 16 * 1024;

} // namespace

// Turns a position in Qt's text, counted in UTF-16 units with one for a line break, into an offset
// in the view's bytes, where a break is CR LF. The UTF-8 size already counts the LF, and the count
// of breaks adds the CR: in "one\ntwo", position 4 gives 4 + 1 = 5.
std::size_t BytesBefore(const QString &text, int position)
{
    const QString before = text.left(position);
    return std::size_t(before.toUtf8().size() + before.count(u'\n'));
}

// The fuzzer picks one of these by its input's first byte modulo the size, so adding or reordering
// entries changes what a kept input replays. Breaks are written as a bare LF, the form
// toPlainText() gives; setText() converts them for the view.
const std::vector<QString> &StartTexts()
{
    static const std::vector<QString> texts = {
        QString(),
        QStringLiteral("one two\nthree"),
        QStringLiteral("a\tb\tcd\n\tx"),
        QString::fromUtf8(
            "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d\nab cd"),
        QString::fromUtf8(
            "123\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d x\n\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8"
            "\xa7, 3.14"),
        QStringLiteral("line\n").repeated(40) + QStringLiteral("last"),
        QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97 don't\n\xf0\x9f\x94\xa5 x"),
    };
    return texts;
}

// Each entry is the text of a single key press, even where it holds several code points, so a
// letter with its mark or a joined emoji arrives whole. StepsFrom() picks by index, which makes
// the order part of the input format.
const std::vector<QString> &TypedAlphabet()
{
    static const std::vector<QString> letters = {
        QStringLiteral("a"),
        QStringLiteral("Z"),
        QStringLiteral(" "),
        QStringLiteral("."),
        QStringLiteral("'"),
        QStringLiteral("7"),
        QStringLiteral("-"),
        QString::fromUtf8("\xc3\xa9"),                             // é
        QString::fromUtf8("e\xcc\x81"),                            // e and a combining acute
        QString::fromUtf8("\xcc\x81"),                             // the acute alone
        QString::fromUtf8("\xd7\xa9"),                             // Hebrew shin
        QString::fromUtf8("\xd8\xb9"),                             // Arabic ain
        QString::fromUtf8("\xd8\xb9\xd9\x8e"),                     // with a fatha
        QString::fromUtf8("\xd9\xa3"),                             // Arabic-Indic three
        QString::fromUtf8("\xe4\xb8\xad"),                         // 中
        QString::fromUtf8("\xed\x95\x9c"),                         // 한
        QString::fromUtf8("\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab"), // 한 as jamo
        QString::fromUtf8("\xf0\x9f\x94\xa5"),                     // 🔥
        QString::fromUtf8("\xf0\x9d\x90\x80"),                     // 𝐀
        QString::fromUtf8("\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd"),     // 👍 with a tone
        QString::fromUtf8("\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9"), // 👨‍👩
        QString::fromUtf8("\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa"),             // the German flag
        QString::fromUtf8("\xe2\x80\x8c"),                                 // ZWNJ
        QString::fromUtf8("\xe2\x98\xba\xef\xb8\x8f"),                     // ☺ and VS16
    };
    return letters;
}

// Clipboard texts as another program might leave them: LF, CR LF and a lone CR all occur, so that
// the way both widgets read foreign line breaks is compared, as well as tabs within a paste.
const std::vector<QString> &ForeignTexts()
{
    static const std::vector<QString> texts = {
        QStringLiteral("one\ttwo"),
        QStringLiteral("line\nnext"),
        QStringLiteral("\n"),
        QStringLiteral("x\r\ny"),
        QStringLiteral("x\ry"),
        QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 12"),
        QString::fromUtf8("\xf0\x9f\x94\xa5\t\xe4\xb8\xad\n"),
    };
    return texts;
}

// Kept as a list of its own because StepKeys() starts with it: these keys hold indexes 0 to 7
// there.
const std::vector<QKeyCombination> &ArrowKeys()
{
    static const std::vector<QKeyCombination> keys = {
        Qt::Key_Right,
        Qt::Key_Left,
        Qt::ControlModifier | Qt::Key_Right,
        Qt::ControlModifier | Qt::Key_Left,
        Qt::ShiftModifier | Qt::Key_Right,
        Qt::ShiftModifier | Qt::Key_Left,
        Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Right,
        Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Left,
    };
    return keys;
}

// A key byte is taken modulo this list's 38 entries: 40 gives index 2, Ctrl+Right. Undo and redo
// are left out on purpose of the run's bookkeeping: undoAndRedoDifference() presses them once the
// steps are over and expects to get back to the start text.
const std::vector<QKeyCombination> &StepKeys()
{
    static const std::vector<QKeyCombination> keys = [] {
        std::vector<QKeyCombination> all = ArrowKeys();
        all.insert(all.end(),
                   {
                       Qt::Key_Up,
                       Qt::Key_Down,
                       Qt::ShiftModifier | Qt::Key_Up,
                       Qt::ShiftModifier | Qt::Key_Down,
                       Qt::Key_Home,
                       Qt::Key_End,
                       Qt::ShiftModifier | Qt::Key_Home,
                       Qt::ShiftModifier | Qt::Key_End,
                       Qt::ControlModifier | Qt::Key_Home,
                       Qt::ControlModifier | Qt::Key_End,
                       Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Home,
                       Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_End,
                       Qt::Key_PageUp,
                       Qt::Key_PageDown,
                       Qt::ShiftModifier | Qt::Key_PageUp,
                       Qt::ShiftModifier | Qt::Key_PageDown,
                       Qt::Key_Backspace,
                       Qt::Key_Delete,
                       Qt::ControlModifier | Qt::Key_Backspace,
                       Qt::ControlModifier | Qt::Key_Delete,
                       Qt::Key_Return,
                       Qt::ShiftModifier | Qt::Key_Return,
                       Qt::Key_Tab,
                       Qt::ControlModifier | Qt::Key_A,
                       Qt::ControlModifier | Qt::Key_C,
                       Qt::ControlModifier | Qt::Key_X,
                       Qt::ControlModifier | Qt::Key_V,
                       Qt::ControlModifier | Qt::Key_Insert,
                       Qt::ShiftModifier | Qt::Key_Insert,
                       Qt::ShiftModifier | Qt::Key_Delete,
                   });
        return all;
    }();
    return keys;
}

// Gives the step in a form that can be read in a trace and typed in again by hand. The place is
// worked out for every kind, but only the mouse kinds print it, and only the two drags print where
// they end.
QString Step::describe() const
{
    // Indexed by the value of Step::Point, so the order here has to follow the enumerators.
    static const char *const points[] = {"on", "right of", "left of", "row end of", "margin of"};
    const QString where = QStringLiteral("%1 %2").arg(QLatin1String(points[int(point)])).arg(at);
    switch (kind) {
    case Kind::Type: {
        QString shown;
        // Code points beyond ASCII are spelled out, since a combining mark or a joiner would not
        // show by itself: an e with a combining acute prints as eU+0301. Four digits are the
        // least, not the most, so an emoji prints as U+1f525.
        for (const char32_t c : text.toUcs4())
            shown += c < 0x80 ? QString(QChar(c))
                              : QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        return QStringLiteral("<type %1>").arg(shown);
    }
    case Kind::Key:
        return QLatin1Char('<') + QKeySequence(key).toString() + QLatin1Char('>');
    case Kind::Click:
        return QStringLiteral("<click %1>").arg(where);
    case Kind::ShiftClick:
        return QStringLiteral("<shift+click %1>").arg(where);
    case Kind::DoubleClick:
        return QStringLiteral("<double click %1>").arg(where);
    case Kind::TripleClick:
        return QStringLiteral("<triple click %1>").arg(where);
    case Kind::Drag:
        return QStringLiteral("<drag %1 to %2>").arg(where).arg(to);
    case Kind::WordDrag:
        return QStringLiteral("<double click %1, drag to %2>").arg(where).arg(to);
    case Kind::PasteForeign:
        // Breaks and tabs are escaped so that the whole run stays on one line of the report.
        return QStringLiteral("<paste %1>")
            .arg(QString(text)
                     .replace(u'\n', QStringLiteral("\\n"))
                     .replace(u'\r', QStringLiteral("\\r"))
                     .replace(u'\t', QStringLiteral("\\t")));
    }
    return {};
}

// Reads any bytes as a list of steps; no input is malformed. Lists are indexed modulo their size,
// and a step cut short by the end of the input is filled up with zeros, so the last step is whole
// too.
std::vector<Step> StepsFrom(std::span<const std::uint8_t> bytes)
{
    std::size_t next = 0;
    // Past the end this yields 0 and does not advance, which lets the branches below read without
    // checking how much is left.
    const auto take = [&] {
        return next < bytes.size() ? bytes[next++] : std::uint8_t(0);
    };
    std::vector<Step> steps;
    while (next < bytes.size()) {
        Step step;
        // Of the twenty values, 0 to 5 type, 6 to 11 press a key, 12 to 18 use the mouse and 19
        // pastes.
        const int kind = take() % 20;
        if (kind < 6) {
            step.kind = Step::Kind::Type;
            step.text = TypedAlphabet()[take() % TypedAlphabet().size()];
        } else if (kind < 12) {
            step.kind = Step::Kind::Key;
            step.key = StepKeys()[take() % StepKeys().size()];
        } else if (kind == 19) {
            step.kind = Step::Kind::PasteForeign;
            step.text = ForeignTexts()[take() % ForeignTexts().size()];
        } else {
            // Counts on the six mouse kinds following one another in the enum from Click on. Seven
            // values share six kinds, so 12 and 18 both give Click.
            step.kind = Step::Kind(int(Step::Kind::Click) + (kind - 12) % 6);
            // Every mouse kind uses up three bytes, even one that ignores its end point, so the
            // bytes after it are read alike whichever kind it is. The bytes 12, 5, 9, 1 make a
            // Click at 5, with 9 as the end and point 1. The places are raw here and are brought
            // into the text by snapped().
            step.at = take();
            step.to = take();
            step.point = Step::Point(take() % 5);
        }
        steps.push_back(step);
    }
    return steps;
}

// Needs the application to exist already. The double click interval is set on the application's
// style hints, so it holds for every widget in the process and stays so after this pair is gone.
SideBySide::SideBySide()
{
    // A double click's wait for a third click ends at the next turn of the event loop, which
    // each step ends with: the triple click is one step.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
    // The same font, size and scroll bars, so that a page holds as many lines in both.
    theirs.setFont(ours.font());
    // Qt takes the tab distance in pixels, so eight columns are worked out from the width of a
    // space in the shared font: a space 7 pixels wide gives 56.
    theirs.setTabStopDistance(8 * QFontMetricsF(ours.font()).horizontalAdvance(QLatin1Char(' ')));
    // Without wrapping a block is one row, which pointsOf() relies on when it measures a row by
    // its first layout line.
    theirs.setLineWrapMode(QPlainTextEdit::NoWrap);
    // Bars that are always there keep the viewport's size the same however the text grows, so a
    // page does not change in the middle of a run.
    theirs.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    theirs.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (QWidget *widget : {static_cast<QWidget *>(&ours), static_cast<QWidget *>(&theirs)}) {
        widget->resize(400, 200);
        widget->show();
    }
}

// Starts a run: gives both widgets the same text and forgets everything remembered of the run
// before. It has to come before the first step, as undoAndRedoDifference() measures against the
// start text kept here.
void SideBySide::setText(const QString &text)
{
    // Each run from a clipboard of its own making: what a run does is the same whenever.
    QApplication::clipboard()->clear();
    theirs.setPlainText(text);
    ours.setText(TextStore(ByteMapping::BytesFromForeignText(text)));
    // Read back from Qt's control and not taken from the argument, so that later comparisons are
    // with the form toPlainText() returns.
    m_start = theirs.toPlainText();
    m_caretUnmoved = true;
    m_unit = Unit::None;
}

// Brings any number from the input to a place where Qt's caret can stand, so that a click is not
// aimed at the inside of a character.
int SideBySide::snapped(int at) const
{
    const QTextDocument *document = theirs.document();
    // characterCount() includes the closing paragraph separator, so it is at least 1 even for an
    // empty text, and the remainder can also be the very end. "ab\ncd" counts 6: 9 becomes 3, the
    // start of "cd", and 5 stays at the end.
    at %= document->characterCount();
    const QTextBlock block = document->findBlock(at);
    // Walks back from, say, the second half of a surrogate pair to its start. The block's own
    // start ends the walk.
    while (at > block.position() && !block.layout()->isValidCursorPosition(at - block.position()))
        --at;
    return at;
}

// Finds the pixel in each widget that stands for the same place in the text. It returns false
// where the two could not fairly be asked the same question, and the points are then not to be
// used; deliver() gives up the step before sending anything.
bool SideBySide::pointsOf(const Step &step, int at, QPoint &our, QPoint &their) const
{
    QTextCursor cursor(theirs.document());
    cursor.setPosition(at);
    const QRect theirRect = theirs.cursorRect(cursor);
    // The view is asked by byte offset and Qt's control by its own position, so the place is
    // converted before the two rectangles can match.
    const QRect ourRect = ours.caretRect(BytesBefore(theirs.toPlainText(), at));
    their = QPoint(theirRect.x(), theirRect.center().y());
    our = QPoint(ourRect.x() + 1, ourRect.center().y());
    switch (step.point) {
    case Step::Point::On:
        break;
    case Step::Point::Right:
        // Two pixels to a side moves the press off the caret's place and onto the character next
        // to it, so the widgets also have to agree on which half was hit.
        their.rx() += 2;
        our.rx() += 2;
        break;
    case Step::Point::Left:
        their.rx() -= 2;
        our.rx() -= 2;
        break;
    case Step::Point::RowEnd:
        their.setX(theirs.viewport()->width() - 2);
        our.setX(ours.viewport()->width() - 2);
        break;
    case Step::Point::Margin:
        their.setX(1);
        our.setX(1);
        break;
    }
    if (step.point == Step::Point::RowEnd || step.point == Step::Point::Margin) {
        // The window's edges are the row's only while the whole row is in view: the two
        // scroll sideways by different amounts.
        const QTextLayout *row = theirs.document()->findBlock(at).layout();
        // The layout's first line is the whole row here. Its natural width with a margin on each
        // side has to stay under the viewport's width, and neither widget may be scrolled
        // sideways.
        if (ours.horizontalScrollBar()->value() != 0 ||
            theirs.horizontalScrollBar()->value() != 0 ||
            row->lineAt(0).naturalTextWidth() + 2 * EditorView::Margin >=
                theirs.viewport()->width())
            return false;
    }
    // A row partly out of view scrolls into view on the press, and the rest of a double
    // click would fall on another row.
    const auto inView = [](const QWidget *viewport, QRect row, QPoint point) {
        // setX() moves the left edge and leaves the right one, so the rectangle tested reaches
        // from the point to the caret's right edge at the caret's full height. A row cut off at
        // the top or bottom is refused even if the point itself can be seen.
        row.setX(point.x());
        return viewport->rect().contains(row);
    };
    if (!inView(theirs.viewport(), theirRect, their) || !inView(ours.viewport(), ourRect, our))
        return false;
    // The two round a place's x differently by up to a pixel: a point that near the middle
    // of a character, where a pixel decides which side it is on, is no fair question.
    const auto steady = [](auto placeAt, QPoint point) {
        // The pixel on either side has to give the same place as the point. If x = 99 gives 4
        // while 100 and 101 give 5, a press at 100 is refused.
        const auto place = placeAt(point);
        return placeAt(point + QPoint(-1, 0)) == place && placeAt(point + QPoint(1, 0)) == place;
    };
    // Each widget is compared only with itself here. Whether the two agree on the place is left
    // for difference() to find out after the step.
    return steady([this](QPoint point) { return theirs.cursorForPosition(point).position(); },
                  their) &&
           steady([this](QPoint point) { return ours.offsetAt(point); }, our);
}

void SideBySide::send(QWidget *target,
                      QEvent::Type type,
                      const QPoint &at,
                      Qt::KeyboardModifiers modifiers)
{
    // Qt's mouse events name the button that changed and, apart from it, those held afterwards: a
    // move changes none but holds the left one, and a release names the left one but holds none.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type,
                      at,
                      target->mapTo(target->window(), at),
                      target->mapToGlobal(at),
                      button,
                      held,
                      modifiers);
    // sendEvent() returns once the event is handled, so the event can live on the stack and
    // deliver() can read the scroll bars right after a press.
    QApplication::sendEvent(target, &event);
}

// Goes to the viewports, where a scroll area takes its mouse events, and the points are in
// viewport coordinates. Qt's control comes first, as it does with the keys.
void SideBySide::mouse(QEvent::Type type,
                       const QPoint &our,
                       const QPoint &their,
                       Qt::KeyboardModifiers modifiers)
{
    send(theirs.viewport(), type, their, modifiers);
    send(ours.viewport(), type, our, modifiers);
}

// Gives the step unless a listed difference covers it. The list is asked before anything is sent,
// so its tests see the state the step would meet. False means that neither widget got the step,
// and the fuzzer then neither counts it nor compares.
bool SideBySide::apply(const Step &step)
{
    for (const DeliberateDifference &difference : DeliberateDifferences()) {
        if (difference.covers(*this, step))
            return false;
    }
    return give(step);
}

// Gives the step without asking the list, then updates the two notes on the run, m_caretUnmoved
// and m_unit, that the list's tests read through the pair. A step that could not be delivered
// leaves both as they were.
bool SideBySide::give(const Step &step)
{
    const auto place = [this] {
        const QTextCursor cursor = theirs.textCursor();
        // The revision is there because an edit can leave caret and anchor where they were, as
        // Delete does: that counts as a change too.
        return std::array{cursor.position(), cursor.anchor(), theirs.document()->revision()};
    };
    const auto before = place();
    if (!deliver(step))
        return false;
    QCoreApplication::processEvents();
    // Once false, this stays false until the next setText(), even if the caret comes back to where
    // it began.
    m_caretUnmoved = m_caretUnmoved && place() == before;
    // Follows what a later Shift+click would extend by. A double click sets words, a triple click
    // lines and a plain click clears it; Shift+click and a drag leave it alone.
    switch (step.kind) {
    case Step::Kind::DoubleClick:
    case Step::Kind::WordDrag:
        m_unit = Unit::Word;
        break;
    case Step::Kind::TripleClick:
        m_unit = Unit::Line;
        break;
    case Step::Kind::Click:
        m_unit = Unit::None;
        break;
    case Step::Kind::ShiftClick:
    case Step::Kind::Drag:
        break;
    default:
        // Typing, keys and pastes come here. A double click, then End, gives OutlivedByKeys, and
        // further keys keep it so until another click; with no unit set, keys change nothing.
        if (m_unit != Unit::None)
            m_unit = Unit::OutlivedByKeys;
    }
    return true;
}

// Sends one step to both widgets. Each return of false comes before the first event of the step,
// so a step turned down has touched neither; once something is sent the answer is true, even if
// the gesture is cut short. A new check has to keep to that, or the two would drift apart
// uncounted.
bool SideBySide::deliver(const Step &step)
{
    // Pasting what was copied doubles a text: a run stays small, so that each step is quick.
    const bool pastes =
        step.kind == Step::Kind::PasteForeign ||
        (step.kind == Step::Kind::Key && (step.key == (Qt::ControlModifier | Qt::Key_V) ||
                                          step.key == (Qt::ShiftModifier | Qt::Key_Insert)));
    // A document counting 10000 with 7000 on the clipboard makes 17000, over 16384, so the paste
    // is not given.
    if (pastes && theirs.document()->characterCount() + QApplication::clipboard()->text().size() >
                      MostCharacters)
        return false;
    switch (step.kind) {
    case Step::Kind::Type: {
        // The text alone matters here: the key code is 0, so nothing depends on a keyboard layout.
        // Each widget gets an event of its own, because handling one changes its accepted flag.
        QKeyEvent theirKey(QEvent::KeyPress, 0, Qt::NoModifier, step.text);
        QKeyEvent ourKey(QEvent::KeyPress, 0, Qt::NoModifier, step.text);
        QApplication::sendEvent(&theirs, &theirKey);
        QApplication::sendEvent(&ours, &ourKey);
        return true;
    }
    case Step::Kind::Key:
        // Both share one clipboard. After a copy or cut, a later paste in either reads whatever is
        // there once the view, second in turn, has had the key.
        QTest::keyClick(&theirs, step.key.key(), step.key.keyboardModifiers());
        QTest::keyClick(&ours, step.key.key(), step.key.keyboardModifiers());
        return true;
    case Step::Kind::PasteForeign: {
        auto *data = new QMimeData;
        data->setText(step.text);
        // The clipboard takes ownership of the data, so it is not deleted here.
        QApplication::clipboard()->setMimeData(data);
        QTest::keyClick(&theirs, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(&ours, Qt::Key_V, Qt::ControlModifier);
        return true;
    }
    default:
        break;
    }
    // From here on the step is a mouse gesture. All its points are worked out before the first
    // press, while both widgets still show the same state.
    const int at = snapped(step.at);
    QPoint our, their;
    if (!pointsOf(step, at, our, their))
        return false;
    // A press on the selection would start a drag and drop: moving text is tested elsewhere.
    const QTextCursor cursor = theirs.textCursor();
    // Qt is asked where the press lands, since a point beside the place or at the row's end can be
    // another position than at. Both ends count as inside: with 2 to 5 selected, a press at 5 is
    // refused. A Shift+click passes, as it extends the selection and does not pick it up.
    const int pressedAt = theirs.cursorForPosition(their).position();
    if (cursor.hasSelection() && pressedAt >= cursor.selectionStart() &&
        pressedAt <= cursor.selectionEnd() && step.kind != Step::Kind::ShiftClick)
        return false;
    // The end of a drag keeps a start's offset to the right or left, but a row end or margin
    // becomes the place itself. Otherwise the end's row alone would count, and not the character
    // chosen by to.
    Step end = step;
    if (end.point == Step::Point::RowEnd || end.point == Step::Point::Margin)
        end.point = Step::Point::On;
    QPoint ourEnd, theirEnd;
    const bool drags = step.kind == Step::Kind::Drag || step.kind == Step::Kind::WordDrag;
    // Checked ahead of the press, so that a drag whose end is out of view is not left half done.
    // The end points are filled in only for the two drags, and only those use them below.
    if (drags && !pointsOf(end, snapped(step.to), ourEnd, theirEnd))
        return false;
    // A press that scrolled either view ends the gesture with its release: the rest would
    // fall on other text in each, as the two scroll by different amounts.
    const auto scrolls = [this] {
        return std::array{ours.horizontalScrollBar()->value(),
                          ours.verticalScrollBar()->value(),
                          theirs.horizontalScrollBar()->value(),
                          theirs.verticalScrollBar()->value()};
    };
    const auto before = scrolls();
    const Qt::KeyboardModifiers modifiers =
        step.kind == Step::Kind::ShiftClick ? Qt::ShiftModifier : Qt::NoModifier;
    mouse(QEvent::MouseButtonPress, our, their, modifiers);
    // The release is sent even so, or both widgets would go into the next step with the button
    // down.
    if (scrolls() != before) {
        mouse(QEvent::MouseButtonRelease, our, their, modifiers);
        return true;
    }
    if (step.kind == Step::Kind::Drag) {
        mouse(QEvent::MouseMove, ourEnd, theirEnd);
        mouse(QEvent::MouseButtonRelease, ourEnd, theirEnd);
        return true;
    }
    mouse(QEvent::MouseButtonRelease, our, their, modifiers);
    if (step.kind == Step::Kind::Click || step.kind == Step::Kind::ShiftClick)
        return true;
    // The second click is a press followed by the double click event, with no release between
    // them. This press can scroll as well, so the bars are compared again with their values from
    // before the gesture.
    mouse(QEvent::MouseButtonPress, our, their);
    mouse(QEvent::MouseButtonDblClick, our, their);
    if (scrolls() != before) {
        mouse(QEvent::MouseButtonRelease, our, their);
        return true;
    }
    // The button is still held from the double click, so the move extends its selection; only then
    // does the release come.
    if (step.kind == Step::Kind::WordDrag) {
        mouse(QEvent::MouseMove, ourEnd, theirEnd);
        mouse(QEvent::MouseButtonRelease, ourEnd, theirEnd);
        return true;
    }
    mouse(QEvent::MouseButtonRelease, our, their);
    if (step.kind == Step::Kind::TripleClick) {
        // The third press has to come before the event loop turns again, because the wait for it
        // is then over. give() runs the loop only after the whole gesture.
        mouse(QEvent::MouseButtonPress, our, their);
        mouse(QEvent::MouseButtonRelease, our, their);
    }
    return true;
}

// Returns the first difference found, or an empty string if there is none. The text is compared
// first, since the caret offsets are worked out from Qt's text and would mean nothing against
// another one.
QString SideBySide::difference() const
{
    const QString theirText = theirs.toPlainText();
    const QString ourText = ByteMapping::ForeignTextFromBytes(ours.text());
    if (ourText != theirText)
        return QStringLiteral("text: ours \"%1\", Qt's \"%2\"").arg(ourText, theirText);
    const QTextCursor cursor = theirs.textCursor();
    const std::size_t caret = BytesBefore(theirText, cursor.position());
    const std::size_t anchor = BytesBefore(theirText, cursor.anchor());
    // Comparing the anchor as well as the caret also tells which way a selection was made: caret 5
    // with anchor 2 is not the same as caret 2 with anchor 5.
    if (ours.caret() != caret || ours.anchor() != anchor)
        return QStringLiteral("in \"%1\": ours caret %2 anchor %3, Qt's caret %4 anchor %5")
            .arg(theirText)
            .arg(ours.caret())
            .arg(ours.anchor())
            .arg(caret)
            .arg(anchor);
    return {};
}

// Undoes the whole run in each widget, then redoes it, and compares the text at both ends. Carets
// are not compared. The widgets may group edits into undo steps differently, so each is pressed
// until it has no more, not in step with the other. The argument is the number of steps given,
// which serves only to limit the presses.
QString SideBySide::undoAndRedoDifference(int steps)
{
    const auto ourText = [this] {
        return ByteMapping::ForeignTextFromBytes(ours.text());
    };
    const auto theirText = [this] {
        return theirs.toPlainText();
    };
    // Presses while there is something to undo or redo (an undo step of Qt's may change no
    // text), and never more than the steps can have made.
    const auto press = [steps](QWidget *widget, QKeyCombination key, auto more) {
        // The limit ends the loop even if more() stays true: ten steps allow 48 presses, and none
        // still allow 8.
        for (int presses = 0; more() && presses < 4 * steps + 8; ++presses)
            QTest::keyClick(widget, key.key(), key.keyboardModifiers());
    };
    const QKeyCombination undo = Qt::ControlModifier | Qt::Key_Z;
    const QKeyCombination redo = Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z;
    // Taken before the first undo, as redoing has to lead back to exactly this text.
    const QString end = theirText();
    press(&theirs, undo, [this] { return theirs.document()->isUndoAvailable(); });
    press(&ours, undo, [this] { return ours.document().canUndo(); });
    if (ourText() != m_start || theirText() != m_start)
        return QStringLiteral("undone: ours \"%1\", Qt's \"%2\"").arg(ourText(), theirText());
    press(&theirs, redo, [this] { return theirs.document()->isRedoAvailable(); });
    press(&ours, redo, [this] { return ours.document().canRedo(); });
    if (ourText() != end || theirText() != end)
        return QStringLiteral("redone: ours \"%1\", Qt's \"%2\", before \"%3\"")
            .arg(ourText(), theirText(), end);
    return {};
}

namespace {

// Key and modifiers have to match exactly, so a test that means Shift+Up as well as Up lists both.
bool isKey(const Step &step, std::initializer_list<QKeyCombination> keys)
{
    return step.kind == Step::Kind::Key &&
           std::find(keys.begin(), keys.end(), step.key) != keys.end();
}

// Only the key is set, so this makes a key press as long as Step's default kind is Key.
Step pressing(QKeyCombination key)
{
    Step step;
    step.key = key;
    return step;
}

// Whether the character just before or just after a place in Qt's text is one half of a
// flag (a regional indicator).
bool besideFlag(const QString &text, int at)
{
    const auto regional = [](char32_t c) {
        return c >= 0x1f1e6 && c <= 0x1f1ff;
    };
    const QStringView view(text);
    // Two UTF-16 units are enough for a regional indicator, which is a surrogate pair. They can
    // also be two separate characters, so only the one touching the place is looked at: the last
    // before it, the first after it. At either end of the text one list is empty.
    const QList<uint> before = view.left(at).right(2).toUcs4();
    const QList<uint> after = view.mid(at, 2).toUcs4();
    return (!before.isEmpty() && regional(before.back())) ||
           (!after.isEmpty() && regional(after.front()));
}

// Whether the line holding a place in Qt's text, or a line next to it, is one the view
// lays out in pieces.
bool nearLongLine(const QTextDocument *document, int at)
{
    const QTextBlock block = document->findBlock(at);
    // The neighbours count because Up and Down can move into them from here. At the first or last
    // line the missing neighbour is an invalid block and is skipped.
    for (const QTextBlock &line : {block.previous(), block, block.next()}) {
        // Measured in UTF-8 bytes, not characters: sixty times a four-letter Hebrew word and a
        // space is 300 characters but 60 * 9 = 540 bytes, so that line counts as long.
        if (line.isValid() && std::size_t(line.text().toUtf8().size()) > LayoutCache::LongLine)
            return true;
    }
    return false;
}

// The end place and the point keep Step's defaults; a caller that needs others sets them
// afterwards.
Step clicking(Step::Kind kind, int at)
{
    Step step;
    step.kind = kind;
    step.at = at;
    return step;
}

} // namespace

// Each entry has a name, the reason, the test that apply() asks, and a start text with steps that
// lead into the case. A test that covers too much hides real differences, since its steps are
// never given in a fuzzing run; one that covers too little stops the fuzzer on a difference that
// is meant.
const std::vector<DeliberateDifference> &DeliberateDifferences()
{
    static const std::vector<DeliberateDifference> list = {
        {"Flags",
         "a flag, a pair of regional indicators, is one character to every key and click, by "
         "Unicode's rule; Qt's control can put its caret between the two halves (moving back "
         "over a flag, or clicked), and then deletes or types there, leaving half a flag",
         [](const SideBySide &pair, const Step &step) {
             const QString text = pair.theirs.toPlainText();
             const QTextCursor cursor = pair.theirs.textCursor();
             const bool mouse = step.kind != Step::Kind::Type && step.kind != Step::Kind::Key &&
                                step.kind != Step::Kind::PasteForeign;
             // The caret and the anchor matter for every step, the pointer's places only for the
             // mouse. The end place is tested for all mouse kinds, even those that ignore it. In
             // the example below the fire emoji takes units 0 and 1, so the click at 2 is right
             // before the flag.
             return besideFlag(text, cursor.position()) || besideFlag(text, cursor.anchor()) ||
                    (mouse && (besideFlag(text, pair.snapped(step.at)) ||
                               besideFlag(text, pair.snapped(step.to))));
         },
         QString::fromUtf8("\xf0\x9f\x94\xa5\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\xd8\xb9"),
         {clicking(Step::Kind::Click, 2), pressing(Qt::Key_Delete)}},
        {"Screen positions in a line laid out in pieces",
         "a line longer than 512 bytes is laid out a piece of about 256 bytes at a time, so "
         "that a line of any length costs only what is on screen: a right-to-left run is "
         "ordered within its piece and a tab stops by columns counted from the line's start, "
         "so where a character is drawn can differ from Qt's layout of the whole line, and "
         "what goes by the screen (clicks, Up, Down, the page moves, the arrows in a "
         "right-to-left line) can land elsewhere",
         [](const SideBySide &pair, const Step &step) {
             const QTextDocument *document = pair.theirs.document();
             // Typing and pasting go by the caret's place in the text, not on screen, so they are
             // still compared in long lines.
             if (step.kind == Step::Kind::Type || step.kind == Step::Kind::PasteForeign)
                 return false;
             // The caret's own line is tested besides the two places, since a Shift+click also
             // depends on where the selection already is.
             if (step.kind != Step::Kind::Key)
                 return nearLongLine(document, pair.snapped(step.at)) ||
                        nearLongLine(document, pair.snapped(step.to)) ||
                        nearLongLine(document, pair.theirs.textCursor().position());
             // The key is taken without its modifiers, so the Shift and Ctrl forms are covered
             // too. Home and End are not in the list and stay compared.
             const Qt::Key key = step.key.key();
             const bool byScreen = key == Qt::Key_Up || key == Qt::Key_Down ||
                                   key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
                                   key == Qt::Key_Left || key == Qt::Key_Right;
             // In the example Ctrl+End is not covered and puts the caret in "ab", a short line; Up
             // is covered because the line before it is long.
             return byScreen && nearLongLine(document, pair.theirs.textCursor().position());
         },
         QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d ").repeated(60) +
             QStringLiteral("x\nab"),
         {pressing(Qt::ControlModifier | Qt::Key_End), pressing(Qt::Key_Up)}},
        {"Up on the first line, Down on the last",
         "go to the line's start and end, as GTK's controls and most Linux editors do; Qt's "
         "control stays where it is",
         [](const SideBySide &pair, const Step &step) {
             // A text of one line is first and last at once, so both keys are covered there. In
             // the example Right puts the caret at 1, and Up then takes the view's caret to 0
             // while Qt's stays at 1.
             const QTextCursor cursor = pair.theirs.textCursor();
             return (isKey(step, {Qt::Key_Up, Qt::ShiftModifier | Qt::Key_Up}) &&
                     cursor.blockNumber() == 0) ||
                    (isKey(step, {Qt::Key_Down, Qt::ShiftModifier | Qt::Key_Down}) &&
                     cursor.blockNumber() == pair.theirs.document()->blockCount() - 1);
         },
         QStringLiteral("ab\ncd"),
         {pressing(Qt::Key_Right), pressing(Qt::Key_Up)}},
        {"Tab",
         "moves the keyboard on to the tab strip, the only way to it without a mouse; Qt's "
         "control types a tab",
         [](const SideBySide &, const Step &step) { return isKey(step, {Qt::Key_Tab}); },
         QStringLiteral("ab"),
         {pressing(Qt::Key_Tab)}},
        {"PgUp and PgDn within a page of the text's ends",
         "move the caret as many lines as a page holds, as everywhere else, and at the ends "
         "go to the text's start or end, as Up and Down do there; Qt's control keeps the "
         "caret's row on screen and near the ends lands on the first or last line, or does "
         "not move at all and keeps the selection",
         [](const SideBySide &pair, const Step &step) {
             // Qt's plain text control scrolls by lines, so value and page step are line counts.
             // With a page step of 10 and a maximum of 31, PgUp is covered below 10, and PgDn from
             // 22 on, as 22 + 10 is over 31. A text that fits in the window has a maximum of 0, so
             // both are covered.
             const QScrollBar *bar = pair.theirs.verticalScrollBar();
             return (isKey(step, {Qt::Key_PageUp, Qt::ShiftModifier | Qt::Key_PageUp}) &&
                     bar->value() < bar->pageStep()) ||
                    (isKey(step, {Qt::Key_PageDown, Qt::ShiftModifier | Qt::Key_PageDown}) &&
                     bar->value() + bar->pageStep() > bar->maximum());
         },
         QStringLiteral("ab cd"),
         {pressing(Qt::ControlModifier | Qt::Key_A), pressing(Qt::Key_PageDown)}},
        {"PgUp and PgDn over lines of other heights",
         "every line is as tall as the font's line spacing, so a page holds as many lines "
         "anywhere in the text; Qt's control makes a line taller where a character of another "
         "font (an emoji, a Hebrew letter) needs more room, and its pages hold fewer lines there",
         [](const SideBySide &pair, const Step &step) {
             // Asked first, so that the walk through all lines below is made only for the page
             // keys.
             if (!isKey(step,
                        {Qt::Key_PageUp,
                         Qt::Key_PageDown,
                         Qt::ShiftModifier | Qt::Key_PageUp,
                         Qt::ShiftModifier | Qt::Key_PageDown}))
                 return false;
             const QTextDocument *document = pair.theirs.document();
             const qreal spacing = QFontMetricsF(pair.theirs.font()).lineSpacing();
             for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
                 // Half a pixel is allowed for fractional heights: with a spacing of 17, a line of
                 // 17.4 passes and one of 18 is taller. One such line anywhere covers the key,
                 // even if it is far from the page being moved over.
                 if (document->documentLayout()->blockBoundingRect(block).height() > spacing + 0.5)
                     return true;
             }
             return false;
         },
         QStringLiteral("\xf0\x9f\x94\xa5\n").repeated(30),
         {pressing(Qt::Key_PageDown), pressing(Qt::Key_PageDown)}},
        {"Shift+click after keys that followed a double or triple click",
         "extends by characters from the selection the keys left, as after any other keys; "
         "Qt's control goes on by the words or lines of that click, from the word or line "
         "first clicked, wherever the keys took the caret",
         [](const SideBySide &pair, const Step &step) {
             // Reads the note give() keeps. In the example the double click selects "cd", End
             // takes the caret to 8, and the Shift+click at 0 then extends from what End left in
             // the view but from "cd" in Qt's control.
             return step.kind == Step::Kind::ShiftClick && pair.unitOutlivedByKeys();
         },
         QStringLiteral("ab cd ef"),
         {clicking(Step::Kind::DoubleClick, 4),
          pressing(Qt::Key_End),
          clicking(Step::Kind::ShiftClick, 0)}},
        {"Shift+Enter",
         "starts a new line as Enter does, a plain text having one kind of line break; Qt's "
         "control puts in a Unicode line separator, which it reads back as a line break but "
         "lays out as part of the line before, in that line's direction",
         [](const SideBySide &, const Step &step) {
             return isKey(step, {Qt::ShiftModifier | Qt::Key_Return});
         },
         QString::fromUtf8("ab \xd7\xa9"),
         {pressing(Qt::Key_End),
          pressing(Qt::Key_Left),
          pressing(Qt::ShiftModifier | Qt::Key_Return),
          pressing(Qt::Key_Right)}},
        {"Up or Down before the caret has moved in a text just put in",
         "keep the caret's place on screen, as every later Up and Down does; Qt's control "
         "goes by the left edge until its caret has moved once, which in a right-to-left "
         "line is not where the caret is",
         [](const SideBySide &pair, const Step &step) {
             // The page keys are covered as well as Up and Down. The note is cleared by the first
             // step that changes caret, anchor or text, so the same keys are compared again from
             // then on.
             return pair.caretUnmoved() && isKey(step,
                                                 {Qt::Key_Up,
                                                  Qt::Key_Down,
                                                  Qt::ShiftModifier | Qt::Key_Up,
                                                  Qt::ShiftModifier | Qt::Key_Down,
                                                  Qt::Key_PageUp,
                                                  Qt::Key_PageDown,
                                                  Qt::ShiftModifier | Qt::Key_PageUp,
                                                  Qt::ShiftModifier | Qt::Key_PageDown});
         },
         QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d\nabcdef"),
         {pressing(Qt::Key_Down)}},
        {"Extending a double click's selection",
         "a drag from a double click, or a Shift+click after one, takes in the whole word "
         "under the pointer, as GTK's controls do; Qt's control stops at that word's nearer "
         "edge, so the word pointed at is left out when the pointer is on its first half, "
         "and over a space the selection does not follow at all",
         [](const SideBySide &pair, const Step &step) {
             // Every word drag is covered, so apply() never gives one; it reaches the widgets only
             // through give().
             return step.kind == Step::Kind::WordDrag ||
                    (step.kind == Step::Kind::ShiftClick && pair.extendsByWords());
         },
         QStringLiteral("ab cd ef ghij"),
         {[] {
             // In the example 4 is inside "cd" and 9 is the start of "ghij". Two pixels to the
             // right of 9 the pointer is on the first half of that word: the view takes in all of
             // "ghij", and Qt's selection stops before it.
             Step drag = clicking(Step::Kind::WordDrag, 4);
             drag.to = 9;
             drag.point = Step::Point::Right;
             return drag;
         }()}},
    };
    return list;
}
