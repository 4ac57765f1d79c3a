// SPDX-License-Identifier: MIT
#include "x11paste.h"

#include "bytemapping.h"
#include "exceptions.h"

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <poll.h>

#include <cstring>
#include <exception>
#include <vector>

namespace {

// A property is read a mebibyte at a time, one read per turn of the event loop.
constexpr uint32_t PieceLongs = 1u << 18;

// The text as it comes, kept in the pieces it came in: one buffer grown to hold it would be
// copied each time it grows, twice the text at the moment of a copy.
class Pieces
{
public:
    std::size_t size() const { return m_size; }

    void append(const char *bytes, int length)
    {
        if (length == 0)
            return;
        m_pieces.emplace_back(bytes, length);
        m_size += std::size_t(length);
    }

    // The whole text, each piece let go once it is in; a text of one piece is that piece.
    QByteArray take()
    {
        if (m_pieces.size() == 1) {
            QByteArray whole = std::move(m_pieces.front());
            clear();
            return whole;
        }
        QByteArray whole;
        whole.reserve(qsizetype(m_size));
        for (QByteArray &piece : m_pieces)
            whole.append(std::exchange(piece, QByteArray()));
        clear();
        return whole;
    }

    void clear()
    {
        m_pieces.clear();
        m_size = 0;
    }

private:
    std::vector<QByteArray> m_pieces;
    std::size_t m_size = 0;
};

} // namespace

std::string X11Paste::Answer::bytes() const
{
    if (encoding == X11Link::Encoding::Bytes)
        return data.toStdString();
    // A final NUL is a C string's end, not text: Qt's own clipboard drops it too.
    QByteArrayView text(data);
    if (text.endsWith('\0'))
        text.chop(1);
    return ByteMapping::BytesFromForeignText(
        encoding == X11Link::Encoding::Utf8 ? QString::fromUtf8(text) : QString::fromLatin1(text));
}

class X11Paste::Transfer
{
public:
    Transfer(std::shared_ptr<X11Link> link, Runner run)
        : m_link(std::move(link))
        , m_connection(m_link->connection())
        , m_run(std::move(run))
    {
        m_listening = X11Link::Listen(
            m_link, [this](const xcb_generic_event_t &event) { step([&] { handle(event); }); });
        m_patience.setSingleShot(true);
        m_patience.setInterval(PatienceMs);
        QObject::connect(&m_patience, &QTimer::timeout, [this] { drop(); });
        m_next.setSingleShot(true);
        QObject::connect(&m_next, &QTimer::timeout, [this] {
            step([this] { readOn(); });
            // The read's round trip may have taken events off the socket into xcb's queue,
            // where the socket would never announce them.
            m_link->dispatch();
        });
    }

    ~Transfer() { drop(); }

    // A fresh requestor window for every paste: an answer that comes late goes to a window
    // that no longer exists, and is never taken for a later paste's.
    void request(xcb_atom_t selection, std::size_t most, Arrived arrived)
    {
        drop();
        m_selection = selection;
        m_most = most;
        m_arrived = std::move(arrived);
        m_window = CreateRequestor(m_connection, m_link->root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
        ask(m_link->atom(X11Link::Targets), Stage::Targets);
    }

    // Runs the transfer here rather than from the event loop, until it has ended or the
    // owner has been silent for patienceMs; a failure is raised here.
    void wait(int patienceMs)
    {
        m_waiting = true;
        m_failure = nullptr;
        QElapsedTimer silence;
        silence.start();
        unsigned long seen = m_progress;
        while (m_arrived) {
            if (!m_link->dispatch()) {
                drop();
                break;
            }
            if (!m_arrived)
                break;
            if (m_progress != seen) {
                seen = m_progress;
                silence.restart();
            }
            if (m_reading) {
                step([this] { readOn(); });
                continue;
            }
            const qint64 left = patienceMs - silence.elapsed();
            if (left <= 0) {
                drop();
                break;
            }
            pollfd socket{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&socket, 1, int(left));
        }
        m_waiting = false;
        if (m_failure)
            std::rethrow_exception(std::exchange(m_failure, nullptr));
    }

    xcb_atom_t atom(X11Link::Atom which) const { return m_link->atom(which); }

    void drop()
    {
        m_patience.stop();
        m_next.stop();
        m_reading = false;
        m_arrived = nullptr;
        m_data.clear();
        m_offered.clear();
        DestroyRequestor(m_connection, m_window);
    }

private:
    enum class Stage { Targets, Text, Pieces };

    // Every step that can allocate runs under the runner's guard, or while the caller
    // waits, is kept for it; one that fails gives the paste up.
    void step(const std::function<void()> &what)
    {
        const auto failing = [&] {
            try {
                what();
            } catch (...) {
                drop();
                throw;
            }
        };
        if (!m_waiting) {
            m_run(failing);
            return;
        }
        try {
            failing();
        } catch (...) {
            m_failure = std::current_exception();
        }
    }

    void ask(xcb_atom_t target, Stage stage)
    {
        m_stage = stage;
        m_target = target;
        m_link->ask(m_window, m_selection, target);
        m_patience.start();
    }

    // Asks for the next format offered; with none left, there is no text to paste.
    void askNext()
    {
        if (m_offered.empty()) {
            drop();
            return;
        }
        const std::size_t format = m_offered.front();
        m_offered.erase(m_offered.begin());
        m_encoding = X11Link::Formats[format].encoding;
        ask(m_link->format(format), Stage::Text);
    }

    void handle(const xcb_generic_event_t &event)
    {
        if (m_window == XCB_NONE)
            return;
        switch (event.response_type & 0x7F) {
        case XCB_SELECTION_NOTIFY: {
            const auto &notify = reinterpret_cast<const xcb_selection_notify_event_t &>(event);
            if (notify.requestor == m_window && notify.target == m_target && !m_reading &&
                m_stage != Stage::Pieces) {
                ++m_progress;
                answered(notify.property != XCB_NONE);
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto &notify = reinterpret_cast<const xcb_property_notify_event_t &>(event);
            if (notify.window == m_window && notify.atom == m_link->atom(X11Link::Answer) &&
                notify.state == XCB_PROPERTY_NEW_VALUE && m_stage == Stage::Pieces && !m_reading) {
                ++m_progress;
                m_pieceStart = m_data.size();
                startReading();
            }
            break;
        }
        default:
            break;
        }
    }

    void answered(bool given)
    {
        if (m_stage == Stage::Targets) {
            // An owner that lists no formats (or nobody owning the selection) gives nothing.
            if (!given) {
                drop();
                return;
            }
            m_offered = m_link->textOffered(m_window);
            askNext();
            return;
        }
        if (!given) {
            askNext(); // refused: the next format may do
            return;
        }
        m_data.clear();
        startReading();
    }

    // The answer's property is read a piece per turn of the event loop, so that one of any
    // size never holds the window; the owner is not waited for meanwhile.
    void startReading()
    {
        m_patience.stop();
        m_reading = true;
        m_offset = 0;
        readOn(); // the first mebibyte at once: most answers and pieces are no larger
    }

    void readOn()
    {
        if (!m_reading)
            return;
        const XcbReply<xcb_get_property_reply_t> reply =
            m_link->readAnswer(m_window, m_offset, PieceLongs);
        ++m_progress;
        if (!reply || reply->type == XCB_NONE) {
            m_reading = false;
            read(false, XCB_NONE);
            return;
        }
        const xcb_atom_t type = reply->type;
        const int length = xcb_get_property_value_length(reply.get());
        // Every piece counts, whatever type its owner gives it; only the announcement of an
        // incremental transfer (its size, four bytes) is not text.
        const bool announcement = m_stage == Stage::Text && type == m_link->atom(X11Link::Incr);
        if (!announcement && m_data.size() + std::size_t(length) > m_most)
            throw ECapacityError();
        m_data.append(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
        if (reply->bytes_after == 0) {
            // Read to its end, and so deleted: in an incremental transfer that asks the
            // owner for the next piece.
            m_reading = false;
            read(true, type);
            return;
        }
        m_offset += uint32_t(length) / 4;
        if (!m_waiting)
            m_next.start();
    }

    // The property has been read whole (found), or was not there.
    void read(bool found, xcb_atom_t type)
    {
        if (m_stage == Stage::Text) {
            if (!found) {
                askNext(); // no property after all: as a refusal
            } else if (type == m_link->atom(X11Link::Incr)) {
                // The size announced is the least the text can be: one larger than the room
                // is refused before a piece is asked for.
                uint32_t least = 0;
                const QByteArray announced = m_data.take();
                if (announced.size() >= qsizetype(sizeof least))
                    std::memcpy(&least, announced.constData(), sizeof least);
                if (least > m_most)
                    throw ECapacityError();
                m_stage = Stage::Pieces;
                m_patience.start();
            } else {
                finish(type);
            }
            return;
        }
        // One piece of a large text; an empty one ends it.
        if (!found) {
            drop();
        } else if (m_data.size() == m_pieceStart) {
            finish(m_pieceType);
        } else {
            if (m_pieceStart == 0)
                m_pieceType = type;
            m_patience.start();
        }
    }

    void finish(xcb_atom_t type)
    {
        Answer answer;
        if (m_encoding == X11Link::Encoding::Bytes)
            answer.encoding = X11Link::Encoding::Bytes;
        else if (type == m_link->atom(X11Link::Utf8String))
            answer.encoding = X11Link::Encoding::Utf8;
        else if (type == XCB_ATOM_STRING)
            answer.encoding = X11Link::Encoding::Latin1;
        else
            answer.encoding = m_encoding; // TEXT leaves the encoding to the owner, which names it
        answer.data = m_data.take();
        const Arrived arrived = std::move(m_arrived);
        drop();
        if (arrived)
            arrived(answer);
    }

    const std::shared_ptr<X11Link> m_link;
    xcb_connection_t *const m_connection;
    const Runner m_run;
    std::unique_ptr<X11Link::Listening> m_listening;
    QTimer m_patience;
    QTimer m_next;
    bool m_waiting = false;
    std::exception_ptr m_failure;
    unsigned long m_progress = 0;

    // The paste under way.
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_selection = XCB_NONE;
    xcb_atom_t m_target = XCB_NONE;
    Stage m_stage = Stage::Targets;
    X11Link::Encoding m_encoding = X11Link::Encoding::Utf8;
    bool m_reading = false;
    uint32_t m_offset = 0;
    std::size_t m_pieceStart = 0;
    xcb_atom_t m_pieceType = XCB_NONE;
    std::vector<std::size_t> m_offered;
    Pieces m_data;
    std::size_t m_most = 0;
    Arrived m_arrived;
};

std::unique_ptr<X11Paste> X11Paste::open(Runner run)
{
    std::shared_ptr<X11Link> link = X11Link::Shared();
    if (!link)
        return nullptr;
    return std::unique_ptr<X11Paste>(
        new X11Paste(std::make_unique<Transfer>(std::move(link), std::move(run))));
}

X11Paste::X11Paste(std::unique_ptr<Transfer> transfer)
    : m_transfer(std::move(transfer))
{
}

X11Paste::~X11Paste() = default;

void X11Paste::request(QClipboard::Mode mode, std::size_t most, Arrived arrived)
{
    const xcb_atom_t selection = mode == QClipboard::Selection
                                     ? xcb_atom_t(XCB_ATOM_PRIMARY)
                                     : m_transfer->atom(X11Link::Clipboard);
    m_transfer->request(selection, most, std::move(arrived));
}

std::optional<X11Paste::Answer> X11Paste::fetchDrop(std::size_t most, int patienceMs)
{
    std::optional<Answer> dropped;
    m_transfer->request(m_transfer->atom(X11Link::XdndSelection),
                        most,
                        [&dropped](const Answer &answer) { dropped = answer; });
    m_transfer->wait(patienceMs);
    return dropped;
}

void X11Paste::drop()
{
    m_transfer->drop();
}
