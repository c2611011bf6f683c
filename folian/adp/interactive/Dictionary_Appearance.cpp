/*
 * Moves two annotation dictionaries between parsed objects and typed members. Each key is a table
 * row whose first function reads the value into the member or refuses it, and whose second writes
 * the entry back or leaves it out. Rotation, colours and caption position have rows of their own
 * because they check or convert the value; the other keys are plain handles. Normal works on the
 * handles once they are read.
 */
#include "folian/adp/interactive/Dictionary_Appearance.h"

#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/adp/interactive/Dictionary_Target.h"

namespace Zorvane::Folian::ADP {

using namespace Detail;

namespace {

using Ap = Dictionary_Appearance;
using Mk = Dictionary_AppearanceCharacteristics;

// "R": a multiple of 90, taken modulo 360; anything else keeps 0.
constexpr Row<Mk> kRotationRow{
    "R",
    [](Mk& self, const ReadContext& context, const COS::ObjectPtr& value) {
        std::int64_t degrees = 0;
        if (!GetInteger(context.document, value, degrees, false) || degrees % 90 != 0)
            return false;
        // The C++ remainder keeps the sign of its left operand, so 360 is added and the modulo
        // taken again: -90 becomes 270, while 450 becomes 90.
        const auto turned = static_cast<std::uint16_t>(((degrees % 360) + 360) % 360);
        self.rotation = Quelm::RightAngles<Quelm::RightAnglesDegsCS>(turned, false);
        return true;
    },
    [](const Mk& self, COS::Object& out, const char* key) {
        // There is no test for a default here, so even an empty dictionary is written with R 0.
        out.Entries.Set(key, MakeInteger(static_cast<std::uint32_t>(self.Rotation())));
    }};

// "BC" and "BG": present sets the flag; a read array must have 1, 3 or 4
// components in [0, 1], or flag and colour go. A partial read is kept as
// far as it went, unchecked.
template <bool Mk::*Present, std::vector<double> Mk::*Color>
constexpr Row<Mk> ColorRow(const char* key)
{
    return {key,
            [](Mk& self, const ReadContext& context, const COS::ObjectPtr& value) {
                // Set before the read, so a value that is no array, such as the name /Red, leaves
                // the flag on with no components.
                self.*Present = true;
                std::vector<double>& color = self.*Color;
                if (GetArrayOfDoubleT1(context.document, value, color, false)) {
                    const bool counted = color.size() == 1 || color.size() == 3 || color.size() == 4;
                    bool inRange = true;
                    for (const double component : color)
                        inRange = inRange && !(component < 0) && !(component > 1);
                    // [1 0] fails on its count and [1.2 0 0] on its range; either way the members
                    // end as if the key were absent.
                    if (!counted || !inRange) {
                        self.*Present = false;
                        color.clear();
                    }
                }
                return self.*Present;
            },
            [](const Mk& self, COS::Object& out, const char* key) {
                // The flag alone is not enough, since it can be on with an empty colour.
                if (self.*Present && !(self.*Color).empty())
                    out.Entries.Set(key, MakeArrayOfNumber(self.*Color));
            }};
}

constexpr Row<Mk> kCaptionPositionRow{
    "TP",
    [](Mk& self, const ReadContext& context, const COS::ObjectPtr& value) {
        std::int64_t position = 0;
        if (!GetInteger(context.document, value, position, false) || position < 1 || position > 6)
            return false;
        self.captionPosition = static_cast<std::int32_t>(position);
        return true;
    },
    [](const Mk& self, COS::Object& out, const char* key) {
        // 0 is the default and is refused on reading, so it means that there is no entry.
        if (self.captionPosition >= 1 && self.captionPosition <= 6)
            out.Entries.Set(key, MakeInteger(static_cast<std::int64_t>(self.captionPosition)));
    }};

} // namespace

// Two rows share each key, one for a form and one for a dictionary of states. The true argument
// makes them look at what a reference leads to, so that only the fitting member is filled; a
// reference to an image fills neither.
PLOTMERE_TABLE(Dictionary_Appearance, nullptr, (Handle<&Ap::N, true>("N")), (Handle<&Ap::NStates, true>("N")),
               (Handle<&Ap::R, true>("R")), (Handle<&Ap::RStates, true>("R")), (Handle<&Ap::D, true>("D")),
               (Handle<&Ap::DStates, true>("D")));
PLOTMERE_TABLE_ONLY(Dictionary_Appearance)

SwapablePtr<Stream_XObject_Form> Dictionary_Appearance::Normal(const std::string& state) const
{
    // A single stream serves every state, so the state name is not looked at.
    if (N.IsSet())
        return N;
    if (!NStates.IsSet() || state.empty())
        return {};
    const States& states = *NStates.operator->();
    const auto found = states.entries.find(state);
    return found == states.entries.end() ? SwapablePtr<Stream_XObject_Form>() : found->second;
}

PLOTMERE_TABLE(Dictionary_AppearanceCharacteristics, nullptr, kRotationRow,
               (ColorRow<&Mk::hasBorderColor, &Mk::borderColor>("BC")),
               (ColorRow<&Mk::hasBackgroundColor, &Mk::backgroundColor>("BG")), Handle<&Mk::CA>("CA"),
               Handle<&Mk::RC>("RC"), Handle<&Mk::AC>("AC"), Handle<&Mk::I>("I"), Handle<&Mk::RI>("RI"),
               Handle<&Mk::IX>("IX"), Handle<&Mk::IF>("IF"), kCaptionPositionRow);
PLOTMERE_TABLE_ONLY(Dictionary_AppearanceCharacteristics)

} // namespace Zorvane::Folian::ADP
