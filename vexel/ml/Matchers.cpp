/*
 * Loads and trains matchers without learning anything from samples. Load fills a name, a failure
 * flag and a state of 0 to 2 from a property tree. Train only sets states: 1 for the whole batch,
 * or 0 for all of it when one member carries the flag. Both Train functions also write to one
 * process-wide record, which shows how often training ran and on how many matchers.
 */
#include "vexel/ml/Matchers.h"

#include "quelm/Numbers.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/props/Property.h"

namespace Zorvane::Vexel::ML {

namespace {

std::int32_t ReadState(const Property& element)
{
    // "2" passes, while "3", "-1" and text that does not parse raise with the text attached.
    std::int32_t state = 0;
    if (!Quelm::Str2Int(element.Value, nullptr, 10, state) || state < 0 || state > 2)
        Raise(wrongFormat, "Zorvane::Vexel::ML::Matcher::Load", 40, element.Value);
    return state;
}

} // namespace

StandInRecord& GetStandInRecord()
{
    static StandInRecord record;
    return record;
}

void Matcher::ReadStandIn(const Property& element)
{
    // Reset first, so that loading an object again keeps nothing of the earlier element.
    name_.clear();
    trainFails_ = false;
    for (const Property& child : element.Subs) {
        if (child.Name == u"Name")
            name_ = child.Value;
        else if (child.Name == u"TrainFails")
            trainFails_ = true;
    }
}

void DocMatcher::Load(const Property& element, Quelm::ProgressReporter* /*progress*/)
{
    ReadStandIn(element);
    state_ = 0;
    // A repeated State overwrites the one before it; without one the state stays 0.
    for (Property::NamedConstIterator it(element, u"State"); it.IsValid(); ++it)
        state_ = ReadState(*it);
}

void DocMatcher::Train(const std::vector<std::shared_ptr<DocMatcher>>& matchers, Quelm::ProgressReporter*)
{
    ++GetStandInRecord().docTrainCalls;
    GetStandInRecord().lastTrainedCount = matchers.size();
    bool failed = false;
    for (const auto& m : matchers)
        failed = failed || m->trainFails_;
    // States are written before the error is raised, so a caller that catches it finds the whole
    // batch at 0.
    for (const auto& m : matchers)
        m->state_ = failed ? 0 : 1;
    if (failed)
        Raise(mlCannotTrain, "Zorvane::Vexel::ML::DocMatcher::Train", 70);
}

void TableMatcher::Load(const Property& element)
{
    ReadStandIn(element);
    for (std::int32_t& band : bands_)
        band = 0;
    for (Property::NamedConstIterator it(element, u"State"); it.IsValid(); ++it) {
        const std::int32_t state = ReadState(*it);
        for (std::int32_t& band : bands_)
            band = state;
    }
    // Read after State wherever it stands in the element, so it overrides band 3 alone: State 1
    // with FooterState 2 makes GetState raise.
    for (Property::NamedConstIterator it(element, u"FooterState"); it.IsValid(); ++it)
        bands_[3] = ReadState(*it);
}

std::int32_t TableMatcher::GetState() const
{
    for (std::int32_t band : bands_) {
        if (band != bands_[0])
            Raise(inconsistency, "Zorvane::Vexel::ML::TableMatcher::GetState", 95);
    }
    return bands_[0];
}

void TableMatcher::Train(const std::vector<std::shared_ptr<TableMatcher>>& matchers)
{
    ++GetStandInRecord().tableTrainCalls;
    GetStandInRecord().lastTrainedCount = matchers.size();
    bool failed = false;
    for (const auto& m : matchers)
        failed = failed || m->trainFails_;
    for (const auto& m : matchers) {
        for (std::int32_t& band : m->bands_)
            band = failed ? 0 : 1;
    }
    if (failed)
        Raise(mlCannotTrain, "Zorvane::Vexel::ML::TableMatcher::Train", 120);
}

} // namespace Zorvane::Vexel::ML
