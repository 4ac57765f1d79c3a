// SPDX-License-Identifier: MIT
// Loading and saving pages, the File commands, and the offer to save when closing.
#include "mainform.h"

#include "busycursor.h"
#include "bytemapping.h"
#include "exceptions.h"
#include "memo.h"
#include "pagetable.h"
#include "tabset.h"
#include "textfile.h"

#include <QAction>
#include <QMenu>

#include <string>
#include <utility>

// Moves page text between files and the page table, and asks before unsaved changes are dropped.
// Each page keeps the stamp of its file as last read or written, which MayOverwrite compares with
// the disk before SavePage writes. A save that fails or is declined leaves Modified set, and
// callers learn the outcome from that flag alone. The current page's text is in Memo1, that of the
// other pages in their Lines.
void TMainForm::LoadPage(const std::string &name)
{
    const int c = TabSet1->TabIndex();
    // The file is read into a local store first, so a read error leaves the page and its text as
    // they were.
    TextStore text;
    FileStamp read;
    try {
        const BusyCursor busy;
        text = TextFile::ReadText(name, TMemo::Capacity, &read);
    } catch (const EReadError &) {
        ShowError(QStringLiteral("Error reading file"));
        return;
    }
    // Named before the text goes in and named back when it cannot go in, so that the
    // page never holds one file's text under another file's name.
    TPageRec &page = Pages[std::size_t(c)];
    std::string oldFileName = page.FileName;
    std::string oldPath = page.Path;
    const FileStamp oldStamp = page.Stamp;
    std::string oldCaption = TabSet1->Caption(c);
    try {
        SetPageFileName(name);
        const BusyCursor busy;
        Memo1->LoadStore(std::move(text));
    } catch (...) {
        page.FileName = std::move(oldFileName);
        page.Path = std::move(oldPath);
        page.Stamp = oldStamp;
        TabSet1->SetCaption(c, std::move(oldCaption));
        throw;
    }
    // Set only now, because SetPageFileName clears the stamp.
    page.Stamp = read;
    // Follows LoadStore, so that a change reported while the text went in cannot leave the page
    // marked as modified.
    page.Modified = false;
    // These lines date from before the load; TabSet1Change fills them again from Memo1 when the
    // page is left.
    page.Lines->Clear();
}

void TMainForm::SavePage(int index)
{
    TPageRec &page = Pages[std::size_t(index)];
    if (!MayOverwrite(index))
        return;
    try {
        const BusyCursor busy;
        // The current page's Lines may be older than what is shown, so its text must come from
        // Memo1.
        if (index == TabSet1->TabIndex())
            page.Stamp = TextFile::Write(page.Path, Memo1->Store(), page.Stamp);
        else
            page.Stamp = TextFile::Write(page.Path, page.Lines->Store(), page.Stamp);
    } catch (const EWriteError &) {
        // A failed write in place has changed the file itself: that is no other program's.
        page.Stamp = TextFile::Examine(page.Path);
        ShowError(QStringLiteral("Error writing file"));
        return;
    }
    page.Modified = false;
}

// A file that another program changed, replaced or deleted since the page read or wrote
// it is written over only when the user says so; No, the default, keeps both as they are.
bool TMainForm::MayOverwrite(int index)
{
    const TPageRec &page = Pages[std::size_t(index)];
    // A page just named by Save As has no known stamp and is not asked about here; the save dialog
    // has its own overwrite prompt.
    if (!page.Stamp.Known || TextFile::Examine(page.Path) == page.Stamp)
        return true;
    return MessageDlg(m_dialogs,
                      ByteMapping::Decode(page.Path) +
                          QStringLiteral(" has been changed by another program since it "
                                         "was opened or saved. Overwrite it?"),
                      TMsgDlgType::Warning,
                      {TModalResult::Yes, TModalResult::No},
                      TModalResult::No) == TModalResult::Yes;
}

void TMainForm::ShowError(const QString &text)
{
    MessageDlg(m_dialogs, text, TMsgDlgType::Error, {TModalResult::Ok});
}

TModalResult TMainForm::AskSaveChanges(int index)
{
    const QString caption = ByteMapping::Decode(TabSet1->Caption(index));
    return MessageDlg(m_dialogs,
                      QStringLiteral("Save changes to ") + caption + u'?',
                      TMsgDlgType::Warning,
                      {TModalResult::Yes, TModalResult::No, TModalResult::Cancel});
}

void TMainForm::FileMenuClick()
{
    UpdateFileMenu();
}

// Enables everything first, so that a Save disabled by an earlier refresh comes back. Save then
// needs both changes and a file name; an untitled page goes through Save As.
void TMainForm::UpdateFileMenu()
{
    for (QAction *item : FileMenu->actions())
        item->setEnabled(true);
    const TPageRec &page = Pages[std::size_t(TabSet1->TabIndex())];
    if (!page.Modified || IsUntitled(page))
        FileSave->setEnabled(false);
}

void TMainForm::FileOpenClick()
{
    const std::size_t c = std::size_t(TabSet1->TabIndex());
    if (Pages[c].Modified)
        FileSaveClick();
    // Still modified means the save was cancelled, declined or failed, so the text must not be
    // replaced.
    if (Pages[c].Modified)
        return;
    if (!FileOpenDialog.Execute())
        return;
    LoadPage(FileOpenDialog.FileName());
}

void TMainForm::FileCloseClick()
{
    const int c = TabSet1->TabIndex();
    TPageRec &page = Pages[std::size_t(c)];
    if (page.Modified) {
        switch (AskSaveChanges(c)) {
        case TModalResult::Yes:
            FileSaveClick();
            break;
        case TModalResult::No:
            // Dropping the flag lets the page pass the test below without a save.
            page.Modified = false;
            break;
        default:
            return;
        }
    }
    if (page.Modified)
        return;
    // The tab stays and its page becomes an empty untitled one. With the path and stamp cleared,
    // nothing ties it to the closed file.
    page.Lines->Clear();
    Memo1->Clear();
    page.FileName = Untitled;
    page.Path.clear();
    page.Stamp = {};
    TabSet1->SetCaption(c, page.FileName);
}

void TMainForm::FileSaveClick()
{
    const int c = TabSet1->TabIndex();
    if (!IsUntitled(Pages[std::size_t(c)]))
        SavePage(c);
    else
        FileSaveAsClick();
}

void TMainForm::FileSaveAsClick()
{
    if (!FileSaveDialog.Execute())
        return;
    // The name goes in first because SavePage writes to the page's Path.
    SetPageFileName(FileSaveDialog.FileName());
    SavePage(TabSet1->TabIndex());
}

void TMainForm::FileExitClick()
{
    close();
}

// Asks about each modified page in turn, whether or not it is the current one. Cancel only records
// the refusal; the loop still goes on to the remaining pages.
void TMainForm::FormCloseQuery(bool &CanClose)
{
    CanClose = true;
    for (std::size_t i = 0; i < PageCount; ++i) {
        TPageRec &page = Pages[i];
        if (!page.Modified)
            continue;
        switch (AskSaveChanges(int(i))) {
        case TModalResult::Yes:
            // Names the page by its index, since it need not be the one showing. If the dialog is
            // cancelled the page stays untitled and is not written.
            if (IsUntitled(page) && FileSaveDialog.Execute())
                NamePage(int(i), FileSaveDialog.FileName());
            if (!IsUntitled(page))
                SavePage(int(i));
            break;
        case TModalResult::No:
            page.Modified = false;
            break;
        default:
            CanClose = false;
            break;
        }
    }
    // Yes is no proof of a save: if page 0 could not be written it is still modified, and CanClose
    // turns false here.
    if (CanClose)
        CanClose = AllPagesSaved();
}
