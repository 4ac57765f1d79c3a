// SPDX-License-Identifier: MIT
// What the editing area tells input methods: where the caret is whenever it moves, and
// that a text being composed never outlives the text it was typed in.
#include "editorview.h"

#include <QApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextCharFormat>

#include <functional>
#include <limits>

namespace {

struct ShownView
{
    ShownView()
    {
        view.resize(300, 120);
        view.show();
        view.activateWindow();
        if (!QTest::qWaitForWindowActive(&view))
            throw std::runtime_error("the view did not become active");
        view.setFocus();
        std::string text;
        for (int line = 0; line < 40; ++line)
            text += "line " + std::to_string(line) + "\r\n";
        view.setText(TextStore(text));
    }

    EditorView view;
};

} // namespace

class TestInputMethod : public QObject
{
    Q_OBJECT

private slots:
    void caretRectangleIsToldOnEveryMove();
    void preeditEndsWithItsText();
    void numbersFromTheInputMethodAreClamped_data();
    void numbersFromTheInputMethodAreClamped();
};

void TestInputMethod::caretRectangleIsToldOnEveryMove()
{
    ShownView f;
    EditorView &view = f.view;
    QSignalSpy told(QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged);
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"Right",
         [&] {
             QTest::keyClick(&view, Qt::Key_Right);
         }},
        {"Down to line 5",
         [&] {
             for (int i = 0; i < 4; ++i)
                 QTest::keyClick(&view, Qt::Key_Down);
         }},
        {"typing",
         [&] {
             QTest::keyClicks(&view, QStringLiteral("x"));
         }},
        {"scrolling",
         [&] {
             view.verticalScrollBar()->setValue(3);
         }},
        {"a new font",
         [&] {
             QFont font = view.font();
             font.setPointSize(font.pointSize() + 6);
             view.setFont(font);
         }},
        {"a new text",
         [&] {
             view.setText(TextStore("a\r\nb"));
         }},
        {"focus back",
         [&] {
             view.clearFocus();
             view.setFocus();
         }},
    };
    for (const auto &[name, change] : changes) {
        told.clear();
        change();
        QVERIFY2(told.count() > 0, name);
        // What the input method then asks for is where the caret is now.
        QCOMPARE(view.inputMethodQuery(Qt::ImCursorRectangle).toRect(),
                 view.caretRect(view.caret()));
    }
}

void TestInputMethod::preeditEndsWithItsText()
{
    ShownView f;
    EditorView &view = f.view;
    view.setText(TextStore("other page"));
    const QImage plain = view.viewport()->grab().toImage();
    QInputMethodEvent composing(QStringLiteral("\u304b\u306a"), {});
    QApplication::sendEvent(&view, &composing);
    QVERIFY(view.viewport()->grab().toImage() != plain); // the pre-edit is shown
    // A switch to another page (the program sets its text): nothing composed goes along.
    view.setText(TextStore("other page"));
    QCOMPARE(view.viewport()->grab().toImage(), plain);
    QTest::keyClicks(&view, QStringLiteral("z"));
    QCOMPARE(view.text(), std::string("zother page"));
}

// Whatever numbers an input method sends (a caret, formats and a replacement at the ends
// of int's range), the pre-edit is painted and the commit lands inside the caret's line.
// Unclamped, painting adds them to offsets: undefined behaviour, which the sanitized build
// stops at.
void TestInputMethod::numbersFromTheInputMethodAreClamped_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("most negative") << std::numeric_limits<int>::min();
    QTest::newRow("-1") << -1;
    QTest::newRow("past the pre-edit") << 3;
    QTest::newRow("largest") << std::numeric_limits<int>::max();
}

void TestInputMethod::numbersFromTheInputMethodAreClamped()
{
    QFETCH(int, number);
    ShownView f;
    EditorView &view = f.view;
    view.setText(TextStore("abc\r\nnext"));
    QTest::keyClick(&view, Qt::Key_Right);
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    const QList<QInputMethodEvent::Attribute> attributes = {
        {QInputMethodEvent::Cursor, number, 1},
        {QInputMethodEvent::TextFormat, number, number, underlined},
        {QInputMethodEvent::TextFormat, 0, number, underlined},
    };
    QInputMethodEvent composing(QStringLiteral("xy"), attributes);
    QApplication::sendEvent(&view, &composing);
    QVERIFY(!view.viewport()->grab().toImage().isNull());
    QInputMethodEvent commit(QString(), {});
    commit.setCommitString(QStringLiteral("Z"), number, number);
    QApplication::sendEvent(&view, &commit);
    view.viewport()->grab();
    const std::string text = view.text();
    QVERIFY2(text.size() >= 6 && text.substr(text.size() - 6) == "\r\nnext", text.c_str());
    QVERIFY2(text.find('Z') != std::string::npos && text.find('Z') < 4, text.c_str());
}

QTEST_MAIN(TestInputMethod)
#include "tst_inputmethod.moc"
