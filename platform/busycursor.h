// SPDX-License-Identifier: MIT
#pragma once

// Shows the busy cursor for as long as it lives, also when what it guards fails.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
