/*
 * Learns a linear classifier that tells one template's documents from those of others, and moves
 * it to and from a property tree. Samples come in through Load or AddData; Train turns them into
 * sensors, then runs over own and foreign samples and shifts the weights until a whole pass needs
 * no change. The static Train does this for a group in parallel, each matcher reading the others'
 * samples. Finalizing drops the samples and sensor types, after which the matcher cannot be
 * trained until it is reset or loaded anew.
 */
#include "vexel/ml/doc/DocMatcher.h"

#include <atomic>
#include <cmath>

#include "quelm/Format.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/props/PropConversions.h"
#include "vexel/core/props/Property.h"
#include "vexel/ml/base/Training.h"
#include "vexel/ml/doc/DocSensors.h"

namespace Zorvane::Vexel::ML {

namespace {

const char* const kDataFn = "Zorvane::Vexel::ML::DocMatcher::Data::Data";
const char* const kTrainFn = "Zorvane::Vexel::ML::DocMatcher::Train";
const char* const kLoadFn = "Zorvane::Vexel::ML::DocMatcher::Load";

// In the order of SensorType from title to producer, so that one index serves the name, the string
// and the kind.
const char16_t* const kStringNames[] = {u"Metadata.Title",    u"Metadata.Author",  u"Metadata.Subject",
                                        u"Metadata.Keywords", u"Metadata.Creator", u"Metadata.Producer"};

void AppendSensor(SensorList& list, std::shared_ptr<Matcher::Sensor> sensor)
{
    // Makes room in steps of a hundred: a full list of 200 goes to a capacity of at least 300.
    if (list.size() % 100 == 0 && list.capacity() < list.size() + 100)
        list.reserve(list.size() + 100);
    list.push_back(std::move(sensor));
}

} // namespace

// Walks the children by name and raises on an unknown one. Errors from within the loop get a
// second frame here, while a missing Type or a page count of 0 is raised outside the try and
// carries one.
DocMatcher::Data::Data(const Property& element)
{
    if (!element.HasSub(u"Type"))
        Raise(wrongFormat, kDataFn, 660);
    Quelm::WString* strings[] = {&Title, &Author, &Subject, &Keywords, &Creator, &Producer};
    try {
        for (const Property& child : element.Subs) {
            const Quelm::WString& name = child.Name;
            if (name == u"Type") {
                if (child.Value != u"MetadataAndFirstPageContent")
                    Raise(wrongFormat, kDataFn, 672, child.Value);
                continue;
            }
            bool found = false;
            for (int k = 0; k < 6 && !found; ++k) {
                if (name == kStringNames[k]) {
                    *strings[k] = child.Value;
                    found = true;
                }
            }
            if (found)
                continue;
            if (name == u"Metadata.PagesNum") {
                StrToProp(child.Value, PagesNum);
            } else if (name == u"FirstPageContent") {
                FirstPageContent.Clear();
                FirstPageContent.Load(child);
            } else {
                Raise(wrongFormat, kDataFn, 726, name);
            }
        }
    } catch (Quelm::Errors& e) {
        e.Add(MakeErrorData(wrongFormat), kDataFn, 731);
        throw;
    }
    // PagesNum starts at 0, so this catches a missing element as well as a written 0.
    if (PagesNum == 0)
        Raise(wrongFormat, kDataFn, 737);
}

const Quelm::WString& DocMatcher::Data::String(SensorType kind) const
{
    // Holds six strings, so kind has to lie between title and producer; the last two kinds have no
    // string here.
    const Quelm::WString* strings[] = {&Title, &Author, &Subject, &Keywords, &Creator, &Producer};
    return *strings[kind];
}

void DocMatcher::Data::Save(ExProperty& element, bool full, Quelm::ProgressSink* sink) const
{
    element.AddSub(u"Type", 1, 0, Quelm::WString(u"MetadataAndFirstPageContent"));
    for (int k = 0; k < 6; ++k) {
        const Quelm::WString& s = String(static_cast<SensorType>(k));
        // A string left out reads back as empty, the member's default.
        if (!s.empty() || full)
            element.AddSub(kStringNames[k], 1, 0, s);
    }
    element.AddSub(u"Metadata.PagesNum", 1, 0, ToPropStr(PagesNum));
    // A sample read without first-page content has none to write: an
    // element without a valid rectangle would not load again.
    const ContentData& c = FirstPageContent;
    if (c.Rect.IsValid() || !c.Chars.empty() || !c.Words.empty() || !c.Sentences.empty() || !c.TrivialVGs.empty())
        c.Save(element.AddSub(u"FirstPageContent", 1, 0, PropAttributes{}), full, sink);
}

void DocMatcher::Reset()
{
    Matcher::Reset();
    SensorTypes_.clear();
    Datas_.clear();
    Sensors_.clear();
    State_ = untrained;
}

void DocMatcher::SetSensorTypes(std::uint32_t mask)
{
    SensorTypes_.clear();
    // Bit k stands for the kind with value k: mask 129 sets title (1) and p1Sentence (128). Higher
    // bits are dropped silently, which is why Load checks the mask first.
    for (int k = 0; k < sensorTypeCount; ++k) {
        if (mask & (1u << k))
            SensorTypes_.insert(static_cast<SensorType>(k));
    }
}

std::uint32_t DocMatcher::GetSensorTypeMask() const
{
    std::uint32_t mask = 0;
    for (SensorType k : SensorTypes_)
        mask |= 1u << k;
    return mask;
}

// Goes back to untrained, which drops the sensors but keeps the samples, or from trained on to
// finalized. The trained state is reached through Train and cannot be asked for.
void DocMatcher::SetState(std::int32_t state)
{
    static const char* const fn = "Zorvane::Vexel::ML::DocMatcher::SetState";
    switch (state) {
    case untrained:
        if (State_ == finalized)
            Raise(operationNotAvailable, fn, 1000, GetName());
        Sensors_.clear();
        State_ = untrained;
        return;
    case trained: Raise(wrongParam, fn, 1008, GetName());
    case finalized:
        if (State_ == untrained)
            Raise(operationNotAvailable, fn, 1014, GetName());
        SensorTypes_.clear();
        Datas_.clear();
        State_ = finalized;
        return;
    default: Raise(wrongParam, fn, 1023, GetName(), ToWString(state));
    }
}

// Keeps the first of equal sensors and shares the pointer with the candidate list, so a weight
// changed by training shows through both. A new candidate is compared with the whole list, so the
// cost grows with the square of the number of sensors.
void DocMatcher::AddSensors(const SensorList& candidates)
{
    for (const auto& candidate : candidates) {
        if (!candidate)
            Raise(wrongParam, "Zorvane::Vexel::ML::DocMatcher::AddSensors", 1621, GetName());
        bool held = false;
        for (const auto& s : Sensors_) {
            if (s->IsEqual(*candidate)) {
                held = true;
                break;
            }
        }
        if (!held)
            AppendSensor(Sensors_, candidate);
    }
}

void DocMatcher::Train(const std::vector<const Data*>& others, Quelm::ProgressSink* /*sink*/)
{
    if (State_ == finalized)
        Raise(operationNotAvailable, kTrainFn, 1032, GetName());
    if (SensorTypes_.empty())
        Raise(wrongFormat, kTrainFn, 1036, GetName());
    // Returns before the sensors are cleared, so a matcher without samples keeps those it already
    // has.
    if (Datas_.empty()) {
        State_ = trained;
        return;
    }
    Sensors_.clear();
    State_ = untrained;
    std::size_t perSample = 0;
    // An estimate to save reallocations: with all eight kinds a sample counts as 107, so 4 samples
    // reserve 428 places.
    for (SensorType k : SensorTypes_)
        perSample += k == p1Sentence ? 100 : 1;
    Sensors_.reserve(perSample * Datas_.size());
    for (const Data& sample : Datas_) {
        for (int k = 0; k < sensorTypeCount; ++k) {
            if (SensorTypes_.count(static_cast<SensorType>(k)))
                AddSensors(CreateDocSensors(static_cast<SensorType>(k), sample));
        }
    }
    if (Sensors_.empty()) {
        State_ = trained;
        return;
    }

    // 1 / 0.01 gives at most 100 passes. Weights move by a hundredth of a sensor's value at a
    // time, so a single sensor with value 1 needs fifty updates to bring its weight over 0.5.
    const auto epochs = static_cast<std::uint64_t>(std::floor(1 / kLearningRate));
    const double down = kLearningRate * -1.0;
    bool converged = false;
    if (GetEvaluation() == Evaluation::plain) {
        for (std::uint64_t epoch = 0;;) {
            std::uint64_t changes = 0;
            for (const Data& x : Datas_) {
                if (PlainScore(Sensors_, x) <= kThreshold) {
                    ++changes;
                    PlainUpdate(Sensors_, x, kLearningRate);
                }
            }
            for (const Data* y : others) {
                if (PlainScore(Sensors_, *y) > kThreshold) {
                    ++changes;
                    PlainUpdate(Sensors_, *y, down);
                }
            }
            // The limit is tested before the change count, so the pass without changes has to be
            // one of the first 99.
            if (++epoch >= epochs)
                break;
            if (changes == 0) {
                converged = true;
                break;
            }
        }
    } else {
        std::vector<ValueRow> own, other;
        own.reserve(Datas_.size());
        other.reserve(others.size());
        for (const Data& x : Datas_)
            own.push_back(MakeRow(Sensors_, x));
        for (const Data* y : others)
            other.push_back(MakeRow(Sensors_, *y));
        // The array follows the list positions that the rows refer to. The sensors' own weights
        // stay untouched until the copy back, which has to come before the sort moves the sensors.
        std::vector<double> w(Sensors_.size());
        for (std::size_t k = 0; k < w.size(); ++k)
            w[k] = Sensors_[k]->Weight;
        // The same steps in the same order as the plain loop; a change to one has to be made in
        // both, or the two evaluations give different weights.
        for (std::uint64_t epoch = 0;;) {
            std::uint64_t changes = 0;
            for (const ValueRow& r : own) {
                if (RowScore(r, w) <= kThreshold) {
                    ++changes;
                    RowUpdate(r, w, kLearningRate);
                }
            }
            for (const ValueRow& r : other) {
                if (RowScore(r, w) > kThreshold) {
                    ++changes;
                    RowUpdate(r, w, down);
                }
            }
            if (++epoch >= epochs)
                break;
            if (changes == 0) {
                converged = true;
                break;
            }
        }
        // Copied back without convergence too, so that both evaluations leave the sensors alike
        // when the raise follows.
        for (std::size_t k = 0; k < w.size(); ++k)
            Sensors_[k]->Weight = w[k];
    }
    State_ = trained;
    if (!converged)
        Raise(mlCannotTrain, kTrainFn, 1206, GetName());
    SortByWeight(Sensors_);
}

void DocMatcher::Train(const std::vector<std::shared_ptr<DocMatcher>>& matchers, Quelm::ProgressSink* /*sink*/)
{
    if (matchers.empty())
        Raise(wrongParam, kTrainFn, 1506);
    for (std::size_t i = 0; i < matchers.size(); ++i) {
        if (!matchers[i])
            Raise(wrongParam, kTrainFn, 1512, ToWString(static_cast<unsigned long long>(i)));
        // With finalized matchers turned away here, setting the group back to untrained after a
        // failure cannot raise.
        if (matchers[i]->State_ == finalized)
            Raise(operationNotAvailable, kTrainFn, 1516, matchers[i]->GetName(),
                  ToWString(static_cast<unsigned long long>(i)));
    }
    // The other matchers' samples, read only while every matcher trains.
    const std::size_t n = matchers.size();
    // Pointers into the matchers' own sample vectors, valid as long as none of these is changed.
    // Matchers with 2, 3 and 4 samples give the first one 7 foreign samples.
    std::vector<std::vector<const Data*>> others(n);
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t k = 0; k < n; ++k) {
            if (k == j)
                continue;
            for (const Data& d : matchers[k]->Datas_)
                others[j].push_back(&d);
        }
    }

    Quelm::Errors collected;
    std::atomic<bool> abort{false};
    {
        // Has to come before the parallel region, since inside one it does nothing, and lives
        // until the threads have joined.
        NestingScope nesting;
        const long long count = static_cast<long long>(n);
#pragma omp parallel for schedule(dynamic, 1) num_threads(TeamSize(n))
        for (long long j = 0; j < count; ++j) {
            // An OpenMP loop cannot be left with break, so the remaining rounds run empty;
            // matchers already in training finish.
            if (abort.load())
                continue;
            DocMatcher& m = *matchers[static_cast<std::size_t>(j)];
            // An exception may not leave the parallel region, so it is caught on its own thread
            // and kept for after the loop.
            try {
                m.Train(others[static_cast<std::size_t>(j)], nullptr);
            } catch (const Quelm::Errors& e) {
#pragma omp critical(PlotmereDocMatcherTrain)
                {
                    // Assigned, not appended, so a later failure replaces an earlier one. The
                    // three blocks share one critical name, which keeps two threads from writing
                    // at once.
                    collected = e;
                    collected.Add(MakeErrorData(mlCannotTrain), kTrainFn, 1572, m.GetName());
                    abort = true;
                }
            } catch (const std::exception& e) {
#pragma omp critical(PlotmereDocMatcherTrain)
                {
                    collected = Quelm::Errors(Quelm::StdExceptionToErrorData(e), kTrainFn, 1580, m.GetName());
                    abort = true;
                }
            } catch (...) {
#pragma omp critical(PlotmereDocMatcherTrain)
                {
                    collected = Quelm::Errors(MakeErrorData(unknown), kTrainFn, 1588, m.GetName());
                    abort = true;
                }
            }
        }
    }
    if (collected.HasErrors()) {
        // Matchers that succeeded lose their sensors too, so the group does not end half trained.
        for (const auto& m : matchers)
            m->SetState(untrained);
        throw collected;
    }
}

void DocMatcher::Save(ExProperty& parent, bool finalize, bool full, Quelm::ProgressSink* sink) const
{
    static const char* const fn = "Zorvane::Vexel::ML::DocMatcher::Save";
    Matcher::Save(parent, finalize, full, sink);
    parent.AddSub(u"IsFinalized", 1, 0, Quelm::WString(finalize ? u"true" : u"false"));
    // The finalized form holds sensors without samples, the other samples without sensors, so
    // learned weights are written just when finalize is set.
    if (finalize) {
        if (State_ == untrained)
            Raise(operationNotAvailable, fn, 1253, GetName());
        ExProperty& group = parent.AddSub(u"Sensors", 1, 0, PropAttributes{});
        for (const auto& s : Sensors_) {
            if (s->Weight != 0)
                s->Save(full, group.AddSub(s->Name, 1, 0, PropAttributes{}));
        }
        return;
    }
    // Finalizing has cleared the types and samples that this form is made of.
    if (State_ == finalized)
        Raise(operationNotAvailable, fn, 1283, GetName());
    parent.AddSub(u"SensorTypes", 1, 0, ToPropStr(GetSensorTypeMask()));
    for (const Data& d : Datas_)
        d.Save(parent.AddSub(u"Data", 1, 0, PropAttributes{}), full, sink);
}

void DocMatcher::Load(const Property& section, Quelm::ProgressSink* sink)
{
    Reset();
    Matcher::Load(section, sink);
    bool isFinalized = false;
    StrToProp(section.GetSub(u"IsFinalized").Value, isFinalized);
    if (isFinalized) {
        State_ = finalized;
        if (!section.HasSub(u"Sensors"))
            Raise(wrongFormat, kLoadFn, 1336, GetName());
        const Property& group = section.GetSub(u"Sensors");
        Sensors_.reserve(group.Subs.size());
        for (const Property& child : group.Subs) {
            std::shared_ptr<Sensor> s = CreateDocSensor(child.Name);
            if (!s)
                Raise(wrongFormat, kLoadFn, 1394, GetName(), child.Name);
            s->Sensor::Load(child);
            AppendSensor(Sensors_, std::move(s));
        }
        return;
    }
    State_ = untrained;
    if (!section.HasSub(u"SensorTypes"))
        Raise(wrongFormat, kLoadFn, 1419, GetName());
    std::uint32_t mask = 0;
    StrToProp(section.GetSub(u"SensorTypes").Value, mask);
    // SetSensorTypes would drop the unknown bits: 256 would look like an empty mask and 257 like
    // title alone.
    if (mask & ~kAllSensorTypes)
        Raise(wrongFormat, kLoadFn, 1437, GetName(), ToPropStr(mask));
    SetSensorTypes(mask);
    if (SensorTypes_.empty())
        Raise(wrongFormat, kLoadFn, 1452, GetName());
    Datas_.reserve(section.GetSubNum(u"Data"));
    for (Property::NamedConstIterator it(section, u"Data"); it.IsValid(); ++it)
        Datas_.emplace_back(*it);
}

} // namespace Zorvane::Vexel::ML
