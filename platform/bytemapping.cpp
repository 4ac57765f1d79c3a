// SPDX-License-Identifier: MIT
#include "bytemapping.h"

#include "textstore.h"

namespace ByteMapping {

namespace {

// Converts between the editor's bytes and Qt strings by handing the work to Shown. The two
// decoding calls differ only in the mode they pass to one helper, which allocates one UTF-16 unit
// per byte and then cuts the string to the count Shown::Decode returns.
QString decoded(std::string_view bytes, Shown::Mode mode)
{
    QString out(qsizetype(bytes.size()), Qt::Uninitialized);
    out.truncate(
        qsizetype(Shown::Decode(bytes, reinterpret_cast<char16_t *>(out.data()), nullptr, mode)));
    return out;
}

} // namespace

QString Decode(std::string_view bytes)
{
    return decoded(bytes, Shown::Mode::Shown);
}

std::string Encode(QStringView text)
{
    return Shown::Encode(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                             std::size_t(text.size())));
}

std::string BytesFromForeignText(QString text)
{
    // Pairs go first: the other way round, "a\r\nb" would end up with two breaks instead of one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return Encode(text);
}

QString ForeignTextFromBytes(std::string_view bytes)
{
    return decoded(bytes, Shown::Mode::Foreign);
}

QByteArray ForeignUtf8FromBytes(const TextStore &store, std::size_t offset, std::size_t length)
{
    QByteArray out(qsizetype(Shown::ForeignUtf8Size(store, offset, length)), Qt::Uninitialized);
    Shown::ForeignUtf8(store, offset, length, out.data());
    return out;
}

} // namespace ByteMapping
