// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

// The lossless mapping between a page's bytes and the text the editing area shows.
//
// Well-formed UTF-8 is shown as its characters and CR LF as a paragraph break. Every
// other byte (invalid UTF-8, a lone CR or LF, and the bytes of the code points the text
// widget would turn into breaks or spaces) is shown as the lone surrogate U+DC80 + byte,
// which Encode turns back into that byte. Decode then Encode gives back any bytes.

namespace ByteMapping {

constexpr char16_t EscapeBase = 0xDC80;

QString Decode(std::string_view bytes);

// Paragraph breaks (U+2029 as the widget stores them, or '\n') become CR LF.
std::string Encode(QStringView text);

// Text from outside (the clipboard): CR LF, lone CR and lone LF all count as breaks, and
// the result is what Decode would show for the same bytes.
QString FromForeignText(QString text);
// The bytes of that text.
std::string BytesFromForeignText(QString text);

// Text for outside, from what the editing area shows: the bytes read as UTF-8, where a
// byte that is not part of a well-formed sequence becomes U+FFFD, the replacement
// character, and every break (CR LF, a lone CR or LF) becomes '\n', the convention of
// the desktop.
QString ToForeignText(QStringView shown);
// The same for the bytes that text shows.
QString ForeignTextFromBytes(std::string_view bytes);

} // namespace ByteMapping
