// SPDX-License-Identifier: MIT
// Opening, saving and closing pages through the File menu, with real files.
#include "bytemapping.h"
#include "faults.h"
#include "fixtures.h"
#include "mainform.h"
#include "memo.h"
#include "pagetable.h"
#include "tabset.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Drives the commands of the File menu, by menu action or by shortcut, against files in a
// temporary folder. A test queues the answers to the dialogs it expects, then triggers the
// command, because the command shows its dialogs and finishes before the call returns. It then
// compares what the user sees (text, tab caption, modified state), what the page table holds and
// which bytes are on disk. Many tests check both sides of a failure or a refusal: the page keeps
// its text and name, and the file keeps its old content.
class tst_FileCommands : public WindowSuite
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot ending in _data first to fill a table, then runs the slot of the same
    // name without the ending once for each row.
    void openThenSaveAsWritesExpectedBytes_data();
    void openThenSaveAsWritesExpectedBytes();
    void pageShownAgainGetsAFinalBreak();
    void emptyPageSavesAnEmptyFile();
    void saveItemFollowsThePage_data();
    void saveItemFollowsThePage();
    void saveShortcutOnUntitledOrUnchangedPageDoesNothing();
    void openOnAModifiedNamedPageSavesItFirst();
    void openOnAModifiedUntitledPageCancelledKeepsTheText();
    void closeEmptiesThePage_data();
    void closeEmptiesThePage();
    void missingFileLeavesThePageAlone();
    void errorDisplayShowsPathBytesAsTabsDo();
    void readErrorLeavesThePageAlone();
    void fileOverCapacityIsRefused();
    void textsOfManyOrVeryLongLinesLoad_data();
    void textsOfManyOrVeryLongLinesLoad();
    void loadFailingInTheEditingAreaLeavesThePageAsItWas_data();
    void loadFailingInTheEditingAreaLeavesThePageAsItWas();
    void saveAsIntoAMissingFolderKeepsThePageModified();
    void fullDiskKeepsThePageAndTheOldFile_data();
    void fullDiskKeepsThePageAndTheOldFile();
    void mixedCasePathIsWrittenAsChosen();
    void fileChangedByAnotherProgramIsWrittenOverOnlyWhenAllowed_data();
    void fileChangedByAnotherProgramIsWrittenOverOnlyWhenAllowed();
    void ownSavesAndSaveAsAskNothing();
    void closeQueryAsksBeforeWritingOverAChangedFile();
    void exitClosesTheWindow();

private:
    // These helpers stay out of the slots section, since Qt Test would run a private slot without
    // arguments as a test.
    void open(const std::string &path);
    void openFailing(const std::string &path);
};

// The page must not be untitled and modified here: the command would then show a save dialog
// before the open dialog, and the queued answer would not fit.
void tst_FileCommands::open(const std::string &path)
{
    f->dialogs.expectOpen(path);
    f->form->FileOpen->trigger();
}

// Opens path, expecting the failure to be shown and answered OK.
void tst_FileCommands::openFailing(const std::string &path)
{
    // The two answers are queued in the order the dialogs appear: first the choice of file, then
    // the error box.
    f->dialogs.expectOpen(path);
    f->dialogs.expectMessage(TModalResult::Ok);
    f->form->FileOpen->trigger();
}

// Each row pairs the bytes of a file with the bytes Save As must write after loading it. Breaks of
// any kind come out as CR LF, and everything else must survive unchanged.
void tst_FileCommands::openThenSaveAsWritesExpectedBytes_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("LF lines") << QByteArray("one\ntwo\n") << QByteArray("one\r\ntwo\r\n");
    // A missing final break stays missing when the page is saved straight after loading;
    // pageShownAgainGetsAFinalBreak covers the case where one is added.
    QTest::newRow("CR LF, no final break") << QByteArray("one\r\ntwo") << QByteArray("one\r\ntwo");
    QTest::newRow("lone CRs") << QByteArray("a\rb\r") << QByteArray("a\r\nb\r\n");
    // CR LF counts as one break, but LF followed by CR counts as two: "d\n\re" becomes d, CR LF,
    // CR LF, e, with an empty line in between.
    QTest::newRow("mixed breaks") << QByteArray("a\r\nb\nc\rd\n\re")
                                  << QByteArray("a\r\nb\r\nc\r\nd\r\n\r\ne");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // The length 6 is given because a QByteArray built from a plain literal ends at the first NUL,
    // which would leave only "a".
    QTest::newRow("NUL bytes") << QByteArray("a\0b\r\n\0", 6) << QByteArray("a\0b\r\n\0", 6);
    // These bytes are not valid UTF-8, so a load or save that went through a UTF-8 decoder would
    // not give them back.
    QTest::newRow("Latin-1") << QByteArray("caf\xe9 na\xefve\r\n\xa0")
                             << QByteArray("caf\xe9 na\xefve\r\n\xa0");
    QTest::newRow("UTF-8")
        << QByteArray("\xef\xbb\xbf\xd0\x9f\xd1\x80\xd0\xb8 \xe2\x82\xac \xf0\x9f\x98\x80")
        << QByteArray("\xef\xbb\xbf\xd0\x9f\xd1\x80\xd0\xb8 \xe2\x82\xac \xf0\x9f\x98\x80");
    // 1,048,576 characters without a break: the line must be neither cut nor wrapped into several
    // on its way through the editing area.
    const QByteArray longLine(1 << 20, 'w');
    QTest::newRow("one 1 MB line") << longLine << longLine;
}

void tst_FileCommands::openThenSaveAsWritesExpectedBytes()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, written);
    open(folder->write("in.txt", content.toStdString()));
    QVERIFY(!f->modified(0));
    // The caption is the file name with its first letter in upper case, so it differs from the
    // name on disk.
    QCOMPARE(f->form->TabSet1->Caption(0), std::string("In.txt"));

    const std::string out = folder->path("out.txt");
    f->dialogs.expectSave(out);
    f->form->FileSaveAs->trigger();
    QCOMPARE(bytes(TempFolder::read(out)), written);
    // Save As moves the page to the new file: caption, path and file name follow it, and later
    // saves go there.
    QCOMPARE(f->form->TabSet1->Caption(0), std::string("Out.txt"));
    QCOMPARE(Pages[0].Path, out);
    QCOMPARE(Pages[0].FileName, PageFileName(out));
    QVERIFY(!f->modified(0));
}

// Leaving a page and coming back ends its last line with a break, so "a\r\nb" is saved as
// "a\r\nb\r\n".
void tst_FileCommands::pageShownAgainGetsAFinalBreak()
{
    open(folder->write("in.txt", "a\r\nb"));
    // New adds a second tab but leaves the first page in front, so the test has to click tab 1 and
    // then return to tab 0.
    f->form->FileNew->trigger();
    f->clickTab(1);
    f->clickTab(0);
    f->dialogs.expectSave(folder->path("out.txt"));
    f->form->FileSaveAs->trigger();
    QCOMPARE(bytes(TempFolder::read(folder->path("out.txt"))), QByteArray("a\r\nb\r\n"));
}

// The target already holds text, so the test shows that saving an empty page replaces the old
// content instead of skipping the write.
void tst_FileCommands::emptyPageSavesAnEmptyFile()
{
    const std::string path = folder->write("old.txt", "something");
    f->dialogs.expectSave(path);
    f->form->FileSaveAs->trigger();
    QCOMPARE(bytes(TempFolder::read(path)), QByteArray());
}

// Of the four combinations, only a page that has both a file name and unsaved changes enables
// Save.
void tst_FileCommands::saveItemFollowsThePage_data()
{
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("untitled, unchanged") << false << false << false;
    QTest::newRow("untitled, edited") << false << true << false;
    QTest::newRow("named, unchanged") << true << false << false;
    QTest::newRow("named, edited") << true << true << true;
}

void tst_FileCommands::saveItemFollowsThePage()
{
    QFETCH(bool, named);
    QFETCH(bool, edited);
    QFETCH(bool, enabled);
    if (named)
        open(folder->write("f.txt", "x"));
    if (edited)
        f->type(QStringLiteral("y"));
    // Emitting the signal by hand stands in for opening the menu, so the item is checked in the
    // state a user would see.
    emit f->form->FileMenu->aboutToShow();
    QCOMPARE(f->form->FileSave->isEnabled(), enabled);
    for (QAction *item : f->form->FileMenu->actions()) {
        if (item != f->form->FileSave)
            QVERIFY(item->isEnabled());
    }
}

// Covers the two reasons for Save to be disabled in turn: first a page without a file, then a page
// with a file but no changes.
void tst_FileCommands::saveShortcutOnUntitledOrUnchangedPageDoesNothing()
{
    f->type(QStringLiteral("typed"));
    f->key(Qt::Key_S, Qt::ControlModifier); // untitled: Save is disabled, no dialog
    QVERIFY(f->modified(0));

    const std::string path = folder->write("f.txt", "old");
    f->dialogs.expectMessage(TModalResult::No); // Close asks about the typed text
    f->form->FileClose->trigger();
    open(path);
    // With the file removed, a write of any kind would show up as the file coming back. Comparing
    // its content would miss a save that writes the same bytes.
    QCOMPARE(::unlink(path.c_str()), 0);
    f->key(Qt::Key_S, Qt::ControlModifier); // unchanged: nothing is written
    QVERIFY(!TempFolder::exists(path));
    QCOMPARE(f->memoText(), std::string("old"));
}

// A modified page that has a file is saved without a question when another file is opened over it.
void tst_FileCommands::openOnAModifiedNamedPageSavesItFirst()
{
    const std::string first = folder->write("first.txt", "first");
    const std::string second = folder->write("second.txt", "second");
    open(first);
    // The caret is at the start after a load, so typed text lands before the loaded text: "edited
    // " plus "first".
    f->type(QStringLiteral("edited "));
    f->dialogs.expectOpen(second); // no question before it
    f->key(Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(bytes(TempFolder::read(first)), QByteArray("edited first"));
    QCOMPARE(f->memoText(), std::string("second"));
    QCOMPARE(f->form->TabSet1->Caption(0), std::string("Second.txt"));
    // Only the two open dialogs were shown, one for each file, which proves that the save in
    // between was silent.
    QCOMPARE(f->dialogs.shown().size(), std::size_t(2));
}

void tst_FileCommands::openOnAModifiedUntitledPageCancelledKeepsTheText()
{
    f->type(QStringLiteral("keep me"));
    // An empty optional stands for a cancelled dialog. Cancelling the save must also cancel the
    // open, or the typed text would be lost.
    f->dialogs.expectSave(std::nullopt);
    f->form->FileOpen->trigger();
    QCOMPARE(f->dialogs.shown().size(), std::size_t(1)); // the open dialog never showed
    QCOMPARE(f->memoText(), std::string("keep me"));
    QVERIFY(f->modified(0));
}

// None marks the row in which no question is expected; the other rows give the button that answers
// it.
void tst_FileCommands::closeEmptiesThePage_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("emptied");
    QTest::newRow("no changes: no question") << false << int(TModalResult::None) << true;
    QTest::newRow("answered No") << true << int(TModalResult::No) << true;
    QTest::newRow("answered Cancel") << true << int(TModalResult::Cancel) << false;
    QTest::newRow("answered Yes") << true << int(TModalResult::Yes) << true;
}

void tst_FileCommands::closeEmptiesThePage()
{
    QFETCH(bool, edited);
    QFETCH(int, answer);
    QFETCH(bool, emptied);
    const std::string path = folder->write("f.txt", "old");
    // The second tab lets the test tell an emptied page from a removed one.
    f->form->FileNew->trigger();
    open(path);
    if (edited)
        f->type(QStringLiteral("new "));
    // Taken before the command runs, so that the Cancel row can compare the page with what it
    // held.
    const std::string shown = f->memoText();
    if (answer != int(TModalResult::None))
        f->dialogs.expectMessage(TModalResult(answer));

    f->form->FileClose->trigger();

    if (edited)
        QCOMPARE(f->dialogs.shown().back().message.text, QStringLiteral("Save changes to F.txt?"));
    // Close clears the page but keeps its tab in place: still two tabs, with the first one in
    // front.
    QCOMPARE(f->form->TabSet1->TabCount(), 2);
    QCOMPARE(f->form->TabSet1->TabIndex(), 0);
    const bool yes = answer == int(TModalResult::Yes);
    // Only Yes may touch the file, and it must write before the page is emptied; otherwise the
    // file would end up empty instead of "new old".
    QCOMPARE(bytes(TempFolder::read(path)), QByteArray(yes ? "new old" : "old"));
    if (emptied) {
        QCOMPARE(f->memoText(), std::string());
        QCOMPARE(f->form->TabSet1->Caption(0), std::string("[untitled]"));
        QCOMPARE(Pages[0].FileName, std::string("[untitled]"));
        QVERIFY(!f->modified(0));
    } else {
        QCOMPARE(f->memoText(), shown);
        QCOMPARE(f->form->TabSet1->Caption(0), std::string("F.txt"));
        QVERIFY(f->modified(0));
    }
}

void tst_FileCommands::missingFileLeavesThePageAlone()
{
    f->type(QStringLiteral("mine"));
    f->dialogs.expectSave(std::nullopt); // the modified page is offered for saving first
    f->form->FileOpen->trigger();

    const std::string named = folder->write("named.txt", "named");
    // Answering No drops the typed text. If it stayed, the next open would bring up the save
    // dialog again.
    f->dialogs.expectMessage(TModalResult::No);
    f->form->FileClose->trigger();
    open(named);
    const std::string missing = folder->path("missing.txt");
    openFailing(missing);

    const TMessage &box = f->dialogs.shown().back().message;
    // The box shows the path exactly as chosen, while the tab shows the name with its letter case
    // changed.
    QCOMPARE(box.text, QString::fromStdString("Cannot open file " + missing + "."));
    QCOMPARE(box.caption, QCoreApplication::applicationName());
    QCOMPARE(box.type, TMsgDlgType::Error);
    // The earlier page must be whole after the failure: text, caption, path and unmodified state
    // all still belong to named.txt.
    QCOMPARE(f->memoText(), std::string("named"));
    QCOMPARE(f->form->TabSet1->Caption(0), std::string("Named.txt"));
    QCOMPARE(Pages[0].Path, named);
    QVERIFY(!f->modified(0));
}

// A path is a string of bytes that need not be valid UTF-8. The message must decode it with
// ByteMapping, not as UTF-8.
void tst_FileCommands::errorDisplayShowsPathBytesAsTabsDo()
{
    const std::string missing = folder->path("caf\xe9 \xff\xfe.txt");
    openFailing(missing);
    const QString text = f->dialogs.shown().back().message.text;
    QCOMPARE(text, QStringLiteral("Cannot open file ") + ByteMapping::Decode(missing) + u'.');
    // Decoding these bytes as UTF-8 would put replacement characters in the message, and the user
    // could not tell which file was meant.
    QVERIFY(!text.contains(QChar::ReplacementCharacter));
}

void tst_FileCommands::readErrorLeavesThePageAlone()
{
    f->form->FileNew->trigger();
    // On Linux a process may open its own memory file, but reading from offset 0 fails because
    // nothing is mapped there. That reaches the read error, which a missing file cannot.
    openFailing("/proc/self/mem"); // opens, then fails to read
    const TMessage &box = f->dialogs.shown().back().message;
    QCOMPARE(box.text, QStringLiteral("Error reading file"));
    QCOMPARE(box.caption, QStringLiteral("Error"));
    QCOMPARE(box.type, TMsgDlgType::Error);
    QCOMPARE(box.buttons, std::vector<TModalResult>{TModalResult::Ok});
    QCOMPARE(f->form->TabSet1->Caption(0), std::string("[untitled]"));
    QCOMPARE(Pages[0].FileName, std::string("[untitled]"));
}

void tst_FileCommands::fileOverCapacityIsRefused()
{
    const std::string path = folder->write("huge.txt", "");
    // Growing the file with truncate gives it a size one byte over the limit without writing its
    // content. The cast comes before the addition, so the sum is made in off_t.
    QCOMPARE(::truncate(path.c_str(), off_t(TMemo::Capacity) + 1), 0);
    openFailing(path);
    QCOMPARE(f->dialogs.shown().back().message.text, QStringLiteral("Text exceeds memo capacity."));
    QCOMPARE(Pages[0].FileName, std::string("[untitled]"));
}

void tst_FileCommands::textsOfManyOrVeryLongLinesLoad_data()
{
    // Texts that a widget laying out every line would take minutes over: the editing
    // area's cost follows what is on screen, so each loads whole.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("lines");
    // 16,777,216 breaks make 16,777,217 lines, because the text after the last break counts as a
    // line even when empty. The CR LF row has the same number of lines in twice the bytes, 32 MiB.
    const int breaks = 16 * 1024 * 1024;
    QTest::newRow("LF alone") << QByteArray(breaks, '\n') << breaks + 1;
    QTest::newRow("CR LF alone") << QByteArray("\r\n").repeated(breaks) << breaks + 1;
    QTest::newRow("one long line") << QByteArray(64 * 1024 * 1024, 'w') << 1;
}

void tst_FileCommands::textsOfManyOrVeryLongLinesLoad()
{
    QFETCH(QByteArray, content);
    QFETCH(int, lines);
    open(folder->write("long.txt", content.toStdString()));
    QCOMPARE(f->form->TabSet1->Caption(0), std::string("Long.txt"));
    QCOMPARE(f->form->Memo1->document().store().lineCount(), std::size_t(lines));
    // Going to the end and repainting at once makes the editing area find and draw the last lines
    // within the test, the place where a cost that grows with the text would show.
    f->key(Qt::Key_End, Qt::ControlModifier);
    f->form->Memo1->viewport()->repaint();
    QCOMPARE(f->form->Memo1->caret(), f->form->Memo1->document().size());
}

// The load is made to fail at two points, while the text is decoded and while the editing area
// takes it, and the old page must survive both.
void tst_FileCommands::loadFailingInTheEditingAreaLeavesThePageAsItWas_data()
{
    QTest::addColumn<TMemo::Step>("step");
    QTest::newRow("text decoded") << TMemo::Step::Decode;
    QTest::newRow("editing area taking the text") << TMemo::Step::Fill;
}

void tst_FileCommands::loadFailingInTheEditingAreaLeavesThePageAsItWas()
{
    QFETCH(TMemo::Step, step);
    const std::string a = folder->write("a.txt", "alpha\r\n");
    const std::string b = folder->write("b.txt", "beta\r\n");
    open(a);
    {
        // The fault lives only as long as this block, so the typing and closing further down run
        // without it.
        const MemoFault fault(step);
        openFailing(b);
        // Shows that the error came from the chosen step; without this check, a load that failed
        // for another reason would pass too.
        QVERIFY(fault.fired());
    }
    QCOMPARE(f->dialogs.shown().back().message.text,
             QStringLiteral("Not enough memory to finish this command."));
    QCOMPARE(bytes(f->memoText()), QByteArray("alpha\r\n"));
    QCOMPARE(f->form->TabSet1->Caption(0), std::string("A.txt"));
    QCOMPARE(Pages[0].Path, a);
    QVERIFY(!f->modified(0));

    f->type(QStringLiteral("x")); // the page still takes edits, and closing offers them
    QVERIFY(f->modified(0));
    f->dialogs.expectMessage(TModalResult::No);
    QVERIFY(f->form->close());
    // The question names A.txt, so the failed load did not leave the name of b.txt behind on the
    // page.
    QCOMPARE(f->dialogs.messageTexts().back(), QStringLiteral("Save changes to A.txt?"));
}

void tst_FileCommands::saveAsIntoAMissingFolderKeepsThePageModified()
{
    f->type(QStringLiteral("text"));
    // The folder "gone" is never created, so the file cannot be created either.
    const std::string path = folder->path("gone/f.txt");
    f->dialogs.expectSave(path);
    f->dialogs.expectMessage(TModalResult::Ok);
    f->form->FileSaveAs->trigger();
    QCOMPARE(f->dialogs.shown().back().message.text,
             QString::fromStdString("Cannot create file " + path + "."));
    QVERIFY(f->modified(0));
    QCOMPARE(f->memoText(), std::string("text"));
    QCOMPARE(f->form->TabSet1->Caption(0), std::string("F.txt")); // named before the write
}

// Both sizes are above the limit of 4096 bytes set during the save, so neither text fits, and they
// lie on either side of 16 KiB (16,384 bytes).
void tst_FileCommands::fullDiskKeepsThePageAndTheOldFile_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("under 16 KiB") << 10000;
    QTest::newRow("larger") << 100000;
}

void tst_FileCommands::fullDiskKeepsThePageAndTheOldFile()
{
    QFETCH(int, size);
    const std::string path = folder->write("f.txt", "old bytes");
    open(path);
    // With everything selected, the inserted text replaces "old bytes", and the page holds exactly
    // size characters.
    f->form->Memo1->selectAll();
    insertText(*f->form->Memo1, QString(size, u'n')); // as typed, but in one step
    f->dialogs.expectMessage(TModalResult::Ok);
    {
        // The limit ends with the block, so the second save further down can succeed.
        const FileSizeLimit full(4096);
        f->key(Qt::Key_S, Qt::ControlModifier);
    }
    QCOMPARE(f->dialogs.shown().back().message.text, QStringLiteral("Error writing file"));
    QVERIFY(f->modified(0));
    // The old content must still be complete, so a failed save may not cut the file short before
    // the new bytes are known to fit.
    QCOMPARE(bytes(TempFolder::read(path)), QByteArray("old bytes"));
    // The folder holds nothing but the page's file: a failed save leaves no partial or temporary
    // file beside it.
    QCOMPARE(folder->entries(), QStringList{"f.txt"});
    QCOMPARE(f->memoText().size(), std::size_t(size));

    f->key(Qt::Key_S, Qt::ControlModifier); // room again: the same page saves
    QCOMPARE(TempFolder::read(path), std::string(std::size_t(size), 'n'));
    QVERIFY(!f->modified(0));
}

// Two files whose names differ only in letter case, which needs a case-sensitive file system. The
// caption "Report.txt" matches neither name, so a save has to use the stored path; a path put in
// lower case would overwrite the wrong file.
void tst_FileCommands::mixedCasePathIsWrittenAsChosen()
{
    const std::string lower = folder->write("report.txt", "lower");
    const std::string mixed = folder->write("Report.TXT", "mixed");
    open(mixed);
    QCOMPARE(f->form->TabSet1->Caption(0), std::string("Report.txt"));
    f->type(QStringLiteral("edited "));
    f->key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(bytes(TempFolder::read(mixed)), QByteArray("edited mixed"));
    QCOMPARE(bytes(TempFolder::read(lower)), QByteArray("lower"));
}

// What another program does to the file between the page's load and its save.
enum class Change { Rewritten, Touched, Replaced, Deleted };
// Lets Qt hold the enum in a QVariant, which is how the test table stores and fetches its values.
// It has to come after the enum and before the first use as a column.
Q_DECLARE_METATYPE(Change)

void tst_FileCommands::fileChangedByAnotherProgramIsWrittenOverOnlyWhenAllowed_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("overwrite");
    const std::pair<const char *, Change> changes[] = {
        {"rewritten in place", Change::Rewritten},
        {"only its time changed", Change::Touched},
        {"replaced by another file", Change::Replaced},
        {"deleted", Change::Deleted},
    };
    // Each change is tried with both answers, which gives eight rows.
    for (const auto &[name, change] : changes) {
        QTest::addRow("%s, answered No", name) << change << false;
        QTest::addRow("%s, answered Yes", name) << change << true;
    }
}

// Saving over a file that another program changed, replaced or deleted since it was
// opened asks first, No by default. No keeps the file as the other program left it and
// the page modified; Yes writes the page, and a deleted file comes back with the mode it
// had (0640 here, where a new file would be 0644).
void tst_FileCommands::fileChangedByAnotherProgramIsWrittenOverOnlyWhenAllowed()
{
    QFETCH(Change, change);
    QFETCH(bool, overwrite);
    // With this mask a file created with mode 0666 gets 0644, so the modes checked at the end do
    // not depend on the environment. The old mask is put back right after the save.
    const mode_t umaskBefore = ::umask(022);
    const std::string path = folder->write("shared.txt", "theirs");
    // 0640 differs from the mode of a new file, so the last check can tell a kept mode from a
    // default one.
    QCOMPARE(::chmod(path.c_str(), 0640), 0);
    open(path);
    f->type(QStringLiteral("mine "));
    std::string left; // the file as the other program leaves it
    switch (change) {
    case Change::Rewritten:
        left = TempFolder::read(TempFolder::writeAt(path, "changed by them"));
        break;
    case Change::Touched: {
        // Sets both the access and the modification time. The bytes stay the same, so comparing
        // the content would find no change here, yet the save must still ask.
        const struct timespec past[2] = {{946684800, 0}, {946684800, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
        left = "theirs";
        break;
    }
    case Change::Replaced: {
        const std::string theirs = folder->write("theirs.tmp", "their new file");
        // The rename puts a different file under the same path, with its own content and its own
        // mode of 0644.
        QCOMPARE(::rename(theirs.c_str(), path.c_str()), 0);
        left = "their new file";
        break;
    }
    case Change::Deleted:
        // Here the expected content stays empty and is not compared, since no file remains to be
        // read.
        QCOMPARE(::unlink(path.c_str()), 0);
        break;
    }
    f->dialogs.expectMessage(overwrite ? TModalResult::Yes : TModalResult::No);
    f->key(Qt::Key_S, Qt::ControlModifier);
    ::umask(umaskBefore);

    const TMessage &asked = f->dialogs.shown().back().message;
    QCOMPARE(asked.text, QString::fromStdString(path + ChangedBehindItsBack));
    QCOMPARE(asked.buttons, (std::vector<TModalResult>{TModalResult::Yes, TModalResult::No}));
    QCOMPARE(asked.defaultButton, TModalResult::No);
    QCOMPARE(f->modified(0), !overwrite);
    if (!overwrite) {
        // After No, a deleted file must stay deleted: the save may not create it before the
        // question is answered.
        QCOMPARE(TempFolder::exists(path), change != Change::Deleted);
        if (change != Change::Deleted)
            QCOMPARE(bytes(TempFolder::read(path)), bytes(left));
        return;
    }
    // Yes writes the page's own text, the loaded "theirs" with "mine " typed before it. Nothing of
    // the other program's content is merged in.
    QCOMPARE(bytes(TempFolder::read(path)), QByteArray("mine theirs"));
    struct stat written
    {
    };
    QCOMPARE(::stat(path.c_str(), &written), 0);
    // The mask drops the file type bits from st_mode. A replaced file keeps the mode of the file
    // now at the path, 0644; in the other cases it is the 0640 set before the load, even after a
    // deletion.
    QCOMPARE(written.st_mode & 07777, mode_t(change == Change::Replaced ? 0644 : 0640));
}

// The page's own saves leave the file as the page knows it; a file named by Save As was
// asked about by its dialog.
void tst_FileCommands::ownSavesAndSaveAsAskNothing()
{
    const std::string path = folder->write("mine.txt", "text");
    const std::string other = folder->write("other.txt", "other");
    open(path);
    // One round would not be enough: each save changes the file, and if the page did not take note
    // of its new state, the save in the next round would ask.
    for (int round = 0; round < 3; ++round) {
        f->type(QStringLiteral("x"));
        f->key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!f->modified(0));
    }
    f->type(QStringLiteral("y"));
    // The file already exists with other content, yet the program may not ask again after the
    // dialog.
    f->dialogs.expectSave(other);
    f->form->FileSaveAs->trigger();
    f->type(QStringLiteral("z"));
    f->key(Qt::Key_S, Qt::ControlModifier);
    // The caret moves along with the typing: three rounds give "xxxtext", then y and z follow the
    // x's. The z is saved to the second file only, and the first keeps its state from before Save
    // As.
    QCOMPARE(bytes(TempFolder::read(other)), QByteArray("xxxyztext"));
    QCOMPARE(bytes(TempFolder::read(path)), QByteArray("xxxtext"));
    // messageTexts holds message boxes only, so the save dialog above does not count.
    QVERIFY(f->dialogs.messageTexts().empty());
}

// Closing with a page whose file another program changed: the save asks, and No keeps the
// window open with the page modified.
void tst_FileCommands::closeQueryAsksBeforeWritingOverAChangedFile()
{
    const std::string path = folder->write("shared.txt", "theirs");
    open(path);
    f->type(QStringLiteral("mine "));
    // The file changes after the page was loaded and edited, so closing meets both questions:
    // unsaved changes first, then the changed file.
    TempFolder::writeAt(path, "changed by them");
    f->dialogs.expectMessage(TModalResult::Yes); // save changes?
    f->dialogs.expectMessage(TModalResult::No);  // write over theirs?
    // close returns false when the window refuses to close. Refusing the overwrite must have that
    // effect, or the page's text would be lost with the window.
    QVERIFY(!f->form->close());
    QCOMPARE(f->dialogs.messageTexts().back(), QString::fromStdString(path + ChangedBehindItsBack));
    QCOMPARE(bytes(TempFolder::read(path)), QByteArray("changed by them"));
    QVERIFY(f->modified(0));
    QVERIFY(f->form->isVisible());
}

// The page is empty and unchanged, so Exit has nothing to ask and no answer is queued.
void tst_FileCommands::exitClosesTheWindow()
{
    f->form->FileExit->trigger();
    QVERIFY(!f->form->isVisible());
}

// Generates main with an application object and runs the test class. The moc include after it is
// needed because a class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(tst_FileCommands)
#include "tst_filecommands.moc"
