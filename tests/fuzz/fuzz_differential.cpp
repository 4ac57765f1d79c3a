// SPDX-License-Identifier: MIT
// The editing view and a stock QPlainTextEdit given the same steps, read from the input:
// any difference in text, caret or selection after a step that is not one of the listed
// ones stops the fuzzer with the steps that led there.
#include "differential.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Both live until the process ends: libFuzzer leaves by exit(), and widgets torn down
// after their application would crash it.
SideBySide *pair = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    pair = new SideBySide;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString &start = StartTexts()[data[0] % StartTexts().size()];
    pair->setText(start);
    QString done = QStringLiteral("from \"%1\":").arg(start);
    // A run of a hundred steps or so at most, so that each input is answered in well under
    // a second: what a longer run finds, a shorter one that reaches the same state finds.
    constexpr std::size_t MostBytes = 300;
    int given = 0;
    for (const Step &step : StepsFrom({data + 1, std::min(size - 1, MostBytes)})) {
        if (!pair->apply(step))
            continue;
        ++given;
        done += step.describe();
        QString difference = pair->difference();
        if (difference.isEmpty())
            continue;
        std::fprintf(stderr, "%s -> %s\n", qPrintable(done), qPrintable(difference));
        std::abort();
    }
    const QString difference = pair->undoAndRedoDifference(given);
    if (!difference.isEmpty()) {
        std::fprintf(
            stderr, "%s then undo and redo -> %s\n", qPrintable(done), qPrintable(difference));
        std::abort();
    }
    return 0;
}
