/*
 * Reads and writes media clips, offsets, time spans and their small helper dictionaries. Where the
 * keys depend on "S", the table holds only "S", and a selector function picks the further rows
 * from the subtype just read. The constructor and SaveSerialize pass the same selector, so both
 * sides use the same keys. Classes with PLOTMERE_TABLE_ONLY need nothing beyond their table, while
 * the others define constructor, SaveSerialize and Accepts here.
 */
#include "folian/adp/media/Dictionary_MediaClip.h"

#include "folian/adp/core/AcceptHelpers.h"
#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/adp/interactive/Dictionary_FileSpecification.h"
#include "folian/adp/media/Dictionary_Media_Criteria.h"

namespace Zorvane::Folian::ADP {

using namespace Detail;

namespace {
// The order must match Subtype in Dictionary_MediaOffset and the rows of kOffsetKeys, since one
// index serves all three.
constexpr const char* kOffsetKinds[] = {"T", "F", "M"};
constexpr const char* kTempFiles[] = {"TEMPNEVER", "TEMPEXTRACT", "TEMPACCESS", "TEMPALWAYS"};
// Index 0 is Data and 1 is Section, as in Dictionary_MediaClip::Subtype.
constexpr const char* kClipKinds[] = {"MCD", "MCS"};
} // namespace

using Span = Dictionary_Timespan;
// Required raises when "V" is absent; a "V" of the wrong type, such as (x), is kept and written
// back as read.
PLOTMERE_TABLE(Dictionary_Timespan, "Timespan", Required(Handle<&Span::V>("V"), ERR_PDF_SYNTAX));

Dictionary_Timespan::Dictionary_Timespan(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    // The last argument allows an absent key: "Type" may be missing, "S" may not.
    CheckDictionaryNameValue(document, object, "Type", "Timespan", true, true);
    CheckDictionaryNameValue(document, object, "S", "S", true, false);
    ReadRows(*this, ReadContext{document, kDictionary_Timespan.function}, *object, kDictionary_Timespan.rows);
}

COS::ObjectPtr Dictionary_Timespan::SaveSerialize() const
{
    auto result = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    result->Entries.Set("Type", MakeName(std::string("Timespan")));
    // "S" has no row in the table, so it is set by hand; without it the constructor would refuse
    // the written dictionary.
    result->Entries.Set("S", MakeName(std::string("S")));
    WriteRows(*this, *result, kDictionary_Timespan.rows);
    return result;
}

// Also "S" the name "S", which the constructor requires.
bool Dictionary_Timespan::Accepts(Document* document, const COS::Object& object)
{
    // The checks do not raise here, so a dictionary without "S" is declined. "V" is not looked at:
    // << /S /S >> is accepted and then raises in the constructor.
    return AcceptsTyped(document, object, "Timespan") &&
           CheckDictionaryNameValue(document, View(object), "S", "S", false, false);
}

using Offset = Dictionary_MediaOffset;
PLOTMERE_TABLE(Dictionary_MediaOffset, "MediaOffset",
               Required(Choice<&Offset::subtype, kOffsetKinds>("S"), ERR_PDF_SYNTAX));

namespace {
// The one key of each subtype, required.
constexpr Row<Offset> kOffsetKeys[] = {Required(Handle<&Offset::T>("T"), ERR_PDF_SYNTAX),
                                       Required(Handle<&Offset::F>("F"), ERR_PDF_SYNTAX),
                                       Required(Handle<&Offset::M>("M"), ERR_PDF_SYNTAX)};

// The subtype is the index of its row, so Marker (2) gives the one-row span holding "M". It must
// be 0 to 2 and already set from "S" when this runs. The span points into a static array and stays
// valid after the return.
std::span<const Row<Offset>> OffsetKey(const Offset& offset)
{
    return std::span<const Row<Offset>>(kOffsetKeys).subspan(offset.subtype, 1);
}
} // namespace

Dictionary_MediaOffset::Dictionary_MediaOffset(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    ReadParts(*this, document, object, kDictionary_MediaOffset, {}, &OffsetKey);
}

// The key written follows the current subtype, so code that changes subtype must also fill the
// matching member.
COS::ObjectPtr Dictionary_MediaOffset::SaveSerialize() const
{
    return WrittenParts(*this, kDictionary_MediaOffset, {}, &OffsetKey);
}

// Tests "Type" only; an unknown "S" is left to the constructor, which raises.
bool Dictionary_MediaOffset::Accepts(Document* document, const COS::Object& object)
{
    return AcceptsTyped(document, object, kDictionary_MediaOffset.type);
}

using Permissions = Dictionary_Media_Permissions;
// With no unwritten value given, the default goes out too: an empty dictionary is written with /TF
// (TEMPNEVER).
PLOTMERE_TABLE(Dictionary_Media_Permissions, "MediaPermissions",
               (Choice<&Permissions::TF, kTempFiles, ChoiceRule{.strict = false, .fromString = true}>("TF")));
PLOTMERE_TABLE_ONLY(Dictionary_Media_Permissions)

using DataPair = Dictionary_Media_ClipData_MH_BE;
// An empty BU is not written, so << >> comes back as << >>.
PLOTMERE_TABLE(Dictionary_Media_ClipData_MH_BE, nullptr, Ascii<&DataPair::BU>("BU"));
PLOTMERE_TABLE_ONLY(Dictionary_Media_ClipData_MH_BE)

using SectionPair = Dictionary_Media_ClipSection_MH_BE;
PLOTMERE_TABLE(Dictionary_Media_ClipSection_MH_BE, nullptr, Handle<&SectionPair::B>("B"),
               Handle<&SectionPair::E>("E"));
PLOTMERE_TABLE_ONLY(Dictionary_Media_ClipSection_MH_BE)

using Clip = Dictionary_MediaClip;
PLOTMERE_TABLE(Dictionary_MediaClip, "MediaClip", Required(Choice<&Clip::subtype, kClipKinds>("S"), ERR_PDF_SYNTAX));

namespace {
constexpr Row<Clip> kClipName[] = {Handle<&Clip::N>("N")};
// Both "D" handles are checked, so a reference is examined and only a fitting one is set: a file
// specification fills dataFile, a form dataForm. A value that fits neither, such as a plain
// string, is dropped.
constexpr Row<Clip> kClipData[] = {Handle<&Clip::dataFile, true>("D"), Handle<&Clip::dataForm, true>("D"),
                                   Ascii<&Clip::CT>("CT"),           Handle<&Clip::P>("P"),
                                   Handle<&Clip::dataAlt>("Alt"),      Handle<&Clip::PL>("PL"),
                                   Handle<&Clip::dataMH>("MH"),        Handle<&Clip::dataBE>("BE")};
// Here "D" is required, so an absent one raises, but /D 1 is kept as read.
constexpr Row<Clip> kClipSection[] = {Required(Handle<&Clip::sectionD>("D"), ERR_PDF_SYNTAX),
                                      Handle<&Clip::sectionAlt>("Alt"), Handle<&Clip::sectionMH>("MH"),
                                      Handle<&Clip::sectionBE>("BE")};

std::span<const Row<Clip>> ClipRows(const Clip& clip)
{
    return clip.subtype == Clip::Data ? std::span<const Row<Clip>>(kClipData) : std::span<const Row<Clip>>(kClipSection);
}
} // namespace

// Read: "Type", "S", "N", the subtype's keys; written with "N" last.
Dictionary_MediaClip::Dictionary_MediaClip(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    // "S" has to be read first, because ClipRows chooses by subtype. Keys of the other subtype are
    // not read, so a section loses its /CT and /PL.
    ReadParts(*this, document, object, kDictionary_MediaClip, std::span<const Row<Clip>>(kClipName), &ClipRows);
}

COS::ObjectPtr Dictionary_MediaClip::SaveSerialize() const
{
    return WrittenParts(*this, kDictionary_MediaClip, std::span<const Row<Clip>>(kClipName), &ClipRows);
}

// As for offsets, a missing or unknown "S" is no reason to decline; it raises in the constructor.
bool Dictionary_MediaClip::Accepts(Document* document, const COS::Object& object)
{
    return AcceptsTyped(document, object, kDictionary_MediaClip.type);
}

} // namespace Zorvane::Folian::ADP
