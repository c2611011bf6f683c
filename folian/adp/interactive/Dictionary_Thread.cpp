#include "folian/adp/interactive/Dictionary_Thread.h"

#include "folian/adp/structure/Dictionary_Page.h"

namespace Zorvane::Folian::ADP {

using namespace Detail;

namespace {

// "R": four numbers from an array of exactly four, the rest 0 from the
// first non-number on; written always.
constexpr Row<Dictionary_Bead> kRectRow{
    "R",
    [](Dictionary_Bead& self, const ReadContext& context, const COS::ObjectPtr& value) {
        return GetArrayOfDoubleT2(context.document, value, self.rect, 4, false);
    },
    [](const Dictionary_Bead& self, COS::Object& out, const char* key) {
        out.Entries.Set(key, MakeFixedArrayOfNumber(self.rect, 4));
    }};

} // namespace

using Thread = Dictionary_Thread;
PLOTMERE_TABLE(Dictionary_Thread, "Thread", Handle<&Thread::firstBead>("F"), Handle<&Thread::threadInfo>("I"));
PLOTMERE_TABLE_ONLY(Dictionary_Thread)

using Bead = Dictionary_Bead;
PLOTMERE_TABLE(Dictionary_Bead, "Bead", Handle<&Bead::thread>("T"), Handle<&Bead::next>("N"),
               Handle<&Bead::previous>("V"), Handle<&Bead::page>("P"), kRectRow);
PLOTMERE_TABLE_ONLY(Dictionary_Bead)

} // namespace Zorvane::Folian::ADP
