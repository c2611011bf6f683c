/*
 * Reads a font dictionary into one object that serves all subtypes, writes it back, and looks up
 * glyph widths. Accepts decides whether an object may be taken as a font, and the constructor then
 * reads it. A missing or unknown Subtype raises, while arrays of the wrong shape are passed over
 * and leave their defaults. SaveSerialize builds a new dictionary from the members, so what the
 * constructor passed over is not written again. GetWidth depends on FirstChar, LastChar and Widths
 * agreeing with each other.
 */
#include "folian/adp/fonts/Dictionary_Font.h"

#include <algorithm>

#include "folian/adp/core/AcceptHelpers.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

namespace {

constexpr const char* kConstructor = "Zorvane::Folian::ADP::Dictionary_Font::Dictionary_Font";

// A lenient resolve: null for a reference that leads nowhere.
COS::ObjectPtr Resolved(Document* document, const COS::ObjectPtr& value)
{
    // Callers pass the result of Get straight in, so an absent key arrives here as null.
    if (!value)
        return nullptr;
    return value->IsReference() ? ResolveObject(document, value, false) : value;
}

// An array of exactly `count` numbers into `target`; another length or kind
// leaves zeros, and an element that is not a number ends the reading.
void ReadFixed(Document* document, const COS::ObjectPtr& entry, double* target, std::size_t count)
{
    // Zeroing comes first so that the early return below leaves a defined result.
    std::fill(target, target + count, 0.0);
    const COS::ObjectPtr value = Resolved(document, entry);
    if (!value || !value->IsArray() || value->Elements.Size() != count)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        if (!GetDouble(document, value->Elements.At(i), target[i], false)) {
            // Numbers before the bad element stay: [1 2 /x 4] gives 1, 2, 0, 0.
            std::fill(target + i, target + count, 0.0);
            return;
        }
    }
}

} // namespace

// Type1 shares the final return with values outside the enumeration, so the result is never null.
const char* SubtypeName(Dictionary_Font::Subtype subtype)
{
    switch (subtype) {
    case Dictionary_Font::Subtype::MMType1:
        return "MMType1";
    case Dictionary_Font::Subtype::TrueType:
        return "TrueType";
    case Dictionary_Font::Subtype::Type3:
        return "Type3";
    case Dictionary_Font::Subtype::Type0:
        return "Type0";
    case Dictionary_Font::Subtype::Type1:
        break;
    }
    return "Type1";
}

Dictionary_Font::Dictionary_Font(Document* document, const COS::ObjectPtr& object) : DictionaryBase(document, object)
{
    const COS::Dictionary& entries = object->Entries;

    // Subtype is settled before the other entries are read, so an unsupported font raises without
    // its widths or glyph procedures being touched.
    const COS::ObjectPtr subtypeValue = entries.Get("Subtype");
    if (!subtypeValue)
        Raise(ERR_PDF_OBJECT_DAMAGED, kConstructor, 203);
    std::string name;
    GetName(document, subtypeValue, name, true);
    // An empty name counts as TrueType and is therefore written back as /TrueType. Names outside
    // this list, such as CIDFontType2, raise.
    if (name == "Type1")
        subtype = Subtype::Type1;
    else if (name == "MMType1")
        subtype = Subtype::MMType1;
    else if (name == "TrueType" || name.empty())
        subtype = Subtype::TrueType;
    else if (name == "Type3")
        subtype = Subtype::Type3;
    else if (name == "Type0")
        subtype = Subtype::Type0;
    else
        Raise(ERR_PDF_OBJECT_DAMAGED, kConstructor, 218);

    if (const COS::ObjectPtr value = entries.Get("BaseFont"))
        GetName(document, value, BaseFont, false);
    // The same value is offered to three members because "Encoding" may be a name, a dictionary or
    // an embedded CMap.
    if (const COS::ObjectPtr value = entries.Get("Encoding")) {
        GetName(document, value, Encoding, false);
        EncodingCMap = SwapablePtr<Stream_CMap>(document, value);
        EncodingDictionary = SwapablePtr<Dictionary_Encoding>(document, value);
    }
    ToUnicode = SwapablePtr<Stream_Font_ToUnicode>(document, entries.Get("ToUnicode"), false);
    if (const COS::ObjectPtr value = entries.Get("Name"))
        GetName(document, value, Name, false);
    if (const COS::ObjectPtr value = entries.Get("FirstChar"))
        GetIntegerT(document, value, FirstChar, false);
    if (const COS::ObjectPtr value = entries.Get("LastChar"))
        GetIntegerT(document, value, LastChar, false);
    // The "Widths" entry may be a reference to an array, so it is resolved first; anything but an
    // array leaves the vector empty, and GetWidth then fails for every code.
    if (const COS::ObjectPtr widths = Resolved(document, entries.Get("Widths")); widths && widths->IsArray()) {
        Widths.reserve(widths->Elements.Size());
        for (const COS::ObjectPtr& element : widths->Elements) {
            double width = 0;
            if (!GetDouble(document, element, width, false))
                width = 0;
            Widths.push_back(width);
        }
    }
    FontDescriptor = SwapablePtr<Dictionary_FontDescriptor>(document, entries.Get("FontDescriptor"));
    // Only an array of exactly one element is used; with none or several the vector stays empty.
    // An unset handle is not stored either, so a stored element can be written without a further
    // check.
    if (const COS::ObjectPtr fonts = Resolved(document, entries.Get("DescendantFonts"));
        fonts && fonts->IsArray() && fonts->Elements.Size() == 1) {
        SwapablePtr<Dictionary_CID_Font> font(document, fonts->Elements.At(0));
        if (font)
            DescendantFonts.push_back(std::move(font));
    }
    ReadFixed(document, entries.Get("FontBBox"), FontBBox, 4);
    // The corners may come in any order: [100 700 0 -200] becomes 0, -200, 100, 700. All four
    // results are worked out before the first is stored, since each maximum still needs the values
    // as read.
    const double llx = std::min(FontBBox[0], FontBBox[2]);
    const double lly = std::min(FontBBox[1], FontBBox[3]);
    const double urx = std::max(FontBBox[0], FontBBox[2]);
    const double ury = std::max(FontBBox[1], FontBBox[3]);
    FontBBox[0] = llx;
    FontBBox[1] = lly;
    FontBBox[2] = urx;
    FontBBox[3] = ury;
    ReadFixed(document, entries.Get("FontMatrix"), FontMatrix, 6);
    // Entries that do not yield a stream handle are left out, so the map holds only set handles.
    if (const COS::ObjectPtr procs = Resolved(document, entries.Get("CharProcs")); procs && procs->IsDictionary()) {
        for (const COS::Dictionary::Entry& entry : procs->Entries) {
            SwapablePtr<Stream> proc(document, entry.Value, false);
            if (proc)
                CharProcs[entry.Key] = std::move(proc);
        }
    }
    Resources = SwapablePtr<Dictionary_Resource>(document, entries.Get("Resources"), false);
}

COS::ObjectPtr Dictionary_Font::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    COS::Dictionary& entries = result->Entries;
    // "Type" is written even if the source had none, so the result meets the first test in Accepts
    // when it is read again.
    entries.Set("Type", MakeName(std::string("Font")));
    entries.Set("Subtype", MakeName(std::string(SubtypeName(subtype))));
    if (!BaseFont.empty())
        entries.Set("BaseFont", MakeName(BaseFont));
    // These three writes share one key and run in the order name, dictionary, CMap. Unset handles
    // add nothing, so the order matters only when a caller has filled more than one member.
    if (!Encoding.empty())
        entries.Set("Encoding", MakeName(Encoding));
    SetObject(result, "Encoding", EncodingDictionary);
    SetObject(result, "Encoding", EncodingCMap);
    SetObject(result, "ToUnicode", ToUnicode);
    if (!Name.empty())
        entries.Set("Name", MakeName(Name));
    // The code range is written only together with the widths it describes. Without widths both
    // keys are omitted, and a later read falls back to 0 and 255.
    if (!Widths.empty()) {
        entries.Set("FirstChar", MakeInteger(std::int64_t{FirstChar}));
        entries.Set("LastChar", MakeInteger(std::int64_t{LastChar}));
        entries.Set("Widths", MakeArrayOfNumber(Widths));
    }
    SetObject(result, "FontDescriptor", FontDescriptor);
    // The member is public and could hold more than one font; the key is then omitted, in line
    // with the reader, which takes only one.
    if (DescendantFonts.size() == 1) {
        auto fonts = std::make_shared<COS::Object>(COS::ObjectKind::Array);
        fonts->Elements.PushBack(MakeObject(DescendantFonts.front()));
        entries.Set("DescendantFonts", fonts);
    }
    // The box and matrix go out for Type 3 fonts alone, even when they are all zeros. Values read
    // from other subtypes are not written.
    if (subtype == Subtype::Type3) {
        entries.Set("FontBBox", MakeFixedArrayOfNumber(FontBBox, 4));
        entries.Set("FontMatrix", MakeFixedArrayOfNumber(FontMatrix, 6));
    }
    if (!CharProcs.empty()) {
        auto procs = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
        for (const auto& [glyph, proc] : CharProcs)
            SetObject(procs, glyph, proc);
        entries.Set("CharProcs", procs);
    }
    SetObject(result, "Resources", Resources);
    return result;
}

// Maps a code to its place in Widths. With FirstChar 32 and widths 250 and 333, code 33 has index
// 1 and gives 333, while code 40 has index 8 and fails. On failure the caller's width is left
// untouched.
bool Dictionary_Font::GetWidth(std::uint8_t code, double& width) const
{
    // LastChar is a limit of its own: an array longer than the range does not make codes above
    // LastChar valid. If FirstChar exceeds LastChar, no code passes.
    if (code < FirstChar || code > LastChar)
        return false;
    const std::size_t index = code - FirstChar;
    if (index >= Widths.size())
        return false;
    width = Widths[index];
    return true;
}

bool Dictionary_Font::Accepts(Document* document, const COS::Object& object)
{
    if (Detail::HasTypeName(document, object, "Font"))
        return true;
    // Writers of annotation appearances leave "Type" out of direct font
    // dictionaries; a font's own Subtype still says what it is. A "Type"
    // that says something else is refused.
    if (!object.IsDictionary() || object.Entries.Get("Type"))
        return false;
    std::string subtype;
    // Accepts answers a question, so an error raised while reading Subtype becomes a refusal
    // instead of reaching the caller.
    try {
        const COS::ObjectPtr value = object.Entries.Get("Subtype");
        if (!value || !GetName(document, value, subtype, false))
            return false;
    } catch (const Quelm::Errors&) {
        return false;
    }
    // These are the names the constructor knows, so a dictionary accepted on its Subtype does not
    // raise there for an unknown one. Keep both lists in step.
    return subtype == "Type1" || subtype == "MMType1" || subtype == "TrueType" || subtype == "Type3" ||
           subtype == "Type0";
}

} // namespace Zorvane::Folian::ADP
