/*
 * Binds the members of the criteria and player classes to dictionary keys, each row holding the
 * read and write steps for one key. The order of the rows in a table is also the order of the
 * written keys, whatever order they were read in. An optional Handle given a value of the wrong
 * type stays unset, so that key is missing when the dictionary is written again.
 */
#include "folian/adp/media/Dictionary_Media_Criteria.h"

namespace Zorvane::Folian::ADP {

using namespace Detail;

namespace {

// "M": a 32-bit integer, never failing; written when not 0.
template <class Self>
constexpr Row<Self> kMinimumRow{
    "M",
    [](Self& self, const ReadContext& context, const COS::ObjectPtr& value) {
        // A number that does not fit, such as 2147483648, leaves M at its default of 0 instead of
        // raising an error.
        return GetInt32(context.document, value, self.M);
    },
    [](const Self& self, COS::Object& out, const char* key) {
        // An explicit 0 and a missing key look alike once read, so "/M 0" is dropped on writing
        // while "/M -1" stays.
        if (self.M != 0)
            out.Entries.Set(key, MakeInteger(std::int64_t{self.M}));
    }};

// "V": an unsigned 32-bit integer, strict; written always.
constexpr Row<Dictionary_MinimumBitDepth> kBitDepthRow{
    "V",
    [](Dictionary_MinimumBitDepth& self, const ReadContext& context, const COS::ObjectPtr& value) {
        return GetIntegerT(context.document, value, self.V, true);
    },
    [](const Dictionary_MinimumBitDepth& self, COS::Object& out, const char* key) {
        // 0 is written too: the key is required, and a dictionary without it would be refused when
        // read back.
        out.Entries.Set(key, MakeInteger(self.V));
    }};

} // namespace

using Software = Dictionary_SoftwareIdentifier;
// With no class type name, "Type" is an ordinary row: "/Foo" is kept, and none is added when it is
// absent.
PLOTMERE_TABLE(Dictionary_SoftwareIdentifier, nullptr, Handle<&Software::Type>("Type"),
               Required(Ascii<&Software::U>("U"), ERR_PDF_STRUCTURE), Handle<&Software::LI>("LI"),
               Handle<&Software::HI>("HI"));
PLOTMERE_TABLE_ONLY(Dictionary_SoftwareIdentifier)

PLOTMERE_TABLE(Dictionary_MinimumBitDepth, "MinBitDepth", Required(kBitDepthRow, ERR_PDF_SYNTAX),
               kMinimumRow<Dictionary_MinimumBitDepth>);
PLOTMERE_TABLE_ONLY(Dictionary_MinimumBitDepth)

using Screen = Dictionary_MinimumScreenSize;
// Required asks for presence, not type: "/V 5" is no array, yet it passes and is written back as
// 5.
PLOTMERE_TABLE(Dictionary_MinimumScreenSize, "MinScreenSize", Required(Handle<&Screen::V>("V"), ERR_PDF_SYNTAX),
               kMinimumRow<Screen>);
PLOTMERE_TABLE_ONLY(Dictionary_MinimumScreenSize)

using Criteria = Dictionary_Media_Criteria;
PLOTMERE_TABLE(Dictionary_Media_Criteria, "MediaCriteria", Handle<&Criteria::A>("A"), Handle<&Criteria::C>("C"),
               Handle<&Criteria::O>("O"), Handle<&Criteria::S>("S"), Handle<&Criteria::R>("R"),
               Handle<&Criteria::D>("D"), Handle<&Criteria::Z>("Z"), Handle<&Criteria::V>("V"),
               Handle<&Criteria::P>("P"), Handle<&Criteria::L>("L"));
PLOTMERE_TABLE_ONLY(Dictionary_Media_Criteria)

using Info = Dictionary_Media_PlayerInfo;
PLOTMERE_TABLE(Dictionary_Media_PlayerInfo, "MediaPlayerInfo", Required(Handle<&Info::PID>("PID"), ERR_PDF_SYNTAX),
               AnyStub<&Info::MH>("MH"), AnyStub<&Info::BE>("BE"));
PLOTMERE_TABLE_ONLY(Dictionary_Media_PlayerInfo)

using Players = Dictionary_Media_Players;
PLOTMERE_TABLE(Dictionary_Media_Players, "MediaPlayers", Handle<&Players::MU>("MU"), Handle<&Players::A>("A"),
               Handle<&Players::NU>("NU"));
PLOTMERE_TABLE_ONLY(Dictionary_Media_Players)

} // namespace Zorvane::Folian::ADP
