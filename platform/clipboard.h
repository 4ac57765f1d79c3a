// SPDX-License-Identifier: MIT
#pragma once

// Whether the clipboard holds plain text. It may hold nothing at all.
bool ClipboardHasText();
