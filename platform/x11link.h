// SPDX-License-Identifier: MIT
#pragma once

#include "xcbsupport.h"

#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

// The editor's one X11 connection beside Qt's, through which it asks other programs for
// what they hold (the clipboard's formats for the menu, a paste, a drop) and takes the
// answers whenever they come: Qt's own connection waits for an answer with the whole
// window stalled. Opened by the first that needs it and closed after the last; the rules
// for what counts as text, and in what order, live here once.
class X11Link
{
public:
    // The formats of text, best first: the editor's exact bytes (offered by another running
    // editor; this one's own copy is pasted without asking), then Unicode, then the older
    // encodings. A paste takes each of them, and Paste is offered exactly when the owner
    // lists one; the editor answers every one but a list of files with its own text.
    enum class Encoding { Bytes, Utf8, Latin1 };
    // The editor's own format on every clipboard: the bytes themselves.
    static constexpr std::string_view BytesFormat = "application/x-quillora-bytes";
    struct Format
    {
        std::string_view name;
        Encoding encoding;
        bool answered;
    };
    static constexpr std::array<Format, 7> Formats = {{
        {BytesFormat, Encoding::Bytes, true},
        {"UTF8_STRING", Encoding::Utf8, true},
        {"text/plain;charset=utf-8", Encoding::Utf8, true},
        {"STRING", Encoding::Latin1, true},
        {"TEXT", Encoding::Latin1, true},
        {"text/plain", Encoding::Utf8, true},
        {"text/uri-list", Encoding::Utf8, false},
    }};
    static constexpr std::array<std::string_view, Formats.size()> FormatNames()
    {
        std::array<std::string_view, Formats.size()> names{};
        for (std::size_t i = 0; i < names.size(); ++i)
            names[i] = Formats[i].name;
        return names;
    }
    // No owner offers more formats than this; the rest of a longer list is not read.
    static constexpr uint32_t MostTargets = 4096;

    enum Atom { Clipboard, XdndSelection, Targets, Incr, Utf8String, Answer, AtomCount };

    // The link while anyone holds it; null without an X11 display to talk to.
    static std::shared_ptr<X11Link> Shared();
    ~X11Link();
    X11Link(const X11Link &) = delete;
    X11Link &operator=(const X11Link &) = delete;

    xcb_connection_t *connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    xcb_atom_t atom(Atom which) const { return m_atoms[which]; }
    // The atom of Formats[index].
    xcb_atom_t format(std::size_t index) const { return m_formats[index]; }

    // Every event that comes goes to every listener, as long as the returned handle lives.
    using Listener = std::function<void(const xcb_generic_event_t &)>;
    class Listening
    {
    public:
        Listening(std::shared_ptr<X11Link> link, int id);
        ~Listening();
        Listening(const Listening &) = delete;
        Listening &operator=(const Listening &) = delete;

    private:
        const std::shared_ptr<X11Link> m_link;
        const int m_id;
    };
    static std::unique_ptr<Listening> Listen(const std::shared_ptr<X11Link> &link,
                                             Listener listener);

    // Takes every event already come and hands it out; false once the connection is lost.
    bool dispatch();

    // Asks the owner of selection to put target into the requestor's answer property.
    void ask(xcb_window_t requestor, xcb_atom_t selection, xcb_atom_t target) const;
    // Up to longs 32-bit units of the requestor's answer property from offset (in such
    // units), of any type; the property is deleted once read to its end.
    XcbReply<xcb_get_property_reply_t>
    readAnswer(xcb_window_t requestor, uint32_t offset, uint32_t longs) const;
    // The text formats listed in the requestor's answer to TARGETS, as indexes into
    // Formats, best first; read in one bounded read, so a list of any length costs no more.
    std::vector<std::size_t> textOffered(xcb_window_t requestor) const;

private:
    explicit X11Link(xcb_connection_t *connection);

    xcb_connection_t *const m_connection;
    QSocketNotifier m_notifier;
    QTimer m_more; // hands out, at the next turn of the event loop, what dispatch left
    xcb_window_t m_root = XCB_NONE;
    std::array<xcb_atom_t, AtomCount> m_atoms{};
    std::array<xcb_atom_t, Formats.size()> m_formats{};
    std::map<int, Listener> m_listeners;
    int m_nextId = 0;
};
