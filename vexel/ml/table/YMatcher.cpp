/*
 * Learns to recognise a horizontal anchor on a page from samples whose right positions are marked.
 * Around each mark the content is cropped and turned into candidate sensors; their weights are
 * then corrected, pass by pass, until marked positions score above the threshold and scanned
 * positions away from the marks do not. Samples and sensor types come from Load, Train turns them
 * into weighted sensors, and Save writes either the samples or the finished sensors. The state
 * decides which of these steps is allowed, and finalizing drops the samples for good.
 */
#include "vexel/ml/table/YMatcher.h"

#include <cmath>
#include <limits>

#include "quelm/Format.h"
#include "quelm/Limits.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/props/PropConversions.h"
#include "vexel/core/props/Property.h"
#include "vexel/ml/base/Training.h"
#include "vexel/ml/table/ContentSensors.h"

namespace Zorvane::Vexel::ML {

namespace {

const char* const kTrainFn = "Zorvane::Vexel::ML::YMatcher::Train";
const char* const kLoadFn = "Zorvane::Vexel::ML::YMatcher::Load";
const char* const kDataLoadFn = "Zorvane::Vexel::ML::YMatcher::Data::Load";

// Makes room in steps of 100: a full list of 100 grows to 200 at once, and a list reserved larger
// beforehand is left alone.
void AppendSensor(SensorList& list, std::shared_ptr<Matcher::Sensor> sensor)
{
    if (list.size() % 100 == 0 && list.capacity() < list.size() + 100)
        list.reserve(list.size() + 100);
    list.push_back(std::move(sensor));
}

template <class T>
bool AnyInside(const T& a, const T& b, const T& c, const T& d, double lo, double hi)
{
    // Both bounds are excluded. A window of no height, as a distance of 0 gives, therefore holds
    // nothing.
    const auto in = [&](double v) { return lo < v && v < hi; };
    return in(a) || in(b) || in(c) || in(d);
}

} // namespace

void YMatcher::Data::Load(const Property& element)
{
    Clear();
    Ys.clear();
    if (!element.HasSub(u"Type"))
        Raise(wrongFormat, kDataLoadFn, 1406);
    // The children may come in any order. Y entries add up, while content is cleared before each
    // ContentData, so a second one does not mix with the first.
    for (const Property& child : element.Subs) {
        try {
            if (child.Name == u"Type") {
                if (child.Value != u"ContentAndYs")
                    Raise(wrongFormat, kDataLoadFn, 1418, child.Value);
            } else if (child.Name == u"ContentData") {
                Clear();
                ContentData::Load(child);
            } else if (child.Name == u"Y") {
                if (!child.Subs.empty())
                    Raise(wrongFormat, kDataLoadFn, 1438, u"Y");
                double y = 0;
                StrToProp(child.Value, y);
                Ys.push_back(y);
            } else {
                Raise(wrongFormat, kDataLoadFn, 1446, child.Name);
            }
        } catch (Quelm::Errors& e) {
            // Caught by non-const reference, so the frame added here travels on with the rethrown
            // object.
            e.Add(MakeErrorData(wrongFormat), kDataLoadFn, 1451);
            throw;
        }
    }
}

void YMatcher::Data::Save(ExProperty& element, bool full, Quelm::ProgressSink* sink) const
{
    element.AddSub(u"Type", 1, 0, Quelm::WString(u"ContentAndYs"));
    ContentData::Save(element.AddSub(u"ContentData", 1, 0, PropAttributes{}), full, sink);
    for (double y : Ys)
        element.AddSub(u"Y", 1, 0, ToPropStr(y));
}

// Copies what lies near y and moves it so that the anchor becomes the origin. The window uses y
// itself but the shift uses y rounded: for y 100.4 and 36 below, the window is 64.4 to 100.4 and a
// top at 90 becomes -10. Marks of 99.8 and 100.4 thus give the same relative coordinates.
void YMatcher::Data::Crop(double y, double below, double above, CroppedData& out) const
{
    out = CroppedData();
    const double lo = std::min(y - below, y + above);
    const double hi = std::max(y - below, y + above);
    const double d = std::round(y);
    const auto copyTexts = [&](const std::vector<Text>& from, std::vector<Text>& to) {
        for (const Text& t : from) {
            // One point inside is enough, and the text is then copied whole, with the points that
            // lie outside.
            if (!AnyInside(t.TopLeft.y, t.TopRight.y, t.BottomLeft.y, t.Origin.y, lo, hi))
                continue;
            Text c = t;
            c.TopLeft.y -= d;
            c.TopRight.y -= d;
            c.BottomLeft.y -= d;
            c.Origin.y -= d;
            to.push_back(std::move(c));
        }
    };
    copyTexts(Chars, out.Chars);
    copyTexts(Words, out.Words);
    copyTexts(Sentences, out.Sentences);
    for (const TrivialVG& vg : TrivialVGs) {
        // Only end points count: a segment that crosses the window with both ends outside does not
        // bring its graphic in. One end inside brings in all segments.
        bool inside = false;
        for (const Segment& s : vg.Segments)
            inside = inside || (lo < s.y0 && s.y0 < hi) || (lo < s.y1 && s.y1 < hi);
        if (!inside)
            continue;
        TrivialVG c = vg;
        for (Segment& s : c.Segments) {
            s.y0 -= d;
            s.y1 -= d;
        }
        out.TrivialVGs.push_back(std::move(c));
    }
}

YMatcher::YMatcher(const Quelm::WString& name, bool extendsToLowerY, bool extendsToHigherY)
    : Matcher(u"Y", name), ExtendsToLowerY_(extendsToLowerY), ExtendsToHigherY_(extendsToHigherY)
{
}

void YMatcher::Reset()
{
    Matcher::Reset();
    SensorTypes_.clear();
    Datas_.clear();
    Sensors_.clear();
    // Save compares with the same 36.0 to decide whether the value may be omitted, and Load relies
    // on this reset when it is, so the numbers must change together.
    MaxAnchorDistance_ = 36.0;
    State_ = untrained;
}

// Bit k stands for the sensor type of value k: mask 5 selects types 0 and 2. Higher bits are
// ignored here, which is why Load tests for them first.
void YMatcher::SetSensorTypes(std::uint32_t mask)
{
    SensorTypes_.clear();
    for (int k = 0; k < sensorTypeCount; ++k) {
        if (mask & (1u << k))
            SensorTypes_.insert(static_cast<SensorType>(k));
    }
}

std::uint32_t YMatcher::GetSensorTypeMask() const
{
    std::uint32_t mask = 0;
    for (SensorType k : SensorTypes_)
        mask |= 1u << k;
    return mask;
}

void YMatcher::SetMaxAnchorDistance(double distance)
{
    // Written as a negated range so that NaN, for which every comparison is false, is refused as
    // well; the upper bound refuses infinity.
    if (!(distance >= 0 && distance <= std::numeric_limits<double>::max()))
        Raise(outOfRange, "Zorvane::Vexel::ML::YMatcher::SetMaxAnchorDistance", 2710);
    MaxAnchorDistance_ = distance;
}

// Going back to untrained drops the sensors and keeps the samples, so training can be repeated.
// Finalizing does the reverse, and as the samples are then gone there is no way back except Reset
// or Load. trained is reached through Train alone.
void YMatcher::SetState(std::int32_t state)
{
    static const char* const fn = "Zorvane::Vexel::ML::YMatcher::SetState";
    switch (state) {
    case untrained:
        if (State_ == finalized)
            Raise(operationNotAvailable, fn, 1806, GetName());
        Sensors_.clear();
        State_ = untrained;
        return;
    case trained: Raise(wrongParam, fn, 1814, GetName());
    case finalized:
        if (State_ == untrained)
            Raise(operationNotAvailable, fn, 1820, GetName());
        SensorTypes_.clear();
        Datas_.clear();
        State_ = finalized;
        return;
    default: Raise(wrongParam, fn, 1829, GetName(), ToWString(state));
    }
}

// Adds the candidates that equal none held so far. The first one proposed stays, so the list keeps
// the order of first appearance. Each candidate is compared with the whole list, which makes the
// cost grow with the square of its length.
void YMatcher::AddSensors(const SensorList& candidates)
{
    for (const auto& candidate : candidates) {
        if (!candidate)
            Raise(wrongParam, "Zorvane::Vexel::ML::YMatcher::AddSensors", 2655, GetName());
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

void YMatcher::Crop(const Data& data, double y, CroppedData& out) const
{
    // A side the matcher does not extend to gets 0: with the default distance, a header anchor at
    // 100 sees 64 to 100 and a footer anchor 100 to 136.
    data.Crop(y, ExtendsToLowerY_ ? MaxAnchorDistance_ : 0, ExtendsToHigherY_ ? MaxAnchorDistance_ : 0, out);
}

// Lists the positions Train uses as counterexamples: a scan in steps of 1.25 over the content and
// its surroundings, leaving out what is closer than 5 to a mark. With a mark at 100 and a scan
// from 0, 95 and 105 are kept and the seven steps between them are skipped.
std::vector<double> YMatcher::NegativePositions(const Data& data) const
{
    // Largest and smallest finite values, so that content of any sign
    // moves both.
    double minY = std::numeric_limits<double>::max();
    double maxY = std::numeric_limits<double>::lowest();
    const auto take = [&](double y) {
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    for (const auto* list : {&data.Chars, &data.Words, &data.Sentences}) {
        for (const auto& t : *list) {
            take(t.TopLeft.y);
            take(t.TopRight.y);
            take(t.BottomLeft.y);
            take(t.BottomRight().y);
            take(t.Origin.y);
            take(t.End().y);
        }
    }
    for (const auto& vg : data.TrivialVGs) {
        for (const auto& s : vg.Segments) {
            take(s.y0);
            take(s.y1);
        }
    }
    // The scan goes one anchor distance beyond the content but not off the page. Without content
    // the start values remain, lo ends far above hi and the result is empty.
    const double lo = std::max(minY - MaxAnchorDistance_, data.Rect.y1);
    const double hi = std::min(maxY + MaxAnchorDistance_, data.Rect.y2);
    std::vector<double> out;
    const std::uint32_t limit = Quelm::GetLimits().matcherScanPositions;
    std::uint64_t steps = 0;
    for (double y = lo; y <= hi; y += 1.25) {
        // Counts skipped positions too. It also ends the scan for coordinates so large that adding
        // 1.25 no longer changes y.
        if (++steps > limit)
            Raise(outOfRange, kTrainFn, 1874, GetName(), ToWString(static_cast<unsigned long long>(limit)));
        bool nearMark = false;
        for (double mark : data.Ys)
            nearMark = nearMark || std::fabs(mark - y) < 5;
        if (!nearMark)
            out.push_back(y);
    }
    return out;
}

void YMatcher::Train(Quelm::ProgressSink* /*sink*/)
{
    if (State_ == finalized)
        Raise(operationNotAvailable, kTrainFn, 1866, GetName());
    if (SensorTypes_.empty())
        Raise(wrongFormat, kTrainFn, 1870, GetName());
    // Without samples there is nothing to learn from, and sensors already held stay because the
    // list is cleared only further down.
    if (Datas_.empty()) {
        State_ = trained;
        return;
    }
    Sensors_.clear();
    // Set before the work begins, so that an exception on the way, such as a scan over the limit,
    // does not leave the old state standing beside a new sensor list.
    State_ = untrained;
    Sensors_.reserve(100 * SensorTypes_.size() * Datas_.size());
    for (const Data& sample : Datas_) {
        // Only marked positions propose sensors. Samples, marks and types are taken in fixed
        // order, which keeps the sensor list the same from run to run.
        for (double y : sample.Ys) {
            CroppedData cropped;
            Crop(sample, y, cropped);
            for (int k = 0; k < sensorTypeCount; ++k) {
                if (SensorTypes_.count(static_cast<SensorType>(k)))
                    AddSensors(CreateContentSensors(static_cast<SensorType>(k), cropped));
            }
        }
    }
    if (Sensors_.empty()) {
        State_ = trained;
        return;
    }

    std::vector<std::vector<double>> negatives;
    negatives.reserve(Datas_.size());
    for (const Data& sample : Datas_)
        negatives.push_back(NegativePositions(sample));

    // The number of passes follows from the rate; a rate of 0.25 would give 4.
    const auto epochs = static_cast<std::uint64_t>(std::floor(1 / kLearningRate));
    const double down = kLearningRate * -1.0;
    bool converged = false;
    // Both branches must end with the same weights. The plain one crops and evaluates again in
    // each pass, the other computes the values once and then works on rows of numbers.
    if (GetEvaluation() == Evaluation::plain) {
        for (std::uint64_t epoch = 0;;) {
            std::uint64_t changes = 0;
            for (const Data& sample : Datas_) {
                for (double y : sample.Ys) {
                    CroppedData cropped;
                    Crop(sample, y, cropped);
                    // A score equal to the threshold counts as not recognised: it is a miss here
                    // and correct for the negatives below.
                    if (PlainScore(Sensors_, cropped) <= kThreshold) {
                        ++changes;
                        PlainUpdate(Sensors_, cropped, kLearningRate);
                    }
                }
            }
            for (std::size_t i = 0; i < Datas_.size(); ++i) {
                for (double y : negatives[i]) {
                    CroppedData cropped;
                    Crop(Datas_[i], y, cropped);
                    if (PlainScore(Sensors_, cropped) > kThreshold) {
                        ++changes;
                        PlainUpdate(Sensors_, cropped, down);
                    }
                }
            }
            // The limit is tested first, so a pass without changes counts only if it comes before
            // the last one allowed: with 4 passes, the third at the latest.
            if (++epoch >= epochs)
                break;
            if (changes == 0) {
                converged = true;
                break;
            }
        }
    } else {
        // Every position's values once; the epochs only read them.
        struct Position {
            // Points into Datas_, which must not change while the positions are in use.
            const Data* sample;
            double y;
        };
        std::vector<Position> positions;
        std::size_t positives = 0;
        for (const Data& sample : Datas_) {
            for (double y : sample.Ys)
                positions.push_back({&sample, y});
        }
        // Everything before this index is a marked position: samples with one and two marks give
        // 3, so rows 0 to 2 must score above the threshold and the rest must not.
        positives = positions.size();
        for (std::size_t i = 0; i < Datas_.size(); ++i) {
            for (double y : negatives[i])
                positions.push_back({&Datas_[i], y});
        }
        std::vector<ValueRow> rows(positions.size());
        const long long count = static_cast<long long>(positions.size());
#pragma omp parallel for schedule(dynamic, 16) num_threads(InnerTeamSize(positions.size()))
        for (long long i = 0; i < count; ++i) {
            // Needs no lock: rows already has its full size, each turn writes only its own entry,
            // and the order in which they are filled does not matter.
            CroppedData cropped;
            Crop(*positions[static_cast<std::size_t>(i)].sample, positions[static_cast<std::size_t>(i)].y, cropped);
            rows[static_cast<std::size_t>(i)] = MakeRow(Sensors_, cropped);
        }
        std::vector<double> w(Sensors_.size());
        for (std::size_t k = 0; k < w.size(); ++k)
            w[k] = Sensors_[k]->Weight;
        for (std::uint64_t epoch = 0;;) {
            std::uint64_t changes = 0;
            // Stays sequential, because each correction changes the weights the next row is scored
            // with. Run in parallel, the result would depend on the threads. The order, marked
            // positions first, is that of the plain branch.
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const double score = RowScore(rows[i], w);
                if (i < positives ? score <= kThreshold : score > kThreshold) {
                    ++changes;
                    RowUpdate(rows[i], w, i < positives ? kLearningRate : down);
                }
            }
            if (++epoch >= epochs)
                break;
            if (changes == 0) {
                converged = true;
                break;
            }
        }
        for (std::size_t k = 0; k < w.size(); ++k)
            Sensors_[k]->Weight = w[k];
    }
    // Set before the error is raised, so a matcher that did not converge is left trained with its
    // last weights. TableMatcher::Train relies on SetState to bring it back to untrained.
    State_ = trained;
    if (!converged)
        Raise(mlCannotTrain, kTrainFn, 2153, GetName());
    SortByWeight(Sensors_);
}

// finalize chooses the form written and does not change the matcher. The finished form needs
// sensors, so an untrained matcher is refused; the open form needs samples, so a finalized one is.
void YMatcher::Save(ExProperty& parent, bool finalize, bool full, Quelm::ProgressSink* sink) const
{
    static const char* const fn = "Zorvane::Vexel::ML::YMatcher::Save";
    Matcher::Save(parent, finalize, full, sink);
    if (full || MaxAnchorDistance_ != 36.0)
        parent.AddSub(u"MaxAnchorDistance", 1, MaxAnchorDistance_ == 36.0 ? 1 : 0, ToPropStr(MaxAnchorDistance_));
    parent.AddSub(u"IsFinalized", 1, 0, Quelm::WString(finalize ? u"true" : u"false"));
    if (finalize) {
        if (State_ == untrained)
            Raise(operationNotAvailable, fn, 2260, GetName());
        ExProperty& group = parent.AddSub(u"Sensors", 1, 0, PropAttributes{});
        for (const auto& s : Sensors_) {
            // A finalized section can therefore list fewer sensors than the trained matcher holds.
            if (s->Weight != 0)
                s->Save(full, group.AddSub(s->Name, 1, 0, PropAttributes{}));
        }
        return;
    }
    if (State_ == finalized)
        Raise(operationNotAvailable, fn, 2290, GetName());
    // No weights are written here, so a trained matcher saved in this form has to be trained again
    // after loading.
    parent.AddSub(u"SensorTypes", 1, 0, ToPropStr(GetSensorTypeMask()));
    for (const Data& d : Datas_)
        d.Save(parent.AddSub(u"Data", 1, 0, PropAttributes{}), full, sink);
}

void YMatcher::Load(const Property& section, Quelm::ProgressSink* sink)
{
    Reset();
    Matcher::Load(section, sink);
    if (section.HasSub(u"MaxAnchorDistance")) {
        const Property& m = section.GetSub(u"MaxAnchorDistance");
        if (!m.Subs.empty())
            Raise(wrongFormat, kLoadFn, 2338, GetName());
        double distance = 0;
        StrToProp(m.Value, distance);
        SetMaxAnchorDistance(distance);
    }
    bool isFinalized = false;
    StrToProp(section.GetSub(u"IsFinalized").Value, isFinalized);
    if (isFinalized) {
        State_ = finalized;
        if (!section.HasSub(u"Sensors"))
            Raise(wrongFormat, kLoadFn, 2358, GetName());
        const Property& group = section.GetSub(u"Sensors");
        Sensors_.reserve(group.Subs.size());
        for (const Property& child : group.Subs) {
            std::shared_ptr<Sensor> s = CreateContentSensor(child.Name);
            if (!s)
                Raise(wrongFormat, kLoadFn, 2420, GetName(), child.Name);
            // The qualified call names the base version of Load and is not dispatched to the
            // concrete sensor's type.
            s->Sensor::Load(child);
            AppendSensor(Sensors_, std::move(s));
        }
        return;
    }
    State_ = untrained;
    if (!section.HasSub(u"SensorTypes"))
        Raise(wrongFormat, kLoadFn, 2445, GetName());
    std::uint32_t mask = 0;
    StrToProp(section.GetSub(u"SensorTypes").Value, mask);
    // 512 fails here, as its bit lies above the known types, while 0 passes and is refused by the
    // check for an empty set below.
    if (mask & ~kAllSensorTypes)
        Raise(wrongFormat, kLoadFn, 2463, GetName(), ToPropStr(mask));
    SetSensorTypes(mask);
    if (SensorTypes_.empty())
        Raise(wrongFormat, kLoadFn, 2478, GetName());
    Datas_.reserve(section.GetSubNum(u"Data"));
    // A section without Data is accepted; Train then ends at once with no sensors.
    for (Property::NamedConstIterator it(section, u"Data"); it.IsValid(); ++it) {
        Data d;
        d.Load(*it);
        Datas_.push_back(std::move(d));
    }
}

} // namespace Zorvane::Vexel::ML
