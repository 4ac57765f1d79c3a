// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QClipboard>

#include "x11link.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Takes the text of the X11 clipboard, the primary selection or a drop from the program
// that owns it, on the editor's own link and through the event loop, the incremental
// transfer of large texts included; a property of any size is read a piece per turn of
// the loop. Qt's own clipboard waits for the owner with the whole window stalled,
// seconds a request when the owner does not answer; here a paste that has no answer yet is
// simply pending, and the window goes on answering.
class X11Paste
{
public:
    // How long the owner may stay silent, before its first answer or between two pieces
    // of a large text, before a pending paste is given up.
    static constexpr int PatienceMs = 3000;

    // What the owner sent: the editor's own bytes, or text in one of X11's encodings.
    struct Answer
    {
        X11Link::Encoding encoding = X11Link::Encoding::Utf8;
        QByteArray data;

        // The bytes it stands for in the editing area, by the rule for text from other
        // programs (ByteMapping::BytesFromForeignText).
        std::string bytes() const;
    };
    using Arrived = std::function<void(const Answer &)>;
    // Runs one step of the transfer: the caller's guard, since a step can run out of
    // memory and is called from the event loop.
    using Runner = std::function<void(const std::function<void()> &)>;

    // Null without an X11 display to talk to.
    static std::unique_ptr<X11Paste> open(Runner run);
    ~X11Paste();
    X11Paste(const X11Paste &) = delete;
    X11Paste &operator=(const X11Paste &) = delete;

    // Asks the owner of the clipboard or the primary selection for its text. arrived runs
    // once, when the whole text has come; never when the owner offers no text, refuses,
    // stays silent for PatienceMs, or when the paste is given up first (a later request,
    // drop()). A text of more than most bytes is refused with ECapacityError as it comes.
    void request(QClipboard::Mode mode, std::size_t most, Arrived arrived);
    // The text of a drop from another program, waited for at once: Qt sends the source its
    // answer (and the source may let its data go) when the drop event ends. The window
    // waits no longer than patienceMs of the source's silence, then has nothing; a text of
    // more than most bytes raises ECapacityError here.
    std::optional<Answer> fetchDrop(std::size_t most, int patienceMs);
    // Gives up the pending paste: an answer that comes later is never taken.
    void drop();

private:
    class Transfer;
    explicit X11Paste(std::unique_ptr<Transfer> transfer);

    std::unique_ptr<Transfer> m_transfer;
};
