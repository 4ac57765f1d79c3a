// SPDX-License-Identifier: MIT
// Stand-in until the chunked store lands: the same interface over one string.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class TextStore
{
public:
    TextStore() = default;
    explicit TextStore(std::string bytes)
        : m_bytes(std::move(bytes))
    {
    }
    std::size_t size() const { return m_bytes.size(); }
    std::size_t lineCount() const
    {
        std::size_t n = 1;
        for (std::size_t p = 0; (p = m_bytes.find("\r\n", p)) != std::string::npos; p += 2)
            ++n;
        return n;
    }
    std::size_t lineStart(std::size_t line) const
    {
        std::size_t p = 0;
        for (std::size_t i = 0; i < line; ++i)
            p = m_bytes.find("\r\n", p) + 2;
        return p;
    }
    std::size_t lineEnd(std::size_t line) const
    {
        const std::size_t e = m_bytes.find("\r\n", lineStart(line));
        return e == std::string::npos ? m_bytes.size() : e;
    }
    std::size_t lineOf(std::size_t offset) const
    {
        std::size_t n = 0;
        for (std::size_t p = 0; (p = m_bytes.find("\r\n", p)) != std::string::npos && p + 2 <= offset;
             p += 2)
            ++n;
        return n;
    }
    char at(std::size_t offset) const { return m_bytes[offset]; }
    std::string text(std::size_t offset, std::size_t length) const
    {
        return m_bytes.substr(offset, length);
    }
    void replace(std::size_t offset, std::size_t length, std::string_view bytes)
    {
        m_bytes.replace(offset, length, bytes);
    }
    template<class F> void forEachPiece(std::size_t offset, std::size_t length, F &&f) const
    {
        f(std::string_view(m_bytes).substr(offset, length));
    }

private:
    std::string m_bytes;
};
