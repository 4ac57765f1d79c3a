// SPDX-License-Identifier: MIT
// What loading, switching, saving, typing, moving and starting cost, each beside the floor
// that bounds it or the target it must meet, measured in one run so that the ratios hold on
// a noisy machine. Only what every editing area offers is used (the window's commands, keys
// and clicks, the scroll bars, the text as a store), so the same cases measure any of them.
//
//   quillora_bench            every size; a text the editing area does not take is skipped
//   quillora_bench --smoke    the smallest sizes once: proves the instrument works
//   quillora_bench --memory [MB]  resident memory with eight pages of MB each (default 10)
//   quillora_bench --load F   time and memory of opening file F in a fresh window
//   quillora_bench --startup  start-up times of fresh windows in this process (a child mode)
//   quillora_bench --other-program [--smoke]  only xclip reading what the editor copied
//   quillora_bench --read-by-other-program F  its child mode, on an X server
//   quillora_bench --reader   what a screen reader's questions cost, and what it adds to a key
//
// "At rest" is the CPU time the process uses while nobody touches it, with the caret at the
// end of the text: the caret's blink must cost no more than the pixels it changes.

#include "closer.h"
#include "editingarea.h"
#include "editoraccessible.h"
#include "fixtures.h"
#include "linebreaks.h"
#include "mainform.h"
#include "memo.h"
#include "memory.h"
#include "otherprogram.h"
#include "pagetable.h"
#include "results.h"
#include "stringlist.h"
#include "tabset.h"
#include "textfile.h"
#include "texts.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

Results results;
int idleMilliseconds = 10000;

// Start-up until painted when the editing area was a QPlainTextEdit, on the machine the
// README's figures come from; noise on that machine reaches about a fifth. Each of five
// fresh processes starts the window this many times; the target holds for the median of
// them all.
constexpr double StartupToday = 3.3;
constexpr int StartupsAProcess = 11;

const std::string LoadCase = "LoadPage";
const std::string SwitchCase = "switch away and back";
const std::string AtRestCase = "at rest";
const std::string AtRestTypedCase = "at rest after 20 keys";
const std::string KeyEndCase = "keystroke at the end";
const std::string KeyMiddleCase = "keystroke in the middle";
const std::string CtrlEndCase = "Ctrl+End";
const std::string PageDownCase = "PgDn";
const std::string JumpCase = "scroll bar to the middle";
const std::string CopyCase = "Select All + Copy";
const std::string PasteCase = "paste";
const std::string SaveCase = "SavePage (current)";
const std::string SaveOtherCase = "SavePage (not current)";
const std::string DeleteAllCase = "Select All + Delete";
const std::string UndoAllCase = "Undo of it";
const std::string RedoAllCase = "Redo of it";
const std::string HistoryMemoryCase = "resident after those";

const std::vector<std::string> TextCases{LoadCase,
                                         SwitchCase,
                                         AtRestCase,
                                         AtRestTypedCase,
                                         KeyEndCase,
                                         CtrlEndCase,
                                         PageDownCase,
                                         JumpCase,
                                         KeyMiddleCase,
                                         CopyCase,
                                         PasteCase,
                                         SaveCase,
                                         SaveOtherCase,
                                         DeleteAllCase,
                                         UndoAllCase,
                                         RedoAllCase,
                                         HistoryMemoryCase};

struct TextCase
{
    std::string label = {};
    TextKind kind = TextKind::Log;
    std::size_t size = 0;
    int repeats = 1;
    bool reference = false; // also the floors of the line-break rule and of QPlainTextEdit
    bool atRest = false;
    bool copy = false;
    bool paste = false;
    bool store = false;
};

std::optional<Target> targetFor(const std::string &name, const TextCase &text)
{
    const Target frame{"< 16 ms", 16};
    if (name == LoadCase && text.kind == TextKind::Log && text.size >= 10 * MB) {
        if (text.label == "100 MB")
            return Target{"<= 2x floor, < 0.5 s", 500, 2};
        if (text.label == "1 GiB")
            return Target{"<= 2x floor, < 5 s", 5000, 2};
        return Target{"<= 2x floor", 0, 2};
    }
    if (name == SwitchCase)
        return Target{"< 16 ms", 16, 0, true};
    if (name == SaveCase)
        return Target{"<= 1.3x floor", 0, 1.3, true};
    if ((name == AtRestCase || name == AtRestTypedCase) && text.atRest)
        return Target{"< 1 % of a core", 1, 0, true};
    if (name == KeyMiddleCase && (text.label == "1 GiB" || text.label == "100 MB line"))
        return frame;
    if (name == KeyEndCase && text.label == "1 MB line")
        return frame;
    if ((name == KeyEndCase || name == KeyMiddleCase) && text.kind == TextKind::ZeroWidthLine)
        return frame;
    if ((name == CtrlEndCase || name == PageDownCase || name == JumpCase) && text.label == "1 GiB")
        return frame;
    if (name == CopyCase && text.copy && text.label == "100 MB")
        return Target{"< 1 s", 1000};
    if (name == PasteCase && text.paste && text.label == "10 MB")
        return Target{"< 0.2 s", 200};
    if ((name == DeleteAllCase || name == UndoAllCase || name == RedoAllCase) &&
        text.label == "1 GiB")
        return Target{"< 50 ms", 50};
    if (name == HistoryMemoryCase && text.label == "1 GiB")
        return Target{"< 5 % more", 5};
    return std::nullopt;
}

void skipText(const TextCase &text, const std::string &why)
{
    std::printf("%-28s %-11s skipped: %s\n", "(every case)", text.label.c_str(), why.c_str());
    std::fflush(stdout);
    for (const std::string &name : TextCases) {
        if (const std::optional<Target> target = targetFor(name, text))
            results.skipped(name, text.label, *target);
    }
}

void press(TMainForm &form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(form.Memo1, key, modifiers);
    paint(form.Memo1->viewport());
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

void reportAtRest(const std::string &name, const TextCase &text)
{
    Row row;
    row.name = name;
    row.size = text.label;
    row.unit = Unit::Percent;
    row.value = idleCpuShare(idleMilliseconds) * 100;
    row.detail = "of a core over " + std::to_string(idleMilliseconds / 1000) + " s idle";
    row.target = targetFor(name, text);
    results.add(std::move(row));
}

// The caret in the middle of the text, by the scroll bars and a click, as a user would
// put it there.
void caretToMiddle(TMainForm &form, bool acrossTheLine)
{
    QWidget *viewport = form.Memo1->viewport();
    press(form, Qt::Key_Home, Qt::ControlModifier);
    QScrollBar *down = form.Memo1->verticalScrollBar();
    down->setValue(down->maximum() / 2);
    paint(viewport);
    if (acrossTheLine) {
        QScrollBar *across = form.Memo1->horizontalScrollBar();
        across->setValue(across->maximum() / 2);
        paint(viewport);
    }
    QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->rect().center());
    paint(viewport);
}

bool clipboardHoldsText()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

void runCopy(FormFixture &f, const TextCase &text, std::size_t bytes)
{
    TMainForm &form = *f.form;
    QClipboard *clipboard = QGuiApplication::clipboard();
    const Sample copy = measure(
        text.repeats,
        [&] {
            clipboard->clear();
            press(form, Qt::Key_Home, Qt::ControlModifier);
        },
        [&] {
            QTest::keyClick(form.Memo1, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(form.Memo1, Qt::Key_C, Qt::ControlModifier);
            QElapsedTimer waited;
            waited.start();
            while (!clipboardHoldsText() && waited.elapsed() < 60000)
                QApplication::processEvents();
        });
    results.timing(CopyCase, text.label, copy, targetFor(CopyCase, text));
    // Most of it, whatever the editing area makes of line breaks on the clipboard.
    if (!clipboardHoldsText() || std::size_t(clipboard->mimeData()->text().size()) < bytes * 9 / 10)
        std::printf("  the clipboard does not hold the text\n");
    clipboard->clear();
    press(form, Qt::Key_End, Qt::ControlModifier);
}

// Deleting the whole text, then undoing and redoing it, each until painted: the history
// shares the text's chunks, so none of them copies the text, and the resident size after
// them is what it was before.
void runDeleteAll(FormFixture &f, const TextCase &text)
{
    TMainForm &form = *f.form;
    const std::size_t size = form.Memo1->document().size();
    const long before = statusKb("VmRSS");
    auto shown = [&] {
        return form.Memo1->document().size() == size;
    };
    const Sample remove = measure(
        3,
        [&] {
            if (!shown())
                press(form, Qt::Key_Z, Qt::ControlModifier);
            press(form, Qt::Key_A, Qt::ControlModifier);
        },
        [&] { press(form, Qt::Key_Delete); });
    const Sample undo = measure(
        3,
        [&] {
            if (shown()) {
                press(form, Qt::Key_A, Qt::ControlModifier);
                press(form, Qt::Key_Delete);
            }
        },
        [&] { press(form, Qt::Key_Z, Qt::ControlModifier); });
    const Sample redo = measure(
        3,
        [&] {
            if (!shown())
                press(form, Qt::Key_Z, Qt::ControlModifier);
        },
        [&] { press(form, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); });
    press(form, Qt::Key_Z, Qt::ControlModifier);
    const long after = statusKb("VmRSS");
    results.timing(DeleteAllCase, text.label, remove, targetFor(DeleteAllCase, text));
    results.timing(UndoAllCase, text.label, undo, targetFor(UndoAllCase, text));
    results.timing(RedoAllCase, text.label, redo, targetFor(RedoAllCase, text));
    if (!shown())
        std::printf("  undo did not give the text back\n");
    if (before > 0 && after > 0) {
        Row row;
        row.name = HistoryMemoryCase;
        row.size = text.label;
        row.unit = Unit::Percent;
        row.value = double(after - before) * 100 / double(before);
        row.detail = "resident growth, " + std::to_string(before / 1024) + " MB before";
        row.target = targetFor(HistoryMemoryCase, text);
        results.add(std::move(row));
    }
}

void runPaste(FormFixture &f, const TextCase &text, const std::string &bytes)
{
    TMainForm &form = *f.form;
    QString lf = shownText(bytes);
    QGuiApplication::clipboard()->setText(lf);
    lf.clear();
    QApplication::processEvents();
    const Sample paste = measure(
        text.repeats,
        [&] {
            setMemoText(*form.Memo1, {});
            paint(form.Memo1->viewport());
        },
        [&] { press(form, Qt::Key_V, Qt::ControlModifier); });
    results.timing(PasteCase, text.label, paste, targetFor(PasteCase, text));
    if (memoTextOf(*form.Memo1) != bytes)
        std::printf("  the paste did not give the text\n");
    QGuiApplication::clipboard()->clear();
}

// Every case on one text, in the first page, with the second page empty.
void runText(FormFixture &f, const TempFolder &folder, const TextCase &t)
{
    TMainForm &form = *f.form;
    QWidget *viewport = form.Memo1->viewport();
    if (t.size > TMemo::Capacity) {
        skipText(t,
                 std::to_string(t.size) + " bytes, above the editing area's capacity of " +
                     std::to_string(TMemo::Capacity));
        return;
    }
    const std::string path = folder.path("in " + t.label + ".txt");
    const std::string out = folder.path("out " + t.label + ".txt");
    if (freeDiskBytes(folder.path({})) < 3 * t.size + GiB ||
        std::size_t(availableMemoryKb()) * 1024 < 6 * t.size + GiB) {
        skipText(t, "too little free disk or memory for it here");
        return;
    }
    writeText(path, t.kind, t.size);
    std::string text = readFile(path);
    const std::string &label = t.label;
    const int repeats = t.repeats;

    // Floors.
    std::string buffer(text.size() + 1, '\0');
    const Sample read = measure(repeats, {}, [&] { readFloor(path, buffer); });
    results.timing("floor: read(2)", label, read);
    buffer = {};
    TextStore store;
    const Sample convert = measure(
        repeats, [&] { store = {}; }, [&] { store = readIntoStore(path); });
    store = {};
    results.timing("floor: read + line breaks", label, convert);
    if (t.reference) {
        std::string lf = text;
        lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
        results.timing("floor: line breaks (LF)", label, measure(repeats, {}, [&] {
                           (void)NormalizeLineBreaks(lf);
                       }));
        QPlainTextEdit plain; // set up as the editing area is: long lines are not wrapped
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
        results.timing("floor: setPlainText", label, setPlain);
    }
    // LoadPage, until painted.
    const std::size_t messages = f.dialogs.messageTexts().size();
    const Sample load = measure(
        repeats,
        [&] {
            f.dialogs.expectOpen(path);
            Pages[0].Modified = false;
        },
        [&] {
            form.FileOpen->trigger();
            paint(viewport);
        });
    if (f.dialogs.messageTexts().size() > messages || Pages[0].Path != path) {
        const std::vector<QString> shown = f.dialogs.messageTexts();
        const QString message =
            shown.size() > messages ? shown.back() : QStringLiteral("no message");
        f.dialogs.clear();
        removeFile(path);
        removeFile(out);
        skipText(t, "refused by the editing area: " + message.toStdString());
        return;
    }
    results.timing(
        LoadCase, label, load, targetFor(LoadCase, t), convert.median, "read + line breaks");

    // A switch to an empty page and back.
    const Sample away = measure(repeats, {}, [&] {
        f.clickTab(1);
        paint(viewport);
        f.clickTab(0);
        paint(viewport);
    });
    results.timing(SwitchCase, label, away, targetFor(SwitchCase, t));

    // At rest with the caret at the end of the text, then again after some typing there.
    form.activateWindow();
    form.Memo1->setFocus();
    press(form, Qt::Key_End, Qt::ControlModifier);
    if (t.atRest) {
        reportAtRest(AtRestCase, t);
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(form.Memo1, Qt::Key_Y);
        paint(viewport);
        reportAtRest(AtRestTypedCase, t);
    }

    // Typing and moving, each until painted.
    const int keys = repeats * 4;
    const int moves = std::max(3, repeats);
    results.timing(KeyEndCase,
                   label,
                   measure(keys, {}, [&] { press(form, Qt::Key_X); }),
                   targetFor(KeyEndCase, t));
    results.timing(CtrlEndCase,
                   label,
                   measure(
                       moves,
                       [&] { press(form, Qt::Key_Home, Qt::ControlModifier); },
                       [&] { press(form, Qt::Key_End, Qt::ControlModifier); }),
                   targetFor(CtrlEndCase, t));
    press(form, Qt::Key_Home, Qt::ControlModifier);
    results.timing(PageDownCase,
                   label,
                   measure(moves, {}, [&] { press(form, Qt::Key_PageDown); }),
                   targetFor(PageDownCase, t));
    QScrollBar *down = form.Memo1->verticalScrollBar();
    results.timing(JumpCase,
                   label,
                   measure(
                       moves,
                       [&] { press(form, Qt::Key_Home, Qt::ControlModifier); },
                       [&] {
                           down->setValue(down->maximum() / 2);
                           paint(viewport);
                       }),
                   targetFor(JumpCase, t));
    caretToMiddle(form, t.kind == TextKind::Line || t.kind == TextKind::ZeroWidthLine);
    results.timing(KeyMiddleCase,
                   label,
                   measure(keys, {}, [&] { press(form, Qt::Key_X); }),
                   targetFor(KeyMiddleCase, t));

    runDeleteAll(f, t);
    if (t.copy)
        runCopy(f, t, text.size());
    if (t.paste)
        runPaste(f, t, text);

    // SavePage of the current page, then of a page that is not current. The floor writes
    // a new file beside the one before, as the save does, so that neither reuses the
    // pages of the file it replaces while the other must find new ones; each file
    // replaced goes right after the write that replaced it (the save's by its closer).
    // A save of a few milliseconds is timed more often, the disk's own jitter being of
    // that order.
    Pages[0].Path = out;
    Pages[0].Stamp = {}; // named anew, as Save As names it: nothing of out was read yet
    const int saves = t.size <= 10 * MB ? 11 : std::max(5, repeats);
    const std::array<std::string, 2> floorFiles{out + ".floor0", out + ".floor1"};
    std::size_t floorTurn = 0;
    std::vector<double> floorTimes;
    auto floorTime = [&] {
        const std::string &next = floorFiles[floorTurn++ % 2];
        const double took = timed([&] { writeFloor(next, text); });
        removeFile(floorFiles[floorTurn % 2]);
        return took;
    };
    // Two turns of each untimed first, until as many files of this size are kept as when
    // timed: a write that needs more pages than were just given back meets memory that
    // the machine's host may have taken back, and is several times slower.
    for (int turn = 0; turn < 2; ++turn) {
        TextFile::Closer::wait();
        floorTime();
        Pages[0].Modified = true;
        form.FileSave->trigger();
    }
    const Sample saveCurrent = measure(
        saves,
        [&] {
            TextFile::Closer::wait();
            floorTimes.push_back(floorTime());
            Pages[0].Modified = true;
        },
        [&] { form.FileSave->trigger(); });
    const Sample write = sampleOf(std::move(floorTimes));
    results.timing("floor: write(2)+fsync", label, write);
    results.timing(
        SaveCase, label, saveCurrent, targetFor(SaveCase, t), write.median, "write+fsync");
    TextFile::Closer::wait();

    f.clickTab(1);
    const Sample saveOther = measure(
        saves,
        [&] {
            TextFile::Closer::wait();
            Pages[0].Modified = true;
            f.dialogs.expectMessage(TModalResult::Yes);
        },
        [&] {
            bool canClose = false;
            form.FormCloseQuery(canClose);
        });
    results.timing(SaveOtherCase, label, saveOther, {}, write.median, "write+fsync");
    f.clickTab(0);
    setMemoText(*form.Memo1, {});
    Pages[0].Lines->Clear();
    Pages[0].Modified = false;
    removeFile(path);
    removeFile(out);
    for (const std::string &file : floorFiles)
        removeFile(file);
}

// The text store alone, under what the view will ask of it: a load from read(2) blocks
// with the line-break conversion, a copy (a tab switch), a keystroke into shared chunks,
// a line lookup.
void runStore(const TempFolder &folder, const std::string &label, std::size_t size, int repeats)
{
    std::string lf = makeText(TextKind::Log, size);
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
    const std::string path = folder.path("store.txt");
    writeBytes(path, lf);
    std::string buffer(lf.size() + 1, '\0');
    const Sample read = measure(repeats, {}, [&] { readFloor(path, buffer); });
    const Sample convert = measure(repeats, {}, [&] { (void)NormalizeLineBreaks(lf); });

    TextStore store;
    const Sample build = measure(
        repeats, [&] { store = {}; }, [&] { store = readIntoStore(path); });
    results.timing("store: build from blocks",
                   label,
                   build,
                   {},
                   read.median + convert.median,
                   "read + line breaks");

    TextStore copy;
    const Sample copying = measure(repeats, {}, [&] {
        for (int i = 0; i < 1000; ++i)
            copy = store;
    });
    results.timing("store: 1000 copies", label, copying);

    // Each keystroke follows a copy, so it always lands in a shared chunk.
    std::size_t at = store.size() / 2;
    const Sample key = measure(repeats, {}, [&] {
        for (int i = 0; i < 1000; ++i) {
            copy = store;
            store.replace(at++, 0, "x");
        }
    });
    results.timing("store: 1000 copy+keystroke", label, key);

    std::mt19937 random(7);
    const Sample lookup = measure(repeats, {}, [&] {
        for (int i = 0; i < 1000; ++i)
            (void)store.lineStart(random() % store.lineCount());
    });
    results.timing("store: 1000 line lookups", label, lookup);
    Row memory;
    memory.name = "store: memory";
    memory.size = label;
    memory.unit = Unit::BytesPerByte;
    memory.value = double(store.memoryUsed()) / double(store.size());
    results.add(std::move(memory));
    removeFile(path);
}

// A screen reader on the editing area: its text questions at the middle and at the end,
// and a keystroke in the middle with and without it. Qt's bridge asks through the same
// interface; only the D-Bus round trip is left out.
int readerMode()
{
    const TempFolder folder;
    const std::vector<std::pair<std::string, std::size_t>> sizes{
        {"10 MB", 10 * MB}, {"100 MB", 100 * MB}, {"1 GiB", GiB}};
    const std::pair<QAccessible::TextBoundaryType, const char *> types[] = {
        {QAccessible::CharBoundary, "character"},
        {QAccessible::WordBoundary, "word"},
        {QAccessible::SentenceBoundary, "sentence"},
        {QAccessible::LineBoundary, "line"},
        {QAccessible::ParagraphBoundary, "paragraph"}};
    std::printf("%-40s %-8s %13s  %-22s\n", "case", "size", "median", "[fastest .. slowest]");
    for (const auto &[label, size] : sizes) {
        if (size > TMemo::Capacity || std::size_t(availableMemoryKb()) * 1024 < 4 * size + GiB)
            continue;
        FormFixture f; // a fresh window: no reader has asked about it yet
        f.form->FileNew->trigger();
        TMainForm &form = *f.form;
        const std::string path = folder.path("reader.txt");
        writeText(path, TextKind::Log, size);
        const auto load = [&] {
            f.dialogs.expectOpen(path);
            Pages[0].Modified = false;
            form.FileOpen->trigger();
            paint(form.Memo1->viewport());
        };
        results.timing("LoadPage, no reader", label, measure(1, {}, load));
        form.activateWindow();
        form.Memo1->setFocus();

        caretToMiddle(form, false);
        const Sample off = measure(20, {}, [&] { press(form, Qt::Key_X); });
        results.timing("keystroke in the middle, no reader", label, off);

        // A reader runs from here on (Qt's bridge is off without a session bus).
        EditorAccessible::Listener = [](const QAccessibleEvent &) {
        };
        QAccessibleTextInterface *text =
            QAccessible::queryAccessibleInterface(form.Memo1)->textInterface();
        int count = 0;
        results.timing("reader: character count (marks made)", label, measure(1, {}, [&] {
                           count = text->characterCount();
                       }));
        const Sample on = measure(20, {}, [&] { press(form, Qt::Key_X); });
        results.timing("keystroke in the middle, reader", label, on);
        // Keys get slower from one batch to the next here whatever runs: the reader's
        // batch is set against the batches before and after it.
        EditorAccessible::Listener = nullptr;
        const Sample offAgain = measure(20, {}, [&] { press(form, Qt::Key_X); });
        results.timing("keystroke in the middle, no reader again", label, offAgain);
        EditorAccessible::Listener = [](const QAccessibleEvent &) {
        };
        Row more;
        more.name = "keystroke: what the reader adds";
        more.size = label;
        more.value = on.median - (off.median + offAgain.median) / 2;
        more.target = Target{"< 2 ms", 2};
        results.add(more);

        results.timing("LoadPage, reader", label, measure(1, {}, load));
        results.timing("switch away and back, reader", label, measure(1, {}, [&] {
                           f.clickTab(1);
                           paint(form.Memo1->viewport());
                           f.clickTab(0);
                           paint(form.Memo1->viewport());
                       }));
        removeFile(path);
        // A load and a page shown are new documents to readers: the interface is new too.
        text = QAccessible::queryAccessibleInterface(form.Memo1)->textInterface();
        count = text->characterCount();
        for (const auto &[where, offset] :
             {std::pair<const char *, int>{"middle", count / 2}, {"end", count}}) {
            for (const auto &[type, name] : types) {
                int start = 0;
                int end = 0;
                const Sample asked = measure(9, {}, [&] {
                    (void)text->textAtOffset(offset, type, &start, &end);
                    (void)text->textBeforeOffset(offset, type, &start, &end);
                    (void)text->textAfterOffset(offset, type, &start, &end);
                });
                results.timing(std::string("reader: ") + name + " at, before, after, " + where,
                               label,
                               asked,
                               Target{"< 5 ms", 5, 0, true});
            }
        }
        EditorAccessible::Listener = nullptr;
        setMemoText(*form.Memo1, {});
        Pages[0].Lines->Clear();
        Pages[0].Modified = false;
    }
    results.printSummary();
    return 0;
}

std::vector<TextCase> texts(bool smoke)
{
    const TextKind Line = TextKind::Line;
    if (smoke) {
        return {
            {.label = "1 MB",
             .size = MB,
             .reference = true,
             .atRest = true,
             .copy = true,
             .paste = true,
             .store = true},
            {.label = "1 MB line", .kind = Line, .size = MB, .reference = true, .atRest = true},
        };
    }
    std::vector<TextCase> all{
        {.label = "1 MB",
         .size = MB,
         .repeats = 5,
         .reference = true,
         .atRest = true,
         .store = true},
        {.label = "10 MB",
         .size = 10 * MB,
         .repeats = 5,
         .reference = true,
         .atRest = true,
         .copy = true,
         .paste = true,
         .store = true},
        {.label = "50 MB",
         .size = 50 * MB,
         .repeats = 3,
         .reference = true,
         .atRest = true,
         .copy = true,
         .store = true},
        {.label = "100 MB", .size = 100 * MB, .repeats = 3, .copy = true},
        // A mebibyte short of the capacity, which edits too are held to: room for the keys.
        {.label = "1 GiB", .size = GiB - MiB},
    };
    if (const std::optional<std::size_t> capacity = capacityBelowAGigabyte()) {
        std::printf("capacity: the longest log-like text the editing area takes, %s\n",
                    sizeName(*capacity).c_str());
        all.push_back({.label = "capacity",
                       .size = *capacity,
                       .repeats = 3,
                       .reference = true,
                       .atRest = true});
    } else {
        std::printf("capacity: a gigabyte or more, so the 1 GiB text stands for it\n");
        all[4].atRest = true;
    }
    all.push_back({.label = "1 MB line",
                   .kind = Line,
                   .size = MB,
                   .repeats = 3,
                   .reference = true,
                   .atRest = true});
    all.push_back({.label = "100 MB line", .kind = Line, .size = 100 * MB});
    // Characters without width: what is laid out must not depend on reaching the edge.
    all.push_back({.label = "64 MiB line of U+200B",
                   .kind = TextKind::ZeroWidthLine,
                   .size = 64 * MiB - 64 * MiB % 3,
                   .repeats = 3,
                   .atRest = true});
    return all;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (const qsizetype memory = args.indexOf(QLatin1String("--memory")); memory >= 0) {
        const std::size_t megabytes = memory + 1 < args.size() ? args.at(memory + 1).toULong() : 10;
        return memoryMode(megabytes * MB);
    }
    if (const qsizetype load = args.indexOf(QLatin1String("--load")); load >= 0) {
        if (load + 1 >= args.size())
            return 2;
        return loadMode(args.at(load + 1).toStdString());
    }
    if (const qsizetype read = args.indexOf(QLatin1String("--read-by-other-program")); read >= 0) {
        if (read + 1 >= args.size())
            return 2;
        return readByOtherProgramMode(args.at(read + 1).toStdString());
    }
    if (args.contains(QLatin1String("--other-program"))) {
        const TempFolder folder;
        runReadByOtherProgram(results, folder, args.contains(QLatin1String("--smoke")));
        results.printSummary();
        return 0;
    }
    if (args.contains(QLatin1String("--reader")))
        return readerMode();
    if (args.contains(QLatin1String("--startup"))) {
        for (int i = 0; i < StartupsAProcess; ++i)
            std::printf("start-up %d: %.3f\n", i, timed([] {
                            FormFixture f;
                            QApplication::processEvents();
                        }));
        return 0;
    }
    const bool smoke = args.contains(QLatin1String("--smoke"));
    if (smoke)
        idleMilliseconds = 1000;

    std::printf("%-28s %-11s %13s  %-22s\n", "case", "size", "median", "[fastest .. slowest]");
    // Start-up in fresh processes, as a user starts the program. A process is fast or slow
    // for its whole life on this machine (by where Qt's painting threads land), so one
    // process alone would tell more of its luck than of the program.
    std::vector<double> startups;
    for (int process = 0; process < (smoke ? 1 : 5); ++process) {
        for (const auto &[name, value] : runChild({QStringLiteral("--startup")}))
            startups.push_back(value);
    }
    if (startups.empty())
        startups.push_back(0);
    const Sample startup = sampleOf(std::move(startups));
    char startupTarget[64];
    std::snprintf(
        startupTarget, sizeof startupTarget, "< 1.2x QPlainTextEdit's %.1f ms", StartupToday);
    results.timing("start-up until painted",
                   "-",
                   startup,
                   smoke ? std::nullopt : std::optional(Target{startupTarget, StartupToday * 1.2}));

    FormFixture f;
    f.form->FileNew->trigger();
    const TempFolder folder;
    const QByteArray only = qgetenv("QUILLORA_BENCH_TEXT");
    for (const TextCase &text : texts(smoke)) {
        if (!only.isEmpty() && only.toStdString() != text.label)
            continue;
        runText(f, folder, text);
        if (text.store)
            runStore(folder, text.label, text.size, text.repeats);
    }

    if (!smoke) {
        std::printf("\nGrowth from 1 MB to 50 MB, per MB:\n");
        std::map<std::string, std::map<std::string, double>> byCase;
        for (const Row &row : results.rows()) {
            if (row.sample)
                byCase[row.name][row.size] = row.value;
        }
        for (const auto &[name, bySize] : byCase) {
            if (bySize.count("1 MB") && bySize.count("50 MB"))
                std::printf("  %-28s %8.2f ms/MB\n",
                            name.c_str(),
                            (bySize.at("50 MB") - bySize.at("1 MB")) / 49.0);
        }
    }

    runMemory(results, folder, smoke);
    runReadByOtherProgram(results, folder, smoke);

    results.printSummary();
    if (!f.dialogs.problems().isEmpty()) {
        std::printf("the run went wrong: %s\n", qPrintable(f.dialogs.problems()));
        return 1;
    }
    return 0;
}
