/*
 * Tracks nested marked-content sections and the three controls they can switch. Opening a section
 * that sets a control pushes an entry with the control's earlier value, and closing it puts that
 * value back. Sections without effect push a stub, which keeps ends paired with their begins. Save
 * adds three entries of its own and records the depth, which EndMarkedContent and Restore then use
 * as the boundary of the current form.
 */
#include "vexel/core/pdf/MCStack.h"

#include <algorithm>

#include "folian/adp/content/MarkedContentOperators.h"
#include "folian/adp/values/Values.h"
#include "folian/dal/document/RawContent.h"
#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Vexel::PDF {

MCStackData::MCStackData(std::string name_) : name(std::move(name_))
{
    // The parameter has already been moved from, so the check reads the member.
    if (name.empty())
        Raise(wrongParam, "Zorvane::Vexel::PDF::MCStackData::MCStackData", 26);
}

MCStackData::~MCStackData() = default;

MCStack::MCStack() = default;

MCStack::~MCStack() = default;

void MCStack::BeginTag(const std::string& tag)
{
    if (tag == "Vexel::DoNotConvert") {
        // The old value is stored before the flag is set: with two nested sections of this tag,
        // the inner end brings back true and the outer end the value from before both.
        entries.push_back(std::make_shared<DoNotConvertMCStackData>(doNotConvert));
        doNotConvert = true;
    } else if (tag == "Vexel::ConvertInvisibleText") {
        entries.push_back(std::make_shared<ConvertInvisibleTextMCStackData>(convertInvisibleText));
        convertInvisibleText = true;
    } else {
        entries.push_back(std::make_shared<StubMCStackData>());
    }
}

void MCStack::BeginMarkedContent(const Folian::ADP::Content::Operator_BMC& op) { BeginTag(op.tag); }

void MCStack::BeginMarkedContentDict(const Folian::ADP::Content::Operator_BDC& op)
{
    if (op.tag == "Span" && op.propertiesName.empty()) {
        const auto found = op.properties.find("ActualText");
        if (found != op.properties.end() && found->second && found->second->IsString() &&
            !found->second->Text.empty()) {
            Folian::ADP::TextString decoded;
            if (decoded.Fill(nullptr, found->second, false)) {
                // One control character other than a tab refuses the whole text; the section then
                // becomes a stub and an outer ActualText stays in force.
                const bool control = std::any_of(decoded.text.begin(), decoded.text.end(),
                                                 [](char16_t c) { return c < 0x20 && c != 0x09; });
                if (!control) {
                    entries.push_back(std::make_shared<ActualTextMCStackData>(actualText));
                    actualText = decoded.text;
                    return;
                }
            }
        }
    }
    entries.push_back(std::make_shared<StubMCStackData>());
}

void MCStack::BeginContentOperator(const Folian::COS::Content::Operator& op)
{
    if (op.Keyword == "BMC") {
        if (op.Operands.size() == 1 && op.Operands[0] && op.Operands[0]->IsName() &&
            (op.Operands[0]->Text == "Vexel::DoNotConvert" || op.Operands[0]->Text == "Vexel::ConvertInvisibleText"))
            BeginTag(op.Operands[0]->Text);
        else
            entries.push_back(std::make_shared<StubMCStackData>());
    } else if (op.Keyword == "BDC") {
        // Without a stub, the matching EMC would close an outer section.
        entries.push_back(std::make_shared<StubMCStackData>());
    }
}

void MCStack::EndMarkedContent()
{
    // Save at two entries records a depth of five; an EMC at five must not pop, because the top
    // three entries are what Restore reads.
    if (entries.empty() || (!savePoints.empty() && entries.size() == savePoints.back())) {
        actualText.clear();
        doNotConvert = false;
        convertInvisibleText = false;
        return;
    }
    const MCStackData& last = *entries.back();
    // The name selects the cast, so an entry's name and type must agree. The value is copied out
    // before the pop, which may destroy the entry.
    if (last.name == "ActualText")
        actualText = static_cast<const ActualTextMCStackData&>(last).previousText;
    else if (last.name == "Vexel::DoNotConvert")
        doNotConvert = static_cast<const DoNotConvertMCStackData&>(last).previous;
    else if (last.name == "Vexel::ConvertInvisibleText")
        convertInvisibleText = static_cast<const ConvertInvisibleTextMCStackData&>(last).previous;
    entries.pop_back();
}

void MCStack::Clear()
{
    entries.clear();
    savePoints.clear();
    actualText.clear();
    doNotConvert = false;
    convertInvisibleText = false;
}

void MCStack::Save()
{
    // Restore casts these entries by position alone, so its pops must mirror this order.
    entries.push_back(std::make_shared<ActualTextMCStackData>(actualText));
    entries.push_back(std::make_shared<DoNotConvertMCStackData>(doNotConvert));
    entries.push_back(std::make_shared<ConvertInvisibleTextMCStackData>(convertInvisibleText));
    savePoints.push_back(entries.size());
}

void MCStack::Restore()
{
    if (savePoints.empty())
        Raise(inconsistency, "Zorvane::Vexel::PDF::MCStack::Restore", 295);
    // Sections still open in the form are dropped without applying their values, since the saved
    // entries set all three controls next.
    while (entries.size() > savePoints.back())
        entries.pop_back();
    savePoints.pop_back();
    convertInvisibleText = static_cast<const ConvertInvisibleTextMCStackData&>(*entries.back()).previous;
    entries.pop_back();
    doNotConvert = static_cast<const DoNotConvertMCStackData&>(*entries.back()).previous;
    entries.pop_back();
    actualText = static_cast<const ActualTextMCStackData&>(*entries.back()).previousText;
    entries.pop_back();
}

} // namespace Zorvane::Vexel::PDF
