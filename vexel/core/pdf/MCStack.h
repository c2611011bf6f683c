#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "quelm/Types.h"

namespace Zorvane::Folian::ADP::Content {
class Operator_BMC;
class Operator_BDC;
} // namespace Zorvane::Folian::ADP::Content
namespace Zorvane::Folian::COS::Content {
class Operator;
}

namespace Zorvane::Vexel::PDF {

// One open marked-content section.
class MCStackData {
public:
    // An empty name raises "Vexel::wrongParam".
    explicit MCStackData(std::string name);
    virtual ~MCStackData();
    MCStackData(const MCStackData&) = delete;
    MCStackData& operator=(const MCStackData&) = delete;

    std::string name;
};

// A section that changes nothing when it ends.
class StubMCStackData : public MCStackData {
public:
    StubMCStackData() : MCStackData("Stub") {}
};

class DoNotConvertMCStackData : public MCStackData {
public:
    explicit DoNotConvertMCStackData(bool previous_) : MCStackData("Vexel::DoNotConvert"), previous(previous_) {}
    bool previous;
};

class ConvertInvisibleTextMCStackData : public MCStackData {
public:
    explicit ConvertInvisibleTextMCStackData(bool previous_)
        : MCStackData("Vexel::ConvertInvisibleText"), previous(previous_)
    {
    }
    bool previous;
};

class ActualTextMCStackData : public MCStackData {
public:
    explicit ActualTextMCStackData(Quelm::WString previous) : MCStackData("ActualText"), previousText(std::move(previous)) {}
    Quelm::WString previousText;
};

// The marked-content sections of a content walk and the three controls an
// input can set with them: "Vexel::DoNotConvert" and
// "Vexel::ConvertInvisibleText" (BMC tags) and a "Span" BDC's ActualText.
class MCStack {
public:
    MCStack();
    ~MCStack();
    MCStack(const MCStack&) = delete;
    MCStack& operator=(const MCStack&) = delete;

    void BeginMarkedContent(const Folian::ADP::Content::Operator_BMC& op);
    void BeginMarkedContentDict(const Folian::ADP::Content::Operator_BDC& op);
    // BMC and BDC of the low-level operators (no ActualText at this level);
    // other keywords do nothing.
    void BeginContentOperator(const Folian::COS::Content::Operator& op);
    // An EMC without a section inside the current form ends every control
    // and keeps the sections.
    void EndMarkedContent();
    void Clear();
    // Around a form XObject's content: the controls stay in force inside,
    // and come back when it ends. Restore without Save raises
    // "Vexel::inconsistency".
    void Save();
    void Restore();

    std::deque<std::shared_ptr<MCStackData>> entries;
    Quelm::WString actualText;
    bool doNotConvert = false;
    bool convertInvisibleText = false;
    std::deque<std::size_t> savePoints;

private:
    void BeginTag(const std::string& tag);
};

} // namespace Zorvane::Vexel::PDF
