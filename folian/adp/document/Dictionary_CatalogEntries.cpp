/*
 * Turns document-level PDF dictionaries into typed members and back, for the most part through
 * static tables of rows. A row pairs a key with a reader that fills a member and a writer that
 * puts it out again. Row order matters twice: it decides which error comes up first on reading,
 * and it is the key order of the written copy, whatever order the input had. Keys without a row
 * are dropped unless a class keeps them by name. The collection schema and the web-capture command
 * settings read and write by hand, as their entries do not fit fixed rows.
 */
#include "folian/adp/document/Dictionary_CatalogEntries.h"

#include "folian/adp/interactive/Dictionary_Signature.h"

namespace Zorvane::Folian::ADP {

using namespace Detail;

namespace {

using Viewer = Dictionary_ViewerPreferences;
using Handler = Dictionary_RequirementHandler;
using Requirement = Dictionary_Requirement;
using Perms = Dictionary_Permissions;
using Legal = Dictionary_LegalAttestation;
using Intent = Dictionary_PDF_X_OutputIntent;
using Field = Dictionary_CollectionField;
using Schema = Dictionary_CollectionSchema;
using Sort = Dictionary_CollectionSort;
using Collection = Dictionary_Collection;
using Settings = Dictionary_WebCapture_CommandSettings;
using Command = Dictionary_WebCapture_Command;
using Spider = Dictionary_WebCapture_Information;
using URI = Dictionary_URI;
using AppData = Dictionary_ApplicationData;

// A member stores the position of its name in one of these lists, so the order here is part of the
// meaning of the numbers in the header. With kBoxes, 1 is CropBox and 4 is ArtBox.
constexpr const char* kPageModes[] = {"UseNone", "UseOutlines", "UseThumbs", "UseOC"};
constexpr const char* kDirections[] = {"L2R", "R2L"};
constexpr const char* kBoxes[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};
constexpr const char* kScalings[] = {"None", "AppDefault"};
// Slot 0 stands for "none", which matches the member's initial 0, so the real names count from 1
// and Simplex is 1.
constexpr const char* kDuplex[] = {"", "Simplex", "DuplexFlipShortEdge", "DuplexFlipLongEdge"};

// Builds a row for a name chosen from a list. An unlisted name leaves the member at its default
// instead of failing, and the position given as "unwritten" is left out on writing. ViewArea
// /CropBox therefore disappears from the copy, while PrintArea /ArtBox stays.
template <auto M, const auto& names, int unwritten>
constexpr Row<Viewer> Lenient(const char* key)
{
    return Choice<M, names, ChoiceRule{.strict = false, .unwritten = unwritten}>(key);
}

// Keeps three states, because an explicit false must survive the round trip: 0 not given, 1 true,
// 2 false. A value that is no boolean returns early and leaves the 0, for which the writer sets
// nothing.
constexpr Row<Viewer> kPickTrayRow{
    "PickTrayByPDFSize",
    [](Viewer& self, const ReadContext& context, const COS::ObjectPtr& value) {
        bool flag = false;
        if (!GetBoolean(context.document, value, flag, false))
            return false;
        self.PickTrayByPDFSize = flag ? 1 : 2;
        return true;
    },
    [](const Viewer& self, COS::Object& out, const char* key) {
        if (self.PickTrayByPDFSize == 1 || self.PickTrayByPDFSize == 2)
            out.Entries.Set(key, MakeBoolean(self.PickTrayByPDFSize == 1));
    }};

// Pairs of pages up to the first non-number; one negative value drops all.
constexpr Row<Viewer> kPageRangeRow{
    "PrintPageRange",
    [](Viewer& self, const ReadContext& context, const COS::ObjectPtr& value) {
        std::vector<std::int64_t> values;
        GetArrayOfT(context.document, value, values);
        // Integer division cuts a trailing half pair: three numbers give 3 / 2 * 2 = 2, so [1 3 5]
        // becomes [1 3], and a lone number gives an empty range.
        values.resize(values.size() / 2 * 2);
        self.PrintPageRange.clear();
        // The sign check runs after the cut, so only numbers in whole pairs can clear the range:
        // [1 3 -5 7] ends empty, but in [1 3 -5] the -5 is already gone and [1 3] remains.
        for (const std::int64_t page : values) {
            if (page < 0) {
                self.PrintPageRange.clear();
                break;
            }
            self.PrintPageRange.push_back(static_cast<std::int32_t>(page));
        }
        return !self.PrintPageRange.empty();
    },
    [](const Viewer& self, COS::Object& out, const char* key) {
        if (self.PrintPageRange.empty())
            return;
        std::vector<std::int64_t> values(self.PrintPageRange.begin(), self.PrintPageRange.end());
        out.Entries.Set(key, MakeArrayOfInteger(values));
    }};

constexpr Row<Viewer> kCopiesRow{
    "NumCopies",
    [](Viewer& self, const ReadContext& context, const COS::ObjectPtr& value) {
        std::uint8_t copies = 1;
        // Failed reads and counts outside 2 to 5 all end as 1, the default, which the writer
        // leaves out. So 0, 1 and 6 give the same result as a missing key.
        if (!GetIntegerT(context.document, value, copies, false) || copies < 2 || copies > 5)
            copies = 1;
        self.NumCopies = copies;
        return true;
    },
    [](const Viewer& self, COS::Object& out, const char* key) {
        if (self.NumCopies >= 2 && self.NumCopies <= 5)
            out.Entries.Set(key, MakeInteger(static_cast<std::int64_t>(self.NumCopies)));
    }};

// A raw string (any bytes), strict of kind; written when not empty, or
// always.
template <auto M, bool Always>
constexpr Row<Intent> RawBytes(const char* key)
{
    // The member pointer M is a template argument, so the lambdas capture nothing and can serve as
    // the row's plain functions. With Always set, even an empty string is written, which a
    // required key needs for the copy to read back.
    return {key,
            [](Intent& self, const ReadContext& context, const COS::ObjectPtr& value) {
                return GetString(context.document, value, self.*M, true);
            },
            [](const Intent& self, COS::Object& out, const char* key) {
                if (Always || !(self.*M).empty())
                    out.Entries.Set(key, MakeStringObject(self.*M));
            }};
}

// Written without an emptiness test because the key is required: leaving out an empty URL would
// give a copy that fails on reading.
constexpr Row<Command> kUrlRow{
    "URL",
    [](Command& self, const ReadContext& context, const COS::ObjectPtr& value) {
        return GetString(context.document, value, self.URL);
    },
    [](const Command& self, COS::Object& out, const char* key) { out.Entries.Set(key, MakeString(self.URL)); }};

// Both an empty type and the form encoding are left out. The literal must stay equal to the
// initial value of CT in the header, or leaving it out would change the type on the next read.
constexpr Row<Command> kContentTypeRow{
    "CT",
    [](Command& self, const ReadContext& context, const COS::ObjectPtr& value) {
        return GetString(context.document, value, self.CT);
    },
    [](const Command& self, COS::Object& out, const char* key) {
        if (!self.CT.empty() && self.CT != ASCIIConvert("application/x-www-form-urlencoded"))
            out.Entries.Set(key, MakeString(self.CT));
    }};

// The only keys the command settings carry over; others, such as /Z in the tests, are lost.
constexpr const char* kSettingsKept[] = {"G", "C"};

using Alias = Dictionary_URL_Alias;
using Source = Dictionary_SourceInformation;

constexpr Row<Alias> kAliasUrlRow{
    "U",
    [](Alias& self, const ReadContext& context, const COS::ObjectPtr& value) {
        return GetString(context.document, value, self.U);
    },
    [](const Alias& self, COS::Object& out, const char* key) { out.Entries.Set(key, MakeString(self.U)); }};

constexpr const char* kAliasKept[] = {"C"};

// A string (or a reference to one) is the URL; anything else goes to the
// alias factory.
constexpr Row<Source> kSourceUrlRow{
    "AU",
    [](Source& self, const ReadContext& context, const COS::ObjectPtr& value) {
        // The kind is tested first through a handle, which also follows a reference, and only then
        // is the text read. A reference to a string is thus written back as a direct string, while
        // a reference to an alias stays a reference.
        if (SwapablePtr<String>(context.document, value, true).IsSet()) {
            GetString(context.document, value, self.AU);
            return !self.AU.empty();
        }
        self.Alias = SwapablePtr<Alias>(context.document, value);
        return self.Alias.IsSet();
    },
    [](const Source& self, COS::Object& out, const char* key) {
        // The reader fills either AU or Alias, so one key is enough for both; should both be set,
        // the URL string wins.
        if (!self.AU.empty())
            out.Entries.Set(key, MakeString(self.AU));
        else if (self.Alias.IsSet())
            out.Entries.Set(key, MakeObject(self.Alias));
    }};

} // namespace

// The last template number of each Lenient row must equal the member's initial value in the
// header. If they differed, a missing entry would be written out as if given, or a real choice
// equal to that number would be lost.
PLOTMERE_TABLE(Dictionary_ViewerPreferences, nullptr, Flag<&Viewer::HideToolbar>("HideToolbar"),
               Flag<&Viewer::HideMenubar>("HideMenubar"), Flag<&Viewer::HideWindowUI>("HideWindowUI"),
               Flag<&Viewer::FitWindow>("FitWindow"), Flag<&Viewer::CenterWindow>("CenterWindow"),
               Flag<&Viewer::DisplayDocTitle>("DisplayDocTitle"),
               Lenient<&Viewer::NonFullScreenPageMode, kPageModes, 0>("NonFullScreenPageMode"),
               Lenient<&Viewer::Direction, kDirections, 0>("Direction"),
               Lenient<&Viewer::ViewArea, kBoxes, 1>("ViewArea"), Lenient<&Viewer::ViewClip, kBoxes, 1>("ViewClip"),
               Lenient<&Viewer::PrintArea, kBoxes, 1>("PrintArea"),
               Lenient<&Viewer::PrintClip, kBoxes, 1>("PrintClip"),
               Lenient<&Viewer::PrintScaling, kScalings, 1>("PrintScaling"),
               Lenient<&Viewer::Duplex, kDuplex, 0>("Duplex"), kPickTrayRow, kPageRangeRow, kCopiesRow);
PLOTMERE_TABLE_ONLY(Dictionary_ViewerPreferences)

PLOTMERE_TABLE(Dictionary_RequirementHandler, nullptr, Handle<&Handler::Type>("Type"), Handle<&Handler::S>("S"),
               Handle<&Handler::Script>("Script"));
PLOTMERE_TABLE_ONLY(Dictionary_RequirementHandler)

PLOTMERE_TABLE(Dictionary_Requirement, nullptr, Handle<&Requirement::Type>("Type"), Handle<&Requirement::S>("S"),
               Handle<&Requirement::RH>("RH"));
PLOTMERE_TABLE_ONLY(Dictionary_Requirement)

PLOTMERE_TABLE(Dictionary_Permissions, nullptr, Handle<&Perms::DocMDP>("DocMDP"), Handle<&Perms::UR>("UR"),
               Handle<&Perms::UR3>("UR3"));
PLOTMERE_TABLE_ONLY(Dictionary_Permissions)

PLOTMERE_TABLE(Dictionary_LegalAttestation, nullptr, Handle<&Legal::JavaScriptActions>("JavaScriptActions"),
               Handle<&Legal::LaunchActions>("LaunchActions"), Handle<&Legal::URIActions>("URIActions"),
               Handle<&Legal::MovieActions>("MovieActions"), Handle<&Legal::SoundActions>("SoundActions"),
               Handle<&Legal::HideAnnotationActions>("HideAnnotationActions"),
               Handle<&Legal::GoToRemoteActions>("GoToRemoteActions"),
               Handle<&Legal::AlternateImages>("AlternateImages"),
               Handle<&Legal::ExternalStreams>("ExternalStreams"), Handle<&Legal::TrueTypeFonts>("TrueTypeFonts"),
               Handle<&Legal::ExternalRefXobjects>("ExternalRefXobjects"),
               Handle<&Legal::ExternalOPIdicts>("ExternalOPIdicts"),
               Handle<&Legal::NonEmbeddedFonts>("NonEmbeddedFonts"), Handle<&Legal::DevDepGS_OP>("DevDepGS_OP"),
               Handle<&Legal::DevDepGS_HT>("DevDepGS_HT"), Handle<&Legal::DevDepGS_TR>("DevDepGS_TR"),
               Handle<&Legal::DevDepGS_UCR>("DevDepGS_UCR"), Handle<&Legal::DevDepGS_BG>("DevDepGS_BG"),
               Handle<&Legal::DevDepGS_FL>("DevDepGS_FL"), Handle<&Legal::Annotations>("Annotations"),
               Handle<&Legal::OptionalContent>("OptionalContent"), Handle<&Legal::Attestation>("Attestation"));
// Counts have no range check: -1 stays -1. A count of 2.7 comes back as 2, and a string in place
// of a count is dropped without an error.
PLOTMERE_TABLE_ONLY(Dictionary_LegalAttestation)

// "OutputCondition" is read before the identifier is required.
PLOTMERE_TABLE(Dictionary_PDF_X_OutputIntent, nullptr, Handle<&Intent::Type>("Type"), Handle<&Intent::S>("S"),
               RawBytes<&Intent::OutputCondition, false>("OutputCondition"),
               Required(RawBytes<&Intent::OutputConditionIdentifier, true>("OutputConditionIdentifier"),
                        ERR_PDF_STRUCTURE),
               RawBytes<&Intent::RegistryName, false>("RegistryName"), Handle<&Intent::Info>("Info"),
               Handle<&Intent::DestOutputProfile>("DestOutputProfile"));
PLOTMERE_TABLE_ONLY(Dictionary_PDF_X_OutputIntent)

PLOTMERE_TABLE(Dictionary_CollectionField, nullptr, Handle<&Field::Type>("Type"), Handle<&Field::Subtype>("Subtype"),
               Handle<&Field::N>("N"), Handle<&Field::O>("O"), Handle<&Field::V>("V"), Handle<&Field::E>("E"));
PLOTMERE_TABLE_ONLY(Dictionary_CollectionField)

PLOTMERE_TABLE(Dictionary_CollectionSchema, nullptr, Handle<&Schema::Type>("Type"));

// The table reads only Type; the remaining keys are chosen by the file's producer, so each is
// tried as a field and kept under its own name if that works. The object must not be null, since
// its entries are walked directly.
Dictionary_CollectionSchema::Dictionary_CollectionSchema(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    Read(*this, document, object, kDictionary_CollectionSchema);
    for (const COS::Dictionary::Entry& entry : object->Entries) {
        // Without this skip a Type that holds a dictionary would also land in fields, and
        // SaveSerialize would then set the key a second time from there.
        if (entry.Key == "Type")
            continue;
        SwapablePtr<Field> field(document, entry.Value);
        if (field.IsSet())
            fields[entry.Key] = std::move(field);
    }
}

// Starts from the table's dictionary and adds the fields in map order, which compares key bytes,
// so capitals come before small letters: Author, Size, a, ab, b.
COS::ObjectPtr Dictionary_CollectionSchema::SaveSerialize() const
{
    COS::ObjectPtr result = Written(*this, kDictionary_CollectionSchema);
    for (const auto& [key, field] : fields)
        SetObject(result, key, field);
    return result;
}

// Checks the kind only; a wrong or missing Type does not refuse the dictionary.
bool Dictionary_CollectionSchema::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// S and A have two rows each on the same key, one for a single value and one for an array. Only
// the handle whose kind fits is set, and the other writes nothing, so the pair does not overwrite
// itself. The extra true argument appears just on such shared keys; P of the web-capture command,
// a string or a stream, works the same way.
PLOTMERE_TABLE(Dictionary_CollectionSort, nullptr, Handle<&Sort::Type>("Type"), Handle<&Sort::S, true>("S"),
               Handle<&Sort::SList, true>("S"), Handle<&Sort::A, true>("A"), Handle<&Sort::AList, true>("A"));
PLOTMERE_TABLE_ONLY(Dictionary_CollectionSort)

PLOTMERE_TABLE(Dictionary_Collection, nullptr, Handle<&Collection::Type>("Type"),
               Handle<&Collection::Schema>("Schema"), Handle<&Collection::D>("D"), Handle<&Collection::View>("View"),
               Handle<&Collection::Sort>("Sort"));
PLOTMERE_TABLE_ONLY(Dictionary_Collection)

Dictionary_WebCapture_CommandSettings::Dictionary_WebCapture_CommandSettings(Document* document,
                                                                             const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    for (const char* key : kSettingsKept)
        kept.KeepKeys(*object, {key},
                      "Zorvane::Folian::ADP::Dictionary_WebCapture_CommandSettings::Dictionary_WebCapture_CommandSettings",
                      24);
}

// Begins with an empty dictionary, so nothing but the kept entries can reach the copy.
COS::ObjectPtr Dictionary_WebCapture_CommandSettings::SaveSerialize() const
{
    COS::ObjectPtr result = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    kept.WriteInto(*result);
    return result;
}

bool Dictionary_WebCapture_CommandSettings::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

PLOTMERE_TABLE(Dictionary_WebCapture_Command, nullptr, Required(kUrlRow, ERR_PDF_STRUCTURE),
               Handle<&Command::L>("L"), Handle<&Command::F>("F"), Handle<&Command::P, true>("P"),
               Handle<&Command::PStream, true>("P"), kContentTypeRow, Handle<&Command::H>("H"),
               Handle<&Command::S>("S"));
PLOTMERE_TABLE_ONLY(Dictionary_WebCapture_Command)

PLOTMERE_TABLE_KEEPING(Dictionary_URL_Alias, nullptr, kAliasKept, Required(kAliasUrlRow, ERR_PDF_STRUCTURE));
PLOTMERE_TABLE_ONLY(Dictionary_URL_Alias)

PLOTMERE_TABLE(Dictionary_SourceInformation, nullptr, Required(kSourceUrlRow, ERR_PDF_STRUCTURE),
               Handle<&Source::TS>("TS"), Handle<&Source::E>("E"), Handle<&Source::S>("S"),
               Handle<&Source::C>("C"));
// A direct alias or command is built while this table is read, so an error from its own required
// key comes out of this constructor. One given by reference is not built then and raises nothing.
PLOTMERE_TABLE_ONLY(Dictionary_SourceInformation)

PLOTMERE_TABLE(Dictionary_WebCapture_Information, nullptr, Handle<&Spider::V>("V"), Handle<&Spider::C>("C"));
PLOTMERE_TABLE_ONLY(Dictionary_WebCapture_Information)

PLOTMERE_TABLE(Dictionary_URI, nullptr, Ascii<&URI::Base>("Base"));
// An empty base is left out on writing, unlike the required URLs above.
PLOTMERE_TABLE_ONLY(Dictionary_URI)

PLOTMERE_TABLE(Dictionary_ApplicationData, nullptr, Handle<&AppData::LastModified>("LastModified"),
               AnyStub<&AppData::Private>("Private"));
PLOTMERE_TABLE_ONLY(Dictionary_ApplicationData)

} // namespace Zorvane::Folian::ADP
