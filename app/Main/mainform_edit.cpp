// SPDX-License-Identifier: MIT
// The clipboard commands, the look of the editing area, and the About box.
#include "mainform.h"

#include "aboutform.h"
#include "clipboard.h"
#include "memo.h"

#include <QAction>
#include <QMenu>

// Passes the Edit and Options commands on to Memo1, opens the About box, and works out which Edit
// items apply whenever that menu drops down or one of its shortcuts is pressed.
void TMainForm::EditMenuClick()
{
    UpdateEditMenu();
}

void TMainForm::UpdateEditMenu()
{
    // Starting from all enabled clears what the last refresh left, so the tests below only need to
    // switch items off.
    for (QAction *item : EditMenu->actions())
        item->setEnabled(true);
    if (Memo1->SelLength() == 0) {
        EditCut->setEnabled(false);
        EditCopy->setEnabled(false);
    }
    if (!Clipboard->HasText())
        EditPaste->setEnabled(false);
}

void TMainForm::EditCutClick()
{
    Memo1->CutToClipboard();
}

void TMainForm::EditCopyClick()
{
    Memo1->CopyToClipboard();
}

void TMainForm::EditPasteClick()
{
    Memo1->PasteFromClipboard();
}

void TMainForm::OptionsFontClick()
{
    if (FontDialog1.Execute())
        Memo1->SetFont(FontDialog1.Font);
}

void TMainForm::OptionsBackgroundClick()
{
    if (ColorDialog1.Execute())
        Memo1->SetColor(ColorDialog1.Color);
}

void TMainForm::HelpAboutClick()
{
    AboutForm->ShowModal();
}
