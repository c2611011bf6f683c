/*
 * Maps outline items and page labels between dictionary entries and typed members through tables
 * of rows. A row pairs a key with one function that reads a value into the object and one that
 * writes the member back. Entries come out in table order, whatever order the source had. The rows
 * spelled out here are for members held as plain values, whose default stands for an absent key
 * and is therefore left unwritten.
 */
#include "folian/adp/document/Dictionary_Outline.h"

namespace Zorvane::Folian::ADP {

using namespace Detail;

namespace {

using Outline = Dictionary_Outline;
using Label = Dictionary_PageLabel;

// "C": strict, any count of numbers; written when not empty.
constexpr Row<Outline> kColourRow{
    "C",
    [](Outline& self, const ReadContext& context, const COS::ObjectPtr& value) {
        return GetArrayOfDoubleT1(context.document, value, self.C, true);
    },
    [](const Outline& self, COS::Object& out, const char* key) {
        if (!self.C.empty())
            out.Entries.Set(key, MakeArrayOfNumber(self.C));
    }};

// "F": 32 bits, lenient; written when not 0.
constexpr Row<Outline> kFlagsRow{
    "F",
    [](Outline& self, const ReadContext& context, const COS::ObjectPtr& value) {
        return GetIntegerT(context.document, value, self.F, false);
    },
    [](const Outline& self, COS::Object& out, const char* key) {
        if (self.F != 0)
            out.Entries.Set(key, MakeInteger(self.F));
    }};

// The position here is the value of the Style enum, so the two must keep the same order: "r" at
// index 3 reads as LowerRoman.
constexpr const char* kStyles[] = {"", "D", "R", "r", "A", "a"};

// "St": a value above 0 in 32 bits, else 1; written when above 1.
constexpr Row<Label> kStartRow{
    "St",
    [](Label& self, const ReadContext& context, const COS::ObjectPtr& value) {
        // Signed and wider than St, so that -4 is still negative at the test below; cast first, it
        // would become 4294967292 and pass.
        std::int64_t start = 0;
        if (!GetInteger(context.document, value, start, false) || start <= 0)
            return false;
        self.St = static_cast<std::uint32_t>(start);
        return true;
    },
    [](const Label& self, COS::Object& out, const char* key) {
        // An absent key reads back as 1, so leaving out a 1 loses nothing.
        if (self.St > 1)
            out.Entries.Set(key, MakeInteger(self.St));
    }};

} // namespace

// "Dest" goes to the three checked factories; the one its kind fits is set.
PLOTMERE_TABLE(Dictionary_Outline, nullptr, Handle<&Outline::Type>("Type"), Handle<&Outline::First>("First"),
               Handle<&Outline::Last>("Last"), Handle<&Outline::Count>("Count"), Handle<&Outline::Title>("Title"),
               Handle<&Outline::Parent>("Parent"), Handle<&Outline::Prev>("Prev"), Handle<&Outline::Next>("Next"),
               Handle<&Outline::Dest, true>("Dest"), Handle<&Outline::DestName, true>("Dest"),
               Handle<&Outline::DestString, true>("Dest"), Handle<&Outline::A>("A"), kColourRow, kFlagsRow);
PLOTMERE_TABLE_ONLY(Dictionary_Outline)

PLOTMERE_TABLE(Dictionary_PageLabel, "PageLabel",
               Choice<&Label::S, kStyles, ChoiceRule{.strict = false, .unwritten = 0}>("S"),
               Handle<&Label::P>("P"), kStartRow);
PLOTMERE_TABLE_ONLY(Dictionary_PageLabel)

} // namespace Zorvane::Folian::ADP
