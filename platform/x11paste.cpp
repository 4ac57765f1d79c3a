// SPDX-License-Identifier: MIT
#include "x11paste.h"

#include "bytemapping.h"
#include "exceptions.h"
#include "xcbsupport.h"

#include <QByteArrayView>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// A property is read a mebibyte at a time.
constexpr uint32_t PieceLongs = 1u << 18;
// No owner offers more formats than this; the rest of a longer list is not read.
constexpr uint32_t MostTargets = 4096;

} // namespace

std::string X11Paste::Answer::bytes() const
{
    if (kind == Kind::Bytes)
        return data.toStdString();
    // A final NUL is a C string's end, not text: Qt's own clipboard drops it too.
    QByteArrayView text(data);
    if (text.endsWith('\0'))
        text.chop(1);
    return ByteMapping::BytesFromForeignText(kind == Kind::Utf8 ? QString::fromUtf8(text)
                                                                : QString::fromLatin1(text));
}

class X11Paste::Transfer
{
public:
    Transfer(xcb_connection_t *connection, Runner run)
        : m_connection(connection)
        , m_run(std::move(run))
        , m_notifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read)
    {
        static constexpr std::array<std::string_view, AtomCount> names = {
            "CLIPBOARD", "TARGETS", "INCR", "QUILLORA_PASTE", "UTF8_STRING"};
        m_atoms = InternAtoms(m_connection, names);
        const auto formatAtoms = InternAtoms(m_connection, FormatNames());
        for (std::size_t i = 0; i < Formats.size(); ++i)
            m_wanted.push_back({formatAtoms[i], Formats[i].kind});
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_patience.setSingleShot(true);
        m_patience.setInterval(PatienceMs);
        QObject::connect(&m_patience, &QTimer::timeout, [this] { drop(); });
        QObject::connect(&m_notifier, &QSocketNotifier::activated, [this] { read(); });
    }

    ~Transfer()
    {
        m_notifier.setEnabled(false); // before its descriptor closes
        xcb_disconnect(m_connection);
    }

    // A fresh requestor window for every paste: an answer that comes late goes to a window
    // that no longer exists, and is never taken for a later paste's.
    void request(QClipboard::Mode mode, std::size_t most, Arrived arrived)
    {
        drop();
        m_selection =
            mode == QClipboard::Selection ? xcb_atom_t(XCB_ATOM_PRIMARY) : m_atoms[Clipboard];
        m_most = most;
        m_arrived = std::move(arrived);
        m_window = CreateRequestor(m_connection, m_root, XCB_EVENT_MASK_PROPERTY_CHANGE);
        ask(m_atoms[Targets], Stage::Targets);
    }

    void drop()
    {
        m_patience.stop();
        m_arrived = nullptr;
        m_data = QByteArray();
        m_offered.clear();
        DestroyRequestor(m_connection, m_window);
    }

private:
    enum Atom { Clipboard, Targets, Incr, Property, Utf8String, AtomCount };
    enum class Stage { Targets, Text, Pieces };
    struct Wanted
    {
        xcb_atom_t atom;
        Answer::Kind kind;
    };

    void ask(xcb_atom_t target, Stage stage)
    {
        m_stage = stage;
        m_target = target;
        xcb_convert_selection(
            m_connection, m_window, m_selection, target, m_atoms[Property], XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        m_patience.start();
    }

    // Asks for the next format offered; with none left, there is no text to paste.
    void askNext()
    {
        if (m_offered.empty()) {
            drop();
            return;
        }
        const Wanted format = m_offered.front();
        m_offered.erase(m_offered.begin());
        m_kind = format.kind;
        ask(format.atom, Stage::Text);
    }

    // Every step that can allocate runs under the runner's guard; one that fails gives the
    // paste up, and what is left of its events is of no use any more.
    void read()
    {
        m_run([this] {
            try {
                while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)})
                    handle(*event);
            } catch (...) {
                drop();
                while (const XcbReply<xcb_generic_event_t> event{
                    xcb_poll_for_queued_event(m_connection)}) {
                }
                throw;
            }
        });
        if (xcb_connection_has_error(m_connection)) {
            m_notifier.setEnabled(false);
            drop();
        }
    }

    void handle(const xcb_generic_event_t &event)
    {
        if (m_window == XCB_NONE)
            return;
        switch (event.response_type & 0x7F) {
        case XCB_SELECTION_NOTIFY: {
            const auto &notify = reinterpret_cast<const xcb_selection_notify_event_t &>(event);
            if (notify.requestor == m_window && notify.target == m_target &&
                m_stage != Stage::Pieces)
                answered(notify.property != XCB_NONE);
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto &notify = reinterpret_cast<const xcb_property_notify_event_t &>(event);
            if (notify.window == m_window && notify.atom == m_atoms[Property] &&
                notify.state == XCB_PROPERTY_NEW_VALUE && m_stage == Stage::Pieces)
                piece();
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
            const std::vector<xcb_atom_t> targets = targetsGiven();
            for (const Wanted &format : m_wanted) {
                for (const xcb_atom_t target : targets) {
                    if (target == format.atom && target != XCB_NONE) {
                        m_offered.push_back(format);
                        break;
                    }
                }
            }
            askNext();
            return;
        }
        if (!given) {
            askNext(); // refused: the next format may do
            return;
        }
        xcb_atom_t type = XCB_NONE;
        m_data = QByteArray();
        if (!takeProperty(type)) {
            askNext(); // no property after all: as a refusal
            return;
        }
        if (type == m_atoms[Incr]) {
            // Reading the size deleted it, which asks the owner for the first piece.
            m_data = QByteArray();
            m_stage = Stage::Pieces;
            m_patience.start();
            return;
        }
        finish(type);
    }

    // One piece of a large text; an empty one ends it.
    void piece()
    {
        const qsizetype before = m_data.size();
        xcb_atom_t type = XCB_NONE;
        if (!takeProperty(type)) {
            drop();
            return;
        }
        if (m_data.size() == before) {
            finish(m_pieceType);
            return;
        }
        if (before == 0)
            m_pieceType = type;
        m_patience.start();
    }

    void finish(xcb_atom_t type)
    {
        Answer answer;
        if (m_kind == Answer::Kind::Bytes)
            answer.kind = Answer::Kind::Bytes;
        else if (type == m_atoms[Utf8String])
            answer.kind = Answer::Kind::Utf8;
        else if (type == XCB_ATOM_STRING)
            answer.kind = Answer::Kind::Latin1;
        else
            answer.kind = m_kind; // TEXT leaves the encoding to the owner, which names it
        answer.data = std::move(m_data);
        const Arrived arrived = std::move(m_arrived);
        drop();
        if (arrived)
            arrived(answer);
    }

    // Up to longs 32-bit units of the answer's property from offset (in such units), of any
    // type; the property is deleted once read to its end.
    XcbReply<xcb_get_property_reply_t> readProperty(uint32_t offset, uint32_t longs) const
    {
        return XcbReply<xcb_get_property_reply_t>(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection,
                                                    1,
                                                    m_window,
                                                    m_atoms[Property],
                                                    XCB_GET_PROPERTY_TYPE_ANY,
                                                    offset,
                                                    longs),
                                   nullptr));
    }

    // Appends the property's value to m_data and deletes it, which in an incremental
    // transfer asks the owner for the next piece. Text past the most bytes is refused as it
    // comes, before it takes the memory. False when there is no such property.
    bool takeProperty(xcb_atom_t &type)
    {
        uint32_t offset = 0;
        for (;;) {
            const XcbReply<xcb_get_property_reply_t> reply = readProperty(offset, PieceLongs);
            if (!reply || reply->type == XCB_NONE)
                return false;
            type = reply->type;
            const int length = xcb_get_property_value_length(reply.get());
            // Every piece counts, whatever type its owner gives it; only the announcement of
            // an incremental transfer (its size, four bytes) is not text.
            const bool announcement = m_stage == Stage::Text && type == m_atoms[Incr];
            if (!announcement && std::size_t(m_data.size()) + std::size_t(length) > m_most)
                throw ECapacityError();
            m_data.append(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
            if (reply->bytes_after == 0)
                return true;
            offset += uint32_t(length) / 4;
        }
    }

    // The first formats of the owner's list, in one read of a bounded size: a list of any
    // length costs no more than that.
    std::vector<xcb_atom_t> targetsGiven()
    {
        const XcbReply<xcb_get_property_reply_t> reply = readProperty(0, MostTargets);
        std::vector<xcb_atom_t> targets;
        if (!reply || reply->format != 32 || reply->type == m_atoms[Incr])
            return targets;
        targets.resize(std::size_t(xcb_get_property_value_length(reply.get())) / 4);
        if (!targets.empty())
            std::memcpy(targets.data(), xcb_get_property_value(reply.get()), targets.size() * 4);
        return targets;
    }

    xcb_connection_t *const m_connection;
    const Runner m_run;
    QSocketNotifier m_notifier;
    QTimer m_patience;
    std::array<xcb_atom_t, AtomCount> m_atoms{};
    std::vector<Wanted> m_wanted;
    xcb_window_t m_root = XCB_NONE;

    // The paste under way.
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_selection = XCB_NONE;
    xcb_atom_t m_target = XCB_NONE;
    Stage m_stage = Stage::Targets;
    Answer::Kind m_kind = Answer::Kind::Utf8;
    xcb_atom_t m_pieceType = XCB_NONE;
    std::vector<Wanted> m_offered;
    QByteArray m_data;
    std::size_t m_most = 0;
    Arrived m_arrived;
};

std::unique_ptr<X11Paste> X11Paste::open(Runner run)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<X11Paste>(
        new X11Paste(std::make_unique<Transfer>(connection, std::move(run))));
}

X11Paste::X11Paste(std::unique_ptr<Transfer> transfer)
    : m_transfer(std::move(transfer))
{
}

X11Paste::~X11Paste() = default;

void X11Paste::request(QClipboard::Mode mode, std::size_t most, Arrived arrived)
{
    m_transfer->request(mode, most, std::move(arrived));
}

void X11Paste::drop()
{
    m_transfer->drop();
}
