// SPDX-License-Identifier: MIT
#include "results.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <map>

// Turns timings and other figures into rows, prints each row as it arrives and judges the targets
// in a closing table. A timing goes from measure through timed and sampleOf into a Sample, which
// Results::timing wraps in a Row for add. Figures of other kinds are passed to add directly, and
// cases that did not run go through skipped. The rows gather in m_rows, so printSummary has to be
// called after the last case.
Sample sampleOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    // There must be at least one time. With an even count this takes the upper of the two middle
    // values: index 2 of four.
    return {times[times.size() / 2], times.front(), times.back()};
}

// Nanoseconds divided by 1e6 give milliseconds, so 1500000 ns is returned as 1.5.
double timed(const std::function<void()> &body)
{
    QElapsedTimer timer;
    timer.start();
    body();
    return double(timer.nsecsElapsed()) / 1e6;
}

// repeats must be at least 1, because sampleOf reads from the list. An empty setup is allowed and
// is passed over.
Sample measure(int repeats, const std::function<void()> &setup, const std::function<void()> &body)
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        if (setup)
            setup();
        times.push_back(timed(body));
    }
    return sampleOf(std::move(times));
}

// A row with no target, or one that did not run, is never met. When a target has both a limit and
// a ratio, both must hold.
bool Row::met() const
{
    if (!target || skipped)
        return false;
    // Reaching the limit is already a miss. Written as a negation, the test also fails a value
    // that is not a number.
    if (target->limit > 0 && !(value < target->limit))
        return false;
    // A ratio cannot be met without a floor. With a ratio of 1.5 and a floor of 200 ms, 300 ms is
    // still met.
    if (target->ratio > 0 && !(floor > 0 && value <= target->ratio * floor))
        return false;
    return true;
}

std::string formatValue(double value, Unit unit)
{
    char text[64];
    switch (unit) {
    case Unit::Ms:
        // Long times change to seconds: 1000 becomes "1.00 s", while 999 stays "999.0 ms".
        if (value >= 1000)
            std::snprintf(text, sizeof text, "%.2f s", value / 1000);
        else
            std::snprintf(text, sizeof text, "%.1f ms", value);
        break;
    case Unit::Percent:
        std::snprintf(text, sizeof text, "%.2f %%", value);
        break;
    case Unit::BytesPerByte:
        std::snprintf(text, sizeof text, "%.2f B/B", value);
        break;
    case Unit::MB:
        std::snprintf(text, sizeof text, "%.0f MB", value);
        break;
    }
    return text;
}

void Results::add(Row row)
{
    // Only timings carry a sample; other figures are printed as a single value with their unit.
    if (row.sample) {
        std::printf("%-28s %-11s %10.1f ms  [%8.1f .. %8.1f]",
                    row.name.c_str(),
                    row.size.c_str(),
                    row.sample->median,
                    row.sample->low,
                    row.sample->high);
    } else {
        std::printf("%-28s %-11s %13s",
                    row.name.c_str(),
                    row.size.c_str(),
                    formatValue(row.value, row.unit).c_str());
    }
    if (row.floor > 0)
        std::printf("  floor %9.1f ms (%s)  x%.2f",
                    row.floor,
                    row.floorName.c_str(),
                    row.value / row.floor);
    if (!row.detail.empty())
        std::printf("  %s", row.detail.c_str());
    if (row.target)
        std::printf("  | target %s: %s", row.target->text.c_str(), row.met() ? "met" : "NOT met");
    std::printf("\n");
    // Flushed for each row, so that progress shows during a long run even when the output goes to
    // a pipe or a file.
    std::fflush(stdout);
    // The move comes last because the printing above still reads the row.
    m_rows.push_back(std::move(row));
}

void Results::timing(const std::string &name,
                     const std::string &size,
                     Sample sample,
                     std::optional<Target> target,
                     double floor,
                     const std::string &floorName)
{
    Row row;
    row.name = name;
    row.size = size;
    // The median becomes the row's value, so targets and floor ratios are judged by it and not by
    // the fastest or slowest run.
    row.value = sample.median;
    row.sample = sample;
    row.floor = floor;
    row.floorName = floorName;
    row.target = std::move(target);
    add(std::move(row));
}

void Results::skipped(const std::string &name, const std::string &size, Target target)
{
    Row row;
    row.name = name;
    row.size = size;
    row.target = std::move(target);
    // The value stays 0, which would pass a limit; this flag is what keeps the row from counting
    // as met.
    row.skipped = true;
    m_rows.push_back(std::move(row));
}

namespace {

// How far a row is from its target: above 1 is missed.
double distance(const Row &row)
{
    // The row must have a target, which printSummary makes sure of. Of the limit and the ratio,
    // the one nearer to being missed or further past it decides: 1200 against a limit of 1000
    // gives 1.2.
    double worst = 0;
    if (row.target->limit > 0)
        worst = std::max(worst, row.value / row.target->limit);
    if (row.target->ratio > 0 && row.floor > 0)
        worst = std::max(worst, row.value / row.floor / row.target->ratio);
    return worst;
}

// The rows that share one line of the summary. The pointers refer to elements of m_rows and last
// only while no row is added.
struct Group
{
    const Row *first = nullptr;
    std::vector<const Row *> run;
    int skipped = 0;
};

} // namespace

void Results::printSummary() const
{
    // The map sorts by key, so this list remembers the order in which the groups first appeared.
    std::vector<std::string> order;
    std::map<std::string, Group> groups;
    for (const Row &row : m_rows) {
        if (!row.target)
            continue;
        // A target for every text leaves the size out of the key, which brings all sizes of the
        // case into one group.
        const std::string key = row.target->everyText
                                    ? row.name + '|' + row.target->text
                                    : row.name + '|' + row.size + '|' + row.target->text;
        if (!groups.count(key))
            order.push_back(key);
        Group &group = groups[key];
        if (!group.first)
            group.first = &row;
        if (row.skipped)
            ++group.skipped;
        else
            group.run.push_back(&row);
    }

    // One case's rows together, in the order the cases first ran.
    std::map<std::string, std::size_t> caseOrder;
    // emplace leaves an existing name alone, so each case keeps the number of its first
    // appearance. Groups A, B, A give A 0 and B 1.
    for (const std::string &key : order)
        caseOrder.emplace(groups.at(key).first->name, caseOrder.size());
    // The stable sort brings the groups of one case together and keeps their sizes in the order
    // they ran.
    std::stable_sort(order.begin(), order.end(), [&](const std::string &a, const std::string &b) {
        return caseOrder.at(groups.at(a).first->name) < caseOrder.at(groups.at(b).first->name);
    });

    std::printf("\nSummary\n");
    std::printf("%-27s | %-33s | %-17s | %-22s | %s\n", "case", "size", "median", "target", "met?");
    std::printf("%s\n", std::string(118, '-').c_str());
    for (const std::string &key : order) {
        const Group &group = groups.at(key);
        // Null when every row of the group was skipped; the line then shows "-" and "skipped".
        const Row *worst = group.run.empty() ? nullptr : group.run.front();
        for (const Row *row : group.run) {
            if (distance(*row) > distance(*worst))
                worst = row;
        }
        const Row &named = *group.first;
        std::string size = worst ? worst->size : named.size;
        if (named.target->everyText) {
            // Three runs and one skipped case read like "worst of 3: 10 MB (+1 skipped)".
            if (group.run.size() > 1)
                size = "worst of " + std::to_string(group.run.size()) + ": " + size;
            if (group.skipped > 0)
                size += " (+" + std::to_string(group.skipped) + " skipped)";
        }
        std::string median = "-";
        std::string met = "skipped";
        if (worst) {
            median = formatValue(worst->value, worst->unit);
            if (worst->floor > 0) {
                char ratio[32];
                std::snprintf(ratio, sizeof ratio, " (x%.2f)", worst->value / worst->floor);
                median += ratio;
            }
            // Each row that ran must meet the target, not just the worst one shown. Skipped rows
            // have no say here.
            met = std::all_of(
                      group.run.begin(), group.run.end(), [](const Row *row) { return row->met(); })
                      ? "yes"
                      : "no";
        }
        std::printf("%-27s | %-33s | %-17s | %-22s | %s\n",
                    named.name.c_str(),
                    size.c_str(),
                    median.c_str(),
                    named.target->text.c_str(),
                    met.c_str());
    }
    std::fflush(stdout);
}
