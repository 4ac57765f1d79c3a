// SPDX-License-Identifier: MIT
#pragma once

#include "filestamp.h"
#include "stringlist.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The file name and tab caption of a page that has no file.
inline constexpr std::string_view Untitled = "[untitled]";

// One document page.
struct TPageRec
{
    // The path lower-cased (ASCII letters only), or "[untitled]"; empty in a free slot.
    // The caption and the untitled check use it; files go through Path.
    std::string FileName;
    // The page has changes that have not been written to its file.
    bool Modified = false;
    // The page's text while it is not shown; null while the slot is free.
    std::unique_ptr<TStringList> Lines;
    // The path exactly as the file dialog returned it: Linux file names are
    // case-sensitive, so the lower-cased name could name another file.
    std::string Path;
    // The file at Path as the page last read or wrote it, so that a save can tell when
    // another program has changed it since.
    FileStamp Stamp;
};

inline constexpr std::size_t PageCount = 8;

// The program-wide page table: page i is shown by tab i.
extern std::array<TPageRec, PageCount> Pages;

bool IsUntitled(const TPageRec &page);

// True when no page has unsaved changes.
bool AllPagesSaved();

// The first slot not in use, or -1 when all are taken.
int FirstFreePage();

// The name stored for a path: each "A" to "Z" made small, every other byte kept.
std::string PageFileName(std::string_view path);

// A tab's caption for a stored name: the part after the last "/", "\" or ":", cut to
// its first twelve characters as the tab shows them (each byte it shows as a placeholder
// counts as one), with a capital first letter when it starts with "a"-"z".
std::string PageCaption(std::string_view fileName);
