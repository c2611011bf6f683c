/*
 * Maps signature dictionaries, signature references, field locks and seed values to fields and
 * back through tables of rows. Entries with special rules have their own rows at the top, each
 * with a read and a write function; the others use shared row templates named in the tables. A
 * constructor passes its table to Read, and SaveSerialize passes the same table to Written, so one
 * table governs both directions. The lock and seed classes are defined by macros alone and have no
 * handwritten members here.
 */
#include "folian/adp/interactive/Dictionary_Signature.h"

#include "quelm/Format.h"

namespace Zorvane::Folian::ADP {

using namespace Detail;

namespace {

using Sig = Dictionary_Signature;
using SigRef = Dictionary_SignatureReference;

// "Cert": an array of strings, or one string taken as a list of one and
// written back as a string; anything else raises.
constexpr Row<Sig> kCertRow{
    "Cert",
    [](Sig& self, const ReadContext& context, const COS::ObjectPtr& value) {
        // The value is resolved before its kind is tested, so a string reached through a reference
        // also takes the single-string path. The null test guards the dereference that follows.
        const COS::ObjectPtr resolved = ResolveObject(context.document, value, true);
        if (resolved && resolved->IsString()) {
            self.cert.assign(1, resolved->Text);
            self.certIsString = true;
            return true;
        }
        GetArrayOfString(context.document, value, self.cert);
        return !self.cert.empty();
    },
    [](const Sig& self, COS::Object& out, const char* key) {
        // The flag alone does not decide: if the list has grown to two strings since it was read,
        // it is written as an array, so that no string is lost.
        if (self.certIsString && self.cert.size() == 1)
            out.Entries.Set(key, MakeStringObject(self.cert[0]));
        else if (!self.cert.empty())
            out.Entries.Set(key, MakeArrayOfString(self.cert));
    }};

// "ByteRange": (offset, length) pairs; an empty or odd list raises with
// its count.
constexpr Row<Sig> kByteRangeRow{
    "ByteRange",
    [](Sig& self, const ReadContext& context, const COS::ObjectPtr& value) {
        std::vector<std::int64_t> numbers;
        // An element that is no integer, as in [0 (a)], raises inside this call, before the count
        // is looked at.
        GetArrayOfIntegerT1(context.document, value, numbers);
        if (numbers.empty() || numbers.size() % 2 != 0)
            Raise(ERR_PDF_SYNTAX, context.function, 118, ToWString(numbers.size()));
        self.byteRange.clear();
        // The count is even here, so i + 1 stays within the list. [0 840 960 240] gives the pairs
        // (0, 840) and (960, 240), which the write function flattens again in the same order.
        for (std::size_t i = 0; i < numbers.size(); i += 2)
            self.byteRange.emplace_back(numbers[i], numbers[i + 1]);
        return true;
    },
    [](const Sig& self, COS::Object& out, const char* key) {
        if (self.byteRange.empty())
            return;
        std::vector<std::int64_t> numbers;
        numbers.reserve(self.byteRange.size() * 2);
        for (const auto& [offset, length] : self.byteRange) {
            numbers.push_back(offset);
            numbers.push_back(length);
        }
        out.Entries.Set(key, MakeArrayOfInteger(numbers));
    }};

// "Changes": kept only when exactly three unsigned integers read; never
// raises.
constexpr Row<Sig> kChangesRow{
    "Changes",
    [](Sig& self, const ReadContext& context, const COS::ObjectPtr& value) {
        // Numbers go into a local list so that a failed or partial read leaves the field
        // untouched. The element type is unsigned, so [2 -1 1] is refused like a list of the wrong
        // length, and the field stays empty.
        std::vector<std::uint32_t> numbers;
        bool read = false;
        try {
            read = GetArrayOfIntegerT1(context.document, value, numbers, false);
        } catch (const Quelm::Errors&) {
            read = false;
        }
        if (read && numbers.size() == 3)
            self.changes = std::move(numbers);
        return !self.changes.empty();
    },
    [](const Sig& self, COS::Object& out, const char* key) {
        if (!self.changes.empty())
            out.Entries.Set(key, MakeArrayOfInteger(self.changes));
    }};

// "TransformMethod": any name, written always.
constexpr Row<SigRef> kTransformMethodRow{
    "TransformMethod",
    [](SigRef& self, const ReadContext& context, const COS::ObjectPtr& value) {
        // The result of GetName is not passed on: an empty name still counts as read. A value that
        // is not a name raises inside the call.
        GetName(context.document, value, self.transformMethod, true);
        return true;
    },
    [](const SigRef& self, COS::Object& out, const char* key) {
        out.Entries.Set(key, MakeName(self.transformMethod));
    }};

// Any number of integers is taken. An empty array leaves the field empty and nothing is written,
// while a value that is not an array raises.
constexpr Row<SigRef> kDigestLocationRow{
    "DigestLocation",
    [](SigRef& self, const ReadContext& context, const COS::ObjectPtr& value) {
        GetArrayOfIntegerT1(context.document, value, self.digestLocation);
        return !self.digestLocation.empty();
    },
    [](const SigRef& self, COS::Object& out, const char* key) {
        if (!self.digestLocation.empty())
            out.Entries.Set(key, MakeArrayOfInteger(self.digestLocation));
    }};

} // namespace

// The order of the rows is the order of the written entries, after "Type", whatever order the
// input had. Moving a row therefore changes the output. Rows of the Handle kind drop a value of
// the wrong kind, such as a number under "Reason", where the name and byte rows raise.
PLOTMERE_TABLE(Dictionary_Signature, "Sig", NameText<&Sig::filter, true>("Filter"),
               NameText<&Sig::subFilter, true>("SubFilter"), Bytes<&Sig::contents, true>("Contents"), kCertRow,
               kByteRangeRow, Handle<&Sig::reference>("Reference"), kChangesRow, Handle<&Sig::name>("Name"),
               Handle<&Sig::signingTime>("M"), Handle<&Sig::location>("Location"), Handle<&Sig::reason>("Reason"),
               Handle<&Sig::contactInfo>("ContactInfo"), Handle<&Sig::R>("R"), Handle<&Sig::V>("V"),
               Handle<&Sig::propBuild>("Prop_Build"), Handle<&Sig::propAuthTime>("Prop_AuthTime"),
               Handle<&Sig::propAuthType>("Prop_AuthType"));

Dictionary_Signature::Dictionary_Signature(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    Read(*this, document, object, kDictionary_Signature);
}

COS::ObjectPtr Dictionary_Signature::SaveSerialize() const
{
    return Written(*this, kDictionary_Signature);
}

// A direct dictionary is built whatever its "Type": the constructor judges.
bool Dictionary_Signature::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

// Required turns a missing "TransformMethod" into a structure error. The other rows may find
// nothing, and their entries are then left out.
PLOTMERE_TABLE(Dictionary_SignatureReference, "SigRef", Required(kTransformMethodRow, ERR_PDF_STRUCTURE),
               AnyStub<&SigRef::transformParams>("TransformParams"), AnyStub<&SigRef::data>("Data"),
               Handle<&SigRef::digestMethod>("DigestMethod"), Handle<&SigRef::digestValue>("DigestValue"),
               kDigestLocationRow);

Dictionary_SignatureReference::Dictionary_SignatureReference(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    Read(*this, document, object, kDictionary_SignatureReference);
}

COS::ObjectPtr Dictionary_SignatureReference::SaveSerialize() const
{
    return Written(*this, kDictionary_SignatureReference);
}

bool Dictionary_SignatureReference::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

using Lock = Dictionary_SignatureFieldLock;
namespace {
// Names listed here are carried through undecoded and written after the table's rows, in the order
// of the list. A key that is in neither the list nor the table is lost on writing.
constexpr const char* kLockKept[] = {"Fields"};
constexpr const char* kSeedKept[] = {"SubFilter", "DigestMethod", "Reasons", "MDP", "TimeStamp", "LegalAttestation"};
} // namespace
PLOTMERE_TABLE_KEEPING(Dictionary_SignatureFieldLock, nullptr, kLockKept, Handle<&Lock::Type>("Type"),
                       Handle<&Lock::Action>("Action"));
PLOTMERE_TABLE_ONLY(Dictionary_SignatureFieldLock)

using Cert = Dictionary_CertificateSeedValue;
// Nothing is kept beside these four entries, so "Subject" and "Issuer" do not survive a round
// trip. An empty "URL" is not written either.
PLOTMERE_TABLE(Dictionary_CertificateSeedValue, nullptr, Handle<&Cert::Type>("Type"), Ascii<&Cert::URL>("URL"),
               Handle<&Cert::URLType>("URLType"), Handle<&Cert::Ff>("Ff"));
PLOTMERE_TABLE_ONLY(Dictionary_CertificateSeedValue)

using Seed = Dictionary_SignatureFieldSeedValue;
// "Cert" is read into its own dictionary class, so the loss of undecoded keys applies inside it
// too: << /URL (u) /Subject [] >> comes back as << /URL (u) >>.
PLOTMERE_TABLE_KEEPING(Dictionary_SignatureFieldSeedValue, nullptr, kSeedKept, Handle<&Seed::Type>("Type"),
                       Handle<&Seed::Filter>("Filter"), Handle<&Seed::V>("V"), Handle<&Seed::Cert>("Cert"),
                       Handle<&Seed::AddRevInfo>("AddRevInfo"), Handle<&Seed::Ff>("Ff"));
PLOTMERE_TABLE_ONLY(Dictionary_SignatureFieldSeedValue)

} // namespace Zorvane::Folian::ADP
