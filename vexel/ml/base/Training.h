#pragma once

#include <cstdint>
#include <vector>

#include "vexel/ml/base/Sensor.h"

namespace Zorvane::Vexel::ML {

// How training evaluates sensors. Cached: every sensor's value at every
// sample position is computed once and each epoch sums the cached values
// in the same order, so the weights come out bit for bit as with plain,
// which calls every sensor again in every epoch.
enum class Evaluation { cached, plain };

// Process-wide training settings, read when a trainer starts. Threads 0
// means the OpenMP runtime's default.
void SetTrainingThreads(int threads);
int GetTrainingThreads();
void SetEvaluation(Evaluation evaluation);
Evaluation GetEvaluation();

// The team size a trainer asks for through num_threads: the setting, and
// never more than there is work for.
int TeamSize(std::size_t work);
// The same, shared out among the teams already running around the caller,
// so that nested loops do not ask for more threads than the setting.
int InnerTeamSize(std::size_t work);

// The sensors' values at one sample position, in list order, with the
// values that are +0 left out. Weights stay finite (steps of a hundredth
// of a value of at most 1, a hundred epochs), so a left-out term would
// have added a zero of either sign to a sum that is never -0: the sum and
// the updates are the same as over all sensors.
struct ValueRow {
    std::vector<std::uint32_t> Index;
    std::vector<double> Value;
};
ValueRow MakeRow(const SensorList& sensors, const Matcher::Data& data);
double RowScore(const ValueRow& row, const std::vector<double>& weights);
void RowUpdate(const ValueRow& row, std::vector<double>& weights, double step);

// The plain forms: every sensor asked again.
double PlainScore(const SensorList& sensors, const Matcher::Data& data);
void PlainUpdate(const SensorList& sensors, const Matcher::Data& data, double step);

// Sorts by weight, largest first.
void SortByWeight(SensorList& sensors);

// Nested parallelism on for a trainer's duration when it is not already
// inside a parallel region; the setting found is restored after.
class NestingScope {
public:
    NestingScope();
    ~NestingScope();
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;

private:
    bool active_ = false;
    int saved_ = 0;
};

} // namespace Zorvane::Vexel::ML
