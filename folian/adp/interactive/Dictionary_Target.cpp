/*
 * Binds the members of three dictionary classes to their keys, one table per class, so that
 * reading and writing go through the same rows. A Choice stores the index of the matched name in
 * its array, which ties the order of those arrays to the numbers held in the members. The icon
 * position has its own row, because its range check runs on both numbers after they are read.
 */
#include "folian/adp/interactive/Dictionary_Target.h"

namespace Zorvane::Folian::ADP {

using namespace Detail;

namespace {

constexpr const char* kOperations[] = {"open", "print"};
constexpr const char* kRelationships[] = {"P", "C"};
constexpr const char* kScaleWhen[] = {"A", "B", "S", "N"};
constexpr const char* kScaleTypes[] = {"A", "P"};

using Fit = Dictionary_IconFit;

// "A": two numbers; both read and either outside 0 to 1 gives 0.5 0.5;
// written when either is not 0.5.
constexpr Row<Fit> kPositionRow{
    "A",
    [](Fit& self, const ReadContext& context, const COS::ObjectPtr& value) {
        if (GetArrayOfDoubleT2(context.document, value, self.position, 2, false)) {
            for (const double fraction : self.position) {
                if (fraction < 0 || fraction > 1) {
                    self.position[0] = self.position[1] = 0.5;
                    break;
                }
            }
        }
        // True also when the array did not read: /A [0.25] leaves 0 0, which differs from 0.5 and
        // is written as [0 0].
        return true;
    },
    [](const Fit& self, COS::Object& out, const char* key) {
        if (self.position[0] != 0.5 || self.position[1] != 0.5)
            out.Entries.Set(key, MakeFixedArrayOfNumber(self.position, 2));
    }};

} // namespace

using Launch = Dictionary_WindowsLaunchParameter;
PLOTMERE_TABLE(Dictionary_WindowsLaunchParameter, nullptr, Handle<&Launch::F>("F"), Handle<&Launch::D>("D"),
               (Choice<&Launch::operation, kOperations,
                       ChoiceRule{.strict = false, .fromString = true, .unwritten = 0}>("O")),
               Handle<&Launch::P>("P"));
PLOTMERE_TABLE_ONLY(Dictionary_WindowsLaunchParameter)

using Target = Dictionary_Target;
// "P" and "A" have two rows each, and the check (true) leaves a handle unset when the value has
// another type: /P 3 fills PageNumber, /P /Chapter1 neither.
PLOTMERE_TABLE(Dictionary_Target, nullptr, Choice<&Target::relationship, kRelationships>("R"),
               Handle<&Target::N>("N"), Handle<&Target::PageNumber, true>("P"),
               Handle<&Target::PageName, true>("P"), Handle<&Target::AnnotationIndex, true>("A"),
               Handle<&Target::AnnotationName, true>("A"), Handle<&Target::T>("T"));

// "R" is written also when it was absent.
PLOTMERE_TABLE_ONLY(Dictionary_Target)

PLOTMERE_TABLE(Dictionary_IconFit, nullptr,
               (Choice<&Fit::scaleWhen, kScaleWhen, ChoiceRule{.strict = false, .unwritten = 0}>("SW")),
               (Choice<&Fit::scaleType, kScaleTypes, ChoiceRule{.strict = false, .unwritten = 1}>("S")),
               kPositionRow, Flag<&Fit::fitBounds>("FB"));
// The unwritten indexes above must equal the member initialisers (0 and 1), or a dropped value
// would read back as another.
PLOTMERE_TABLE_ONLY(Dictionary_IconFit)

} // namespace Zorvane::Folian::ADP
