// SPDX-License-Identifier: MIT
#include "x11link.h"

#include <QElapsedTimer>
#include <QObject>

#include <cstring>

std::shared_ptr<X11Link> X11Link::Shared()
{
    // A weak pointer, so that this static does not itself keep the connection open; after the last
    // holder lets go, the next call opens a new one.
    static std::weak_ptr<X11Link> shared;
    if (std::shared_ptr<X11Link> link = shared.lock())
        return link;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    // xcb_connect() does not return null on failure but a connection in error, which must still be
    // released with xcb_disconnect().
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    std::shared_ptr<X11Link> link(new X11Link(connection));
    shared = link;
    return link;
}

X11Link::X11Link(xcb_connection_t *connection)
    : m_connection(connection)
    , m_notifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read)
{
    // In the order of enum Atom, which indexes m_atoms; a name added or moved here must be added
    // or moved there too.
    static constexpr std::array<std::string_view, AtomCount> names = {
        "CLIPBOARD", "XdndSelection", "TARGETS", "INCR", "UTF8_STRING", "QUILLORA_ANSWER"};
    m_atoms = InternAtoms(m_connection, names);
    m_formats = InternAtoms(m_connection, FormatNames());
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    QObject::connect(&m_notifier, &QSocketNotifier::activated, [this] { dispatch(); });
    // Events left by dispatch() may already be in xcb's queue, where the socket no longer
    // announces them, so a timer and not the notifier has to resume.
    m_more.setSingleShot(true);
    m_more.setInterval(0);
    QObject::connect(&m_more, &QTimer::timeout, [this] { dispatch(); });
}

X11Link::~X11Link()
{
    m_notifier.setEnabled(false); // before its descriptor closes
    xcb_disconnect(m_connection);
}

X11Link::Listening::Listening(std::shared_ptr<X11Link> link, int id)
    : m_link(std::move(link))
    , m_id(id)
{
}

X11Link::Listening::~Listening()
{
    // The handle's share of the link keeps m_listeners alive until this erase, and the connection
    // open as long as anyone listens.
    m_link->m_listeners.erase(m_id);
}

std::unique_ptr<X11Link::Listening> X11Link::Listen(const std::shared_ptr<X11Link> &link,
                                                    Listener listener)
{
    // Ids rise and are not reused, so an id copied by dispatch() cannot come to mean a later
    // listener.
    const int id = link->m_nextId++;
    link->m_listeners.emplace(id, std::move(listener));
    return std::make_unique<Listening>(link, id);
}

bool X11Link::dispatch()
{
    // Events are handed out a few milliseconds at a time. An owner that answers each read at
    // once (the pieces of a large incremental transfer) would otherwise keep this loop, and
    // the window's keys, waiting until the transfer ends; what is left goes on at the next
    // turn of the event loop, after the keys.
    constexpr qint64 SliceMs = 4;
    QElapsedTimer spent;
    spent.start();
    while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)}) {
        // A listener may stop listening, or another start, while an event is handed out.
        std::vector<int> ids;
        for (const auto &[id, listener] : m_listeners)
            ids.push_back(id);
        for (const int id : ids) {
            // Looked up afresh for each call: a listener removed by an earlier one is skipped, and
            // one added meanwhile starts with the next event.
            const auto it = m_listeners.find(id);
            if (it != m_listeners.end())
                it->second(*event);
        }
        // Tested after an event is handed out, so even a slow listener lets each call get through
        // at least one.
        if (spent.elapsed() >= SliceMs) {
            m_more.start();
            break;
        }
    }
    if (xcb_connection_has_error(m_connection)) {
        // The socket of a lost connection can stay readable and would wake the notifier again and
        // again.
        m_notifier.setEnabled(false);
        return false;
    }
    return true;
}

void X11Link::ask(xcb_window_t requestor, xcb_atom_t selection, xcb_atom_t target) const
{
    xcb_convert_selection(
        m_connection, requestor, selection, target, m_atoms[Answer], XCB_CURRENT_TIME);
    // xcb buffers requests, and no reply is awaited here that would push this one out.
    xcb_flush(m_connection);
}

XcbReply<xcb_get_property_reply_t>
X11Link::readAnswer(xcb_window_t requestor, uint32_t offset, uint32_t longs) const
{
    // This waits for the X server, not for the selection's owner. A failed read gives null, which
    // callers must test.
    return XcbReply<xcb_get_property_reply_t>(xcb_get_property_reply(
        m_connection,
        xcb_get_property(
            m_connection, 1, requestor, m_atoms[Answer], XCB_GET_PROPERTY_TYPE_ANY, offset, longs),
        nullptr));
}

std::vector<std::size_t> X11Link::textOffered(xcb_window_t requestor) const
{
    const XcbReply<xcb_get_property_reply_t> reply = readAnswer(requestor, 0, MostTargets);
    std::vector<std::size_t> offered;
    // A list of atoms has 32-bit items; an incremental answer is not read as a list and counts as
    // offering nothing.
    if (!reply || reply->format != 32 || reply->type == m_atoms[Incr])
        return offered;
    // The length is in bytes and an atom takes four: 28 bytes make 7 targets.
    std::vector<xcb_atom_t> targets(std::size_t(xcb_get_property_value_length(reply.get())) / 4);
    if (!targets.empty())
        std::memcpy(targets.data(), xcb_get_property_value(reply.get()), targets.size() * 4);
    // Going through Formats outside and the targets inside gives this program's order, not the
    // owner's: STRING listed before UTF8_STRING still yields 1, then 3. The break keeps a target
    // listed twice from being added twice.
    for (std::size_t i = 0; i < Formats.size(); ++i) {
        for (const xcb_atom_t target : targets) {
            if (target == m_formats[i] && target != XCB_NONE) {
                offered.push_back(i);
                break;
            }
        }
    }
    return offered;
}
