/*
 * Drives ProgressReporter against a sink that logs its calls, and compares the log with what the
 * mapping should produce. The reporter asks the sink for a range on construction, sends changed
 * values while it lives and ends the range in its destructor. Tests therefore keep the reporter in
 * an inner block and read the log after it. Cancellation, declined ranges and a derived reporter
 * follow the same pattern.
 */
#include "quelm/ProgressReporter.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quelm/Errors.h"

namespace Zorvane::Quelm {
namespace {

using I64 = std::int64_t;
constexpr I64 kMax = std::numeric_limits<I64>::max();
constexpr I64 kMin = std::numeric_limits<I64>::min();

// Records every call as text, grants the range it was configured with.
class RecordingSink : public ProgressSink {
public:
    RecordingSink(I64 low, I64 high) : low_(low), high_(high) {}

    // The incoming range is logged before the decision, so a declined request still shows up in
    // calls. When accepting, the pointers are overwritten with the configured range, which the
    // reporter then maps onto.
    bool BeginRange(I64* low, I64* high) override
    {
        calls.push_back("Begin " + std::to_string(*low) + " " + std::to_string(*high));
        if (!accept)
            return false;
        *low = low_;
        *high = high_;
        return true;
    }
    void Report(I64 value) override
    {
        calls.push_back("Report " + std::to_string(value));
        reports.push_back(value);
    }
    void EndRange() override { calls.push_back("End"); }
    // Not logged, so the expected call lists hold no trace of how often the reporter asks.
    bool IsCancelled() override { return cancelled; }
    void SetStage(unsigned stage) override { calls.push_back("Stage " + std::to_string(stage)); }

    bool accept = true;
    bool cancelled = false;
    std::vector<std::string> calls;
    // The reported values again as numbers, for tests that compare only those.
    std::vector<I64> reports;

private:
    I64 low_, high_;
};

TEST(ProgressReporterTest, MapsPositionsOntoTheGrantedRange)
{
    struct Case {
        const char* name;
        I64 from, to, low, high;
        std::vector<I64> positions;
        std::vector<I64> expected;
    };
    // The mapped value is low + (position - from) * (high - low) / (to - from), rounded. In the
    // offset row the scale is 0.1, so 151 gives 1005.1, rounds to the 1005 already sent and is
    // dropped. In the row at the 64-bit limits, 0 lies 2^63 above from in a span of about 2^64 and
    // gives 50; a signed subtraction would overflow there. In the empty sink range the scale is 0,
    // so each position gives 7.
    const Case cases[] = {
        {"unchanged values are not repeated, outside positions clamp", 0, 10, 0, 100,
         {0, 1, 1, 2, 15, -3}, {0, 10, 20, 100, 0}},
        {"fractions round to nearest", 0, 3, 0, 100, {1, 2}, {33, 67}},
        {"positive half rounds up", 0, 2, 0, 5, {1}, {3}},
        {"negative half rounds away from zero", 0, 2, 0, -5, {1, 2}, {-3, -5}},
        {"reversed operation range", 10, 0, 0, 100, {10, 0, 5}, {0, 100, 50}},
        {"reversed sink range", 0, 4, 100, 0, {0, 1, 4}, {100, 75, 0}},
        {"offset sub-range", 100, 200, 1000, 1010, {100, 150, 151, 200}, {1000, 1005, 1010}},
        {"empty sink range reports its one value once", 0, 10, 7, 7, {0, 5, 10}, {7}},
        {"operation range at the 64-bit limits", kMin, kMax, 0, 100, {0, kMax}, {50, 100}},
        {"sink range up to the 64-bit maximum", 0, 1, 0, kMax, {0, 1}, {0, kMax}},
        {"sink range over all 64-bit values", 0, 1, kMin, kMax, {1}, {kMax}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sink is declared outside the block so that it outlives the reporter, whose
        // destructor still calls EndRange.
        RecordingSink sink(c.low, c.high);
        {
            ProgressReporter reporter(&sink, c.from, c.to);
            for (I64 p : c.positions)
                reporter.SetProgress(p);
        }
        EXPECT_EQ(sink.reports, c.expected);
        ASSERT_FALSE(sink.calls.empty());
        EXPECT_EQ(sink.calls.back(), "End");
    }
}

TEST(ProgressReporterTest, BeginRangeReceivesTheOperationRange)
{
    RecordingSink sink(0, 100);
    {
        // Position -4 maps to 0, the low end. It is still reported, because the remembered value
        // starts at 101, just outside the granted range.
        ProgressReporter reporter(&sink, -4, 12);
        reporter.SetProgress(-4);
    }
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"Begin -4 12", "Report 0", "End"}));
}

TEST(ProgressReporterTest, InactiveReportersNeverCallTheSink)
{
    {
        ProgressReporter reporter(nullptr, 0, 10);
        reporter.SetProgress(5);
        reporter.Step();
    }

    RecordingSink emptyRange(0, 100);
    // With cancellation requested, a reporter that was wrongly active would throw from
    // SetProgress, so the test would fail even without the log. Equal ends are tested before
    // BeginRange, which is why the log stays empty.
    emptyRange.cancelled = true;
    {
        ProgressReporter reporter(&emptyRange, 3, 3);
        reporter.SetProgress(3);
        reporter.Step();
    }
    EXPECT_TRUE(emptyRange.calls.empty());

    // Here the sink is asked once and refuses. The reporter then drops its pointer, so neither a
    // report nor an End may follow.
    RecordingSink declining(0, 100);
    declining.accept = false;
    declining.cancelled = true;
    {
        ProgressReporter reporter(&declining, 0, 10);
        reporter.SetProgress(5);
        reporter.Step();
    }
    EXPECT_EQ(declining.calls, (std::vector<std::string>{"Begin 0 10"}));
}

// Before any SetProgress the last position is from. With 5 to 10 mapped onto 0 to 100 a step is
// worth 20: Step goes to 6 and reports 20, position 8 reports 60, and the next Step goes to 9 and
// reports 80.
TEST(ProgressReporterTest, StepAdvancesFromTheLastPosition)
{
    RecordingSink sink(0, 100);
    {
        ProgressReporter reporter(&sink, 5, 10);
        reporter.Step();
        reporter.SetProgress(8);
        reporter.Step();
    }
    EXPECT_EQ(sink.reports, (std::vector<I64>{20, 60, 80}));
}

TEST(ProgressReporterTest, CancellationAbortsAtTheNextChangedValue)
{
    RecordingSink sink(0, 100);
    {
        ProgressReporter reporter(&sink, 0, 10);
        reporter.SetProgress(1);
        sink.cancelled = true;
        reporter.SetProgress(1); // same value: the sink is not even asked

        // The error is caught inside the block, so the same reporter stays alive and usable after
        // the abort.
        try {
            reporter.SetProgress(2);
            FAIL() << "no abort";
        } catch (const Errors& errors) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_TRUE(errors.IsLast(aborted));
            EXPECT_STREQ(errors[0].Function, "Zorvane::Quelm::ProgressReporter::SetProgress");
            EXPECT_EQ(errors[0].Line, 74);
            EXPECT_TRUE(errors[0].Data1.empty());
        }

        // The aborted value was never reported, so it is reported next time.
        sink.cancelled = false;
        reporter.SetProgress(2);
    }
    EXPECT_EQ(sink.calls,
              (std::vector<std::string>{"Begin 0 10", "Report 10", "Report 20", "End"}));
}

TEST(ProgressReporterTest, UnwindingAnAbortedOperationEndsItsRange)
{
    // Position 0 differs from the starting remembered value, so the sink is asked and the error is
    // raised before Report. Unwinding then destroys the reporter, which gives an End with no
    // Report between.
    RecordingSink sink(0, 100);
    sink.cancelled = true;
    EXPECT_THROW(
        {
            ProgressReporter reporter(&sink, 0, 10);
            reporter.SetProgress(0);
        },
        Errors);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"Begin 0 10", "End"}));
}

// The engine's reporter announces its stage through the sink once active.
class StagedReporter : public ProgressReporter {
public:
    // The base constructor has already negotiated the range when this body runs. Sink() is null if
    // the range was declined, so IsActive must be tested before it is used.
    StagedReporter(ProgressSink* sink, I64 total, unsigned stage) : ProgressReporter(sink, 0, total)
    {
        if (IsActive())
            Sink()->SetStage(stage);
    }
};

TEST(ProgressReporterTest, DerivedReportersReachTheActiveSink)
{
    RecordingSink sink(0, 100);
    {
        StagedReporter reporter(&sink, 4, 3);
        // One step of four on a range of 100 gives 25, and the stage must come before it in the
        // log.
        reporter.SetProgress(1);
    }
    EXPECT_EQ(sink.calls,
              (std::vector<std::string>{"Begin 0 4", "Stage 3", "Report 25", "End"}));

    RecordingSink declining(0, 100);
    declining.accept = false;
    { StagedReporter reporter(&declining, 4, 3); }
    EXPECT_EQ(declining.calls, (std::vector<std::string>{"Begin 0 4"}));
}

} // namespace
} // namespace Zorvane::Quelm
