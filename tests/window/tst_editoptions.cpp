// SPDX-License-Identifier: MIT
// The clipboard commands, the font and the background.
#include "allocationfault.h"
#include "clipboard.h"
#include "faults.h"
#include "fixtures.h"
#include "mainform.h"
#include "memo.h"
#include "pagetable.h"
#include "qtdialogs.h"
#include "tabset.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFontInfo>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

// Drives the main form's Edit and Options commands by key, action, context menu, drop or direct
// call, then reads back the page's text, its modified flag, the clipboard and what the dialogs
// were shown. The fixture f gives the tests the form and scripted dialogs, whose answers are
// queued before the command that opens them. The clipboard is one for the whole application and
// outlives a test, so tests that depend on it set it first, mostly through prepare(). In the
// failure tests a fault object lives in an inner block around the command, and the results are
// read after the block.
enum class Clip { Text, ImageOnly, Empty };
// The way a command is given. Paste, Copy and Cut are direct calls of the memo in
// clipboardFailureIsShownAndChangesNothing, but Paste stands for Ctrl+V in
// ownTextThatRunsOutOfMemoryIsNoEmptyPaste.
enum class Route {
    Paste,
    Copy,
    Cut,
    Drop,
    PasteCommand,
    CopyCommand,
    CutCommand,
    ContextPaste,
    ContextCopy,
    ContextCut
};

// Opens the editing area's context menu as a right click does, and runs its item name.
void runContextMenuItem(TMemo *memo, const QString &name)
{
    QContextMenuEvent event(
        QContextMenuEvent::Mouse, QPoint(4, 4), memo->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(memo->viewport(), &event);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    const QList<QAction *> items = menu->actions();
    const auto item = std::find_if(items.begin(), items.end(), [&](const QAction *action) {
        return action->objectName() == name;
    });
    QVERIFY2(item != items.end(), qPrintable(name));
    // The menu is closed first so that the command, which may open a message, does not run under
    // an open popup. The item is used again before control is back in the event loop, so a
    // deferred deletion of the menu cannot have happened yet.
    menu->close();
    (*item)->trigger();
}

void setClipboard(Clip clip)
{
    QClipboard *clipboard = QApplication::clipboard();
    if (clip == Clip::Text) {
        clipboard->setText(QStringLiteral("clip"));
    } else if (clip == Clip::ImageOnly) {
        // setMimeData() takes ownership, so there is no delete here. With image data alone
        // hasText() is false, which is the case where Paste has to be disabled although the
        // clipboard is not empty.
        auto *data = new QMimeData;
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        data->setImageData(image);
        clipboard->setMimeData(data);
    } else {
        clipboard->clear();
    }
}

QString clipboardText()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    return data && data->hasText() ? data->text() : QString();
}

// Accepts the next modal dialog as soon as it shows.
void acceptNextDialog()
{
    // Must be called before the dialog is opened, since opening it blocks: the timer fires in the
    // dialog's own event loop, and QTRY_VERIFY goes on running events until the dialog is the
    // active modal widget.
    QTimer::singleShot(0, [] {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        qobject_cast<QDialog *>(QApplication::activeModalWidget())->accept();
    });
}

} // namespace

Q_DECLARE_METATYPE(Clip)
Q_DECLARE_METATYPE(Route)

class tst_EditOptions : public WindowSuite
{
    Q_OBJECT

private slots:
    void editMenuStates_data();
    void editMenuStates();
    void copyKeepsThePageUnmodifiedCutAndPasteMarkIt_data();
    void copyKeepsThePageUnmodifiedCutAndPasteMarkIt();
    void pasteKeepsEveryCharacter();
    void copyGivesOthersUnicodeAndKeepsEveryByteHere();
    void clipboardFailureIsShownAndChangesNothing_data();
    void clipboardFailureIsShownAndChangesNothing();
    void ownTextThatRunsOutOfMemoryIsNoEmptyPaste_data();
    void ownTextThatRunsOutOfMemoryIsNoEmptyPaste();
    void fontDialogOpensOnItsOwnFont();
    void confirmedFontAppliesToEveryPage();
    void cancelledDialogsChangeNothing();
    void colourDialogOpensOnBlackAndSetsTheBackground();
    void realFontDialogConfirmedUnchangedKeepsTheLook();

private:
    void prepare(bool selection, Clip clip);
};

// Starts a test from "hello", wholly selected or as setMemoText() leaves it: nothing here clears a
// selection.
void tst_EditOptions::prepare(bool selection, Clip clip)
{
    setMemoText(*f->form->Memo1, "hello");
    if (selection)
        f->form->Memo1->selectAll();
    setClipboard(clip);
    // Cleared last, so that nothing the setting up did to the flag counts as the command's doing.
    Pages[0].Modified = false;
}

void tst_EditOptions::editMenuStates_data()
{
    // The six rows are all pairs of the two inputs. cutCopy follows the selection alone and paste
    // follows the clipboard's text alone, so neither may depend on the other's input.
    QTest::addColumn<bool>("selection");
    QTest::addColumn<Clip>("clip");
    QTest::addColumn<bool>("cutCopy");
    QTest::addColumn<bool>("paste");
    QTest::newRow("no selection, text") << false << Clip::Text << false << true;
    QTest::newRow("no selection, image only") << false << Clip::ImageOnly << false << false;
    QTest::newRow("no selection, empty") << false << Clip::Empty << false << false;
    QTest::newRow("selection, text") << true << Clip::Text << true << true;
    QTest::newRow("selection, image only") << true << Clip::ImageOnly << true << false;
    QTest::newRow("selection, empty") << true << Clip::Empty << true << false;
}

void tst_EditOptions::editMenuStates()
{
    QFETCH(bool, selection);
    QFETCH(Clip, clip);
    QFETCH(bool, cutCopy);
    QFETCH(bool, paste);
    TMainForm &form = *f->form;

    prepare(selection, clip);
    emit form.EditMenu->aboutToShow();
    QCOMPARE(form.EditCut->isEnabled(), cutCopy);
    QCOMPARE(form.EditCopy->isEnabled(), cutCopy);
    QCOMPARE(form.EditPaste->isEnabled(), paste);

    // Each shortcut refreshes the same states first, and a disabled one does nothing.
    const struct
    {
        Qt::Key key;
        QAction *action;
    } shortcuts[] = {
        {Qt::Key_X, form.EditCut}, {Qt::Key_C, form.EditCopy}, {Qt::Key_V, form.EditPaste}};
    for (const auto &shortcut : shortcuts) {
        // Set up again for each key, since the one before may have changed the page and the
        // clipboard: after Ctrl+X on a selection the clipboard holds "hello".
        prepare(selection, clip);
        const QString clipBefore = clipboardText();
        // Qt does not fire the shortcut of a disabled action. With all enabled beforehand the key
        // gets through, and it is the refresh that has to stop the command.
        for (QAction *item : form.EditMenu->actions())
            item->setEnabled(true);
        f->key(shortcut.key, Qt::ControlModifier);
        // The states are those found before the command ran. With a selection and an image on the
        // clipboard, Ctrl+X leaves no selection and puts "hello" on the clipboard, and yet Cut
        // must read enabled and Paste disabled.
        QCOMPARE(form.EditCut->isEnabled(), cutCopy);
        QCOMPARE(form.EditCopy->isEnabled(), cutCopy);
        QCOMPARE(form.EditPaste->isEnabled(), paste);
        // In the row without a selection but with text this covers Ctrl+X and Ctrl+C; Ctrl+V is
        // enabled there and does paste.
        if (!shortcut.action->isEnabled()) {
            QCOMPARE(f->memoText(), std::string("hello"));
            QCOMPARE(clipboardText(), clipBefore);
            QVERIFY(!f->modified(0));
        }
    }
}

void tst_EditOptions::copyKeepsThePageUnmodifiedCutAndPasteMarkIt_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("marks");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("clipboard");
    // All three start with "hello" selected and "clip" on the clipboard, so a paste replaces the
    // selection and a cut leaves the page empty. The first column is the action's object name, by
    // which findChild() finds it.
    QTest::newRow("copy") << "EditCopy" << false << QByteArray("hello") << "hello";
    QTest::newRow("cut") << "EditCut" << true << QByteArray() << "hello";
    QTest::newRow("paste") << "EditPaste" << true << QByteArray("clip") << "clip";
}

void tst_EditOptions::copyKeepsThePageUnmodifiedCutAndPasteMarkIt()
{
    QFETCH(QString, item);
    QFETCH(bool, marks);
    QFETCH(QByteArray, text);
    QFETCH(QString, clipboard);
    prepare(true, Clip::Text);
    emit f->form->EditMenu->aboutToShow();
    f->form->findChild<QAction *>(item)->trigger();
    QCOMPARE(f->modified(0), marks);
    QCOMPARE(QByteArray::fromStdString(f->memoText()), text);
    QCOMPARE(clipboardText(), clipboard);
}

void tst_EditOptions::pasteKeepsEveryCharacter()
{
    const TempFolder folder;
    // The length is given because the text holds a NUL, which would end it otherwise. The expected
    // bytes number one more, as the line break is saved as CR LF.
    QApplication::clipboard()->setText(
        QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac\0end\nnext", 16));
    f->key(Qt::Key_V, Qt::ControlModifier);
    QVERIFY(f->modified(0));
    const std::string path = folder.path("pasted.txt");
    f->dialogs.expectSave(path);
    f->form->FileSaveAs->trigger();
    QCOMPARE(QByteArray::fromStdString(TempFolder::read(path)),
             QByteArray("caf\xc3\xa9 \xe2\x82\xac\0end\r\nnext", 17));

    // Copied and pasted back within the editor, escaped bytes stay bytes.
    setMemoText(*f->form->Memo1, "\xe9\r\xff");
    f->form->Memo1->selectAll();
    f->key(Qt::Key_C, Qt::ControlModifier);
    // End drops the selection, so the paste lands after the text. Over the selection it would give
    // the same text back and show nothing.
    f->key(Qt::Key_End);
    f->key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(QByteArray::fromStdString(f->memoText()), QByteArray("\xe9\r\xff\xe9\r\xff"));
}

void tst_EditOptions::copyGivesOthersUnicodeAndKeepsEveryByteHere()
{
    TMemo &memo = *f->form->Memo1;
    setMemoText(memo, "caf\xe9 \xff\r\n\xe2\x80\xa8\xc3\xa9");
    memo.selectAll();
    f->key(Qt::Key_C, Qt::ControlModifier);
    // For other programs \xe9 and \xff, which are not UTF-8 here, each become U+FFFD and CR LF
    // becomes \n, while U+2028 stays the character it is.
    QCOMPARE(clipboardText(), QStringLiteral("caf\ufffd \ufffd\n\u2028\u00e9"));

    std::string every;
    for (int b = 0; b < 256; ++b)
        every += char(b);
    // The right side is built before it is appended: 256 + 2 + 256 + 2 = 516 bytes, ending in the
    // first two bytes of a three-byte character.
    every += "\r\n" + every + "\xe2\x82";
    setMemoText(memo, every);
    memo.selectAll();
    f->key(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(f->memoText(), std::string());
    QVERIFY(QStringView(clipboardText()).isValidUtf16());
    // The first paste fills the emptied page and the second goes on at the caret, so the cut bytes
    // must still be there after one use.
    f->key(Qt::Key_V, Qt::ControlModifier);
    f->key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(QByteArray::fromStdString(f->memoText()), QByteArray::fromStdString(every + every));
}

void tst_EditOptions::clipboardFailureIsShownAndChangesNothing_data()
{
    // Every way in: the editing area's own operations called outside any command, the Edit
    // menu, the context menu and a drop.
    QTest::addColumn<Route>("route");
    QTest::addColumn<TMemo::Step>("step");
    QTest::newRow("PasteFromClipboard") << Route::Paste << TMemo::Step::Decode;
    QTest::newRow("CopyToClipboard") << Route::Copy << TMemo::Step::Encode;
    QTest::newRow("CutToClipboard") << Route::Cut << TMemo::Step::Encode;
    QTest::newRow("drop") << Route::Drop << TMemo::Step::Decode;
    QTest::newRow("Edit > Paste") << Route::PasteCommand << TMemo::Step::Decode;
    QTest::newRow("Edit > Copy") << Route::CopyCommand << TMemo::Step::Encode;
    QTest::newRow("Edit > Cut") << Route::CutCommand << TMemo::Step::Encode;
    QTest::newRow("context menu's Paste") << Route::ContextPaste << TMemo::Step::Decode;
    QTest::newRow("context menu's Copy") << Route::ContextCopy << TMemo::Step::Encode;
    QTest::newRow("context menu's Cut") << Route::ContextCut << TMemo::Step::Encode;
}

void tst_EditOptions::clipboardFailureIsShownAndChangesNothing()
{
    QFETCH(Route, route);
    QFETCH(TMemo::Step, step);
    prepare(true, Clip::Text);
    QMimeData dropped;
    dropped.setText(QStringLiteral("dropped"));
    {
        const MemoFault fault(step);
        f->dialogs.expectMessage(TModalResult::Ok);
        switch (route) {
        case Route::Paste:
            f->form->Memo1->PasteFromClipboard();
            break;
        case Route::Copy:
            f->form->Memo1->CopyToClipboard();
            break;
        case Route::Cut:
            f->form->Memo1->CutToClipboard();
            break;
        case Route::Drop: {
            QWidget *target = f->form->Memo1->viewport();
            // Enter comes before drop, the order in which Qt delivers a real one. The events do
            // not own the data, so it is a local that outlives both.
            QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, &dropped, Qt::LeftButton, {});
            QApplication::sendEvent(target, &enter);
            QDropEvent drop(QPointF(4, 4), Qt::CopyAction, &dropped, Qt::LeftButton, {});
            QApplication::sendEvent(target, &drop);
            break;
        }
        case Route::PasteCommand:
            f->form->EditPaste->trigger();
            break;
        case Route::CopyCommand:
            f->form->EditCopy->trigger();
            break;
        case Route::CutCommand:
            f->form->EditCut->trigger();
            break;
        case Route::ContextPaste:
            runContextMenuItem(f->form->Memo1, QStringLiteral("edit-paste"));
            break;
        case Route::ContextCopy:
            runContextMenuItem(f->form->Memo1, QStringLiteral("edit-copy"));
            break;
        case Route::ContextCut:
            runContextMenuItem(f->form->Memo1, QStringLiteral("edit-cut"));
            break;
        }
        // Without this a route that never got to the failing step, such as a disabled action,
        // would change nothing and look like a pass.
        QVERIFY(fault.fired());
    }
    QCOMPARE(f->dialogs.messageTexts().back(),
             QStringLiteral("Not enough memory to finish this command."));
    QCOMPARE(f->memoText(), std::string("hello"));
    QVERIFY(!f->modified(0));
    QCOMPARE(clipboardText(), QStringLiteral("clip"));
}

void tst_EditOptions::ownTextThatRunsOutOfMemoryIsNoEmptyPaste_data()
{
    QTest::addColumn<Route>("route");
    QTest::newRow("Ctrl+V") << Route::Paste;
    QTest::newRow("Edit > Paste") << Route::PasteCommand;
    QTest::newRow("a drop of the editor's own text") << Route::Drop;
}

// The editor's own text is pasted from its store: when memory runs out taking its bytes,
// the paste is an error, never a paste of nothing over the selection.
void tst_EditOptions::ownTextThatRunsOutOfMemoryIsNoEmptyPaste()
{
    if (!LargeAllocationFault::available())
        QSKIP("the sanitizer's runtime owns malloc");
    QFETCH(Route, route);
    // 8 MiB, so that a copy of the text is far above other allocations; the fault's limit below is
    // half of it, 4 MiB.
    constexpr std::size_t large = std::size_t(8) << 20;
    TMemo &memo = *f->form->Memo1;
    const std::string text = "kept " + std::string(large, 'b');
    setMemoText(memo, text);
    memo.setSelection(5, text.size());
    f->key(Qt::Key_C, Qt::ControlModifier);
    const std::unique_ptr<QMimeData> dropped(MimeDataFromText(memo.Store(), 5, large));
    // Selects "kept", the four bytes that a paste of nothing would delete.
    memo.setSelection(0, 4);
    Pages[0].Modified = false;
    {
        const LargeAllocationFault fault(large / 2);
        f->dialogs.expectMessage(TModalResult::Ok);
        if (route == Route::Paste) {
            f->key(Qt::Key_V, Qt::ControlModifier);
        } else if (route == Route::PasteCommand) {
            f->form->EditPaste->trigger();
        } else {
            QWidget *target = memo.viewport();
            QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, dropped.get(), Qt::LeftButton, {});
            QApplication::sendEvent(target, &enter);
            QDropEvent drop(QPointF(4, 4), Qt::CopyAction, dropped.get(), Qt::LeftButton, {});
            QApplication::sendEvent(target, &drop);
        }
        QVERIFY(fault.fired());
    }
    QCOMPARE(f->dialogs.messageTexts().size(), 1);
    QCOMPARE(f->dialogs.messageTexts().back(),
             QStringLiteral("Not enough memory to finish this command."));
    QVERIFY(f->memoText() == text);
    QCOMPARE(memo.selectionStart(), std::size_t(0));
    QCOMPARE(memo.selectionEnd(), std::size_t(4));
    QVERIFY(!f->modified(0));
}

void tst_EditOptions::fontDialogOpensOnItsOwnFont()
{
    const TFont designed = f->form->Memo1->Font();
    f->dialogs.expectFont(std::nullopt);
    f->form->OptionsFont->trigger();
    QCOMPARE(f->dialogs.shown().back().font, designed);

    const TFont chosen{QFont(QStringLiteral("Liberation Serif"), 14), QColor(Qt::red)};
    // Answers are used in order: the first opening is confirmed with chosen, and the second is
    // cancelled just to see that it opened on chosen.
    f->dialogs.expectFont(chosen);
    f->dialogs.expectFont(std::nullopt);
    f->form->OptionsFont->trigger();
    f->form->OptionsFont->trigger();
    QCOMPARE(f->dialogs.shown().back().font, chosen);
}

void tst_EditOptions::confirmedFontAppliesToEveryPage()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(20);
    font.setItalic(true);
    font.setUnderline(true);
    font.setStrikeOut(true);
    const TFont chosen{font, QColor(0, 128, 0)};
    f->form->FileNew->trigger();
    f->dialogs.expectFont(chosen);
    f->form->OptionsFont->trigger();
    QCOMPARE(f->form->Memo1->Font(), chosen);
    QVERIFY(!f->modified(0));
    f->clickTab(1);
    QCOMPARE(f->form->Memo1->Font(), chosen);
}

void tst_EditOptions::cancelledDialogsChangeNothing()
{
    f->type(QStringLiteral("text"));
    const TFont font = f->form->Memo1->Font();
    const QColor colour = f->form->Memo1->Color();
    const QPixmap before = f->form->Memo1->grab();
    f->dialogs.expectFont(std::nullopt);
    f->dialogs.expectColor(std::nullopt);
    f->form->OptionsFont->trigger();
    f->form->OptionsBackground->trigger();
    QCOMPARE(f->form->Memo1->Font(), font);
    QCOMPARE(f->form->Memo1->Color(), colour);
    QCOMPARE(f->form->Memo1->grab().toImage(), before.toImage());
    QCOMPARE(f->memoText(), std::string("text"));
}

void tst_EditOptions::colourDialogOpensOnBlackAndSetsTheBackground()
{
    // The first opening is confirmed with dark cyan and the second is cancelled; front() and
    // back() below are these two in order.
    f->dialogs.expectColor(QColor(Qt::darkCyan));
    f->dialogs.expectColor(std::nullopt);
    f->form->OptionsBackground->trigger();
    QCOMPARE(f->dialogs.shown().front().color, QColor(Qt::black)); // not the navy background
    QCOMPARE(f->form->Memo1->Color(), QColor(Qt::darkCyan));
    f->form->OptionsBackground->trigger();
    QCOMPARE(f->dialogs.shown().back().color, QColor(Qt::darkCyan));
    QVERIFY(!f->modified(0));
}

void tst_EditOptions::realFontDialogConfirmedUnchangedKeepsTheLook()
{
    // Qt's real dialog is used here in place of the scripted ones, so something has to press OK:
    // that is set up before Execute(), which does not return until the dialog closes.
    QtDialogs real;
    TFontDialog dialog(real);
    dialog.Font = f->form->Memo1->Font();
    acceptNextDialog();
    QVERIFY(dialog.Execute());
    // QFontInfo tells the font that is really used, so a size asked for in pixels and one in
    // points compare equal when they look the same.
    const QFontInfo before(f->form->Memo1->font());
    const QFontInfo after(dialog.Font.font);
    QCOMPARE(after.family(), before.family());
    QCOMPARE(after.pixelSize(), before.pixelSize());
    QCOMPARE(after.bold(), before.bold());
    QCOMPARE(after.italic(), before.italic());
    QCOMPARE(dialog.Font.color, f->form->Memo1->Font().color);
}

QTEST_MAIN(tst_EditOptions)
#include "tst_editoptions.moc"
