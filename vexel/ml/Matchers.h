#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "quelm/Types.h"

namespace Zorvane::Quelm {
class ProgressReporter;
}

namespace Zorvane::Vexel {
class Property;
}

namespace Zorvane::Vexel::ML {

// The learnt matchers that templates carry. Only their interface is real so
// far: the stand-in below reads a name and a training state from the
// element ("Name", and "State" 0/1/2; a table matcher's "FooterState" sets
// its footer band alone) and "trains" by setting the state; a "TrainFails"
// child makes its training fail.
class Matcher {
public:
    virtual ~Matcher() = default;
    const Quelm::WString& GetName() const { return name_; }
    const Quelm::WString& GetTypeName() const { return typeName_; }

protected:
    explicit Matcher(const char16_t* typeName) : typeName_(typeName) {}
    void ReadStandIn(const Property& element);

    Quelm::WString typeName_;
    Quelm::WString name_;
    bool trainFails_ = false;
};

class DocMatcher : public Matcher {
public:
    DocMatcher() : Matcher(u"Doc") {}
    // Reads the matcher from its "Matcher" element, state included.
    void Load(const Property& element, Quelm::ProgressReporter* progress = nullptr);
    // 0 not trained, 1 trained, 2 finalised.
    std::int32_t GetState() const { return state_; }
    // Trains all together; afterwards each is in state 1. A failure sets all
    // back to 0 and raises the collected errors.
    static void Train(const std::vector<std::shared_ptr<DocMatcher>>& matchers,
                      Quelm::ProgressReporter* progress = nullptr);

private:
    std::int32_t state_ = 0;
};

class TableMatcher : public Matcher {
public:
    TableMatcher() : Matcher(u"Table") {}
    void Load(const Property& element);
    // The common state of the four band matchers; "Vexel::inconsistency"
    // when they differ.
    std::int32_t GetState() const;
    static void Train(const std::vector<std::shared_ptr<TableMatcher>>& matchers);

private:
    // Page header, section top, section bottom, page footer.
    std::int32_t bands_[4] = {0, 0, 0, 0};
};

// What the stand-in's training was asked to do, for the tests.
struct StandInRecord {
    int docTrainCalls = 0;
    int tableTrainCalls = 0;
    std::size_t lastTrainedCount = 0;
};
StandInRecord& GetStandInRecord();

} // namespace Zorvane::Vexel::ML
