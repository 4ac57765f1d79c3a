// SPDX-License-Identifier: MIT
// Every tab keeps its own text, and edits mark the page they were made in.
#include "faults.h"
#include "fixtures.h"
#include "mainform.h"
#include "memo.h"
#include "pagetable.h"
#include "tabset.h"

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QWheelEvent>

class tst_PageSwitching : public WindowSuite
{
    Q_OBJECT

private slots:
    void eachTabKeepsItsText();
    void editsMarkOnlyTheirPage();
    void undoNeverBringsAnotherPagesText();
    void clickingTheSelectedTabRunsNothing();
    void wheelOverTheStripSwitchesThroughBothSteps();
    void pageAtTheCapacityTakesNoMoreAndOpensAgain();
    void failedSwitchLeavesEveryPageAsItWas_data();
    void failedSwitchLeavesEveryPageAsItWas();
    void keysShowTheNeighbouringPage_data();
    void keysShowTheNeighbouringPage();
    void keyboardSwitchIsRefusedAsAClickIs();
    void tabReachesTheStripWhereKeysChooseThePage();
    void compositionIsTypedIntoItsOwnPage_data();
    void compositionIsTypedIntoItsOwnPage();

private:
    void wheel(int delta);
    // Three pages, each holding its own number.
    void threePages();
    // A key to whichever widget has the keyboard.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
};

void tst_PageSwitching::threePages()
{
    f->type(QStringLiteral("0"));
    for (const char *text : {"1", "2"}) {
        f->form->FileNew->trigger();
        f->clickTab(f->form->TabSet1->TabCount() - 1);
        f->type(QString::fromLatin1(text));
    }
}

void tst_PageSwitching::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    QTest::keyClick(focused, key, modifiers);
}

void tst_PageSwitching::wheel(int delta)
{
    // Any point on the strip would do. The delta counts eighths of a degree, 120 being one notch
    // of a common wheel; a negative value goes to the next tab, a positive one back.
    const QPointF at = f->form->TabSet1->tabRect(0).center();
    QWheelEvent event(at,
                      f->form->TabSet1->mapToGlobal(at),
                      QPoint(),
                      QPoint(0, delta),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(f->form->TabSet1, &event);
}

void tst_PageSwitching::eachTabKeepsItsText()
{
    f->type(QStringLiteral("abc"));
    f->form->FileNew->trigger();
    f->clickTab(1);
    QCOMPARE(f->form->TabSet1->TabIndex(), 1);
    QCOMPARE(f->memoText(), std::string());
    f->type(QStringLiteral("second"));

    f->clickTab(0);
    QCOMPARE(f->form->TabSet1->TabIndex(), 0);
    QCOMPARE(f->memoText(), std::string("abc\r\n"));
    // Read from the page table, because the memo already shows page 0: the text was stored when
    // its tab was left.
    QCOMPARE(Pages[1].Lines->Text(), std::string("second\r\n"));

    f->clickTab(1);
    QCOMPARE(f->memoText(), std::string("second\r\n"));
    QCOMPARE(Pages[0].Lines->Text(), std::string("abc\r\n"));
    QCOMPARE(f->form->windowTitle(), QStringLiteral("QUILLORA 1.0"));
}

void tst_PageSwitching::editsMarkOnlyTheirPage()
{
    f->form->FileNew->trigger();
    f->clickTab(1);
    f->clickTab(0);
    QVERIFY(!f->modified(0));
    QVERIFY(!f->modified(1)); // switching alone marks nothing

    f->clickTab(1);
    f->type(QStringLiteral("x"));
    // The text is empty again, yet the page stays marked: the mark records that an edit took
    // place, not that the text differs.
    f->key(Qt::Key_Backspace);
    QVERIFY(f->modified(1));
    f->clickTab(0);
    QVERIFY(f->modified(1));
    QVERIFY(!f->modified(0));
    QCOMPARE(Pages[1].FileName, std::string("[untitled]"));
}

void tst_PageSwitching::undoNeverBringsAnotherPagesText()
{
    f->type(QStringLiteral("page zero"));
    f->form->FileNew->trigger();
    f->clickTab(1);
    f->key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f->memoText(), std::string());
    QVERIFY(!f->form->Memo1->document().canUndo());

    f->type(QStringLiteral("one"));
    f->clickTab(0);
    // Coming back does not restore the page's earlier history either, so undo finds nothing and
    // the text typed before the switch stays.
    f->key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f->memoText(), std::string("page zero\r\n"));
}

void tst_PageSwitching::clickingTheSelectedTabRunsNothing()
{
    f->type(QStringLiteral("abc"));
    f->form->FileNew->trigger();
    // Planted behind the memo's back so that the two differ. Storing would overwrite it with
    // "abc", and loading would bring it into the memo.
    Pages[0].Lines->SetText("untouched");
    f->clickTab(0);
    QCOMPARE(Pages[0].Lines->Text(), std::string("untouched\r\n")); // no TabSet1Change
    QCOMPARE(f->memoText(), std::string("abc"));                    // no TabSet1Click
}

void tst_PageSwitching::wheelOverTheStripSwitchesThroughBothSteps()
{
    f->type(QStringLiteral("zero"));
    f->form->FileNew->trigger();
    wheel(-120);
    QCOMPARE(f->form->TabSet1->currentIndex(), 1);
    QCOMPARE(f->form->TabSet1->TabIndex(), 1);
    QCOMPARE(Pages[0].Lines->Text(), std::string("zero\r\n"));
    QCOMPARE(f->memoText(), std::string());
    wheel(120);
    QCOMPARE(f->form->TabSet1->TabIndex(), 0);
    QCOMPARE(f->memoText(), std::string("zero\r\n"));
}

void tst_PageSwitching::pageAtTheCapacityTakesNoMoreAndOpensAgain()
{
    if (qEnvironmentVariableIsSet("ASAN_OPTIONS"))
        QSKIP("too slow under the sanitizers");
    // A page of exactly the capacity, without a final break: one key more is refused and
    // changes nothing; the switch gives it a final break, and the file saved from it
    // opens again.
    f->form->Memo1->LoadStore(TextStore(std::string(TMemo::Capacity, 'x')));
    f->dialogs.expectMessage(TModalResult::Ok);
    f->type(QStringLiteral("y"));
    QCOMPARE(f->dialogs.messageTexts().back(), QStringLiteral("Text exceeds memo capacity."));
    QCOMPARE(f->memoText().size(), TMemo::Capacity);
    // A refused key must not leave an undo step behind.
    QVERIFY(!f->form->Memo1->document().canUndo());

    f->form->FileNew->trigger();
    f->clickTab(1);
    f->clickTab(0);
    // The final break is two bytes, CR and LF, so the stored page is longer than typing may make
    // it. Loading therefore has to accept Capacity + 2, or this page could not be shown again.
    QCOMPARE(f->memoText().size(), TMemo::Capacity + 2);
    const TempFolder folder;
    const std::string path = folder.path("full.txt");
    f->dialogs.expectSave(path);
    f->form->FileSaveAs->trigger();
    f->dialogs.expectOpen(path);
    f->form->FileOpen->trigger();
    // Still the one message from the refused key: neither saving nor opening added another.
    QCOMPARE(f->dialogs.messageTexts().size(), std::size_t(1));
    QCOMPARE(f->memoText().size(), TMemo::Capacity + 2);
}

void tst_PageSwitching::failedSwitchLeavesEveryPageAsItWas_data()
{
    QTest::addColumn<TMemo::Step>("step");
    // The rows stop the switch at three different points, and the checks are the same for each, so
    // whatever was done before the failure has to be taken back.
    QTest::newRow("leaving page's text read out") << TMemo::Step::Encode;
    QTest::newRow("entered page's text decoded") << TMemo::Step::Decode;
    QTest::newRow("editing area taking the text") << TMemo::Step::Fill;
}

void tst_PageSwitching::failedSwitchLeavesEveryPageAsItWas()
{
    QFETCH(TMemo::Step, step);
    f->type(QStringLiteral("zero"));
    f->form->FileNew->trigger();
    f->clickTab(1);
    f->type(QStringLiteral("one"));
    // Leaving and re-entering stores "one\r\n", giving page 1 an older stored text that the failed
    // switch must preserve.
    f->clickTab(0);
    f->clickTab(1);
    f->type(QStringLiteral("!")); // page 1's stored lines now differ from what is shown
    const std::string shown = f->memoText();
    {
        // The fault lives only in this block, so the last click of the test runs without it.
        // fired() guards against passing merely because the step was never reached.
        const MemoFault fault(step);
        f->dialogs.expectMessage(TModalResult::Ok);
        f->clickTab(0);
        QVERIFY(fault.fired());
    }
    QCOMPARE(f->dialogs.messageTexts().back(),
             QStringLiteral("Not enough memory to finish this command."));
    QCOMPARE(f->form->TabSet1->TabIndex(), 1);
    // The tab bar's own selection has to be back on page 1 too, or the strip would point at a page
    // whose text is not shown.
    QCOMPARE(f->form->TabSet1->currentIndex(), 1);
    QCOMPARE(bytes(f->memoText()), bytes(shown));
    QCOMPARE(bytes(Pages[0].Lines->Text()), QByteArray("zero\r\n"));
    // Without the "!": the new text may reach the table only when the whole switch succeeds.
    QCOMPARE(bytes(Pages[1].Lines->Text()), QByteArray("one\r\n"));
    QVERIFY(f->modified(0));
    QVERIFY(f->modified(1));

    f->clickTab(0); // and the next switch goes through
    QCOMPARE(bytes(f->memoText()), QByteArray("zero\r\n"));
    QCOMPARE(bytes(Pages[1].Lines->Text()), bytes(shown));
}

// From the text, the keys desktop programs use for the next and the previous page, both
// steps of a switch run (the page's own text is shown), wrapping at either end; PageDown
// alone stays a move in the text.
void tst_PageSwitching::keysShowTheNeighbouringPage_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("to");
    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
    const auto ctrlShift = Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+PageDown") << 0 << int(Qt::Key_PageDown) << ctrl << 1;
    QTest::newRow("Ctrl+PageDown on the last") << 2 << int(Qt::Key_PageDown) << ctrl << 0;
    QTest::newRow("Ctrl+PageUp on the first") << 0 << int(Qt::Key_PageUp) << ctrl << 2;
    QTest::newRow("Ctrl+PageUp") << 2 << int(Qt::Key_PageUp) << ctrl << 1;
    QTest::newRow("Ctrl+Tab") << 1 << int(Qt::Key_Tab) << ctrl << 2;
    QTest::newRow("Ctrl+Shift+Tab") << 1 << int(Qt::Key_Backtab) << ctrlShift << 0;
    QTest::newRow("PageDown alone") << 1 << int(Qt::Key_PageDown) << Qt::KeyboardModifiers() << 1;
    QTest::newRow("Ctrl+Alt+PageDown")
        << 1 << int(Qt::Key_PageDown) << (ctrl | Qt::AltModifier) << 1;
}

void tst_PageSwitching::keysShowTheNeighbouringPage()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, to);
    threePages();
    f->clickTab(from);
    f->key(Qt::Key(key), modifiers);
    QCOMPARE(f->form->TabSet1->TabIndex(), to);
    QCOMPARE(f->form->TabSet1->currentIndex(), to);
    // A page shown again ends in a line break; the last, typed into, has none yet.
    QCOMPARE(f->memoText(), std::to_string(to) + (to == 2 && from == 2 ? "" : "\r\n"));
    QCOMPARE(QApplication::focusWidget(), f->form->Memo1);
}

// A switch by key that fails is refused as a click's would be: the page stays as it was.
void tst_PageSwitching::keyboardSwitchIsRefusedAsAClickIs()
{
    threePages();
    {
        const MemoFault fault(TMemo::Step::Encode);
        f->dialogs.expectMessage(TModalResult::Ok);
        f->key(Qt::Key_PageDown, Qt::ControlModifier);
        QVERIFY(fault.fired());
    }
    QCOMPARE(f->form->TabSet1->TabIndex(), 2);
    QCOMPARE(f->form->TabSet1->currentIndex(), 2);
    QCOMPARE(f->memoText(), std::string("2"));
}

// Tab takes the keyboard from the text to the strip and back (a click never gives it the
// strip); there the arrows, Home and End choose the page, through both steps of a switch,
// and the menus' shortcuts still work.
void tst_PageSwitching::tabReachesTheStripWhereKeysChooseThePage()
{
    threePages();
    f->clickTab(1);
    QCOMPARE(QApplication::focusWidget(), f->form->Memo1);
    press(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f->form->TabSet1);
    press(Qt::Key_Right);
    QCOMPARE(f->memoText(), std::string("2\r\n"));
    press(Qt::Key_Home);
    QCOMPARE(f->memoText(), std::string("0\r\n"));
    press(Qt::Key_End);
    QCOMPARE(f->form->TabSet1->TabIndex(), 2);
    press(Qt::Key_Left);
    QCOMPARE(f->form->TabSet1->TabIndex(), 1);
    press(Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(f->form->TabSet1->TabIndex(), 2);
    press(Qt::Key_N, Qt::ControlModifier); // File > New, from the strip
    QCOMPARE(f->form->TabSet1->TabCount(), 4);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), f->form->Memo1);
    QCOMPARE(f->memoText(), std::string("2\r\n"));
}

void tst_PageSwitching::compositionIsTypedIntoItsOwnPage_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("a click on another tab") << QStringLiteral("tab");
    QTest::newRow("File > Close") << QStringLiteral("close");
    QTest::newRow("File > Open") << QStringLiteral("open");
    QTest::newRow("Ctrl+O") << QStringLiteral("ctrl+o");
}

// What an input method is composing when a command takes the page's text away is typed
// into that page first: the page is modified, its text holds it, and no other page gets it.
void tst_PageSwitching::compositionIsTypedIntoItsOwnPage()
{
    QFETCH(QString, command);
    f->form->FileNew->trigger();
    QInputMethodEvent composing(QStringLiteral("\u304b\u306a"), {});
    QApplication::sendEvent(f->form->Memo1, &composing);
    QVERIFY(!f->modified(0));
    const std::string composed = "\xe3\x81\x8b\xe3\x81\xaa";
    if (command == QLatin1String("tab")) {
        f->clickTab(1);
        QCOMPARE(bytes(Pages[0].Lines->Text()), bytes(composed + "\r\n"));
        QVERIFY(f->modified(0));
        QCOMPARE(bytes(f->memoText()), QByteArray());
        QVERIFY(!f->modified(1));
        // IBus, reset in an engine's commit mode, commits the same text once more.
        QInputMethodEvent late;
        late.setCommitString(QStringLiteral("\u304b\u306a"));
        QApplication::sendEvent(f->form->Memo1, &late);
        QCOMPARE(bytes(f->memoText()), QByteArray());
        f->type(QStringLiteral("z"));
        QCOMPARE(bytes(f->memoText()), QByteArray("z"));
        return;
    } else if (command == QLatin1String("close")) {
        f->dialogs.expectMessage(TModalResult::Cancel); // asked about the composed text
        f->form->FileClose->trigger();
        QCOMPARE(bytes(f->memoText()), bytes(composed));
    } else {
        f->dialogs.expectSave(std::nullopt); // saved first, as any change is: cancelled
        if (command == QLatin1String("open"))
            f->form->FileOpen->trigger();
        else
            f->key(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(bytes(f->memoText()), bytes(composed));
    }
    QVERIFY(!f->modified(1));
    QCOMPARE(bytes(Pages[1].Lines->Text()), QByteArray());
}

QTEST_MAIN(tst_PageSwitching)
#include "tst_pageswitching.moc"
