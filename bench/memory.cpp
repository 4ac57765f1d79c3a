// SPDX-License-Identifier: MIT
#include "memory.h"

#include "editingarea.h"
#include "fixtures.h"
#include "mainform.h"
#include "pagetable.h"
#include "results.h"
#include "texts.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Measures what the editor holds in memory by running this program again as a child for each
// figure. runMemory calls the case functions; they check that a text fits, start a child through
// runChild and turn its figures into rows or skipped entries. The child side is loadMode and
// memoryMode, which drive the form and print "name: number" lines. Those names are the keys the
// parent looks up, so a label changed on one side must be changed on the other.
void printKb(const char *name, long kb)
{
    std::printf("%s: %ld kB\n", name, kb);
}

} // namespace

int memoryMode(std::size_t pageSize)
{
    FormFixture f;
    const TempFolder folder;
    const std::string path = folder.path("page.txt");
    writeText(path, TextKind::Log, pageSize);
    for (int i = 0; i < int(PageCount); ++i) {
        // The form already has its first page, so only the later pages are made and then selected
        // by their tab.
        if (i > 0) {
            f.form->FileNew->trigger();
            f.clickTab(i);
        }
        // The answer for the open dialog is queued before the action that asks for it.
        f.dialogs.expectOpen(path);
        f.form->FileOpen->trigger();
        // Painting each page makes the figures include what showing the text takes, not just
        // loading it.
        paint(f.form->Memo1->viewport());
    }
    printKb("VmHWM", statusKb("VmHWM"));
    printKb("VmRSS", statusKb("VmRSS"));
    // eightPages accepts the figures only when this count is 0, since a page that was refused
    // would make the total too low.
    std::printf("refused: %d\n", int(f.dialogs.messageTexts().size()));
    f.dialogs.clear();
    return 0;
}

int loadMode(const std::string &path)
{
    FormFixture f;
    f.form->FileNew->trigger();
    paint(f.form->Memo1->viewport());
    // Start-up may have used more than the form holds now. Without the reset, that older peak
    // could hide the peak of the load.
    resetPeak();
    // The baseline which the parent subtracts from the later figures, so it has to be read before
    // the open is triggered.
    printKb("before", statusKb("VmRSS"));
    f.dialogs.expectOpen(path);
    f.dialogs.expectMessage(TModalResult::Ok); // taken only when the load is refused
    QElapsedTimer timer;
    timer.start();
    f.form->FileOpen->trigger();
    // The timer is still running here, so the seconds cover both the load and the first paint of
    // the text.
    paint(f.form->Memo1->viewport());
    std::printf("seconds: %.3f\n", double(timer.nsecsElapsed()) / 1e9);
    printKb("peak", statusKb("VmHWM"));
    printKb("shown", statusKb("VmRSS"));
    // The page keeps a copy when another is shown; back on it, both may hold the text.
    f.clickTab(1);
    paint(f.form->Memo1->viewport());
    f.clickTab(0);
    paint(f.form->Memo1->viewport());
    printKb("switched", statusKb("VmRSS"));
    const std::vector<QString> messages = f.dialogs.messageTexts();
    // Any message counts as a failed load, and so does a first page that has another path. The
    // parent uses the other figures only if this is 1.
    std::printf("loaded: %d\n", messages.empty() && Pages[0].Path == path ? 1 : 0);
    // This line is for a person reading the output: runChild drops it unless the message starts
    // with a number.
    if (!messages.empty())
        std::printf("refused: %s\n", qPrintable(messages.back()));
    f.dialogs.clear();
    return 0;
}

// Starts the running executable again and parses its standard output. A child that prints nothing
// gives an empty map, which the callers treat as a skipped case.
std::map<std::string, double> runChild(const QStringList &arguments)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // Waits up to 600000 ms, which is ten minutes.
    child.waitForFinished(600000);
    std::map<std::string, double> values;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        bool number = false;
        // Takes the first word after the colon: "VmRSS: 51200 kB" gives 51200 under the key VmRSS,
        // and the unit is ignored.
        const double value = line.mid(colon + 1).trimmed().split(' ').value(0).toDouble(&number);
        // A line without a colon has colon at -1 and is left out, as is the empty piece after the
        // last line break.
        if (colon > 0 && number)
            values[line.left(colon).toStdString()] = value;
    }
    return values;
}

namespace {

// Gives -1 for a missing key. No real size or count is negative, so callers can test for a missing
// figure and a bad one together.
double valueOf(const std::map<std::string, double> &values, const std::string &key)
{
    const auto found = values.find(key);
    return found == values.end() ? -1 : found->second;
}

void memoryRow(Results &results,
               const std::string &name,
               const std::string &size,
               double value,
               Unit unit,
               const std::string &detail,
               std::optional<Target> target)
{
    Row row;
    row.name = name;
    row.size = size;
    row.value = value;
    row.unit = unit;
    row.detail = detail;
    // A row without a target is printed when added but stays out of the summary.
    row.target = std::move(target);
    results.add(std::move(row));
}

void memorySkipped(Results &results,
                   const std::string &name,
                   const std::string &size,
                   const Target &target)
{
    // Printed here because Results::skipped only stores the row.
    std::printf("%-28s %-11s skipped: the editing area does not take the text\n",
                name.c_str(),
                size.c_str());
    results.skipped(name, size, target);
}

// Bytes held per byte of text, from the resident size with the text shown and after a
// switch away and back, at two sizes: the slope is what each byte costs, the rest is
// what the editor holds whatever the text.
void heldMemory(Results &results,
                const TempFolder &folder,
                const std::vector<std::size_t> &candidates,
                bool targets)
{
    const Target target{"<= 1.2 B/B + constant", 1.2};
    std::vector<std::size_t> sizes;
    // The candidates must be in ascending order, since the first and last that fit are used as the
    // smallest and the largest.
    for (const std::size_t size : candidates) {
        if (fits(size))
            sizes.push_back(size);
    }
    const std::string range = sizes.size() < 2
                                  ? sizeName(candidates.front()) + ".."
                                  : sizeName(sizes.front()) + ".." + sizeName(sizes.back());
    // A slope needs two different sizes, so with fewer both rows are reported as skipped.
    if (sizes.size() < 2) {
        for (const char *name : {"memory held: shown", "memory held: after switch"})
            memorySkipped(results, name, range, target);
        return;
    }
    std::map<std::size_t, std::map<std::string, double>> measured;
    // Only the two ends are measured. A middle candidate matters when the largest does not fit and
    // it becomes the upper end.
    for (const std::size_t size : {sizes.front(), sizes.back()}) {
        const std::string path = folder.path("held.txt");
        writeText(path, TextKind::Log, size);
        measured[size] = runChild({QStringLiteral("--load"), QString::fromStdString(path)});
        removeFile(path);
    }
    const auto &small = measured[sizes.front()];
    const auto &large = measured[sizes.back()];
    for (const auto &[name, key] : {std::pair{"memory held: shown", "shown"},
                                    std::pair{"memory held: after switch", "switched"}}) {
        // Growth over the same child's own baseline, turned from kB into bytes.
        const auto held = [&](const std::map<std::string, double> &m) {
            return (valueOf(m, key) - valueOf(m, "before")) * 1024;
        };
        if (valueOf(small, "loaded") != 1 || valueOf(large, "loaded") != 1) {
            memorySkipped(results, name, range, target);
            continue;
        }
        // If 10 MB of text holds 15 MB and 100 MB holds 114 MB, the slope is 99 / 90 = 1.1 B/B and
        // the constant is 15 - 11 = 4 MB. Only the slope is held against the target; the constant
        // goes into the detail.
        const double slope = (held(large) - held(small)) / double(sizes.back() - sizes.front());
        const double constant = held(small) - slope * double(sizes.front());
        memoryRow(results,
                  name,
                  range,
                  slope,
                  Unit::BytesPerByte,
                  "+ " + formatValue(constant / 1e6, Unit::MB),
                  targets ? std::optional(target) : std::nullopt);
    }
}

// A file of nothing but line breaks: the most lines a file of its size can have.
void lineBreaksLoad(Results &results, const TempFolder &folder, std::size_t size, bool targets)
{
    const std::string label = sizeName(size) + " LF";
    const Target fast{"< 1 s", 1000};
    const Target small{"< 3 B/B peak", 3};
    const std::string path = folder.path("breaks.txt");
    if (!fits(2 * size)) { // every LF becomes CR LF
        memorySkipped(results, "load of line breaks", label, fast);
        memorySkipped(results, "load of line breaks: memory", label, small);
        return;
    }
    writeText(path, TextKind::LineBreaks, size);
    const auto m = runChild({QStringLiteral("--load"), QString::fromStdString(path)});
    removeFile(path);
    // loadMode prints this after the seconds, peak and before lines, so once it is 1 the at()
    // calls below find their keys.
    if (valueOf(m, "loaded") != 1) {
        memorySkipped(results, "load of line breaks", label, fast);
        memorySkipped(results, "load of line breaks: memory", label, small);
        return;
    }
    Row row;
    row.name = "load of line breaks";
    row.size = label;
    // The row keeps the default unit, milliseconds, and the limit of 1000 is in that unit too.
    row.value = m.at("seconds") * 1000;
    row.detail = "until painted, in a fresh window";
    if (targets)
        row.target = fast;
    results.add(std::move(row));
    memoryRow(results,
              "load of line breaks: memory",
              label,
              (m.at("peak") - m.at("before")) * 1024 / double(size),
              Unit::BytesPerByte,
              "peak resident growth per byte of file",
              targets ? std::optional(small) : std::nullopt);
}

void eightPages(Results &results, std::size_t pageSize, bool target)
{
    const std::string label = "8 x " + sizeName(pageSize);
    const Target limit{"< 1100 MB resident", 1100};
    if (!fits(pageSize)) {
        memorySkipped(results, "eight pages: resident", label, limit);
        return;
    }
    // The size is passed as a whole number of MB, so pageSize should be a multiple of MB.
    const auto m = runChild({QStringLiteral("--memory"), QString::number(pageSize / MB)});
    // Missing figures come back as -1 and fail one of these tests, so a child that broke off is
    // skipped too.
    if (valueOf(m, "VmRSS") < 0 || valueOf(m, "refused") != 0) {
        memorySkipped(results, "eight pages: resident", label, limit);
        return;
    }
    // The peak is shown for information, without a target; the limit applies to the resident size
    // after all pages are loaded.
    memoryRow(results, "eight pages: peak", label, m.at("VmHWM") * 1024 / 1e6, Unit::MB, {}, {});
    memoryRow(results,
              "eight pages: resident",
              label,
              m.at("VmRSS") * 1024 / 1e6,
              Unit::MB,
              {},
              target ? std::optional(limit) : std::nullopt);
}
} // namespace

void runMemory(Results &results, const TempFolder &folder, bool smoke)
{
    std::printf("\nMemory, each in a fresh process:\n");
    // A smoke run passes no targets, so its measured rows are not judged; a case that is skipped
    // still enters the summary with its target.
    if (smoke) {
        heldMemory(results, folder, {MB, 2 * MB}, false);
        lineBreaksLoad(results, folder, MiB, false);
        eightPages(results, MB, false);
    } else {
        heldMemory(results, folder, {10 * MB, 50 * MB, 100 * MB}, true);
        lineBreaksLoad(results, folder, 64 * MiB, true);
        eightPages(results, 10 * MB, false);
        eightPages(results, 100 * MB, true);
    }
}
