// SPDX-License-Identifier: MIT
// The page table's commands and the swapping of page text through the editing area.
#include "mainform.h"

#include "busycursor.h"
#include "memo.h"
#include "pagetable.h"
#include "tabset.h"

#include <memory>
#include <utility>

void TMainForm::FileNewClick()
{
    const int free = FirstFreePage();
    if (free < 0)
        return;
    TPageRec &page = Pages[std::size_t(free)];
    page.Lines = std::make_unique<TStringList>();
    page.FileName = Untitled;
    page.Modified = false;
    TabSet1->AddTab(page.FileName);
}

void TMainForm::SetPageFileName(const std::string &name)
{
    NamePage(TabSet1->TabIndex(), name);
}

void TMainForm::NamePage(int index, const std::string &name)
{
    TPageRec &page = Pages[std::size_t(index)];
    page.FileName = PageFileName(name);
    page.Path = name;
    page.Stamp = {}; // nothing read or written under the new name yet
    TabSet1->SetCaption(index, PageCaption(page.FileName));
}

void TMainForm::TabSet1Change(int NewTab, bool &AllowChange)
{
    Q_UNUSED(NewTab);
    Q_UNUSED(AllowChange); // a switch is never refused
    const BusyCursor busy;
    const int o = TabSet1->TabIndex();
    auto lines = std::make_unique<TStringList>();
    lines->SetStore(Memo1->Store());
    m_leftLines = std::exchange(Pages[std::size_t(o)].Lines, std::move(lines));
    m_leftPage = o;
}

void TMainForm::TabSet1Click()
{
    const BusyCursor busy;
    try {
        Memo1->SetStore(Pages[std::size_t(TabSet1->TabIndex())].Lines->Store());
    } catch (...) {
        // The tab strip selects the old tab again, whose text is still shown.
        if (m_leftLines)
            Pages[std::size_t(m_leftPage)].Lines = std::move(m_leftLines);
        throw;
    }
    m_leftLines.reset();
}

void TMainForm::Memo1Change()
{
    Pages[std::size_t(TabSet1->TabIndex())].Modified = true;
}
