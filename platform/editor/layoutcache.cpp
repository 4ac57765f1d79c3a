// SPDX-License-Identifier: MIT
#include "layoutcache.h"

#include "boundaries.h"
#include "shown.h"
#include "textstore.h"

#include <QFontMetricsF>
#include <QTextOption>

#include <algorithm>
#include <cmath>

QString DecodeWithOffsets(std::string_view bytes, std::vector<std::uint32_t> &unitBytes)
{
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    unitBytes.resize(bytes.size() + 1);
    const std::size_t units =
        Shown::Decode(bytes, reinterpret_cast<char16_t *>(text.data()), unitBytes.data());
    text.truncate(qsizetype(units));
    unitBytes.resize(units + 1);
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

void LayoutCache::invalidate(std::size_t first, std::size_t last)
{
    for (auto it = m_pieces.lower_bound({first, 0});
         it != m_pieces.end() && it->first.first <= last;) {
        m_uses.erase(it->second.use);
        it = m_pieces.erase(it);
    }
}

void LayoutCache::invalidateFrom(const TextStore &store, std::size_t line, std::size_t byteInLine)
{
    const std::size_t start = store.lineStart(line);
    const std::size_t length = store.findLineBreak(start) - start;
    for (auto it = m_pieces.lower_bound({line, 0});
         it != m_pieces.end() && it->first.first == line;) {
        const Piece &piece = *it->second.piece;
        const std::size_t k = it->first.second;
        // Its bytes lie before the edit, and so do those that placed its start; its end is
        // placed again by the bytes after it, which the edit may have changed.
        if (piece.end <= byteInLine && piece.whole == (pieceCount(length) == 1) &&
            pieceStart(store, start, length, k) == piece.start &&
            pieceStart(store, start, length, k + 1) == piece.end) {
            ++it;
            continue;
        }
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
    // Pieces are shaped apart, so a piece must never start inside a character (a letter
    // with its accents, an emoji sequence, a flag): before a space where there is one near,
    // else on the next character boundary, or past a character longer than the window on a
    // code point.
    const std::size_t at = k * PieceBytes;
    const std::string ahead = store.text(lineStart + at, std::min(CutWindow, lineLength - at));
    for (std::size_t space = ahead.find_first_of(" \t"); space != std::string::npos;
         space = ahead.find_first_of(" \t", space + 1)) {
        if (Boundaries::IsCharacterBoundary(store, lineStart + at + space))
            return at + space;
    }
    const std::size_t cut =
        Boundaries::CharacterBoundaryAtOrAfter(store, lineStart + at, CutWindow);
    return std::min(cut - lineStart, lineLength);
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

QList<QTextOption::Tab> LayoutCache::tabStops(const TextStore &store,
                                              std::size_t lineStart,
                                              std::size_t pieceStart,
                                              const QString &text) const
{
    // Tabs stop every eight columns from the line's start, not the piece's: the piece
    // starts so many columns past the last tab before it (or the line's start), a column
    // a character, as the fixed-pitch fonts of a text editor give. Looked for no further
    // back than TabReach: a line of a megabyte without a tab has no column to keep.
    constexpr std::size_t TabReach = 1 << 20;
    const std::size_t from = pieceStart > TabReach ? pieceStart - TabReach : 0;
    const std::string before = store.text(lineStart + from, pieceStart - from);
    const std::size_t tab = before.rfind('\t');
    // A column a code point as shown, a byte that is no part of one being a placeholder:
    // bytes that start none are walked only where there are any (a long ASCII line is
    // counted at the speed of a byte count).
    const std::string_view counted =
        std::string_view(before).substr(tab == std::string::npos ? 0 : tab + 1);
    std::size_t columns = 0;
    for (const char c : counted)
        columns += Shown::IsContinuationByte(c) ? 0 : 1;
    if (columns != counted.size()) {
        columns = 0;
        for (std::size_t i = 0; i < counted.size(); ++columns)
            i += Shown::CodePointLength(counted.substr(i));
    }
    const qreal column = m_tabDistance / 8;
    const qreal first = m_tabDistance - std::fmod(qreal(columns) * column, m_tabDistance);
    // As many stops as the piece can pass: one a tab, and one every eight characters.
    const qsizetype stops = text.count(u'\t') + text.size() / 8 + 2;
    QList<QTextOption::Tab> tabs;
    tabs.reserve(stops);
    for (qsizetype i = 0; i < stops; ++i)
        tabs.append(QTextOption::Tab(first + qreal(i) * m_tabDistance, QTextOption::LeftTab));
    return tabs;
}

std::unique_ptr<LayoutCache::Piece>
LayoutCache::layOut(const TextStore &store, std::size_t line, std::size_t k) const
{
    const std::size_t start = store.lineStart(line);
    const std::size_t length = store.findLineBreak(start) - start;
    auto piece = std::make_unique<Piece>();
    piece->start = pieceStart(store, start, length, k);
    piece->end = pieceStart(store, start, length, k + 1);
    piece->whole = pieceCount(length) == 1;
    piece->text = DecodeWithOffsets(store.text(start + piece->start, piece->end - piece->start),
                                    piece->unitBytes);

    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(m_tabDistance);
    if (piece->start > 0 && piece->text.contains(u'\t'))
        option.setTabs(tabStops(store, start, piece->start, piece->text));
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

const LayoutCache::Piece *LayoutCache::cached(std::size_t line, std::size_t k) const
{
    const auto found = m_pieces.find({line, k});
    return found == m_pieces.end() ? nullptr : found->second.piece.get();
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
