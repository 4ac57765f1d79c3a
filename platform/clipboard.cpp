// SPDX-License-Identifier: MIT
#include "clipboard.h"

#include "bytemapping.h"
#include "x11link.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <array>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string_view>

namespace {

// The editor's own copy of the bytes, so that a cut and paste inside it keeps bytes that
// the text other programs read cannot carry.
const QString BytesFormat =
    QString::fromLatin1(X11Link::BytesFormat.data(), qsizetype(X11Link::BytesFormat.size()));

} // namespace

// Asks the owner of the X11 clipboard for its formats over the editor's own link and takes
// the answer whenever it comes, through the event loop: Qt's own connection waits for the
// owner's answer with the whole window stalled.
class TClipboard::X11Query
{
public:
    static std::unique_ptr<X11Query> open(std::function<void(bool)> answered)
    {
        std::shared_ptr<X11Link> link = X11Link::Shared();
        if (!link)
            return nullptr;
        return std::unique_ptr<X11Query>(new X11Query(std::move(link), std::move(answered)));
    }

    ~X11Query() { cancel(); }

    // A new question: a fresh requestor window, so that a late answer to an older one,
    // which went to a window now destroyed, is never taken for this one.
    void ask()
    {
        cancel();
        m_window = CreateRequestor(m_link->connection(), m_link->root());
        m_link->ask(m_window, m_link->atom(X11Link::Clipboard), m_link->atom(X11Link::Targets));
    }

    void cancel() { DestroyRequestor(m_link->connection(), m_window); }

private:
    X11Query(std::shared_ptr<X11Link> link, std::function<void(bool)> answered)
        : m_link(std::move(link))
        , m_answered(std::move(answered))
    {
        m_listening = X11Link::Listen(m_link, [this](const xcb_generic_event_t &event) {
            if ((event.response_type & 0x7F) != XCB_SELECTION_NOTIFY || m_window == XCB_NONE)
                return;
            const auto &notify = reinterpret_cast<const xcb_selection_notify_event_t &>(event);
            // What counts as text is what a paste takes.
            if (notify.requestor == m_window)
                m_answered(notify.property != XCB_NONE && !m_link->textOffered(m_window).empty());
        });
    }

    const std::shared_ptr<X11Link> m_link;
    const std::function<void(bool)> m_answered;
    std::unique_ptr<X11Link::Listening> m_listening;
    xcb_window_t m_window = XCB_NONE;
};

TClipboard::TClipboard(QObject *parent)
    : QObject(parent)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        m_x11 = X11Query::open([this](bool hasText) { m_hasText = hasText; });
    connect(
        QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard)
                changed();
        });
    changed();
}

TClipboard::~TClipboard() = default;

bool TClipboard::HasText() const
{
    return m_hasText;
}

void TClipboard::changed()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Our own data is at hand; another X11 client's formats are asked for without waiting.
    // Elsewhere the formats come with the change itself.
    if (m_x11) {
        if (!clipboard->ownsClipboard()) {
            m_hasText = false;
            m_x11->ask();
            return;
        }
        m_x11->cancel();
    }
    const QMimeData *data = clipboard->mimeData();
    m_hasText = data != nullptr && data->hasText();
}

namespace {

class TextMimeData : public QMimeData
{
public:
    TextMimeData(TextStore text, std::size_t offset, std::size_t length)
        : m_text(std::move(text))
        , m_offset(offset)
        , m_length(length)
    {
    }

    // The bytes themselves, for a paste inside the editor: a failure (memory running out)
    // reaches the caller, where a conversion could only give nothing.
    std::string bytes() const { return m_text.text(m_offset, m_length); }

    // Plain text under both names: GTK programs on Wayland ask for the one with the
    // charset, X11 programs get it through text/plain as UTF8_STRING.
    QStringList formats() const override { return {TextFormat, Utf8TextFormat, BytesFormat}; }
    bool hasFormat(const QString &format) const override
    {
        return format == TextFormat || format == Utf8TextFormat || format == BytesFormat;
    }

    TextRange range() const { return {m_text, m_offset, m_length}; }

protected:
    // Asked from inside Qt's clipboard and drag code: a failure gives nothing, never an
    // exception through it. Nothing made here is kept: another program reading the text
    // costs the one copy it is handed, and only while it reads. Qt's X11 and Wayland code
    // asks for bytes, which are made as UTF-8 straight from the text.
    QVariant retrieveData(const QString &format, QMetaType type) const override
    {
        try {
            if (format == BytesFormat) {
                QByteArray bytes(qsizetype(m_length), Qt::Uninitialized);
                m_text.copy(m_offset, m_length, bytes.data());
                return bytes;
            }
            if (format == TextFormat || format == Utf8TextFormat) {
                if (type.id() == QMetaType::QByteArray)
                    return ByteMapping::ForeignUtf8FromBytes(m_text, m_offset, m_length);
                return ByteMapping::ForeignTextFromBytes(m_text.text(m_offset, m_length));
            }
        } catch (const std::exception &) {
        }
        return {};
    }

private:
    static inline const QString TextFormat = QStringLiteral("text/plain");
    static inline const QString Utf8TextFormat = QStringLiteral("text/plain;charset=utf-8");
    const TextStore m_text; // shares the chunks: later edits copy theirs
    const std::size_t m_offset;
    const std::size_t m_length;
};

} // namespace

QMimeData *MimeDataFromText(const TextStore &text, std::size_t offset, std::size_t length)
{
    return new TextMimeData(text, offset, length);
}

std::optional<TextRange> TextRangeOf(const QMimeData *data)
{
    if (const auto *text = dynamic_cast<const TextMimeData *>(data))
        return text->range();
    return std::nullopt;
}

std::string BytesFromMimeData(const QMimeData &data)
{
    if (const auto *ours = dynamic_cast<const TextMimeData *>(&data))
        return ours->bytes();
    if (data.hasFormat(BytesFormat))
        return data.data(BytesFormat).toStdString();
    return ByteMapping::BytesFromForeignText(data.text());
}
