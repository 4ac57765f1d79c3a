// SPDX-License-Identifier: MIT
// The main window as designed, start-up, File > New, the shortcut rule and the error
// display.
#include "aboutform.h"
#include "exceptions.h"
#include "fixtures.h"
#include "mainform.h"
#include "memo.h"
#include "pagetable.h"
#include "tabset.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QWindow>

// Checks the main window from the outside: how it looks at start, what its menus and dialogs
// contain, and how it answers commands, keys and errors. The slots reach the form, its memo, its
// tab strip and the scripted dialogs through the shared f, and read the global page table Pages
// next to them, so a test can compare what is shown with what is stored. A slot ending in _data
// supplies rows, and Qt Test runs the slot of the same name once for each row. The checks count
// from a window with one unmodified untitled page. Answers to dialogs are queued before the
// command that opens them.
class tst_MainForm : public WindowSuite
{
    Q_OBJECT

private slots:
    void startsWithOneUntitledPage();
    void windowDesign();
    void menuDesign_data();
    void menuDesign();
    void dialogDesign();
    void newAddsUntitledTabsUpToEight();
    void printDoesNothing();
    void everyTypedCharacterReachesThePage_data();
    void everyTypedCharacterReachesThePage();
    void shortcutRefreshesItsMenuFirst_data();
    void shortcutRefreshesItsMenuFirst();
    void enabledShortcutRunsItsCommand();
    void errorDisplayText_data();
    void errorDisplayText();
    void closingWithoutChangesEndsAtOnce();
    void captionsAreShownLiterallyAndTakeNoKey();
    void leavingAMenuGivesTheKeyboardBackToTheText_data();
    void leavingAMenuGivesTheKeyboardBackToTheText();
};

void tst_MainForm::startsWithOneUntitledPage()
{
    // Names are gathered first and compared as a whole list, so any extra visible window fails the
    // test and its object name appears in the failure message.
    QStringList visible;
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            visible << w->objectName();
    }
    QCOMPARE(visible, QStringList{QStringLiteral("MainForm")});
    QVERIFY(!f->about->isVisible());

    QCOMPARE(f->form->TabSet1->TabCount(), 1);
    QCOMPARE(f->form->TabSet1->Caption(0), std::string("[untitled]"));
    QCOMPARE(f->form->TabSet1->TabIndex(), 0);
    QCOMPARE(f->memoText(), std::string());
    QCOMPARE(Pages[0].FileName, std::string("[untitled]"));
    QVERIFY(Pages[0].Lines != nullptr);
    // Starts at 1 because page 0 is the one in use. An unused entry is recognised by null Lines
    // together with an empty name; an open page without a file has the name "[untitled]" instead.
    for (std::size_t i = 1; i < PageCount; ++i) {
        QVERIFY(Pages[i].Lines == nullptr);
        QVERIFY(Pages[i].FileName.empty());
    }
    QVERIFY(AllPagesSaved());
    QCOMPARE(f->form->FontDialog1.Font, f->form->Memo1->Font());
}

void tst_MainForm::windowDesign()
{
    TMainForm &form = *f->form;
    QCOMPARE(form.windowTitle(), QStringLiteral("QUILLORA 1.0"));
    // The frame, as the platform draws it (offscreen: a fixed margin), is the design's.
    QCOMPARE(form.frameGeometry().size(), QSize(397, 360));
    // The size of a widget leaves out its frame, so the margins are taken off the design's outer
    // size. With margins of 2 on every side, 397 by 360 would leave 393 by 356.
    QCOMPARE(form.size(), QSize(397, 360).shrunkBy(form.windowHandle()->frameMargins()));
    QCOMPARE(form.frameGeometry().center(), form.screen()->availableGeometry().center());
    QCOMPARE(form.font().pixelSize(), 13);
    QVERIFY(!form.windowIcon().isNull());
    // A widget without an icon of its own reports the application's, so a non-null icon alone
    // would prove nothing. Different cache keys show that the form has its own.
    QVERIFY(form.windowIcon().cacheKey() != QApplication::windowIcon().cacheKey());

    TMemo &memo = *form.Memo1;
    QCOMPARE(memo.Color(), QColor(0, 0, 128));
    QCOMPARE(memo.Font().color, QColor(255, 255, 0));
    QCOMPARE(memo.font().family(), QStringLiteral("Courier New"));
    // What the window shows: fontconfig's metric twin of the family asked for.
    QCOMPARE(memo.fontInfo().family(), QStringLiteral("Liberation Mono"));
    QVERIFY(memo.fontInfo().fixedPitch());
    QCOMPARE(memo.fontInfo().pixelSize(), 12);
    QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // 4000 characters are far wider than the window. If the memo wrapped, the caret at position
    // 4000 would stand on a lower line than the one at 0; equal tops mean a single line.
    setMemoText(memo, std::string(4000, 'w')); // lines are not wrapped
    QCOMPARE(memo.caretRect(4000).top(), memo.caretRect(0).top());
    // The typing check at the end of this test compares the whole text, so the long line has to go
    // first.
    memo.Clear();
    QCOMPARE(QApplication::focusWidget(), &memo);
    QVERIFY(!memo.accessibleName().isEmpty() && !memo.accessibleDescription().isEmpty());

    TTabSet &tabs = *form.TabSet1;
    QCOMPARE(tabs.height(), 21);
    QCOMPARE(tabs.width(), form.centralWidget()->width());
    // QRect::bottom() is the last row inside the rectangle, top + height - 1. In a central widget
    // 300 high, the strip covers rows 279 to 299 and the memo must end at 278, hence the + 1 in
    // the next check.
    QCOMPARE(tabs.geometry().bottom(), form.centralWidget()->rect().bottom());
    QCOMPARE(memo.geometry().bottom() + 1, tabs.geometry().top());
    QCOMPARE(tabs.shape(), QTabBar::RoundedSouth);
    QCOMPARE(tabs.focusPolicy(), Qt::TabFocus); // the keyboard's, never a click's
    QCOMPARE(tabs.font().pixelSize(), 12);

    // Enter starts a new line; Tab is not taken as text.
    f->type(QStringLiteral("ab"));
    f->key(Qt::Key_Return);
    f->key(Qt::Key_Tab);
    f->type(QStringLiteral("c"));
    // Enter is stored as the two bytes CR LF, and nothing stands between the break and the "c",
    // although Tab was pressed there.
    QCOMPARE(QByteArray::fromStdString(f->memoText()), QByteArray("ab\r\nc"));
}

void tst_MainForm::menuDesign_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("menuCaption");
    // An item without a shortcut still has its last "=", so "FileClose=&Close=" also checks that
    // Close has none.
    QTest::addColumn<QStringList>("items"); // objectName=caption=shortcut, "-" a separator

    QTest::newRow("File") << "FileMenu"
                          << "&File"
                          << QStringList{"FileNew=&New=Ctrl+N",
                                         "FileOpen=&Open...=Ctrl+O",
                                         "FileClose=&Close=",
                                         "-",
                                         "FileSave=&Save=Ctrl+S",
                                         "FileSaveAs=Save &As...=",
                                         "-",
                                         "FilePrint=&Print=Ctrl+P",
                                         "FilePrintSetup=Prin&t Setup...=",
                                         "-",
                                         "FileExit=E&xit="};
    QTest::newRow("Edit") << "EditMenu"
                          << "&Edit"
                          << QStringList{"EditCut=Cu&t=Ctrl+X",
                                         "EditCopy=&Copy=Ctrl+C",
                                         "EditPaste=&Paste=Ctrl+V"};
    QTest::newRow("Options") << "OptionsMenu"
                             << "&Options"
                             << QStringList{"OptionsFont=&Font...=",
                                            "OptionsBackground=&Background...="};
    QTest::newRow("Help") << "HelpMenu"
                          << "&Help" << QStringList{"HelpAbout=&About...="};
}

void tst_MainForm::menuDesign()
{
    QFETCH(QString, menu);
    QFETCH(QString, menuCaption);
    QFETCH(QStringList, items);

    // The menu is looked up by object name and never opened, so its items are seen in their
    // designed state, before a refresh can disable them.
    auto *qmenu = f->form->findChild<QMenu *>(menu);
    QVERIFY(qmenu);
    QCOMPARE(qmenu->title(), menuCaption);
    QVERIFY(f->form->MainMenu1->actions().contains(qmenu->menuAction()));
    QStringList actual;
    for (const QAction *action : qmenu->actions()) {
        QVERIFY(action->isEnabled());
        // QKeySequence::toString() gives the portable form by default, so "Ctrl+N" compares equal
        // whatever the platform or language. The order of the items and the places of the
        // separators count too, since the lists are compared in sequence.
        actual << (action->isSeparator() ? QStringLiteral("-")
                                         : action->objectName() + u'=' + action->text() + u'=' +
                                               action->shortcut().toString());
    }
    QCOMPARE(actual, items);
}

void tst_MainForm::dialogDesign()
{
    // Labels and patterns alternate, separated by "|", which makes three pairs here. The open and
    // the save dialog must both carry this same string.
    const QString filter =
        QStringLiteral("All files (*.*)|*.*|Text files (*.txt)|*.txt|Pascal files (*.pas)|*.pas");
    const TMainForm &form = *f->form;
    QCOMPARE(form.FileOpenDialog.kind(), TFileDialog::Kind::Open);
    QCOMPARE(form.FileOpenDialog.filter(), filter);
    QCOMPARE(form.FileOpenDialog.FilterIndex(), 1);
    QVERIFY(form.FileOpenDialog.options().pathMustExist);
    QVERIFY(form.FileOpenDialog.options().fileMustExist);
    QCOMPARE(form.FileSaveDialog.kind(), TFileDialog::Kind::Save);
    QCOMPARE(form.FileSaveDialog.filter(), filter);
    QVERIFY(form.FileSaveDialog.options().pathMustExist);
    QVERIFY(form.FileSaveDialog.options().overwritePrompt);
    QVERIFY(form.FontDialog1.ShowEffects);
    QCOMPARE(form.ColorDialog1.Color, QColor(Qt::black));
}

void tst_MainForm::newAddsUntitledTabsUpToEight()
{
    f->type(QStringLiteral("kept"));
    f->form->FileNew->trigger();            // through the menu
    f->key(Qt::Key_N, Qt::ControlModifier); // through the shortcut
    // The first page and the two commands above make three. Five of these seven calls fill the
    // table to eight, and the last two must change nothing and show no message.
    for (int i = 0; i < 7; ++i)
        f->form->FileNew->trigger();

    QCOMPARE(f->form->TabSet1->TabCount(), 8);
    // TabCount() and the tab bar's own count() are both checked, so that the set of captions and
    // the tabs on screen cannot drift apart unnoticed.
    QCOMPARE(f->form->TabSet1->count(), 8);
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(f->form->TabSet1->Caption(i), std::string("[untitled]"));
        QCOMPARE(Pages[std::size_t(i)].FileName, std::string("[untitled]"));
        // Only page 0 was typed into, so only it may be marked as modified; adding pages must not
        // mark the new ones.
        QVERIFY(!Pages[std::size_t(i)].Modified || i == 0);
    }
    // New adds a page without switching to it: the first tab stays selected, in the tab set and in
    // the tab bar alike, and its text stays on show.
    QCOMPARE(f->form->TabSet1->TabIndex(), 0);
    QCOMPARE(f->form->TabSet1->currentIndex(), 0);
    QCOMPARE(f->memoText(), std::string("kept"));
    QVERIFY(f->dialogs.shown().empty());
}

void tst_MainForm::printDoesNothing()
{
    f->type(QStringLiteral("x"));
    // Both items and the Ctrl+P shortcut are tried. The "x" typed before must remain the whole
    // text, so the shortcut may not type a "p" either.
    f->form->FilePrint->trigger();
    f->form->FilePrintSetup->trigger();
    f->key(Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(f->memoText(), std::string("x"));
    QCOMPARE(f->form->TabSet1->TabCount(), 1);
    QVERIFY(f->dialogs.shown().empty());
}

void tst_MainForm::everyTypedCharacterReachesThePage_data()
{
    // Keys as the window system delivers them, one event a character with its text: a
    // character past U+FFFF is one event of two UTF-16 units.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("emoji") << 0 << 0 << QStringLiteral("\U0001F600")
                           << QByteArray("\xf0\x9f\x98\x80");
    // In UTF-16 this character is D83D DD25, while the emoji above is D83D DE00: the first half is
    // the same and only the second differs.
    QTest::newRow("emoji whose second half lies among the placeholders")
        << 0 << 0 << QStringLiteral("\U0001F525") << QByteArray("\xf0\x9f\x94\xa5");
    QTest::newRow("mathematical letter")
        << 0 << 0 << QStringLiteral("\U0001D400") << QByteArray("\xf0\x9d\x90\x80");
    // The key says Space but the text is U+200C. The page must receive the text of the event, not
    // the character its key code suggests.
    QTest::newRow("ZWNJ as Shift+Space on a Persian layout")
        << int(Qt::Key_Space) << int(Qt::ShiftModifier) << QStringLiteral("\u200C")
        << QByteArray("\xe2\x80\x8c");
    QTest::newRow("ZWJ") << 0 << 0 << QStringLiteral("\u200D") << QByteArray("\xe2\x80\x8d");
    QTest::newRow("left-to-right mark")
        << 0 << 0 << QStringLiteral("\u200E") << QByteArray("\xe2\x80\x8e");
    QTest::newRow("right-to-left mark")
        << 0 << 0 << QStringLiteral("\u200F") << QByteArray("\xe2\x80\x8f");
    QTest::newRow("private use") << 0 << 0 << QStringLiteral("\uE000")
                                 << QByteArray("\xee\x80\x80");
    QTest::newRow("private use past U+FFFF")
        << 0 << 0 << QStringLiteral("\U000F0000") << QByteArray("\xf3\xb0\x80\x80");
    QTest::newRow("AltGr letter") << int(Qt::Key_E) << int(Qt::GroupSwitchModifier)
                                  << QStringLiteral("\u20AC") << QByteArray("\xe2\x82\xac");
    // The expected bytes are empty, so the page must hold just "ef" from the letters sent around
    // it.
    QTest::newRow("a control character is no text")
        << 0 << 0 << QStringLiteral("\x01") << QByteArray();
}

void tst_MainForm::everyTypedCharacterReachesThePage()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QWindow *window = f->form->windowHandle();
    QVERIFY(window);
    // Sending to the window rather than to the memo takes the events through Qt's usual shortcut
    // and focus handling. The key and modifiers of the row go with every call, so "e" and "f"
    // differ from the tested character only in their text.
    const auto send = [&](const QString &typed) {
        QTest::sendKeyEvent(
            QTest::Click, window, Qt::Key(key), typed, Qt::KeyboardModifiers(modifiers));
    };
    send(QStringLiteral("e"));
    send(text);
    send(QStringLiteral("f"));
    // The letters on either side show that the character arrived in its place and that typing goes
    // on after it. For the first row the bytes are 65 f0 9f 98 80 66.
    QCOMPARE(QByteArray::fromStdString(f->memoText()), "e" + bytes + "f");
    QCOMPARE(Pages[0].Modified, true);
}

void tst_MainForm::shortcutRefreshesItsMenuFirst_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("item");
    // With nothing typed and nothing selected, each of these items is disabled once its
    // menu is refreshed, so its shortcut must do nothing at all.
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << "FileSave";
    QTest::newRow("Ctrl+X") << int(Qt::Key_X) << "EditCut";
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << "EditCopy";
}

void tst_MainForm::shortcutRefreshesItsMenuFirst()
{
    QFETCH(int, key);
    QFETCH(QString, item);
    // A known clipboard text reveals a Cut or Copy that ran although nothing was selected.
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    auto *action = f->form->findChild<QAction *>(item);
    // Without this check, an item that was disabled all along would pass the test after the key
    // without any refresh having happened.
    QVERIFY(action && action->isEnabled()); // as designed, before any refresh

    f->key(Qt::Key(key), Qt::ControlModifier);

    QVERIFY(!action->isEnabled());
    QCOMPARE(f->memoText(), std::string());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("clip"));
    QVERIFY(!f->modified(0));
    QVERIFY(f->dialogs.shown().empty());
}

void tst_MainForm::enabledShortcutRunsItsCommand()
{
    // Ctrl+V runs Paste only once the Edit menu's refresh has found text to paste.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    // Qt does not run the shortcut of a disabled action, so the text can arrive only if the
    // refresh enables Paste before the key is matched to it.
    f->form->EditPaste->setEnabled(false);
    f->key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f->memoText(), std::string("pasted"));
    QVERIFY(f->form->EditPaste->isEnabled());
}

void tst_MainForm::errorDisplayText_data()
{
    // A message ending in a letter or digit gains a full stop. One that ends in a full stop, a
    // bracket or an exclamation mark stays as it is, and an empty one stays empty.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ends in a letter") << "Cannot open file /tmp/x"
                                      << "Cannot open file /tmp/x.";
    QTest::newRow("ends in a full stop") << "Done."
                                         << "Done.";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("ends in a digit") << "Error 5"
                                     << "Error 5.";
    QTest::newRow("ends in a bracket") << "failed (disk)"
                                       << "failed (disk)";
    QTest::newRow("ends in !") << "Stop!"
                               << "Stop!";
    QTest::newRow("ends in a non-ASCII letter") << "Fehler: Größe"
                                                << "Fehler: Größe.";
}

void tst_MainForm::errorDisplayText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    // The answer has to be queued before the throw, because the box is shown and answered before
    // Guard returns.
    f->dialogs.expectMessage(TModalResult::Ok);
    // Guard keeps the exception from going further and reports it by returning false.
    const bool completed = Guard([&] { throw Exception(message.toStdString()); });
    QVERIFY(!completed);
    QCOMPARE(f->dialogs.shown().size(), std::size_t(1));
    const TMessage &box = f->dialogs.shown().front().message;
    QCOMPARE(box.text, shown);
    QCOMPARE(box.caption, QCoreApplication::applicationName());
    QCOMPARE(box.type, TMsgDlgType::Error);
    QCOMPARE(box.buttons, std::vector<TModalResult>{TModalResult::Ok});

    // The event loop goes on: the next command works.
    f->form->FileNew->trigger();
    QCOMPARE(f->form->TabSet1->TabCount(), 2);
}

void tst_MainForm::closingWithoutChangesEndsAtOnce()
{
    // close() returns true only when the form accepts the close event, so a refusal would fail
    // here.
    QVERIFY(f->form->close());
    QVERIFY(!f->form->isVisible());
    QVERIFY(f->dialogs.shown().empty());
}

void tst_MainForm::captionsAreShownLiterallyAndTakeNoKey()
{
    const TempFolder folder;
    TMainForm &form = *f->form;
    // Taken as access keys, these names would claim Alt+Z and Alt+F, and the second would compete
    // with the File menu.
    const std::string names[] = {"Q&z.txt", "X&file.txt"};
    for (int i = 1; i <= 2; ++i) {
        form.FileNew->trigger();
        // New leaves the current tab selected, so each new page must be clicked before Save As can
        // give it its name.
        f->clickTab(i);
        f->dialogs.expectSave(folder.path(names[i - 1]));
        form.FileSaveAs->trigger();
    }
    // Back on the first tab, a jump caused by an access key would show as a changed index.
    f->clickTab(0);
    QCOMPARE(form.TabSet1->Caption(1), std::string("Q&z.txt"));
    // "&&" is how a tab bar shows a literal "&" and makes no access key of it.
    QCOMPARE(form.TabSet1->tabText(1), QStringLiteral("Q&&z.txt"));
    QCOMPARE(form.TabSet1->tabText(2), QStringLiteral("X&&file.txt"));

    f->key(Qt::Key_Z, Qt::AltModifier);
    QCOMPARE(form.TabSet1->TabIndex(), 0);
    QCOMPARE(form.TabSet1->currentIndex(), 0);
    // Alt+F must open the File menu and not select "X&file.txt". The check is retried because the
    // menu may need a turn of the event loop to appear.
    f->key(Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(form.FileMenu->isVisible());
    form.FileMenu->close();
    QCOMPARE(form.TabSet1->TabIndex(), 0);
}

void tst_MainForm::leavingAMenuGivesTheKeyboardBackToTheText_data()
{
    QTest::addColumn<bool>("throughMenu");
    QTest::newRow("Alt+F, then Esc") << true;
    QTest::newRow("Alt alone") << false;
}

void tst_MainForm::leavingAMenuGivesTheKeyboardBackToTheText()
{
    QFETCH(bool, throughMenu);
    TMainForm &form = *f->form;
    if (throughMenu) {
        f->key(Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(form.FileMenu->isVisible());
        QTest::keyClick(form.FileMenu, Qt::Key_Escape);
        QTRY_VERIFY(!form.FileMenu->isVisible());
    } else {
        // Alt is pressed and released with no other key in between, the gesture that hands the
        // keyboard to the menu bar in styles that support it.
        QTest::keyPress(form.Memo1, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(form.Memo1, Qt::Key_Alt);
    }
    // The window's own focus widget: offscreen, the closed menu stays the active window.
    QTRY_COMPARE(form.focusWidget(), static_cast<QWidget *>(form.Memo1));
    // O is the access key of "&Options". If the menu bar still had the keyboard, this key would
    // open that menu instead of typing "o".
    QTest::keyClick(form.focusWidget(), Qt::Key_O);
    QVERIFY(!form.OptionsMenu->isVisible());
    QCOMPARE(f->memoText(), std::string("o"));
}

// Creates the application object and runs the slots. The moc output is included below because a
// Q_OBJECT class declared in a .cpp file needs it in the same file.
QTEST_MAIN(tst_MainForm)
#include "tst_mainform.moc"
