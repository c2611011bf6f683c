#include "folian/cos/Document.h"

#include "folian/ErrorCodes.h"
#include "folian/cos/Object.h"
#include "folian/cos/SecurityHandler.h"

// Decryption of the strings and streams of directly stored objects, with
// the crypt filter that V 4 documents choose per string and stream.

namespace Zorvane::Folian::COS {

namespace {

constexpr int kMethodRC4 = 0;
constexpr int kMethodAES = 1;

bool HasType(const Object& object, const char* type)
{
    const ObjectPtr t = object.Entries.Get("Type");
    return t && t->IsName() && t->Text == type;
}

bool IsName(const ObjectPtr& object, const char* text)
{
    return object && object->IsName() && object->Text == text;
}

// A signature's Contents holds the signature over the file's bytes as
// they stand, so it is never encrypted (ISO 32000-1, 7.6.1). Recognised by
// a ByteRange beside a direct Type /Sig, or beside the Contents of a
// signature field merged with its value (FT /Sig), as signers write it.
bool IsSignatureDictionary(const Object& dictionary)
{
    if (!dictionary.Entries.Get("ByteRange"))
        return false;
    return HasType(dictionary, "Sig") ||
           (IsName(dictionary.Entries.Get("FT"), "Sig") && dictionary.Entries.Get("Contents"));
}

} // namespace

void Document::DecryptObjectData(Object& object, const ObjID& id)
{
    if (!id.IsValid())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::Document::DecryptObjectData", 2645);
    if (!encrypt_)
        return;
    DecryptValue(object, id);
}

void Document::DecryptValue(Object& object, const ObjID& id)
{
    switch (object.Kind) {
    case ObjectKind::Array:
        for (const ObjectPtr& element : object.Elements)
            DecryptValue(*element, id);
        break;
    case ObjectKind::Dictionary: {
        const bool signature = IsSignatureDictionary(object);
        for (const Dictionary::Entry& entry : object.Entries) {
            if (signature && entry.Key == "Contents" && entry.Value->IsString())
                continue;
            DecryptValue(*entry.Value, id);
        }
        break;
    }
    case ObjectKind::Stream:
        DecryptStream(object, id);
        break;
    case ObjectKind::String:
        DecryptString(object, id);
        break;
    default:
        break;
    }
}

void Document::DecryptString(Object& string, const ObjID& id)
{
    if (string.Text.empty())
        return;
    ApplyCryptFilter(strF_, string, string.Text, id);
}

void Document::DecryptStream(Object& stream, const ObjID& id)
{
    // Cross-reference streams are never encrypted, their dictionary
    // included; a repaired file offers them as ordinary objects.
    if (HasType(stream, "XRef"))
        return;
    for (const Dictionary::Entry& entry : stream.Entries)
        DecryptValue(*entry.Value, id);
    // Chosen (and the Crypt filter taken off the chain) also when the data
    // is empty or stays in the clear, so the chain never meets "Crypt".
    const std::string name = v_ == 4 ? StreamCryptFilterName(stream) : std::string();
    if (stream.Text.empty())
        return;
    if (!encryptMetadata_ && HasType(stream, "Metadata"))
        return;
    ApplyCryptFilter(name, stream, stream.Text, id);
}

std::string Document::StreamCryptFilterName(Object& stream)
{
    Dictionary& d = stream.Entries;
    const ObjectPtr filter = d.Get("Filter");
    if (!filter || filter->IsReference())
        return stmF_;
    if (filter->IsName()) {
        if (filter->Text != "Crypt")
            return stmF_;
        d.Erase("Filter");
        std::string name = "Identity";
        if (const ObjectPtr params = d.GetAny("DecodeParms", "DecodeParams")) {
            if (!params->IsDictionary())
                Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::DecryptObjectData", 2745);
            if (const ObjectPtr n = params->Entries.Get("Name")) {
                if (!n->IsName())
                    Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::DecryptObjectData", 2760);
                name = n->Text;
            }
        }
        d.Erase("DecodeParms");
        d.Erase("DecodeParams");
        return name;
    }
    if (!filter->IsArray())
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::DecryptObjectData", 2840);
    Array& filters = filter->Elements;
    if (filters.Empty())
        return stmF_;
    for (std::size_t i = 1; i < filters.Size(); ++i)
        if (IsName(filters[i], "Crypt"))
            Raise(ERR_NOT_IMPLEMENTED, "Zorvane::Folian::COS::Document::DecryptObjectData", 2782);
    if (!filters[0]->IsName())
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::DecryptObjectData", 2788);
    // Parameters only matter with Crypt in front: a chain such as
    // [/FlateDecode] with one DecodeParms dictionary is common and decodes.
    if (filters[0]->Text != "Crypt")
        return stmF_;

    const ObjectPtr params = d.GetAny("DecodeParms", "DecodeParams");
    ObjectPtr first;
    if (params) {
        if (params->IsArray() && params->Elements.Size() == filters.Size())
            first = params->Elements[0];
        else if (params->IsDictionary() && filters.Size() == 1)
            first = params;
        else
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::DecryptObjectData", 2774);
        if (!first->IsDictionary() && !first->IsNull())
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::DecryptObjectData", 2792);
    }
    std::string name = "Identity";
    if (first && first->IsDictionary()) {
        if (const ObjectPtr n = first->Entries.Get("Name")) {
            if (!n->IsName())
                Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Document::DecryptObjectData", 2819);
            name = n->Text;
        }
    }
    filters.Erase(0);
    if (params && params->IsArray())
        params->Elements.Erase(0);
    if (filters.Empty()) {
        d.Erase("Filter");
        d.Erase("DecodeParms");
        d.Erase("DecodeParams");
    }
    return name;
}

void Document::ApplyCryptFilter(const std::string& name, Object& holder, std::string& bytes, const ObjID& id)
{
    switch (v_) {
    case 1:
    case 2:
        handler_->DecryptData(bytes, id, defaultKey_.Value, kMethodRC4);
        return;
    case 4:
        break;
    case 3:
        Raise(ERR_PDF_UNSUPPORTED_FEATURE, "Zorvane::Folian::COS::Document::DecryptObjectData", 2715);
    default:
        Raise(ERR_PDF_UNSUPPORTED_FEATURE, "Zorvane::Folian::COS::Document::DecryptObjectData", 2707);
    }
    if (name == "Identity")
        return;
    const ObjectPtr filter = cryptFilters_ ? cryptFilters_->Entries.Get(name) : ObjectPtr();
    if (!filter)
        Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::COS::Document::DecryptObjectData", 2876);
    const ObjectPtr cfm = filter->Entries.Get("CFM");
    const std::string method = cfm ? cfm->Text : std::string("None");
    if (method == "None") {
        handler_->Decrypt(*filter, holder, id);
        return;
    }
    if (method != "V2" && method != "AESV2")
        Raise(ERR_PDF_UNSUPPORTED_FEATURE, "Zorvane::Folian::COS::Document::DecryptObjectData", 2928);
    auto key = filterKeys_.find(name);
    if (key == filterKeys_.end()) {
        Quelm::WipedString value;
        handler_->GetEncryptionKey(*filter, value.Value);
        key = filterKeys_.emplace(name, value).first;
    }
    handler_->DecryptData(bytes, id, key->second.Value, method == "V2" ? kMethodRC4 : kMethodAES);
}

} // namespace Zorvane::Folian::COS
