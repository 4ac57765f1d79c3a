// SPDX-License-Identifier: MIT
// The editing view beside a stock QPlainTextEdit: seeded random runs of keys, typing,
// clicks, drags, cut, copy and paste given to both, compared after every step; and the
// listed differences, each shown to be one.
#include "differential.h"

#include <QApplication>
#include <QTest>

#include <random>

class TestDifferential : public QObject
{
    Q_OBJECT

private slots:
    void randomStepsActAsQtsControl();
    void listedDifferencesAreReal_data();
    void listedDifferencesAreReal();
};

// 300 fixed-seed runs of some 40 steps (120 random bytes) from every start text; after
// each step the text, the
// caret and the anchor are the same, and at the end undoing everything and redoing it
// comes back to the same texts (the steps undone at a time may differ).
void TestDifferential::randomStepsActAsQtsControl()
{
    SideBySide pair;
    std::mt19937 random(2027);
    for (int run = 0; run < 300; ++run) {
        const QString &start = StartTexts()[std::size_t(run) % StartTexts().size()];
        pair.setText(start);
        std::vector<std::uint8_t> bytes(120);
        for (std::uint8_t &byte : bytes)
            byte = std::uint8_t(random());
        QString done = QStringLiteral("run %1 from \"%2\":").arg(run).arg(start);
        int given = 0;
        for (const Step &step : StepsFrom(bytes)) {
            if (!pair.apply(step))
                continue;
            ++given;
            done += step.describe();
            const QString difference = pair.difference();
            if (!difference.isEmpty())
                QFAIL(qPrintable(done + QStringLiteral(" -> ") + difference));
        }
        const QString difference = pair.undoAndRedoDifference(given);
        if (!difference.isEmpty())
            QFAIL(qPrintable(done + QStringLiteral(" then undo and redo -> ") + difference));
    }
}

void TestDifferential::listedDifferencesAreReal_data()
{
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < DeliberateDifferences().size(); ++i)
        QTest::newRow(DeliberateDifferences()[i].name) << int(i);
}

// Each listed difference, its steps given to both regardless of the list, makes the two
// differ.
void TestDifferential::listedDifferencesAreReal()
{
    QFETCH(int, index);
    const DeliberateDifference &listed = DeliberateDifferences()[std::size_t(index)];
    SideBySide pair;
    pair.setText(listed.text);
    bool covered = false;
    for (const Step &step : listed.shownBy) {
        covered = covered || listed.covers(pair, step);
        QVERIFY2(pair.give(step), qPrintable(step.describe()));
    }
    QVERIFY(covered);
    QVERIFY2(!pair.difference().isEmpty(), listed.name);
}

QTEST_MAIN(TestDifferential)
#include "tst_differential.moc"
