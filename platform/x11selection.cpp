// SPDX-License-Identifier: MIT
#include "x11selection.h"

#include "bytemapping.h"
#include "clipboard.h"
#include "shown.h"
#include "x11link.h"
#include "xcbsupport.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// The bytes of text one piece of a transfer is made from: small enough that the
// requestor's buffer and the server's copy stay modest, large enough that the round trip
// for each piece costs little beside its bytes.
constexpr std::size_t PieceBytes = 4 * 1024 * 1024;
// A requestor that takes no piece for this long has gone or given up.
constexpr int StalledMilliseconds = 10000;
// Transfers served at once, each holding one piece: more are refused until one ends, so
// that requestors that ask and never read hold a bounded amount of memory between them.
constexpr std::size_t MostTransfers = 8;

// What a target asks for: the text as UTF-8, as Latin-1 (ICCCM's STRING, as Qt gives
// it), or the editor's own bytes.
using Kind = X11Link::Encoding;

class Sender : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit Sender(xcb_connection_t *connection)
        : QObject(QCoreApplication::instance())
        , m_connection(connection)
    {
        // Room for the request's own fields (and the big-requests length) in every piece.
        m_maxData = std::size_t(xcb_get_maximum_request_length(connection)) * 4 - 64;
        m_stalled.setInterval(1000);
        connect(&m_stalled, &QTimer::timeout, this, [this] { dropStalled(); });
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    // Goes with the application, after Qt's connection: no request is sent then, and the
    // filter's own destructor takes it off.
    ~Sender() override = default;

    void offerDrag(const QMimeData *data) { m_drag = data; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        switch (event->response_type & 0x7F) {
        case XCB_SELECTION_REQUEST:
            return request(*reinterpret_cast<const xcb_selection_request_event_t *>(event));
        case XCB_PROPERTY_NOTIFY:
            return propertyChanged(*reinterpret_cast<const xcb_property_notify_event_t *>(event));
        default:
            return false;
        }
    }

private:
    enum Atom { Incr, Multiple, XdndSelection, Clipboard, Text, AtomCount };

    struct Transfer
    {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        Kind kind;
        TextRange text;         // shares the chunks: later edits copy theirs
        std::size_t next;       // offset of the first byte not yet made into a piece
        QByteArray buffer = {}; // the next piece, made before the requestor asks for it
        QElapsedTimer idle;
    };
    using Transfers = std::list<Transfer>;

    // Asked when the first request comes, not at start-up.
    void internAtoms()
    {
        static constexpr std::array<std::string_view, AtomCount> names = {
            "INCR", "MULTIPLE", "XdndSelection", "CLIPBOARD", "TEXT"};
        m_atoms = InternAtoms(m_connection, names);
        m_formats = InternAtoms(m_connection, X11Link::FormatNames());
        m_interned = true;
    }

    // Our data for a selection, when Qt holds it for us.
    const QMimeData *offered(xcb_atom_t selection) const
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (selection == m_atoms[XdndSelection])
            return m_drag.data();
        if (selection == m_atoms[Clipboard] && clipboard->ownsClipboard())
            return clipboard->mimeData(QClipboard::Clipboard);
        if (selection == XCB_ATOM_PRIMARY && clipboard->ownsSelection())
            return clipboard->mimeData(QClipboard::Selection);
        return nullptr;
    }

    std::optional<Kind> kindOf(xcb_atom_t target) const
    {
        for (std::size_t i = 0; i < X11Link::Formats.size(); ++i) {
            if (target == m_formats[i] && target != XCB_NONE && X11Link::Formats[i].answered)
                return X11Link::Formats[i].encoding;
        }
        return std::nullopt;
    }

    bool request(const xcb_selection_request_event_t &event)
    {
        if (!m_interned)
            internAtoms();
        const std::optional<TextRange> text = TextRangeOf(offered(event.selection));
        if (!text)
            return false;
        // What surely fits in one request is Qt's to send (no byte becomes more than three).
        const auto fits = [&](Kind kind) {
            return (kind == Kind::Bytes ? text->length : 3 * text->length) <= m_maxData;
        };
        if (event.target == m_atoms[Multiple]) {
            if (fits(Kind::Utf8))
                return false;
            multiple(event, *text);
            return true;
        }
        const std::optional<Kind> kind = kindOf(event.target);
        if (!kind || fits(*kind))
            return false;
        // A requestor of ICCCM's first version names no property: the target stands for it.
        const xcb_atom_t property = event.property != XCB_NONE ? event.property : event.target;
        Transfer *started = start(event.requestor, property, event.target, *kind, *text);
        notify(event, started ? property : XCB_NONE);
        xcb_flush(m_connection);
        if (started)
            makeNextPiece(*started);
        return true;
    }

    // MULTIPLE of a large text: each pair of target and property is answered as a request
    // of its own would be, by a transfer of ours (Qt would make a whole copy of the text for
    // each); a pair that is not our text's, or finds no room, gets no property (ICCCM's None
    // in the pair). At most a few dozen pairs are read.
    void multiple(const xcb_selection_request_event_t &event, const TextRange &text)
    {
        constexpr uint32_t MostPairs = 32;
        if (event.property == XCB_NONE) {
            notify(event, XCB_NONE);
            xcb_flush(m_connection);
            return;
        }
        // A requestor gone meanwhile answers with an error, which is taken here: Qt would
        // print it.
        xcb_generic_error_t *error = nullptr;
        const XcbReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection,
                                                    0,
                                                    event.requestor,
                                                    event.property,
                                                    XCB_GET_PROPERTY_TYPE_ANY,
                                                    0,
                                                    2 * MostPairs),
                                   &error));
        std::free(error);
        if (!reply || reply->format != 32) {
            notify(event, XCB_NONE);
            xcb_flush(m_connection);
            return;
        }
        const auto *given = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
        std::vector<xcb_atom_t> pairs(given,
                                      given + xcb_get_property_value_length(reply.get()) / 8 * 2);
        std::vector<Transfer *> started;
        for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
            const std::optional<Kind> kind = kindOf(pairs[i]);
            // A property named twice would end the transfer just started for it.
            bool again = false;
            for (std::size_t j = 1; j < i; j += 2)
                again = again || pairs[j] == pairs[i + 1];
            Transfer *transfer = pairs[i + 1] != XCB_NONE && kind && !again
                                     ? start(event.requestor, pairs[i + 1], pairs[i], *kind, text)
                                     : nullptr;
            if (transfer)
                started.push_back(transfer);
            else
                pairs[i + 1] = XCB_NONE;
        }
        discard(xcb_change_property_checked(m_connection,
                                            XCB_PROP_MODE_REPLACE,
                                            event.requestor,
                                            event.property,
                                            reply->type,
                                            32,
                                            uint32_t(pairs.size()),
                                            pairs.data()));
        notify(event, event.property);
        xcb_flush(m_connection);
        for (Transfer *transfer : started)
            makeNextPiece(*transfer);
    }

    // Starts the transfer of text into property of requestor, announced as incremental; its
    // first piece is the caller's to make once the requestor has been told. Null, with
    // nothing done, when as many transfers as may be are under way.
    Transfer *start(xcb_window_t requestor,
                    xcb_atom_t property,
                    xcb_atom_t target,
                    Kind kind,
                    const TextRange &text)
    {
        // Its answers to a transfer started before are of no use now.
        for (auto it = m_transfers.begin(); it != m_transfers.end(); ++it) {
            if (it->requestor == requestor && it->property == property) {
                finish(it);
                break;
            }
        }
        if (m_transfers.size() >= MostTransfers)
            return nullptr;
        watchProperties(requestor, XCB_EVENT_MASK_PROPERTY_CHANGE);
        // The size is a lower bound: a break of two bytes is sent as one.
        const uint32_t lowerBound = uint32_t(
            std::min<std::size_t>(kind == Kind::Bytes ? text.length : text.length / 2, UINT32_MAX));
        discard(xcb_change_property_checked(m_connection,
                                            XCB_PROP_MODE_REPLACE,
                                            requestor,
                                            property,
                                            m_atoms[Incr],
                                            32,
                                            1,
                                            &lowerBound));
        // TEXT asks for whichever encoding the owner likes, and the answer names it (ICCCM):
        // ours is Latin-1, STRING.
        const xcb_atom_t type = target == m_atoms[Text] ? xcb_atom_t(XCB_ATOM_STRING) : target;
        Transfer transfer{requestor, property, type, kind, text, text.offset, {}, {}};
        transfer.idle.start();
        m_transfers.push_back(std::move(transfer));
        m_stalled.start();
        return &m_transfers.back();
    }

    void notify(const xcb_selection_request_event_t &event, xcb_atom_t property)
    {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = event.time;
        notify.requestor = event.requestor;
        notify.selection = event.selection;
        notify.target = event.target;
        notify.property = property;
        discard(xcb_send_event_checked(m_connection,
                                       0,
                                       event.requestor,
                                       XCB_EVENT_MASK_NO_EVENT,
                                       reinterpret_cast<const char *>(&notify)));
    }

    // The requestor deleted the property: it has taken the piece before, or the INCR
    // announcement. The next piece follows, and after the last an empty one.
    bool propertyChanged(const xcb_property_notify_event_t &event)
    {
        const auto it =
            std::find_if(m_transfers.begin(), m_transfers.end(), [&](const Transfer &t) {
                return t.requestor == event.window && t.property == event.atom;
            });
        if (it == m_transfers.end())
            return false;
        if (event.state != XCB_PROPERTY_DELETE)
            return true; // our own piece arriving
        it->idle.restart();
        discard(xcb_change_property_checked(m_connection,
                                            XCB_PROP_MODE_REPLACE,
                                            it->requestor,
                                            it->property,
                                            it->type,
                                            8,
                                            uint32_t(it->buffer.size()),
                                            it->buffer.constData()));
        const bool last = it->buffer.isEmpty();
        // The piece is in the socket once flushed: its buffer takes the next one while the
        // requestor reads, so that the making costs the transfer no time of its own.
        xcb_flush(m_connection);
        if (last)
            finish(it);
        else
            makeNextPiece(*it);
        return true;
    }

    void makeNextPiece(Transfer &t) const
    {
        try {
            makePiece(t);
        } catch (const std::exception &) {
            t.buffer.clear(); // out of memory: the requestor gets what was sent so far
            t.next = t.text.offset + t.text.length;
        }
    }

    void makePiece(Transfer &t) const
    {
        const TextStore &store = t.text.text;
        const std::size_t end = t.text.offset + t.text.length;
        const std::size_t from = t.next;
        if (from >= end) {
            t.buffer.clear();
            return;
        }
        if (t.kind == Kind::Bytes) {
            const std::size_t to = std::min(end, from + std::min(PieceBytes, m_maxData));
            t.buffer.resize(qsizetype(to - from));
            store.copy(from, to - from, t.buffer.data());
            t.next = to;
            return;
        }
        // No byte becomes more than three, and the cut moves on by at most four.
        const std::size_t step = std::min(PieceBytes, m_maxData / 3 - 4);
        const std::size_t to = Shown::ForeignCut(store, std::min(end, from + step), end);
        // Made in the transfer's own buffer, its pages already in place after the first.
        t.buffer.resize(qsizetype(3 * (to - from)));
        t.buffer.resize(qsizetype(Shown::ForeignUtf8(store, from, to - from, t.buffer.data())));
        t.next = to;
        if (t.kind == Kind::Latin1)
            t.buffer = QString::fromUtf8(t.buffer).toLatin1();
    }

    void finish(Transfers::iterator it)
    {
        const xcb_window_t requestor = it->requestor;
        m_transfers.erase(it);
        const bool more = std::any_of(m_transfers.begin(),
                                      m_transfers.end(),
                                      [&](const Transfer &t) { return t.requestor == requestor; });
        if (!more)
            watchProperties(requestor, XCB_EVENT_MASK_NO_EVENT);
        if (m_transfers.empty())
            m_stalled.stop();
        xcb_flush(m_connection);
    }

    void dropStalled()
    {
        for (auto it = m_transfers.begin(); it != m_transfers.end();) {
            const auto next = std::next(it);
            if (it->idle.hasExpired(StalledMilliseconds))
                finish(it);
            it = next;
        }
    }

    // The events this connection takes from another client's window: its property changes
    // while a transfer to it lasts. A window of our own (any client may name one as the
    // requestor) keeps the events Qt chose for it, which take its property changes too:
    // setting them would replace Qt's, and the window would take no key or paint again.
    void watchProperties(xcb_window_t window, uint32_t events)
    {
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        if ((window & ~setup->resource_id_mask) == setup->resource_id_base)
            return;
        discard(
            xcb_change_window_attributes_checked(m_connection, window, XCB_CW_EVENT_MASK, &events));
    }

    // A requestor may be gone by the time a request reaches the server: the error is
    // expected, and goes nowhere (Qt would print it).
    void discard(xcb_void_cookie_t cookie) { xcb_discard_reply(m_connection, cookie.sequence); }

    xcb_connection_t *const m_connection;
    std::size_t m_maxData = 0;
    bool m_interned = false;
    std::array<xcb_atom_t, AtomCount> m_atoms{};
    std::array<xcb_atom_t, X11Link::Formats.size()> m_formats{};
    QPointer<const QMimeData> m_drag;
    Transfers m_transfers;
    QTimer m_stalled;
};

QPointer<Sender> &sender()
{
    static QPointer<Sender> instance;
    return instance;
}

} // namespace

namespace X11Selection {

void Install()
{
    if (sender() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr)
        return;
    sender() = new Sender(x11->connection());
}

void OfferDrag(const QMimeData *data)
{
    if (sender())
        sender()->offerDrag(data);
}

} // namespace X11Selection
