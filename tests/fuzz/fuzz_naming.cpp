// SPDX-License-Identifier: MIT
// The naming rule: only A-Z are lower-cased; a caption holds at most twelve characters,
// is a prefix of the name's last part (but for its first letter), and never ends inside
// a well-formed UTF-8 sequence.
#include "pagetable.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path(reinterpret_cast<const char *>(data), size);
    const std::string name = PageFileName(path);
    if (name.size() != path.size())
        std::abort();
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        const char expected = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        if (name[i] != expected)
            std::abort();
    }

    const std::string caption = PageCaption(name);
    const std::size_t separator = name.find_last_of("/\\:");
    const std::string part = separator == std::string::npos ? name : name.substr(separator + 1);
    if (caption.size() > part.size() || caption.find_first_of("/\\:") != std::string::npos)
        std::abort();
    if (!caption.empty()) {
        const char first = part[0] >= 'a' && part[0] <= 'z' ? char(part[0] - 'a' + 'A') : part[0];
        if (caption[0] != first ||
            caption.compare(1, std::string::npos, part, 1, caption.size() - 1) != 0)
            std::abort();
    }
    // For a well-formed name the caption is well-formed too (never cut inside a
    // sequence), of at most twelve characters, and shorter than the part only at twelve.
    const QByteArray partBytes = QByteArray::fromStdString(part);
    if (QString::fromUtf8(partBytes).toUtf8() == partBytes) {
        const QByteArray captionBytes = QByteArray::fromStdString(caption);
        const QString shown = QString::fromUtf8(captionBytes);
        if (shown.toUtf8() != captionBytes || shown.toUcs4().size() > 12)
            std::abort();
        if (caption.size() < part.size() && shown.toUcs4().size() != 12)
            std::abort();
    }
    return 0;
}
