/*
 * Checks the interactive and media objects of a document by building each through its typed class,
 * writing it out and confirming that the written form reads back the same. WalkLeaves goes over
 * the file's indirect objects, LeafKey chooses a key for each, and the Builders table maps that
 * key to an instance of Build. Signature values are recorded on the way and get their field names
 * in a second pass, since a value does not know its field. Last, the EmbeddedFiles name tree is
 * walked for names, sizes and digests of attachments. Failures are collected in the LeafWalk, so
 * one broken object does not end the run.
 */
#include "folian/adp/corpus/LeafWalk.h"

#include <set>
#include <typeinfo>

#include "folian/adp/interactive/Dictionary_3D.h"
#include "folian/adp/interactive/Dictionary_FileSpecification.h"
#include "folian/adp/interactive/Dictionary_Measure.h"
#include "folian/adp/interactive/Dictionary_Signature.h"
#include "folian/adp/interactive/Dictionary_Sound.h"
#include "folian/adp/interactive/Dictionary_Thread.h"
#include "folian/adp/media/Dictionary_MediaClip.h"
#include "folian/adp/media/Dictionary_Media_Criteria.h"
#include "folian/adp/media/Dictionary_Rendition.h"
#include "folian/cos/Document.h"
#include "folian/cos/Object.h"
#include "folian/cos/TextString.h"
#include "folian/cos/testing/Canon.h"
#include "folian/filters/Md5.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::ADP::Testing {

namespace {

// An object's text with a stream's data.
std::string Form(const COS::ObjectPtr& object)
{
    // The data is appended so that two streams with equal dictionaries but different contents do
    // not compare equal.
    return COS::Testing::Canon(*object) + (object->IsStream() ? "|" + object->Text : std::string());
}

// What building one object gave: its written form read again must write
// the same.
template <class T>
void Build(Document& document, const COS::ObjectPtr& reference, LeafWalk& walk)
{
    SwapablePtr<T> handle = Detail::MakeHandle<SwapablePtr<T>>(&document, reference, true);
    if (!handle.IsSet())
        Raise(ERR_INCONSISTENCY, "Zorvane::Folian::ADP::Testing::Build", 30, u"declined by its factory");
    const COS::ObjectPtr written = handle->SaveSerialize();
    // The written object is built as T once more and saved again, and the two saved forms must
    // match. This compares the class with itself and not with the original file, so a value
    // dropped on the first read goes unnoticed here.
    if (Form(T(&document, written).SaveSerialize()) != Form(written))
        Raise(ERR_INCONSISTENCY, "Zorvane::Folian::ADP::Testing::Build", 33, u"written form reads back otherwise");
    // Reached only after the round trip held, so Written receives no form that failed to read
    // back.
    if (walk.KeepWritten)
        walk.Written.emplace_back(reference->ID, written);
    // The branch must be discarded at compile time: the other classes have no members such as
    // subFilter or byteRange, and a plain if would not compile for them.
    if constexpr (std::is_same_v<T, Dictionary_Signature>) {
        const Dictionary_Signature& sig = *handle.operator->();
        LeafSignature record;
        record.Number = reference->ID.Number;
        record.SubFilter = sig.subFilter;
        record.ByteRange = sig.byteRange;
        // Unset and indirect values are passed over, which leaves the record's string as it was.
        const auto text = [](const SwapablePtr<TextString>& value, std::string& out) {
            if (value.IsSet() && !value.IsIndirect())
                Quelm::U16ToU8(value->text, out);
        };
        text(sig.reason, record.Reason);
        text(sig.location, record.Location);
        text(sig.name, record.Name);
        // The date is turned back into its object form, so M holds the text as it would be written
        // in the file and not a broken-down time.
        if (sig.signingTime.IsSet() && !sig.signingTime.IsIndirect())
            record.M = MakeObject(sig.signingTime)->Text;
        walk.SignatureRecords.push_back(std::move(record));
        ++walk.Signatures;
    }
}

using Builder = void (*)(Document&, const COS::ObjectPtr&, LeafWalk&);

// The table serves two purposes: its keys are the Type names LeafKey accepts, and its values do
// the building. Filespec, FileSpec and F share one class but stay separate keys, so PerType counts
// each spelling by itself. Rendition and MediaClip must stay, because LeafKey also returns them
// for objects without a Type, and at() in WalkLeaves would throw std::out_of_range, which is not
// caught there.
const std::map<std::string, Builder>& Builders()
{
    static const std::map<std::string, Builder> builders{
        {"Filespec", &Build<Dictionary_FileSpecification>},
        {"FileSpec", &Build<Dictionary_FileSpecification>},
        {"F", &Build<Dictionary_FileSpecification>},
        {"EmbeddedFile", &Build<Stream_File>},
        {"SlideShow", &Build<Dictionary_Slideshow>},
        {"Thread", &Build<Dictionary_Thread>},
        {"Bead", &Build<Dictionary_Bead>},
        {"Sig", &Build<Dictionary_Signature>},
        {"SigRef", &Build<Dictionary_SignatureReference>},
        {"SigFieldLock", &Build<Dictionary_SignatureFieldLock>},
        {"SV", &Build<Dictionary_SignatureFieldSeedValue>},
        {"SVCert", &Build<Dictionary_CertificateSeedValue>},
        {"3DRef", &Build<Dictionary_3D_Reference>},
        {"3DView", &Build<Dictionary_3D_View>},
        {"3DBG", &Build<Dictionary_3D_Background>},
        {"3DRenderMode", &Build<Dictionary_RenderMode>},
        {"3DLightingScheme", &Build<Dictionary_3D_LightingScheme>},
        {"ExData", &Build<Dictionary_3D_AnnotationsMarkupExternalData>},
        {"Sound", &Build<Stream_Sound>},
        {"Measure", &Build<Dictionary_Measure>},
        {"FixedPrint", &Build<Dictionary_FixedPrint>},
        {"Rendition", &Build<Dictionary_Rendition>},
        {"MediaClip", &Build<Dictionary_MediaClip>},
        {"MediaPermissions", &Build<Dictionary_Media_Permissions>},
        {"MediaOffset", &Build<Dictionary_MediaOffset>},
        {"Timespan", &Build<Dictionary_Timespan>},
        {"MediaPlayParams", &Build<Dictionary_Media_PlayParameters>},
        {"MediaDuration", &Build<Dictionary_Media_Duration>},
        {"MediaScreenParams", &Build<Dictionary_Media_ScreenParameters>},
        {"FWParams", &Build<Dictionary_FloatingWindowParameters>},
        {"MediaCriteria", &Build<Dictionary_Media_Criteria>},
        {"MinBitDepth", &Build<Dictionary_MinimumBitDepth>},
        {"MinScreenSize", &Build<Dictionary_MinimumScreenSize>},
        {"MediaPlayers", &Build<Dictionary_Media_Players>},
        {"MediaPlayerInfo", &Build<Dictionary_Media_PlayerInfo>},
        {"SoftwareIdentifier", &Build<Dictionary_SoftwareIdentifier>},
    };
    return builders;
}

std::string Hex(const std::uint8_t* digest, std::size_t size)
{
    static const char* const kDigits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        // The high half of the byte comes first, so 0xA7 becomes "a7" and a 16-byte digest gives
        // 32 characters.
        out.push_back(kDigits[digest[i] >> 4]);
        out.push_back(kDigits[digest[i] & 15]);
    }
    return out;
}

// Reads an object through the file layer if it is a reference and returns it as it is otherwise.
// Null passes through, so callers can hand in a missing entry and test the result once.
COS::ObjectPtr Low(COS::Document& file, const COS::ObjectPtr& object)
{
    if (object && object->IsReference())
        return file.ReadIndirectObjectByID(object->ID);
    return object;
}

// One EmbeddedFiles entry: the name and the data of "EF" "F" (else "UF").
void Attachment(Document& document, const std::string& key, const COS::ObjectPtr& value, LeafWalk& walk)
{
    SwapablePtr<Dictionary_FileSpecification> spec(&document, value, true);
    if (!spec.IsSet())
        return;
    const Dictionary_FileSpecification& fs = *spec.operator->();
    LeafAttachment record;
    record.Key = key;
    // The Unicode name wins and is converted to UTF-8; the plain file name is used only when there
    // is none, and its bytes are taken unchanged.
    if (!fs.unicodeFileName.empty())
        Quelm::U16ToU8(fs.unicodeFileName, record.Name);
    else
        record.Name = fs.fileName;
    if (fs.embeddedFiles.IsSet()) {
        const Dictionary_EmbeddedFileStreams& ef = *fs.embeddedFiles.operator->();
        // F is preferred and UF stands in when F is unset. If neither is set, the attachment is
        // still recorded, only without a size and digest from here.
        const SwapablePtr<Stream_File>& file = ef.F.IsSet() ? ef.F : ef.UF;
        if (file.IsSet()) {
            const std::string& data = file->data;
            COS::Md5Context context;
            COS::Md5Init(context);
            COS::Md5Update(context, data.data(), static_cast<std::int32_t>(data.size()));
            std::uint8_t digest[16];
            COS::Md5Final(context, digest);
            record.Size = data.size();
            record.Md5 = Hex(digest, 16);
        }
    }
    walk.Attachments.push_back(std::move(record));
    ++walk.EmbeddedFiles;
}

// The EmbeddedFiles tree through the file's objects, each node once.
void WalkAttachments(Document& document, LeafWalk& walk)
{
    COS::Document& file = document.GetFileDocument();
    const COS::ObjectPtr catalog = file.ReadIndirectObjectByID(file.GetRootID());
    if (!catalog || !catalog->IsDictionary())
        return;
    const COS::ObjectPtr names = Low(file, catalog->Entries.Get("Names"));
    if (!names || !names->IsDictionary())
        return;
    // An explicit stack holds each pending node with its depth, so a deep tree costs no recursion.
    std::vector<std::pair<COS::ObjectPtr, int>> stack{{names->Entries.Get("EmbeddedFiles"), 0}};
    std::set<COS::ObjID> seen;
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        // A node given by reference is expanded once, which ends cycles among the kids. Direct
        // nodes have no ID, so the depth limit covers them.
        if (!node || depth > 64 || (node->IsReference() && !seen.insert(node->ID).second))
            continue;
        const COS::ObjectPtr dictionary = Low(file, node);
        if (!dictionary || !dictionary->IsDictionary())
            continue;
        if (const COS::ObjectPtr pairs = Low(file, dictionary->Entries.Get("Names")); pairs && pairs->IsArray()) {
            // Names holds key and value in turn. The bound i + 1 < Size drops a key without a
            // value: with 5 elements the pairs start at 0 and 2, and the fifth element is ignored.
            for (std::size_t i = 0; i + 1 < pairs->Elements.Size(); i += 2) {
                const COS::ObjectPtr key = Low(file, pairs->Elements[i]);
                if (key && key->IsString())
                    Attachment(document, key->Text, pairs->Elements[i + 1], walk);
            }
        }
        if (const COS::ObjectPtr kids = Low(file, dictionary->Entries.Get("Kids")); kids && kids->IsArray()) {
            // Pushed from last to first, because the stack gives back the newest entry first;
            // attachments therefore come out in tree order. Testing before the decrement lets the
            // unsigned index stop after 0: for 3 kids it takes 2, 1, 0.
            for (std::size_t i = kids->Elements.Size(); i-- > 0;)
                stack.emplace_back(kids->Elements[i], depth + 1);
        }
    }
}

// The full names of the signature fields, by their value's number.
std::map<std::int64_t, std::string> SignatureFields(Document& document, const std::vector<COS::ObjID>& ids)
{
    COS::Document& file = document.GetFileDocument();
    std::map<std::int64_t, std::string> fields;
    for (const COS::ObjID& id : ids) {
        COS::ObjectPtr object;
        if (document.PeekCOSObject(*COS::MakeReference(id), object).HasErrors() || !object ||
            !object->IsDictionary())
            continue;
        const COS::ObjectPtr ft = object->Entries.Get("FT");
        const COS::ObjectPtr v = object->Entries.Get("V");
        // Only a dictionary that itself holds both FT and V counts, with V a reference, because
        // the value's object number is the key that joins a field to its signature record.
        if (!ft || !ft->IsName() || ft->Text != "Sig" || !v || !v->IsReference())
            continue;
        std::string name;
        COS::ObjectPtr node = object;
        // Climbs from the field to the root and puts each partial name in front: "sig" under
        // "form" is first "sig", then "form.sig". A node without T adds nothing, and the limit of
        // 32 steps ends a Parent chain that loops.
        for (int depth = 0; node && node->IsDictionary() && depth < 32; ++depth) {
            const COS::ObjectPtr t = Low(file, node->Entries.Get("T"));
            if (t && t->IsString()) {
                Quelm::WString part;
                std::string utf8;
                if (COS::TextStringDecode(t->Text, part, false))
                    Quelm::U16ToU8(part, utf8);
                name = name.empty() ? utf8 : utf8 + "." + name;
            }
            node = Low(file, node->Entries.Get("Parent"));
        }
        // If two fields point to the same value, the one later in ids gives the name.
        fields[v->ID.Number] = name;
    }
    return fields;
}

} // namespace

// Returns the key into Builders, or an empty string for an object that is no leaf. Type decides
// alone whenever it is present, even if it is unknown or not a name. S is consulted only without a
// Type, which these media dictionaries may omit: << /S /MR >> gives "Rendition", while << /Type
// /Action /S /MR >> gives nothing.
std::string LeafKey(const COS::Object& object)
{
    if (!object.IsDictionary() && !object.IsStream())
        return {};
    const COS::ObjectPtr type = object.Entries.Get("Type");
    if (type && type->IsName())
        return Builders().count(type->Text) ? type->Text : std::string();
    if (type)
        return {};
    const COS::ObjectPtr s = object.Entries.Get("S");
    if (s && s->IsName()) {
        if (s->Text == "MR" || s->Text == "SR")
            return "Rendition";
        if (s->Text == "MCD" || s->Text == "MCS")
            return "MediaClip";
    }
    return {};
}

void WalkLeaves(Document& document, LeafWalk& walk)
{
    std::vector<COS::ObjID> ids;
    // The walk goes by object ID and not from the pages, so a leaf that lies directly inside
    // another object is not counted by itself.
    document.GetFileDocument().GetIndirectObjectIDs(ids);
    for (const COS::ObjID& id : ids) {
        const COS::ObjectPtr reference = COS::MakeReference(id);
        COS::ObjectPtr object;
        // An object that cannot be read is skipped and not counted as an error, since its kind is
        // unknown.
        if (document.PeekCOSObject(*reference, object).HasErrors() || !object)
            continue;
        const std::string key = LeafKey(*object);
        if (key.empty())
            continue;
        try {
            Builders().at(key)(document, reference, walk);
            // Counted only after the builder has returned, so Objects and PerType cover successes
            // and a failed object shows up in Errors and Failures instead.
            ++walk.Objects;
            ++walk.PerType[key];
        } catch (const Quelm::Errors& errors) {
            ++walk.Errors;
            const Quelm::Error& last = errors.back();
            walk.Failures.push_back(std::to_string(id.Number) + " " + key + ": " + last.Code + " " + last.Function);
        } catch (const std::bad_cast&) {
            // This exception is not a Quelm::Errors, so without its own handler it would end the
            // whole walk.
            ++walk.Errors;
            walk.Failures.push_back(std::to_string(id.Number) + " " + key + ": built as another class");
        }
    }
    // Must follow the loop, which fills the records. The second pass over all objects is spared
    // when there are no signatures, and a signature that no field points to gets no field name.
    if (!walk.SignatureRecords.empty()) {
        const auto fields = SignatureFields(document, ids);
        for (LeafSignature& record : walk.SignatureRecords) {
            if (const auto found = fields.find(record.Number); found != fields.end())
                record.Field = found->second;
        }
    }
    // Guarded apart from the objects above: an error here ends the attachment walk, but the
    // results gathered so far, earlier attachments included, are kept.
    try {
        WalkAttachments(document, walk);
    } catch (const Quelm::Errors& errors) {
        ++walk.Errors;
        walk.Failures.push_back("EmbeddedFiles: " + errors.back().Code + " " + errors.back().Function);
    }
}

} // namespace Zorvane::Folian::ADP::Testing
