// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Timings in milliseconds: the median of the runs with the fastest and the slowest.
struct Sample
{
    double median = 0;
    double low = 0;
    double high = 0;
};

// The median, fastest and slowest of some timings.
Sample sampleOf(std::vector<double> times);

// How long body takes, once.
double timed(const std::function<void()> &body);

// Runs body `repeats` times (setup before each, untimed).
Sample measure(int repeats, const std::function<void()> &setup, const std::function<void()> &body);

enum class Unit { Ms, Percent, BytesPerByte, MB };

// What a case must reach: under an absolute limit, within a ratio of its floor, or both.
struct Target
{
    std::string text;
    double limit = 0; // in the case's unit, not reached; 0: none
    double ratio = 0; // of the floor, at most; 0: none
    // Holds for every text: the summary gives the worst of them.
    bool everyText = false;
};

struct Row
{
    std::string name;
    std::string size;
    double value = 0; // the median for a timing
    Unit unit = Unit::Ms;
    std::optional<Sample> sample;
    double floor = 0; // 0: none
    std::string floorName;
    std::string detail;
    std::optional<Target> target;
    bool skipped = false;

    bool met() const;
};

// Every case's line as it is measured, and the summary of the targets at the end.
class Results
{
public:
    void add(Row row);
    void timing(const std::string &name,
                const std::string &size,
                Sample sample,
                std::optional<Target> target = {},
                double floor = 0,
                const std::string &floorName = {});
    // A case with a target that did not run, so that the summary still names it.
    void skipped(const std::string &name, const std::string &size, Target target);

    const std::vector<Row> &rows() const { return m_rows; }
    void printSummary() const;

private:
    std::vector<Row> m_rows;
};

std::string formatValue(double value, Unit unit);
