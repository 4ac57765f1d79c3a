// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QClipboard>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Takes the text of the X11 clipboard or primary selection from the program that owns it,
// on a connection of its own and through the event loop, the incremental transfer of large
// texts included. Qt's own clipboard waits for the owner with the whole window stalled,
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
        enum class Kind { Bytes, Utf8, Latin1 };
        Kind kind = Kind::Utf8;
        QByteArray data;

        // The bytes it stands for in the editing area, by the rule for text from other
        // programs (ByteMapping::BytesFromForeignText).
        std::string bytes() const;
    };
    // The formats a paste takes, best first: the editor's exact bytes (offered by another
    // running editor; this one's own copy is pasted without asking), then Unicode, then the
    // older encodings. Paste is offered exactly when the owner lists one of them.
    struct Format
    {
        std::string_view name;
        Answer::Kind kind;
    };
    static constexpr std::array<Format, 7> Formats = {{
        {"application/x-quillora-bytes", Answer::Kind::Bytes},
        {"UTF8_STRING", Answer::Kind::Utf8},
        {"text/plain;charset=utf-8", Answer::Kind::Utf8},
        {"STRING", Answer::Kind::Latin1},
        {"TEXT", Answer::Kind::Latin1},
        {"text/plain", Answer::Kind::Utf8},
        {"text/uri-list", Answer::Kind::Utf8},
    }};
    static constexpr std::array<std::string_view, Formats.size()> FormatNames()
    {
        std::array<std::string_view, Formats.size()> names{};
        for (std::size_t i = 0; i < Formats.size(); ++i)
            names[i] = Formats[i].name;
        return names;
    }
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
    // Gives up the pending paste: an answer that comes later is never taken.
    void drop();

private:
    class Transfer;
    explicit X11Paste(std::unique_ptr<Transfer> transfer);

    std::unique_ptr<Transfer> m_transfer;
};
