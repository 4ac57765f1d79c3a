// SPDX-License-Identifier: MIT
// Closing the window offers every modified page for saving, in tab order.
#include "faults.h"
#include "fixtures.h"
#include "mainform.h"
#include "memo.h"
#include "pagetable.h"
#include "tabset.h"

#include <QAction>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// Checks what becomes of modified pages when the main window is asked to close or the desktop
// session is about to end. Each test opens or types pages through the form, queues the answers its
// dialogs will get, then closes and compares the questions shown, the files on disk and the pages'
// modified marks. Answers are used in the order they were queued, so they must follow tab order,
// with any follow-up dialog queued right after its question. Pages made by openEdited also record
// their open dialogs, which is why the tests clear the script before queuing answers.
class tst_CloseQuery : public WindowSuite
{
    Q_OBJECT

private slots:
    void closesWithoutQuestionWhenNothingIsModified();
    void asksEveryModifiedPageAndKeepsTheAnswers();
    void pageNotShownIsWrittenWithItsOwnText();
    void untitledPageAnsweredYesGoesThroughTheSaveDialog_data();
    void untitledPageAnsweredYesGoesThroughTheSaveDialog();
    void failedWriteKeepsTheWindowOpen();
    void fileThatCannotBeCreatedEndsTheQuery();
    void sessionEndAsksAsClosingDoes_data();
    void sessionEndAsksAsClosingDoes();
    void sessionEndIsRefusedWhenTheQueryFails();

private:
    // Opens a new file with content into page index (made with File > New when needed),
    // then types edit into it.
    std::string openEdited(int index, const std::string &name, const QString &edit);
    QStringList questions() const;
};

std::string tst_CloseQuery::openEdited(int index, const std::string &name, const QString &edit)
{
    // One new page is made at most, so pages have to be opened in order: 0, then 1, then 2.
    if (index >= f->form->TabSet1->TabCount())
        f->form->FileNew->trigger();
    f->clickTab(index);
    // The file holds its own name as text. After "B" is typed into b.txt the page reads "Bb.txt",
    // which tells a written file from an untouched one.
    const std::string path = folder->write(name, name);
    f->dialogs.expectOpen(path);
    f->form->FileOpen->trigger();
    insertText(*f->form->Memo1, edit); // an edit at the caret, as typing makes
    return path;
}

QStringList tst_CloseQuery::questions() const
{
    QStringList texts;
    for (const ScriptedDialogs::Shown &shown : f->dialogs.shown()) {
        // Open and save dialogs and messages of other types, such as errors, are left out. Tests
        // that need those too compare messageTexts() instead.
        if (shown.kind == ScriptedDialogs::Kind::Message &&
            shown.message.type == TMsgDlgType::Warning)
            texts << shown.message.text;
    }
    return texts;
}

void tst_CloseQuery::closesWithoutQuestionWhenNothingIsModified()
{
    f->form->FileNew->trigger();
    QVERIFY(f->form->close());
    QVERIFY(f->dialogs.shown().empty());
}

void tst_CloseQuery::asksEveryModifiedPageAndKeepsTheAnswers()
{
    const std::string a = openEdited(0, "a.txt", QStringLiteral("A"));
    const std::string b = openEdited(1, "b.txt", QStringLiteral("B"));
    const std::string c = openEdited(2, "c.txt", QStringLiteral("C"));
    // Dropping the open dialogs makes shown().front() below the first question.
    f->dialogs.clear();
    // Cancel for the first page does not stop the questions: B and C are still asked about and
    // their answers carried out, and the window stays open at the end.
    f->dialogs.expectMessage(TModalResult::Cancel);
    f->dialogs.expectMessage(TModalResult::Yes);
    f->dialogs.expectMessage(TModalResult::No);

    QVERIFY(!f->form->close());

    QCOMPARE(questions(),
             (QStringList{
                 "Save changes to A.txt?", "Save changes to B.txt?", "Save changes to C.txt?"}));
    const TMessage &question = f->dialogs.shown().front().message;
    QCOMPARE(question.caption, QStringLiteral("Warning"));
    QCOMPARE(
        question.buttons,
        (std::vector<TModalResult>{TModalResult::Yes, TModalResult::No, TModalResult::Cancel}));
    QCOMPARE(question.defaultButton, TModalResult::Yes);
    QCOMPARE(question.escapeButton, TModalResult::Cancel);
    QCOMPARE(bytes(TempFolder::read(a)), QByteArray("a.txt"));
    // B is not the page shown, so it is written from stored lines, each ended by CR LF. That is
    // where the break after "Bb.txt" comes from, though b.txt had none.
    QCOMPARE(bytes(TempFolder::read(b)), QByteArray("Bb.txt\r\n")); // from its stored lines
    QCOMPARE(bytes(TempFolder::read(c)), QByteArray("c.txt"));
    QVERIFY(f->modified(0));
    QVERIFY(!f->modified(1));
    // Answering No clears the modified mark even though the window stays open and the page keeps
    // its text. The next close therefore asks about A alone.
    QVERIFY(!f->modified(2));
    QCOMPARE(f->form->TabSet1->TabIndex(), 2); // no page was switched to
    QCOMPARE(f->memoText(), std::string("Cc.txt"));

    f->dialogs.clear();
    f->dialogs.expectMessage(TModalResult::No);
    QVERIFY(f->form->close());
    QCOMPARE(questions(), QStringList{"Save changes to A.txt?"});
}

void tst_CloseQuery::pageNotShownIsWrittenWithItsOwnText()
{
    const std::string path = openEdited(0, "mine.txt", QStringLiteral("own "));
    f->form->FileNew->trigger();
    f->clickTab(1);
    // This text is in the editing area while page 0 is being saved, so writing the visible text by
    // mistake would put "not this" into mine.txt.
    f->type(QStringLiteral("not this"));
    f->dialogs.clear();
    f->dialogs.expectMessage(TModalResult::Yes);
    f->dialogs.expectMessage(TModalResult::No);
    QVERIFY(f->form->close());
    QCOMPARE(bytes(TempFolder::read(path)), QByteArray("own mine.txt\r\n"));
    QCOMPARE(questions(),
             (QStringList{"Save changes to Mine.txt?", "Save changes to [untitled]?"}));
}

void tst_CloseQuery::untitledPageAnsweredYesGoesThroughTheSaveDialog_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("cancelled") << false;
    QTest::newRow("confirmed") << true;
}

void tst_CloseQuery::untitledPageAnsweredYesGoesThroughTheSaveDialog()
{
    QFETCH(bool, confirmed);
    f->form->FileNew->trigger();
    f->clickTab(1);
    f->type(QStringLiteral("draft"));
    // Going back to page 0 leaves the untitled draft out of sight, so the save dialog has to work
    // for a page that is not shown.
    f->clickTab(0);
    const std::string path = folder->path("Draft Notes.txt");
    f->dialogs.expectMessage(TModalResult::Yes);
    // An empty optional makes the save dialog end as cancelled, and that must keep the window open
    // just as Cancel on the question does.
    f->dialogs.expectSave(confirmed ? std::optional(path) : std::nullopt);

    QCOMPARE(f->form->close(), confirmed);

    if (confirmed) {
        QCOMPARE(bytes(TempFolder::read(path)), QByteArray("draft\r\n"));
        // The caption differs from the file name: "Draft Notes.txt" appears here with a small n
        // and cut to twelve characters, while the full path is kept in Pages.
        QCOMPARE(f->form->TabSet1->Caption(1), std::string("Draft notes."));
        QCOMPARE(f->form->TabSet1->Caption(0), std::string("[untitled]"));
        QCOMPARE(Pages[1].Path, path);
    } else {
        QVERIFY(f->modified(1));
        QCOMPARE(f->form->TabSet1->Caption(1), std::string("[untitled]"));
        QVERIFY(folder->entries().isEmpty());
    }
}

void tst_CloseQuery::failedWriteKeepsTheWindowOpen()
{
    // With 20005 bytes this page goes over the 8192 byte limit set below, while b's 6 bytes fit.
    const std::string a = openEdited(0, "a.txt", QString(20000, u'a'));
    const std::string b = openEdited(1, "b.txt", QStringLiteral("b"));
    f->dialogs.clear();
    f->dialogs.expectMessage(TModalResult::Yes);
    f->dialogs.expectMessage(TModalResult::Ok); // "Error writing file"
    f->dialogs.expectMessage(TModalResult::Yes);
    bool closed = true;
    {
        // The limit lasts until the end of this block, so the checks after it run without it. This
        // is also why closed is declared outside.
        const FileSizeLimit full(8192);
        closed = f->form->close();
    }
    QVERIFY(!closed);
    // A failed write does not end the query: B is still asked about and saved. The failed page
    // stays modified and its file keeps the old content.
    QCOMPARE(f->dialogs.messageTexts(),
             (std::vector<QString>{
                 "Save changes to A.txt?", "Error writing file", "Save changes to B.txt?"}));
    QVERIFY(f->modified(0));
    QCOMPARE(bytes(TempFolder::read(a)), QByteArray("a.txt"));
    QVERIFY(!f->modified(1));
    // B is the page shown here, and it is saved without an added break, unlike the pages written
    // from their stored lines.
    QCOMPARE(bytes(TempFolder::read(b)), QByteArray("bb.txt"));
}

void tst_CloseQuery::fileThatCannotBeCreatedEndsTheQuery()
{
    QCOMPARE(::mkdir(folder->path("sub").c_str(), 0755), 0);
    const std::string path = openEdited(0, "sub/a.txt", QStringLiteral("A"));
    openEdited(1, "b.txt", QStringLiteral("B"));
    // With its directory gone the file cannot be created again, whatever rights the test runs
    // with. The file goes first because rmdir refuses a directory that is not empty.
    QCOMPARE(::unlink(path.c_str()), 0);
    QCOMPARE(::rmdir(folder->path("sub").c_str()), 0);
    f->dialogs.clear();
    f->dialogs.expectMessage(TModalResult::Yes);
    f->dialogs.expectMessage(TModalResult::Yes); // written over, though it is gone
    f->dialogs.expectMessage(TModalResult::Ok);  // the error display; B is never asked about

    QVERIFY(!f->form->close());
    // Unlike a failed write, a file that cannot be created ends the query at once. B is not asked
    // about, both pages stay modified and the window remains visible.
    QCOMPARE(f->dialogs.messageTexts(),
             (std::vector<QString>{"Save changes to A.txt?",
                                   QString::fromStdString(path + ChangedBehindItsBack),
                                   QString::fromStdString("Cannot create file " + path + ".")}));
    QCOMPARE(f->dialogs.shown().back().message.caption, QCoreApplication::applicationName());
    QVERIFY(f->modified(0));
    QVERIFY(f->modified(1));
    QVERIFY(f->form->isVisible());
}

void tst_CloseQuery::sessionEndAsksAsClosingDoes_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("interaction");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("mayEnd");
    // None as the answer means that no dialog is queued, so the first two rows expect the decision
    // to be made without a question.
    QTest::newRow("nothing modified") << false << false << int(TModalResult::None) << true;
    QTest::newRow("modified, may not ask") << true << false << int(TModalResult::None) << false;
    QTest::newRow("modified, answered No") << true << true << int(TModalResult::No) << true;
    QTest::newRow("modified, answered Cancel")
        << true << true << int(TModalResult::Cancel) << false;
}

void tst_CloseQuery::sessionEndAsksAsClosingDoes()
{
    QFETCH(bool, modified);
    QFETCH(bool, interaction);
    QFETCH(int, answer);
    QFETCH(bool, mayEnd);
    if (modified)
        f->type(QStringLiteral("unsaved"));
    if (answer != int(TModalResult::None))
        f->dialogs.expectMessage(TModalResult(answer));
    // The callback tells the form whether it may ask the user. If it may not, a modified page is
    // reason enough to refuse the end of the session.
    QCOMPARE(f->form->SessionMayEnd([&] { return interaction; }), mayEnd);
    QCOMPARE(f->memoText(), modified ? std::string("unsaved") : std::string());
}

void tst_CloseQuery::sessionEndIsRefusedWhenTheQueryFails()
{
    QCOMPARE(::mkdir(folder->path("sub").c_str(), 0755), 0);
    const std::string path = openEdited(0, "sub/a.txt", QStringLiteral("A"));
    QCOMPARE(::unlink(path.c_str()), 0);
    QCOMPARE(::rmdir(folder->path("sub").c_str()), 0);
    f->dialogs.clear();
    f->dialogs.expectMessage(TModalResult::Yes);
    f->dialogs.expectMessage(TModalResult::Yes); // written over, though it is gone
    f->dialogs.expectMessage(TModalResult::Ok);  // "Cannot create file ..."

    // The error is shown to the user and the result is a plain refusal, so the session does not
    // end while the page's text is unsaved.
    QVERIFY(!f->form->SessionMayEnd([] { return true; }));
    QCOMPARE(f->dialogs.messageTexts().back(),
             QString::fromStdString("Cannot create file " + path + "."));
    QVERIFY(f->modified(0));
}

QTEST_MAIN(tst_CloseQuery)
#include "tst_closequery.moc"
