// SPDX-License-Identifier: MIT
#pragma once

#include "unixfile.h"

// Closes descriptors on a thread of its own. The last close of a file that a save has
// replaced gives back its blocks and its cached pages, which for a large file takes a
// quarter as long as the save itself; the new text is safe on disk by then, so the user
// need not wait for it.
namespace TextFile::Closer {

// Takes the descriptor over. It is closed at once where no thread can be had, and in a
// process forked from the one whose thread would close it.
void closeLater(UnixFile file) noexcept;

// Whether a descriptor handed over is still open.
bool pending() noexcept;

// Returns when every descriptor handed over is closed.
void wait() noexcept;

} // namespace TextFile::Closer
