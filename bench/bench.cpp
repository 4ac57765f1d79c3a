// SPDX-License-Identifier: MIT
// What loading, switching, saving, typing and starting cost, each beside the floor that
// bounds it, measured in one run so that the ratios hold on a noisy machine.
//
//   quillora_bench            every size (1, 10, 50 MB and the editing area's capacity)
//   quillora_bench --smoke    the smallest size once: proves the instrument works
//   quillora_bench --memory   peak memory with eight pages of 10 MB (run as a child)
//   quillora_bench --load F   time and peak memory of opening file F in a fresh window
//
// "At rest" is the CPU time the process uses while nobody touches it, with the caret at the
// end of the text: the caret's blink must cost no more than the pixels it changes.

#include "aboutform.h"
#include "application.h"
#include "bytemapping.h"
#include "fixtures.h"
#include "mainform.h"
#include "memo.h"
#include "pagetable.h"
#include "tabset.h"
#include "textfile.h"
#include "textstore.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t MB = 1000 * 1000;

struct Sample
{
    double median = 0;
    double low = 0;
    double high = 0;
};

// Runs body `repeats` times (setup before each, untimed) and returns milliseconds.
Sample measure(int repeats, const std::function<void()> &setup, const std::function<void()> &body)
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        if (setup)
            setup();
        QElapsedTimer timer;
        timer.start();
        body();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front(), times.back()};
}

// Log-like lines of 40 to 120 bytes, CR LF separated.
std::string logText(std::size_t size)
{
    std::mt19937 random(42);
    std::uniform_int_distribution<int> length(40, 120);
    std::uniform_int_distribution<int> letter(0, 61);
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string text;
    text.reserve(size + 200);
    int line = 0;
    while (text.size() < size) {
        text += "2026-12-18 10:" + std::to_string(10 + line % 50) + " INFO ";
        const int n = length(random) - 23;
        for (int i = 0; i < n; ++i)
            text += (i % 7 == 6) ? ' ' : alphabet[letter(random)];
        text += "\r\n";
        ++line;
    }
    text.resize(size);
    return text;
}

// The largest log-like text the editing area takes.
std::string capacityText()
{
    return logText(TMemo::Capacity);
}

void paint(QWidget *widget)
{
    QApplication::processEvents();
    widget->repaint();
}

struct Row
{
    std::string name;
    std::string size;
    Sample sample;
    double floor = 0; // 0: no floor
    std::string floorName;
};

std::vector<Row> rows;

void report(const std::string &name,
            const std::string &size,
            Sample s,
            double floor = 0,
            const std::string &floorName = {})
{
    rows.push_back({name, size, s, floor, floorName});
    std::printf("%-28s %8s %10.1f ms  [%8.1f .. %8.1f]",
                name.c_str(),
                size.c_str(),
                s.median,
                s.low,
                s.high);
    if (floor > 0)
        std::printf("  floor %9.1f ms (%s)  x%.2f", floor, floorName.c_str(), s.median / floor);
    std::printf("\n");
    std::fflush(stdout);
}

std::string sizeName(std::size_t bytes)
{
    if (bytes < MB)
        return std::to_string(bytes / 1000) + " kB";
    return std::to_string(bytes / MB) + " MB";
}

// Reads the file with read(2) into a buffer: the least any load must do.
void readFloor(const std::string &path, std::string &buffer)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::size_t used = 0;
    for (ssize_t got; (got = ::read(fd, buffer.data() + used, buffer.size() - used)) > 0;)
        used += std::size_t(got);
    ::close(fd);
}

void writeFloor(const std::string &path, const std::string &bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::size_t done = 0;
    for (ssize_t put;
         done < bytes.size() && (put = ::write(fd, bytes.data() + done, bytes.size() - done)) > 0;)
        done += std::size_t(put);
    ::fsync(fd);
    ::close(fd);
}

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Share of one core used while the event loop runs untouched for the given time.
double idleCpuShare(int milliseconds)
{
    QApplication::processEvents();
    const double before = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return (cpuSeconds() - before) / (double(wall.nsecsElapsed()) / 1e9);
}

int idleMilliseconds = 10000;

void reportAtRest(const std::string &name, const std::string &size)
{
    const double share = idleCpuShare(idleMilliseconds);
    std::printf("%-28s %8s %9.2f %% of a core over %d s idle  (target < 1 %%)\n",
                name.c_str(),
                size.c_str(),
                share * 100,
                idleMilliseconds / 1000);
    std::fflush(stdout);
}

void runSize(FormFixture &f,
             const TempFolder &folder,
             const std::string &label,
             const std::string &text,
             int repeats)
{
    TMainForm &form = *f.form;
    const std::string path = folder.write("in-" + label + ".txt", text);
    const std::string lf = [&] {
        std::string s = text;
        s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
        return s;
    }();

    // Floors.
    std::string buffer(text.size() + 1, '\0');
    const Sample read = measure(repeats, {}, [&] { readFloor(path, buffer); });
    report("floor: read(2)", label, read);
    const Sample convert = measure(repeats, {}, [&] { (void)TextFile::NormalizeLineBreaks(lf); });
    report("floor: line breaks (LF)", label, convert);
    QPlainTextEdit plain; // as the editing area is set up: long lines are not wrapped
    plain.setLineWrapMode(QPlainTextEdit::NoWrap);
    plain.setFont(form.Memo1->font());
    plain.resize(form.Memo1->size());
    plain.show();
    const QString shown = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const Sample setPlain = measure(
        repeats,
        [&] {
            plain.clear();
            paint(&plain);
        },
        [&] {
            plain.setPlainText(shown);
            paint(plain.viewport());
        });
    report("floor: setPlainText", label, setPlain);
    plain.clear();
    plain.hide();
    const std::string out = folder.path("out-" + label + ".txt");
    const Sample write = measure(repeats, {}, [&] { writeFloor(out, text); });
    report("floor: write(2)+fsync", label, write);

    // LoadPage, until painted.
    const Sample load = measure(
        repeats,
        [&] {
            f.dialogs.expectOpen(path);
            Pages[0].Modified = false;
        },
        [&] {
            form.FileOpen->trigger();
            paint(form.Memo1->viewport());
        });
    report("LoadPage", label, load, read.median + setPlain.median, "read + setPlainText");

    // Tab switch to an empty page and back.
    const Sample away = measure(repeats, {}, [&] {
        f.clickTab(1);
        paint(form.Memo1->viewport());
        f.clickTab(0);
        paint(form.Memo1->viewport());
    });
    report("switch away and back", label, away, setPlain.median, "setPlainText");

    // At rest with the caret at the end of the text, then again after some typing there.
    form.activateWindow();
    form.Memo1->setFocus();
    QTest::keyClick(form.Memo1, Qt::Key_End, Qt::ControlModifier);
    paint(form.Memo1->viewport());
    reportAtRest("at rest", label);
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(form.Memo1, Qt::Key_Y);
    paint(form.Memo1->viewport());
    reportAtRest("at rest after 20 keys", label);

    // One keystroke into the page holding the text.
    const Sample key = measure(repeats * 4, {}, [&] {
        QTest::keyClick(form.Memo1, Qt::Key_X);
        paint(form.Memo1->viewport());
    });
    report("keystroke", label, key);

    // SavePage of the current page, then of a page that is not current.
    Pages[0].Path = out;
    const Sample saveCurrent = measure(
        repeats, [&] { Pages[0].Modified = true; }, [&] { form.FileSave->trigger(); });
    report("SavePage (current)", label, saveCurrent, write.median, "write+fsync");

    f.clickTab(1);
    const Sample saveOther = measure(
        repeats,
        [&] {
            Pages[0].Modified = true;
            f.dialogs.expectMessage(TModalResult::Yes);
        },
        [&] {
            bool canClose = false;
            form.FormCloseQuery(canClose);
        });
    report("SavePage (not current)", label, saveOther, write.median, "write+fsync");
    f.clickTab(0);
    form.Memo1->SetText({});
    Pages[0].Lines->Clear();
}

// The text store alone, under what the view will ask of it: a load from read(2) blocks
// with the line-break conversion, a copy (a tab switch), a keystroke into shared chunks,
// a line lookup.
void runStore(const TempFolder &folder,
              const std::string &label,
              const std::string &lf,
              int repeats)
{
    const std::string path = folder.write("store-" + label + ".txt", lf);
    std::string buffer(lf.size() + 1, '\0');
    const Sample read = measure(repeats, {}, [&] { readFloor(path, buffer); });
    const Sample convert = measure(repeats, {}, [&] { (void)TextFile::NormalizeLineBreaks(lf); });

    TextStore store;
    const Sample build = measure(repeats, {}, [&] {
        TextStoreBuilder builder(TextStoreBuilder::LineBreaks::Convert);
        std::vector<char> block(1 << 20);
        const int fd = ::open(path.c_str(), O_RDONLY);
        for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0;)
            builder.add(std::string_view(block.data(), std::size_t(got)));
        ::close(fd);
        store = builder.take();
    });
    report("store: build from blocks",
           label,
           build,
           read.median + convert.median,
           "read + line breaks");

    TextStore copy;
    const Sample copying = measure(repeats, {}, [&] {
        for (int i = 0; i < 1000; ++i)
            copy = store;
    });
    report("store: 1000 copies", label, copying);

    // Each keystroke follows a copy, so it always lands in a shared chunk.
    std::size_t at = store.size() / 2;
    const Sample key = measure(repeats, {}, [&] {
        for (int i = 0; i < 1000; ++i) {
            copy = store;
            store.replace(at++, 0, "x");
        }
    });
    report("store: 1000 copy+keystroke", label, key);

    std::mt19937 random(7);
    const Sample lookup = measure(repeats, {}, [&] {
        for (int i = 0; i < 1000; ++i)
            (void)store.lineStart(random() % store.lineCount());
    });
    report("store: 1000 line lookups", label, lookup);
    std::printf("%-28s %8s %10.3f bytes per byte\n",
                "store: memory",
                label.c_str(),
                double(store.memoryUsed()) / double(store.size()));
}

int memoryMode()
{
    FormFixture f;
    const TempFolder folder;
    const std::string path = folder.write("ten.txt", logText(10 * MB));
    for (int i = 0; i < int(PageCount); ++i) {
        if (i > 0) {
            f.form->FileNew->trigger();
            f.clickTab(i);
        }
        f.dialogs.expectOpen(path);
        f.form->FileOpen->trigger();
        paint(f.form->Memo1->viewport());
    }
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM") || line.starts_with("VmRSS"))
            std::printf("%s\n", line.c_str());
    }
    return 0;
}

std::string peakMemory()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM"))
            return line.substr(line.find_first_not_of(" \t", 6));
    }
    return "?";
}

int loadMode(const std::string &path)
{
    FormFixture f;
    paint(f.form->Memo1->viewport());
    std::printf("before: peak %s\n", peakMemory().c_str());
    f.dialogs.expectOpen(path);
    f.dialogs.expectMessage(TModalResult::Ok); // taken only when the load is refused
    QElapsedTimer timer;
    timer.start();
    f.form->FileOpen->trigger();
    paint(f.form->Memo1->viewport());
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const std::vector<QString> messages = f.dialogs.messageTexts();
    std::printf("%s: %.2f s, peak %s, %zu lines%s%s\n",
                path.c_str(),
                seconds,
                peakMemory().c_str(),
                f.form->Memo1->document().store().lineCount(),
                messages.empty() ? "" : ", refused: ",
                messages.empty() ? "" : qPrintable(messages.back()));
    f.dialogs.clear();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QLatin1String("--memory")))
        return memoryMode();
    if (const qsizetype load = args.indexOf(QLatin1String("--load")); load >= 0) {
        if (load + 1 >= args.size())
            return 2;
        return loadMode(args.at(load + 1).toStdString());
    }
    const bool smoke = args.contains(QLatin1String("--smoke"));
    if (smoke)
        idleMilliseconds = 1000;

    std::printf("%-28s %8s %13s  %-22s\n", "case", "size", "median", "[fastest .. slowest]");
    const Sample startup = measure(smoke ? 1 : 5, {}, [] {
        FormFixture f;
        QApplication::processEvents();
    });
    report("start-up until painted", "-", startup);

    FormFixture f;
    f.form->FileNew->trigger();
    const TempFolder folder;
    std::vector<std::size_t> sizes{1 * MB};
    if (!smoke)
        sizes.insert(sizes.end(), {10 * MB, 50 * MB});
    for (const std::size_t size : sizes) {
        const int repeats = smoke ? 1 : size <= 10 * MB ? 5 : 3;
        const std::string text = logText(size);
        runSize(f, folder, sizeName(size), text, repeats);
        std::string lf = text;
        lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
        runStore(folder, sizeName(size), lf, repeats);
    }
    if (!smoke)
        runSize(f, folder, "capacity", capacityText(), 3);
    runSize(f, folder, "1 MB line", std::string(MB, 'w'), smoke ? 1 : 3);
    if (!f.dialogs.problems().isEmpty()) {
        std::printf("the run went wrong: %s\n", qPrintable(f.dialogs.problems()));
        return 1;
    }

    if (!smoke) {
        std::printf("\nGrowth from 1 MB to 50 MB, per MB:\n");
        std::map<std::string, std::map<std::string, double>> byCase;
        for (const Row &row : rows)
            byCase[row.name][row.size] = row.sample.median;
        for (const auto &[name, bySize] : byCase) {
            if (bySize.count("1 MB") && bySize.count("50 MB"))
                std::printf("  %-28s %8.2f ms/MB\n",
                            name.c_str(),
                            (bySize.at("50 MB") - bySize.at("1 MB")) / 49.0);
        }
        std::printf("\nPeak memory, eight pages of 10 MB each:\n");
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory")});
        child.waitForFinished(600000);
        std::printf("%s", child.readAllStandardOutput().constData());
    }
    return 0;
}
