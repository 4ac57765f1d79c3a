// SPDX-License-Identifier: MIT
#include "layoutcache.h"

#include "bytemapping.h"
#include "textstore.h"

#include <QFontMetricsF>
#include <QTextOption>

#include <algorithm>

namespace {

bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Bytes that unit i of decoded text came from. A pair counts at its second half, so
// that both halves start at the same byte and the caret never stands between them.
std::size_t sourceBytes(char16_t c)
{
    if (c >= ByteMapping::EscapeBase && c <= ByteMapping::EscapeBase + 0xFF)
        return 1;
    if (c == u'\n') // a line break, CR LF
        return 2;
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (c >= 0xD800 && c <= 0xDBFF)
        return 0;
    if (c >= 0xDC00 && c <= 0xDFFF)
        return 4;
    return 3;
}

} // namespace

QString DecodeWithOffsets(std::string_view bytes, std::vector<std::uint32_t> &unitBytes)
{
    QString text = ByteMapping::Decode(bytes);
    const auto *u = reinterpret_cast<const char16_t *>(text.utf16());
    const std::size_t n = std::size_t(text.size());
    unitBytes.resize(n + 1);
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < n; ++i) {
        unitBytes[i] = at;
        at += std::uint32_t(sourceBytes(u[i]));
    }
    unitBytes[n] = std::uint32_t(bytes.size());
    return text;
}

int LayoutCache::Piece::unitAt(std::size_t byteInPiece) const
{
    const auto it =
        std::lower_bound(unitBytes.begin(), unitBytes.end(), std::uint32_t(byteInPiece));
    return int(it - unitBytes.begin());
}

LayoutCache::LayoutCache(std::size_t capacity)
    : m_capacity(capacity)
{
}

void LayoutCache::setFont(const QFont &font)
{
    m_font = font;
    m_tabDistance = 8 * QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
    clear();
}

void LayoutCache::clear()
{
    m_pieces.clear();
    m_uses.clear();
}

void LayoutCache::invalidateFrom(std::size_t line)
{
    for (auto it = m_pieces.lower_bound({line, 0}); it != m_pieces.end();) {
        m_uses.erase(it->second.use);
        it = m_pieces.erase(it);
    }
}

std::size_t LayoutCache::pieceCount(std::size_t lineLength)
{
    return lineLength <= LongLine ? 1 : (lineLength + PieceBytes - 1) / PieceBytes;
}

std::size_t LayoutCache::pieceStart(const TextStore &store,
                                    std::size_t lineStart,
                                    std::size_t lineLength,
                                    std::size_t k)
{
    if (k == 0)
        return 0;
    if (k >= pieceCount(lineLength))
        return lineLength;
    std::size_t at = k * PieceBytes;
    for (int step = 0; step < 3 && at < lineLength && isContinuation(store.at(lineStart + at));
         ++step)
        ++at;
    return std::min(at, lineLength);
}

std::size_t LayoutCache::pieceOf(const TextStore &store,
                                 std::size_t lineStart,
                                 std::size_t lineLength,
                                 std::size_t byteInLine)
{
    const std::size_t count = pieceCount(lineLength);
    if (count == 1)
        return 0;
    std::size_t k = std::min(byteInLine / PieceBytes, count - 1);
    while (k > 0 && byteInLine < pieceStart(store, lineStart, lineLength, k))
        --k;
    // The end of a piece is the start of the next: the caret there belongs to the next
    // one, except at the very end of the line.
    return k;
}

std::unique_ptr<LayoutCache::Piece>
LayoutCache::layOut(const TextStore &store, std::size_t line, std::size_t k) const
{
    const std::size_t start = store.lineStart(line);
    const std::size_t length = store.lineEnd(line) - start;
    auto piece = std::make_unique<Piece>();
    piece->start = pieceStart(store, start, length, k);
    piece->end = pieceStart(store, start, length, k + 1);
    piece->text = DecodeWithOffsets(store.text(start + piece->start, piece->end - piece->start),
                                    piece->unitBytes);

    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(m_tabDistance);
    piece->layout.setText(piece->text);
    piece->layout.setFont(m_font);
    piece->layout.setTextOption(option);
    piece->layout.setCacheEnabled(true);
    piece->layout.beginLayout();
    QTextLine textLine = piece->layout.createLine();
    if (textLine.isValid()) {
        textLine.setLeadingIncluded(true);
        textLine.setPosition(QPointF(0, 0));
    }
    piece->layout.endLayout();
    piece->width = textLine.isValid() ? textLine.naturalTextWidth() : 0;
    return piece;
}

const LayoutCache::Piece &
LayoutCache::piece(const TextStore &store, std::size_t line, std::size_t k)
{
    const Key key{line, k};
    if (const auto found = m_pieces.find(key); found != m_pieces.end()) {
        m_uses.splice(m_uses.begin(), m_uses, found->second.use);
        return *found->second.piece;
    }
    std::unique_ptr<Piece> made = layOut(store, line, k);
    ++m_layoutsMade;
    m_uses.push_front(key);
    try {
        const auto inserted = m_pieces.emplace(key, Entry{std::move(made), m_uses.begin()}).first;
        while (m_pieces.size() > m_capacity) {
            m_pieces.erase(m_uses.back());
            m_uses.pop_back();
        }
        return *inserted->second.piece;
    } catch (...) {
        m_uses.pop_front();
        throw;
    }
}
