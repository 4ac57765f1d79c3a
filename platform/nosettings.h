// SPDX-License-Identifier: MIT
#pragma once

// Points every settings file that Qt itself would read or write (its dialogs keep folders,
// file names and custom colours there) at a place that can never be opened or created, so
// that the program reads no settings and leaves none. Call before any dialog exists.
void keepNoSettings();
