// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class TextStore;

// The laid-out text of the lines on screen. A line is laid out in pieces of about a
// quarter of a kilobyte, so that a very long line costs only the part in view (a key, the
// piece it types in and those after it in view; a repaint draws every glyph of a piece it
// touches), and each piece is kept until its text or the font changes: repainting (the
// caret's blink) lays nothing out again.
class LayoutCache
{
public:
    // Lines up to this long are one piece; longer ones are cut about every PieceBytes.
    static constexpr std::size_t LongLine = 512;
    static constexpr std::size_t PieceBytes = 256;
    // How far past every PieceBytes a piece may start, to start on a character.
    static constexpr std::size_t CutWindow = 64;

    struct Piece
    {
        std::size_t start = 0; // byte offsets within the line
        std::size_t end = 0;
        QString text;
        std::vector<std::uint32_t> unitBytes; // byte offset of each unit in the piece, and the end
        QTextLayout layout;
        qreal width = 0;
        bool whole = false; // the whole line: its width is the line's

        // The unit at or after a byte offset within the piece, and back.
        int unitAt(std::size_t byteInPiece) const;
        std::size_t byteAt(int unit) const { return unitBytes[std::size_t(unit)]; }
    };

    explicit LayoutCache(std::size_t capacity = 512);

    void setFont(const QFont &font);

    // Forgets every piece of the lines first to last (an edit changed them); by default
    // of every line from first on (an edit there moved them).
    void invalidate(std::size_t first, std::size_t last = AllLines);
    static constexpr std::size_t AllLines = std::size_t(-1);
    // Forgets the pieces of a line that an edit at byteInLine changed, the store being the
    // text after it: a piece that ends at or before the edit and whose ends fall where they
    // fell is kept, so that typing along a long line lays out only the piece typed in.
    void invalidateFrom(const TextStore &store, std::size_t line, std::size_t byteInLine);
    void clear();

    static std::size_t pieceCount(std::size_t lineLength);
    // Where piece k of a line of that length starts: never inside a character as shown
    // (a letter with its accents, an emoji sequence).
    static std::size_t pieceStart(const TextStore &store,
                                  std::size_t lineStart,
                                  std::size_t lineLength,
                                  std::size_t k);
    static std::size_t pieceOf(const TextStore &store,
                               std::size_t lineStart,
                               std::size_t lineLength,
                               std::size_t byteInLine);

    const Piece &piece(const TextStore &store, std::size_t line, std::size_t k);
    // The piece when it is laid out already, else null; it counts as no use.
    const Piece *cached(std::size_t line, std::size_t k) const;

    // How many pieces are laid out now (for tests: a repaint must add none).
    std::size_t layoutsMade() const { return m_layoutsMade; }

private:
    using Key = std::pair<std::size_t, std::size_t>;
    struct Entry
    {
        std::unique_ptr<Piece> piece;
        std::list<Key>::iterator use;
    };

    std::unique_ptr<Piece> layOut(const TextStore &store, std::size_t line, std::size_t k) const;
    QList<QTextOption::Tab> tabStops(const TextStore &store,
                                     std::size_t lineStart,
                                     std::size_t pieceStart,
                                     const QString &text) const;

    std::size_t m_capacity;
    QFont m_font;
    qreal m_tabDistance = 0;
    std::map<Key, Entry> m_pieces;
    std::list<Key> m_uses; // most recent first
    std::size_t m_layoutsMade = 0;
};

// The text a piece of bytes shows (the byte mapping), with the byte offset of each unit.
QString DecodeWithOffsets(std::string_view bytes, std::vector<std::uint32_t> &unitBytes);
