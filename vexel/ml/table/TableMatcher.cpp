/*
 * Runs four YMatcher bands as one matcher, so that a table's header, section edges and footer are
 * loaded, trained and saved together. The bands share one state: GetState raises when they differ,
 * and a failed training puts it back. Training is parallel on two levels, tables outside and the
 * bands of each table inside. An exception caught in either loop is kept and thrown after the loop
 * has ended.
 */
#include "vexel/ml/table/TableMatcher.h"

#include <atomic>

#include "quelm/Format.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/props/Property.h"
#include "vexel/ml/base/Training.h"

namespace Zorvane::Vexel::ML {

namespace {

const char* const kTrainFn = "Zorvane::Vexel::ML::TableMatcher::Train";
// Indexed by Band, as is Bands_, so this list, the enum and the constructor's order must stay in
// step.
const char16_t* const kElementNames[] = {u"PHMatcher", u"Y1Matcher", u"Y2Matcher", u"PFMatcher"};

Quelm::WString Decimal(long long v) { return ToWString(v); }

} // namespace

// The flags say whether a band takes in content towards lower and towards higher Y from its
// anchor: the header only lower, the footer only higher, the section edges both.
TableMatcher::TableMatcher()
    : Matcher(u"Table"), Bands_{YMatcher(u"PH", true, false), YMatcher(u"Y1", true, true), YMatcher(u"Y2", true, true),
                               YMatcher(u"PF", false, true)}
{
}

void TableMatcher::Reset()
{
    Matcher::Reset();
    for (YMatcher& band : Bands_)
        band.Reset();
}

std::int32_t TableMatcher::GetState() const
{
    for (int i = 0; i < bandCount; ++i) {
        for (int j = i + 1; j < bandCount; ++j) {
            if (Bands_[i].GetState() != Bands_[j].GetState())
                Raise(inconsistency, "Zorvane::Vexel::ML::TableMatcher::GetState", 427, GetName(),
                      Decimal(Bands_[i].GetState()), Decimal(Bands_[j].GetState()));
        }
    }
    return Bands_[pageHeader].GetState();
}

void TableMatcher::SetState(std::int32_t state)
{
    static const char* const fn = "Zorvane::Vexel::ML::TableMatcher::SetState";
    // The checks come before the first band is touched, so a refused change leaves all four as
    // they were.
    switch (state) {
    case untrained:
        if (GetState() == finalized)
            Raise(operationNotAvailable, fn, 443, GetName());
        break;
    case trained: Raise(wrongParam, fn, 455, GetName());
    case finalized:
        if (GetState() == untrained)
            Raise(operationNotAvailable, fn, 461, GetName());
        break;
    default: Raise(wrongParam, fn, 473, GetName(), Decimal(state));
    }
    for (YMatcher& band : Bands_)
        band.SetState(state);
}

void TableMatcher::Save(ExProperty& parent, bool finalize, bool full, Quelm::ProgressSink* sink) const
{
    Matcher::Save(parent, finalize, full, sink);
    for (int i = 0; i < bandCount; ++i)
        Bands_[i].Save(parent.AddSub(kElementNames[i], 1, 0, PropAttributes{}), finalize, full, sink);
}

void TableMatcher::Load(const Property& section, Quelm::ProgressSink* sink)
{
    static const char* const fn = "Zorvane::Vexel::ML::TableMatcher::Load";
    Reset();
    Matcher::Load(section, sink);
    for (int i = 0; i < bandCount; ++i) {
        if (!section.HasSub(kElementNames[i]))
            Raise(wrongFormat, fn, 862, GetName());
        Bands_[i].Load(section.GetSub(kElementNames[i]), sink);
    }
    // Compared here rather than through GetState, so that sections of mixed states raise
    // wrongFormat and not inconsistency.
    for (int i = 0; i < bandCount; ++i) {
        for (int j = i + 1; j < bandCount; ++j) {
            if (Bands_[i].GetState() != Bands_[j].GetState())
                Raise(wrongFormat, fn, 878, GetName(), Decimal(Bands_[i].GetState()), Decimal(Bands_[j].GetState()));
        }
    }
}

void TableMatcher::Train(Quelm::ProgressSink* sink)
{
    if (GetState() == finalized)
        Raise(operationNotAvailable, kTrainFn, 482, GetName());
    Quelm::Errors collected;
    std::atomic<bool> abort{false};
    {
        NestingScope nesting;
#pragma omp parallel for schedule(dynamic, 1) num_threads(TeamSize(bandCount))
        for (int i = 0; i < bandCount; ++i) {
            // An OpenMP loop cannot be left with break, so the remaining bands are skipped one by
            // one; bands already running still finish.
            if (abort.load())
                continue;
            YMatcher& band = Bands_[i];
            // No exception may leave an OpenMP region, hence the catch-all below. The critical
            // section guards collected, and a later failure overwrites an earlier one.
            try {
                band.Train(sink);
            } catch (const Quelm::Errors& e) {
#pragma omp critical(PlotmereTableMatcherTrain)
                {
                    collected = e;
                    collected.Add(MakeErrorData(mlCannotTrain), kTrainFn, 527, band.GetName());
                    abort = true;
                }
            } catch (const std::exception& e) {
#pragma omp critical(PlotmereTableMatcherTrain)
                {
                    collected = Quelm::Errors(Quelm::StdExceptionToErrorData(e), kTrainFn, 535, band.GetName());
                    abort = true;
                }
            } catch (...) {
#pragma omp critical(PlotmereTableMatcherTrain)
                {
                    collected = Quelm::Errors(MakeErrorData(unknown), kTrainFn, 543, band.GetName());
                    abort = true;
                }
            }
        }
    }
    if (collected.HasErrors()) {
        // The bands are set directly, not through SetState, because after a failure some can be
        // trained and others still untrained, and the GetState call in there would raise
        // inconsistency.
        for (YMatcher& band : Bands_)
            band.SetState(untrained);
        throw collected;
    }
}

void TableMatcher::Train(const std::vector<std::shared_ptr<TableMatcher>>& matchers)
{
    if (matchers.empty())
        Raise(wrongParam, kTrainFn, 900);
    // The whole list is checked before any table trains. The entries must be distinct objects, as
    // two threads would otherwise train the same bands at once.
    for (std::size_t i = 0; i < matchers.size(); ++i) {
        if (!matchers[i])
            Raise(wrongParam, kTrainFn, 906, ToWString(static_cast<unsigned long long>(i)));
        if (matchers[i]->GetState() == finalized)
            Raise(operationNotAvailable, kTrainFn, 910, matchers[i]->GetName(),
                  ToWString(static_cast<unsigned long long>(i)));
    }
    Quelm::Errors collected;
    std::atomic<bool> abort{false};
    {
        NestingScope nesting;
        const long long count = static_cast<long long>(matchers.size());
#pragma omp parallel for schedule(dynamic, 1) num_threads(TeamSize(matchers.size()))
        for (long long j = 0; j < count; ++j) {
            if (abort.load())
                continue;
            TableMatcher& m = *matchers[static_cast<std::size_t>(j)];
            try {
                // Runs outside the critical section, whose name both overloads share; called from
                // inside, it would deadlock as soon as a band failed.
                m.Train(nullptr);
            } catch (const Quelm::Errors& e) {
#pragma omp critical(PlotmereTableMatcherTrain)
                {
                    collected = e;
                    collected.Add(MakeErrorData(mlCannotTrain), kTrainFn, 966, m.GetName());
                    abort = true;
                }
            } catch (const std::exception& e) {
#pragma omp critical(PlotmereTableMatcherTrain)
                {
                    collected = Quelm::Errors(Quelm::StdExceptionToErrorData(e), kTrainFn, 974, m.GetName());
                    abort = true;
                }
            } catch (...) {
#pragma omp critical(PlotmereTableMatcherTrain)
                {
                    collected = Quelm::Errors(MakeErrorData(unknown), kTrainFn, 982, m.GetName());
                    abort = true;
                }
            }
        }
    }
    if (collected.HasErrors()) {
        // Tables that trained well are put back too and lose their sensors. SetState works here
        // because the member Train leaves each table's bands in one state, trained or untrained.
        for (const auto& m : matchers)
            m->SetState(untrained);
        throw collected;
    }
}

} // namespace Zorvane::Vexel::ML
