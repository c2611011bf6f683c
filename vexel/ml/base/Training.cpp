/*
 * Holds the process-wide training settings and the arithmetic of a linear score. The settings are
 * atomics, so threads can read them while another sets them. MakeRow asks the sensors once, after
 * which RowScore and RowUpdate work on a weight array; PlainScore and PlainUpdate use the sensors
 * and their own weights. A row refers to a sensor by its place in the list, so the list must keep
 * its order until the weights are copied back.
 */
#include "vexel/ml/base/Training.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Zorvane::Vexel::ML {

namespace {
std::atomic<int> gThreads{0};
std::atomic<int> gEvaluation{static_cast<int>(Evaluation::cached)};
} // namespace

void SetTrainingThreads(int threads) { gThreads = threads < 0 ? 0 : threads; }
int GetTrainingThreads()
{
    const int n = gThreads;
    return n > 0 ? n : omp_get_max_threads();
}
void SetEvaluation(Evaluation evaluation) { gEvaluation = static_cast<int>(evaluation); }
Evaluation GetEvaluation() { return static_cast<Evaluation>(gEvaluation.load()); }

int TeamSize(std::size_t work)
{
    const int n = GetTrainingThreads();
    // With a setting of 8, 3 items give a team of 3, and no items still give 1, since num_threads
    // needs a positive number.
    if (work < static_cast<std::size_t>(n))
        return work == 0 ? 1 : static_cast<int>(work);
    return n < 1 ? 1 : n;
}

int InnerTeamSize(std::size_t work)
{
    int outer = 1;
    // Multiplies the sizes of the enclosing teams: a setting of 8 inside a team of 4 leaves 2
    // threads for each caller.
    for (int level = 1; level <= omp_get_level(); ++level)
        outer *= omp_get_team_size(level);
    const int n = GetTrainingThreads() / (outer < 1 ? 1 : outer);
    if (n <= 1 || work <= 1)
        return 1;
    return work < static_cast<std::size_t>(n) ? static_cast<int>(work) : n;
}

ValueRow MakeRow(const SensorList& sensors, const Matcher::Data& data)
{
    ValueRow row;
    for (std::size_t k = 0; k < sensors.size(); ++k) {
        const double v = sensors[k]->GetValue(data);
        // -0 compares equal to 0 too, so the sign bit decides and -0 stays in the row.
        if (v == 0 && !std::signbit(v))
            continue;
        row.Index.push_back(static_cast<std::uint32_t>(k));
        row.Value.push_back(v);
    }
    return row;
}

double RowScore(const ValueRow& row, const std::vector<double>& weights)
{
    double score = 0;
    for (std::size_t i = 0; i < row.Index.size(); ++i)
        score += row.Value[i] * weights[row.Index[i]];
    return score;
}

void RowUpdate(const ValueRow& row, std::vector<double>& weights, double step)
{
    for (std::size_t i = 0; i < row.Index.size(); ++i)
        weights[row.Index[i]] += row.Value[i] * step;
}

double PlainScore(const SensorList& sensors, const Matcher::Data& data)
{
    double score = 0;
    for (const auto& s : sensors)
        score += s->GetValue(data) * s->Weight;
    return score;
}

void PlainUpdate(const SensorList& sensors, const Matcher::Data& data, double step)
{
    for (const auto& s : sensors)
        s->Weight += s->GetValue(data) * step;
}

void SortByWeight(SensorList& sensors)
{
    std::sort(sensors.begin(), sensors.end(), [](const auto& a, const auto& b) { return a->Weight > b->Weight; });
}

NestingScope::NestingScope()
{
    // Inside a region active_ stays false, so the destructor leaves the setting alone.
    if (omp_in_parallel())
        return;
    active_ = true;
    saved_ = omp_get_nested();
    omp_set_nested(1);
}

NestingScope::~NestingScope()
{
    if (active_)
        omp_set_nested(saved_);
}

} // namespace Zorvane::Vexel::ML
