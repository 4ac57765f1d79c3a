// SPDX-License-Identifier: MIT
// Bad input through the real window, and long runs of commands that must leak nothing.
#include "fixtures.h"
#include "linebreaks.h"
#include "mainform.h"
#include "memo.h"
#include "pagetable.h"
#include "tabset.h"

#include <QAction>
#include <QTest>

namespace {

// Feeds awkward file names and contents through the main form's open and save actions, and repeats
// new, open, edit and close many times over. The dialogs are scripted: each expected answer is
// queued on the fixture before the action that asks for it is triggered, and problems() must be
// empty at the end. Rows marked heavy are skipped when ASAN_OPTIONS is set in the environment,
// which is how a sanitizer run is recognised.
bool sanitized()
{
    return qEnvironmentVariableIsSet("ASAN_OPTIONS");
}

std::string everyByte()
{
    std::string all;
    // Four rounds of 256 give 1024 bytes, including NUL. In this order LF comes before CR with two
    // bytes between them, so the content holds lone LFs and lone CRs but no CR LF pair.
    for (int round = 0; round < 4; ++round) {
        for (int b = 0; b < 256; ++b)
            all += char(b);
    }
    return all;
}

} // namespace

class tst_Robustness : public QObject
{
    Q_OBJECT

private slots:
    void badInputRoundTrips_data();
    void badInputRoundTrips();
    void hundredsOfCyclesLeaveNothingBehind();
};

void tst_Robustness::badInputRoundTrips_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("heavy");
    QTest::newRow("every byte value")
        << QByteArray("bytes.bin") << QByteArray::fromStdString(everyByte()) << false;
    QTest::newRow("one 1 MB line") << QByteArray("line.txt") << QByteArray(1 << 20, 'q') << true;
    // Four bytes a line, so 4,000,000 bytes in all.
    QTest::newRow("a million short lines")
        << QByteArray("lines.txt") << QByteArray("ab\r\n").repeated(1000000) << true;
    QTest::newRow("a name with spaces, quotes, a newline and accents")
        << QByteArray("my \"quoted\" 'file'\nn\xc3\xa4me \xc3\x89t\xc3\xa9.txt")
        << QByteArray("text\r\n") << false;
}

void tst_Robustness::badInputRoundTrips()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, heavy);
    if (heavy && sanitized())
        QSKIP("too slow under the sanitizers");
    FormFixture f;
    const TempFolder folder;
    const std::string path = folder.write(name.toStdString(), content.toStdString());
    f.dialogs.expectOpen(path);
    f.form->FileOpen->trigger();
    QCOMPARE(Pages[0].Path, path);

    const std::string copy = folder.path("copy of " + name.toStdString());
    f.dialogs.expectSave(copy);
    f.form->FileSaveAs->trigger();
    // The copy is compared with the normalized content, not with the raw input, because line
    // breaks may change on the way while everything else must survive.
    const QByteArray expected =
        QByteArray::fromStdString(NormalizeLineBreaks(content.toStdString()));
    QCOMPARE(QByteArray::fromStdString(TempFolder::read(copy)), expected);
    QCOMPARE(f.form->TabSet1->Caption(0), PageCaption(PageFileName(copy)));

    QVERIFY(f.form->close()); // still answers, and nothing is left unsaved
    QVERIFY(f.dialogs.problems().isEmpty());
}

void tst_Robustness::hundredsOfCyclesLeaveNothingBehind()
{
    const TempFolder folder;
    const std::string path = folder.write("cycle.txt", "cycle\r\ntext\r\n");
    for (int form = 0; form < 5; ++form) {
        FormFixture f(false);
        for (int cycle = 0; cycle < 60; ++cycle) {
            f.form->FileNew->trigger();
            // Moves on by one page each cycle so that the work is spread over the tabs; with 8
            // tabs, cycle 59 lands on page 3.
            const int page = cycle % f.form->TabSet1->TabCount();
            f.form->TabSet1->setCurrentIndex(page); // through both steps, as a click
            f.dialogs.expectOpen(path);
            f.form->FileOpen->trigger();
            insertText(*f.form->Memo1, QStringLiteral("edit"));
            // The inserted text leaves the page modified, so closing it asks a question; No lets
            // the close go on without saving.
            f.dialogs.expectMessage(TModalResult::No);
            f.form->FileClose->trigger();
            QCOMPARE(f.form->TabSet1->TabIndex(), page);
            QCOMPARE(f.memoText(), std::string());
        }
        // Sixty uses of New must still end at exactly 8 tabs.
        QCOMPARE(f.form->TabSet1->TabCount(), 8);
        QVERIFY2(f.dialogs.problems().isEmpty(), qPrintable(f.dialogs.problems()));
    }
}

QTEST_MAIN(tst_Robustness)
#include "tst_robustness.moc"
