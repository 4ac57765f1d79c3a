// SPDX-License-Identifier: MIT
// Pasting from another X11 program, against an owner of the test's own on a real X server:
// what the receiver takes, how much of it, and how long it waits.
#include "exceptions.h"
#include "x11paste.h"
#include "xcbsupport.h"

#include <QByteArrayList>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The owner of the clipboard: answers TARGETS with its list, and a text target with its
// pieces, in one property when there is one piece, else in an incremental transfer whose
// pieces have the type given (as a careless or hostile owner may type them) and come after
// the delay given.
class FakeOwner
{
public:
    struct Script
    {
        std::vector<std::string> targets{"UTF8_STRING"};
        int repeatFirstTarget = 1; // a long list: its first entry that many times
        std::vector<QByteArray> pieces;
        std::string pieceType = "UTF8_STRING";
        int pieceDelayMs = 0;
        uint32_t announced = 1; // the size an incremental transfer announces
        std::string selection = "CLIPBOARD";
        bool silent = false;       // asked, never answers
        int format = 8;            // of a text in one property: 8, 16 or 32 bits a unit
        std::string deletedTarget; // answered, its property deleted before it can be read
        bool vanishes = false;     // gone once it has announced an incremental transfer
    };

    explicit FakeOwner(Script script)
        : m_script(std::move(script))
        , m_connection(xcb_connect(nullptr, nullptr))
        , m_notifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read)
    {
        // Every atom asked for now: a round trip in a handler could leave an event in xcb's
        // queue, which the socket would not announce again.
        const xcb_atom_t clipboard = atom(m_script.selection);
        m_targets = atom("TARGETS");
        m_incr = atom("INCR");
        m_pieceType = atom(m_script.pieceType);
        m_deleted =
            m_script.deletedTarget.empty() ? xcb_atom_t(XCB_NONE) : atom(m_script.deletedTarget);
        m_list.assign(std::size_t(m_script.repeatFirstTarget - 1), atom(m_script.targets.front()));
        for (const std::string &name : m_script.targets)
            m_list.push_back(atom(name));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_window = CreateRequestor(m_connection, root);
        xcb_set_selection_owner(m_connection, m_window, clipboard, XCB_CURRENT_TIME);
        // The owner for sure before the receiver asks: the server has answered after it.
        std::free(xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, clipboard), nullptr));
        QObject::connect(&m_notifier, &QSocketNotifier::activated, [this] { read(); });
        m_delay.setSingleShot(true);
        QObject::connect(&m_delay, &QTimer::timeout, [this] { sendPiece(); });
    }
    ~FakeOwner() { vanish(); }
    FakeOwner(const FakeOwner &) = delete;
    FakeOwner &operator=(const FakeOwner &) = delete;

    int piecesSent() const { return m_sent; }
    int textRequests() const { return m_textRequests; }

private:
    xcb_atom_t atom(std::string_view name) { return InternAtoms<1>(m_connection, {name})[0]; }

    void vanish()
    {
        if (m_connection == nullptr)
            return;
        m_notifier.setEnabled(false);
        xcb_disconnect(std::exchange(m_connection, nullptr));
    }

    void read()
    {
        while (m_connection != nullptr) {
            const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)};
            if (!event)
                break;
            const auto type = event->response_type & 0x7F;
            if (type == XCB_SELECTION_REQUEST)
                request(*reinterpret_cast<const xcb_selection_request_event_t *>(event.get()));
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
            if (type == XCB_PROPERTY_NOTIFY && m_transferring && notify->window == m_requestor &&
                notify->atom == m_property && notify->state == XCB_PROPERTY_DELETE) {
                if (m_script.pieceDelayMs > 0)
                    m_delay.start(m_script.pieceDelayMs);
                else
                    sendPiece();
            }
        }
    }

    void request(const xcb_selection_request_event_t &request)
    {
        if (m_script.silent)
            return;
        if (request.target == m_targets) {
            xcb_change_property(m_connection,
                                XCB_PROP_MODE_REPLACE,
                                request.requestor,
                                request.property,
                                XCB_ATOM_ATOM,
                                32,
                                uint32_t(m_list.size()),
                                m_list.data());
        } else if (m_script.pieces.size() == 1) {
            ++m_textRequests;
            const QByteArray &text = m_script.pieces.front();
            xcb_change_property(m_connection,
                                XCB_PROP_MODE_REPLACE,
                                request.requestor,
                                request.property,
                                request.target,
                                uint8_t(m_script.format),
                                uint32_t(text.size() / (m_script.format / 8)),
                                text.constData());
            if (request.target == m_deleted)
                xcb_delete_property(m_connection, request.requestor, request.property);
        } else {
            ++m_textRequests;
            m_requestor = request.requestor;
            m_property = request.property;
            m_transferring = true;
            const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(m_connection, m_requestor, XCB_CW_EVENT_MASK, &events);
            xcb_change_property(m_connection,
                                XCB_PROP_MODE_REPLACE,
                                m_requestor,
                                m_property,
                                m_incr,
                                32,
                                1,
                                &m_script.announced);
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = request.property;
        xcb_send_event(m_connection,
                       0,
                       request.requestor,
                       XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&notify));
        xcb_flush(m_connection);
        if (m_transferring && m_script.vanishes)
            vanish();
    }

    // The next piece, or the empty one that ends the transfer.
    void sendPiece()
    {
        const std::size_t next = std::size_t(m_sent);
        const QByteArray piece =
            next < m_script.pieces.size() ? m_script.pieces[next] : QByteArray();
        xcb_change_property(m_connection,
                            XCB_PROP_MODE_REPLACE,
                            m_requestor,
                            m_property,
                            m_pieceType,
                            8,
                            uint32_t(piece.size()),
                            piece.constData());
        xcb_flush(m_connection);
        if (piece.isEmpty())
            m_transferring = false;
        else
            ++m_sent;
    }

    Script m_script;
    xcb_connection_t *m_connection;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    xcb_atom_t m_pieceType = XCB_NONE;
    xcb_atom_t m_deleted = XCB_NONE;
    std::vector<xcb_atom_t> m_list;
    QSocketNotifier m_notifier;
    QTimer m_delay;
    xcb_window_t m_window = XCB_NONE;
    xcb_window_t m_requestor = XCB_NONE;
    xcb_atom_t m_property = XCB_NONE;
    bool m_transferring = false;
    int m_sent = 0;
    int m_textRequests = 0;
};

// The owner in a thread of its own, for a receiver that waits without the event loop.
class OwnerThread : public QThread
{
public:
    explicit OwnerThread(FakeOwner::Script script)
        : m_script(std::move(script))
    {
        start();
        m_ready.acquire();
    }
    ~OwnerThread() override
    {
        quit();
        wait();
    }

private:
    void run() override
    {
        const FakeOwner owner(m_script);
        m_ready.release();
        exec();
    }

    const FakeOwner::Script m_script;
    QSemaphore m_ready;
};

// A paste of the clipboard into room for most bytes, and how it ended.
struct Paste
{
    explicit Paste(std::size_t most)
        : receiver(X11Paste::open([this](const std::function<void()> &step) {
            ++steps;
            try {
                step();
            } catch (const ECapacityError &) {
                refused = true;
            }
        }))
    {
        if (receiver)
            receiver->request(QClipboard::Clipboard, most, [this](const X11Paste::Answer &answer) {
                bytes = answer.bytes();
                arrived = true;
            });
    }

    bool ended() const { return arrived || refused; }

    bool arrived = false;
    bool refused = false;
    int steps = 0; // run from the event loop, each a turn of its own
    std::string bytes;
    std::unique_ptr<X11Paste> receiver;
};

} // namespace

class tst_X11Paste : public QObject
{
    Q_OBJECT

private slots:
    void piecesCountAgainstTheRoomWhateverTheirType_data();
    void piecesCountAgainstTheRoomWhateverTheirType();
    void announcedSizeBeyondTheRoomIsRefusedAtOnce();
    void longListsOfFormatsAreReadOnlyInPart_data();
    void longListsOfFormatsAreReadOnlyInPart();
    void textLongerThanOneReadArrivesWhole();
    void finalNulIsNoText();
    void answersOfEveryShapeArriveExact_data();
    void answersOfEveryShapeArriveExact();
    void vanishedOwnerCostsOnlyThePaste();
    void slowOwnerIsWaitedForPieceByPiece();
    void largePropertyIsReadOverManyTurns();
    void dropIsWaitedForAtOnceAndNoLonger_data();
    void dropIsWaitedForAtOnceAndNoLonger();
};

// 64 pieces of 64 KiB into room for 256 KiB: refused once the room is passed, and the
// owner is asked for no more pieces than that took (and the one the last read asked for).
void tst_X11Paste::piecesCountAgainstTheRoomWhateverTheirType_data()
{
    QTest::addColumn<QString>("pieceType");
    QTest::newRow("typed as text") << "UTF8_STRING";
    QTest::newRow("typed INCR") << "INCR";
}

void tst_X11Paste::piecesCountAgainstTheRoomWhateverTheirType()
{
    QFETCH(QString, pieceType);
    FakeOwner::Script script;
    script.pieces.assign(64, QByteArray(64 * 1024, 'p'));
    script.pieceType = pieceType.toStdString();
    const FakeOwner owner(script);
    Paste paste(256 * 1024);
    QVERIFY(paste.receiver);
    QTRY_VERIFY(paste.ended());
    QVERIFY(paste.refused);
    QVERIFY2(owner.piecesSent() <= 6, qPrintable(QString::number(owner.piecesSent())));
}

// An incremental transfer announced larger than the room is refused before any piece is
// read, although the pieces that come would fit (the one that reading the announcement
// asked for goes to a window gone).
void tst_X11Paste::announcedSizeBeyondTheRoomIsRefusedAtOnce()
{
    FakeOwner::Script script;
    script.pieces.assign(4, QByteArray(1024, 'p'));
    script.announced = 256 * 1024 + 1;
    const FakeOwner owner(script);
    Paste paste(256 * 1024);
    QVERIFY(paste.receiver);
    QTRY_VERIFY(paste.ended());
    QVERIFY(paste.refused);
    QVERIFY2(owner.piecesSent() <= 1, qPrintable(QString::number(owner.piecesSent())));
}

// An owner may list any number of formats; the receiver reads the first few thousand, so
// a text format named only after a hundred thousand others is never asked for.
void tst_X11Paste::longListsOfFormatsAreReadOnlyInPart_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("pasted");
    QTest::newRow("text among the first") << 10 << true;
    QTest::newRow("text after 100,000 others") << 100000 << false;
}

void tst_X11Paste::longListsOfFormatsAreReadOnlyInPart()
{
    QFETCH(int, before);
    QFETCH(bool, pasted);
    FakeOwner::Script script;
    script.targets = {"QUILLORA_TEST_NOTHING", "UTF8_STRING"};
    script.repeatFirstTarget = before;
    script.pieces = {"listed"};
    const FakeOwner owner(script);
    Paste paste(1024);
    QVERIFY(paste.receiver);
    if (pasted) {
        QTRY_VERIFY(paste.arrived);
        QCOMPARE(paste.bytes, std::string("listed"));
        return;
    }
    QTest::qWait(1000);
    QVERIFY(!paste.ended());
    QCOMPARE(owner.textRequests(), 0);
}

// One property of 3 MB is read in several parts, each from where the last ended.
void tst_X11Paste::textLongerThanOneReadArrivesWhole()
{
    QByteArray text;
    for (int i = 0; text.size() < 3 * 1000 * 1000; ++i)
        text += QByteArray::number(i) + ' ';
    FakeOwner::Script script;
    script.pieces = {text};
    const FakeOwner owner(script);
    Paste paste(std::size_t(text.size()));
    QVERIFY(paste.receiver);
    QTRY_VERIFY(paste.ended());
    QVERIFY(paste.arrived);
    QCOMPARE(QByteArray::fromStdString(paste.bytes), text);
}

// A C program's string ends in NUL, which is no part of its text.
void tst_X11Paste::finalNulIsNoText()
{
    FakeOwner::Script script;
    script.pieces = {QByteArray("abc\0", 4)};
    const FakeOwner owner(script);
    Paste paste(1024);
    QVERIFY(paste.receiver);
    QTRY_VERIFY(paste.arrived);
    QCOMPARE(paste.bytes, std::string("abc"));
}

// The text whatever the unit of its property, a refusal in the guise of a property gone
// before it is read (the next format is asked for), and a transfer of no pieces at all.
void tst_X11Paste::answersOfEveryShapeArriveExact_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("units of 16 bits")
        << 16 << QString() << QByteArrayList{"abcdef"} << QByteArray("abcdef");
    QTest::newRow("units of 32 bits")
        << 32 << QString() << QByteArrayList{"abcdefgh"} << QByteArray("abcdefgh");
    QTest::newRow("property deleted, next format")
        << 8 << "UTF8_STRING" << QByteArrayList{"latin"} << QByteArray("latin");
    QTest::newRow("incremental of no pieces") << 8 << QString() << QByteArrayList{} << QByteArray();
}

void tst_X11Paste::answersOfEveryShapeArriveExact()
{
    QFETCH(int, format);
    QFETCH(QString, deleted);
    QFETCH(QByteArrayList, pieces);
    QFETCH(QByteArray, expected);
    FakeOwner::Script script;
    script.targets = {"UTF8_STRING", "STRING"};
    script.format = format;
    script.deletedTarget = deleted.toStdString();
    script.pieces.assign(pieces.begin(), pieces.end());
    const FakeOwner owner(script);
    Paste paste(1024);
    QVERIFY(paste.receiver);
    QTRY_VERIFY(paste.ended());
    QVERIFY(paste.arrived);
    QCOMPARE(QByteArray::fromStdString(paste.bytes), expected);
}

// An owner gone in the middle of a transfer costs the paste, given up after the patience;
// the next paste, from another owner, arrives.
void tst_X11Paste::vanishedOwnerCostsOnlyThePaste()
{
    Paste paste(1024);
    QVERIFY(paste.receiver);
    {
        FakeOwner::Script script;
        script.pieces = {"never", "sent"};
        script.vanishes = true;
        const FakeOwner owner(script);
        paste.receiver->request(
            QClipboard::Clipboard, 1024, [&](const X11Paste::Answer &) { paste.arrived = true; });
        QTest::qWait(X11Paste::PatienceMs + 500);
        QVERIFY(!paste.ended());
    }
    FakeOwner::Script script;
    script.pieces = {"after"};
    const FakeOwner owner(script);
    paste.receiver->request(QClipboard::Clipboard, 1024, [&](const X11Paste::Answer &answer) {
        paste.bytes = answer.bytes();
        paste.arrived = true;
    });
    QTRY_VERIFY(paste.arrived);
    QCOMPARE(paste.bytes, std::string("after"));
}

// The patience is for each piece: pieces two seconds apart, together longer than it.
void tst_X11Paste::slowOwnerIsWaitedForPieceByPiece()
{
    FakeOwner::Script script;
    script.pieces = {"one ", "two ", "three"};
    script.pieceDelayMs = 2000;
    const FakeOwner owner(script);
    Paste paste(1024);
    QVERIFY(paste.receiver);
    QTRY_VERIFY_WITH_TIMEOUT(paste.ended(), 15000);
    QVERIFY(paste.arrived);
    QCOMPARE(paste.bytes, std::string("one two three"));
}

// 12 MiB in one property, read a mebibyte a turn of the event loop: never in one handler
// that holds the window until the whole has come.
void tst_X11Paste::largePropertyIsReadOverManyTurns()
{
    FakeOwner::Script script;
    script.pieces = {QByteArray(12 * 1024 * 1024, 'q')};
    const FakeOwner owner(script);
    Paste paste(script.pieces.front().size());
    QVERIFY(paste.receiver);
    QTRY_VERIFY(paste.ended());
    QVERIFY(paste.arrived);
    QCOMPARE(paste.bytes.size(), std::size_t(script.pieces.front().size()));
    QVERIFY2(paste.steps >= 12, qPrintable(QString::number(paste.steps)));
}

// A drop's data is waited for where the drop is handled: whole when the source answers, a
// text too large raised there, and nothing after the patience when the source is silent.
void tst_X11Paste::dropIsWaitedForAtOnceAndNoLonger_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("most");
    QTest::newRow("answered") << false << 3000000 << 3000000;
    QTest::newRow("larger than the room") << false << 3000000 << 2999999;
    QTest::newRow("silent") << true << 10 << 1024;
}

void tst_X11Paste::dropIsWaitedForAtOnceAndNoLonger()
{
    QFETCH(bool, silent);
    QFETCH(int, size);
    QFETCH(int, most);
    FakeOwner::Script script;
    script.selection = "XdndSelection";
    script.silent = silent;
    script.pieces = {QByteArray(size, 'd')};
    const OwnerThread owner(script);
    const std::unique_ptr<X11Paste> receiver =
        X11Paste::open([](const std::function<void()> &step) { step(); });
    QVERIFY(receiver);
    QElapsedTimer waited;
    waited.start();
    try {
        const std::optional<X11Paste::Answer> answer = receiver->fetchDrop(std::size_t(most), 300);
        QCOMPARE(answer.has_value(), !silent);
        if (answer)
            QCOMPARE(answer->data.size(), size);
        QVERIFY(size <= most);
    } catch (const ECapacityError &) {
        QVERIFY(size > most);
    }
    // The patience counts from the last thing the source did, and no further.
    QVERIFY2(waited.elapsed() < 2000, qPrintable(QString::number(waited.elapsed())));
    if (silent)
        QVERIFY(waited.elapsed() >= 300);
}

QTEST_MAIN(tst_X11Paste)
#include "tst_x11paste.moc"
