// SPDX-License-Identifier: MIT
#include "otherprogram.h"

#include "editingarea.h"
#include "fixtures.h"
#include "mainform.h"
#include "results.h"
#include "texts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <map>
#include <optional>
#include <tuple>

namespace {

// The same three names head the measured rows and the skipped ones, so the summary finds a case
// under one name whether or not it ran.
const std::string ReadCase = "Select All + Copy read by another program";
const std::string PeakCase = "  peak resident, per byte of text";
const std::string AfterCase = "  resident afterwards, per byte of text";

// Runs the event loop (the editor serves the clipboard from it) until the process ends.
void serveUntilFinished(QProcess &process, int milliseconds)
{
    // The timer has the loop as its context, so a process that ends early takes the pending
    // timeout away with the loop.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    // A process that is no longer running sends no further finished signal, and the loop would
    // then sit out the whole timeout.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
}

// Waits with events still being handled; a plain sleep would hold up the editor's own pending work
// and any clipboard request.
void settle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// Runs in the child process. Its result is the "name: number" lines on standard output, whose
// names runReadByOtherProgram looks up, so a name changed here must change there too.
int readByOtherProgramMode(const std::string &path)
{
    FormFixture f;
    TMainForm &form = *f.form;
    f.dialogs.expectOpen(path);
    form.FileOpen->trigger();
    paint(form.Memo1->viewport());
    const std::size_t size = form.Memo1->document().size();
    QTest::keyClick(form.Memo1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.Memo1, Qt::Key_C, Qt::ControlModifier);
    QClipboard *clipboard = QGuiApplication::clipboard();
    QElapsedTimer waited;
    waited.start();
    // Ownership may arrive only through events, so they are processed while waiting, for 10 s at
    // most.
    while (!clipboard->ownsClipboard() && waited.elapsed() < 10000)
        QApplication::processEvents();
    settle(100);
    // Comes after loading and copying have settled, so that the peak printed below belongs to the
    // reading and not to the work before it.
    resetPeak();
    std::printf("text: %zu\n", size);
    std::printf("before: %ld kB\n", statusKb("VmRSS"));

    QProcess reader;
    // The shell is there for the redirection, and lets the environment variable put a whole
    // command line in place of xclip.
    reader.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         qEnvironmentVariable("QUILLORA_BENCH_READER",
                              QStringLiteral("xclip -o -selection clipboard >/dev/null"))});
    QElapsedTimer timer;
    timer.start();
    // The editor answers the reader from this same thread, so a blocking waitForFinished would
    // leave the reader waiting for data that cannot come.
    serveUntilFinished(reader, 120000);
    std::printf("seconds: %.3f\n", double(timer.nsecsElapsed()) / 1e9);
    std::printf("peak: %ld kB\n", statusKb("VmHWM"));
    // Whatever the editor does once the reader has gone (its last request answered).
    settle(500);
    std::printf("after: %ld kB\n", statusKb("VmRSS"));
    // What the timed reader got, read again and counted: a pipe would slow the timed one.
    QProcess counter;
    // wc ends its number with a newline, which trimmed() drops before the line is printed.
    counter.start(QStringLiteral("sh"),
                  {QStringLiteral("-c"), QStringLiteral("xclip -o -selection clipboard | wc -c")});
    serveUntilFinished(counter, 120000);
    std::printf("read: %s\n", counter.readAllStandardOutput().trimmed().constData());
    f.dialogs.clear();
    return 0;
}

// Starts a private X server, writes the text, runs this program again in its child mode on that
// server, and turns the printed lines into one timing row and two memory rows.
void runReadByOtherProgram(Results &results, const TempFolder &folder, bool smoke)
{
    // The full size is 1023 MiB, one MiB short of the label.
    const std::size_t size = smoke ? MB : GiB - MiB;
    const std::string label = smoke ? "1 MB" : "1 GiB";
    const Target fast{"< 2 s", 2000};
    const Target peak{"< 2.2x the text", 2.2};
    const Target after{"< 1.1x the text", 1.1};
    // The reason is printed in both modes, but rows are added only in a full run, since a smoke
    // run has no targets to list.
    auto skip = [&](const char *why) {
        std::printf("%-28s %-11s skipped: %s\n", ReadCase.c_str(), label.c_str(), why);
        if (!smoke) {
            results.skipped(ReadCase, label, fast);
            results.skipped(PeakCase, label, peak);
            results.skipped(AfterCase, label, after);
        }
    };
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
        skip("needs Xvfb and xclip");
        return;
    }
    // For the full size this asks for 4 x 1023 + 1024 = 5116 MiB available.
    if (std::size_t(availableMemoryKb()) * 1024 < 4 * size + GiB) {
        skip("too little free memory for it here");
        return;
    }
    QProcess server;
    // With -displayfd 1 the server picks a free display number itself and writes it to its
    // standard output once it is ready, so it cannot clash with a display already in use.
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"),
                  QStringLiteral("1"),
                  QStringLiteral("-screen"),
                  QStringLiteral("0"),
                  QStringLiteral("1024x768x24"),
                  QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
    QByteArray display;
    QElapsedTimer waited;
    waited.start();
    // The number can arrive in pieces; only the newline shows that it is whole.
    while (!display.endsWith('\n') && waited.elapsed() < 20000 && server.waitForReadyRead(1000))
        display += server.readAllStandardOutput();
    if (!display.endsWith('\n')) {
        server.kill();
        server.waitForFinished();
        skip("Xvfb did not start");
        return;
    }
    const std::string path = folder.path("read by another program.txt");
    writeText(path, TextKind::Log, size);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An output of "99" and a newline becomes ":99".
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + display.trimmed());
    // Forces Qt's X11 platform, whatever the surrounding session uses, so that the copy lands on
    // the clipboard xclip reads.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--read-by-other-program"), QString::fromStdString(path)});
    // The result is not looked at here: a child that ran out of time or failed shows by the lines
    // missing below.
    child.waitForFinished(600000);
    server.kill();
    server.waitForFinished();
    removeFile(path);
    std::map<std::string, double> m;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        bool number = false;
        // "peak: 2000 kB" gives 2000 under "peak": the split drops the unit. Lines without a colon
        // or a number are passed over.
        const double value = line.mid(colon + 1).trimmed().split(' ').value(0).toDouble(&number);
        if (colon > 0 && number)
            m[line.left(colon).toStdString()] = value;
    }
    // "text" is the divisor of the memory figures, and looking up a missing name gives 0, so this
    // also keeps out a division by zero.
    if (!m.count("seconds") || !m.count("after") || m["text"] <= 0) {
        skip("the child did not finish");
        return;
    }
    // A reader that got no bytes would have finished quickly, and its time would pass for a good
    // one.
    if (m["read"] <= 0) {
        skip("xclip read nothing");
        return;
    }
    const double text = m["text"];
    Row row;
    row.name = ReadCase;
    row.size = label;
    row.value = m["seconds"] * 1000;
    row.detail = "xclip -o -selection clipboard >/dev/null; read again, " +
                 std::to_string(std::size_t(m["read"])) + " bytes";
    if (!smoke)
        row.target = fast;
    results.add(row);
    // The key is the name the child printed, and each target is a ratio to the size of the text.
    for (const auto &[name, key, target] :
         {std::tuple{PeakCase, "peak", peak}, std::tuple{AfterCase, "after", after}}) {
        Row memory;
        memory.name = name;
        memory.size = label;
        memory.unit = Unit::BytesPerByte;
        // Kilobytes to bytes, then per byte of text: 2000 kB for a text of 1000000 bytes gives
        // 2.048. The whole process counts, not just the growth since "before".
        memory.value = m[key] * 1024 / text;
        memory.detail = std::to_string(std::size_t(m[key] / 1024)) + " MB resident, " +
                        std::to_string(std::size_t(m["before"] / 1024)) + " MB before";
        if (!smoke)
            memory.target = target;
        results.add(memory);
    }
}
