// SPDX-License-Identifier: MIT
#pragma once

#include "shown.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

// The byte mapping (text/shown.h) where Qt needs a QString: the text the editing area
// shows for bytes, and the bytes of text from other programs.
namespace ByteMapping {

constexpr char16_t EscapeBase = Shown::EscapeBase;

QString Decode(std::string_view bytes);
std::string Encode(QStringView text);

// Text from outside (the clipboard, an input method, a screen reader): CR LF, lone CR and
// lone LF all count as breaks.
std::string BytesFromForeignText(QString text);

// Text for outside: placeholders' bytes become U+FFFD and every break '\n', the
// convention of the desktop.
QString ForeignTextFromBytes(std::string_view bytes);
// The same text as UTF-8, made from a range of a store without a QString between.
QByteArray ForeignUtf8FromBytes(const TextStore &store, std::size_t offset, std::size_t length);

} // namespace ByteMapping
