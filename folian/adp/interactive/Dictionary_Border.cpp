/*
 * Reads and writes the border style and border effect dictionaries through tables of rows. Each
 * row names the default that is left out on writing, so a style with only default values is
 * written as its Type alone, and such an effect as an empty dictionary.
 */
#include "folian/adp/interactive/Dictionary_Border.h"

namespace Zorvane::Folian::ADP {

using namespace Detail;

namespace {

using Style = Dictionary_BorderStyle;

// "D": emptied first, so a non-array clears the default; written unless it
// is the default [3].
constexpr Row<Style> kDashRow{
    "D",
    [](Style& self, const ReadContext& context, const COS::ObjectPtr& value) {
        // The result is ignored on purpose of the row's rule: components read before a bad element
        // are kept, so [4 (x) 2] gives [4].
        GetArrayOfDoubleT1(context.document, value, self.dashArray, false);
        return true;
    },
    [](const Style& self, COS::Object& out, const char* key) {
        if (!(self.dashArray.size() == 1 && self.dashArray[0] == 3.0) && !self.dashArray.empty())
            out.Entries.Set(key, MakeArrayOfNumber(self.dashArray));
    }};

} // namespace

PLOTMERE_TABLE(Dictionary_BorderStyle, "Border", (Real<&Style::width, 1.0>("W")),
               (Mapped<&Style::style, &BorderStyleMap, Style::S::Solid>("S")), kDashRow);
PLOTMERE_TABLE_ONLY(Dictionary_BorderStyle)

using Effect = Dictionary_BorderEffect;
// The last argument makes S strict, so an unknown name raises instead of keeping None; with
// nullptr as the type name, a foreign Type is ignored.
PLOTMERE_TABLE(Dictionary_BorderEffect, nullptr,
               (Mapped<&Effect::style, &BorderEffectMap, Effect::S::None, true>("S")),
               (Real<&Effect::intensity, 0.0>("I")));
PLOTMERE_TABLE_ONLY(Dictionary_BorderEffect)

} // namespace Zorvane::Folian::ADP
