/*
 * Reads a resource dictionary into typed maps, one for each category, plus a set of procedure-set
 * codes, and builds the dictionary again from them. The constructor looks up each key and leaves
 * the member at its default when the key is absent. SaveSerialize starts from the base class
 * result and sets a key only for a category that holds something. The procedure sets pass through
 * one name table in both directions, names to codes on reading and codes to names on writing.
 */
#include "folian/adp/structure/Dictionary_Resource.h"

#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/fonts/Dictionary_Font.h"
#include "folian/adp/graphics/Dictionary_GraphicsStateParameter.h"
#include "folian/adp/graphics/Dictionary_Pattern_Type2.h"
#include "folian/adp/core/Readers.h"
#include "folian/adp/graphics/Shading.h"
#include "folian/adp/graphics/Stream_Pattern_Type1.h"
#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/adp/graphics/Stream_XObject_Image.h"
#include "folian/adp/graphics/Stream_XObject_PostScript.h"
#include "folian/cos/Object.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::ADP {

namespace {

// Indexed by procedure-set code, so the order must match ProcSetCode in the header: kProcSets[3]
// is "ImageC" and ImageC is 3. Reordering one without the other would change the meaning of codes
// that callers put in ProcSet.
const char* const kProcSets[] = {"PDF", "Text", "ImageB", "ImageC", "ImageI"};

// The categories are read leniently: a value that is not a dictionary, or a
// reference that leads nowhere, leaves the map empty.
COS::ObjectPtr Category(Document* document, const COS::ObjectPtr& value)
{
    COS::ObjectPtr resolved = ResolveObject(document, value, false);
    return resolved && resolved->IsDictionary() ? resolved : nullptr;
}

} // namespace

Dictionary_Resource::Dictionary_Resource() : ProcSet{PDF, Text, ImageB, ImageC, ImageI} {}

Dictionary_Resource::Dictionary_Resource(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    // The object is dereferenced without a test, so the caller must pass a non-null one.
    const COS::Dictionary& e = object->Entries;
    if (const COS::ObjectPtr v = e.Get("ExtGState"))
        ExtGState.Fill(document, v, false);
    if (const COS::ObjectPtr v = e.Get("ColorSpace"))
        ColorSpace.Fill(document, v, false);
    if (const COS::ObjectPtr v = e.Get("Pattern")) {
        // The maps with several element types get a dictionary already resolved by Category, while
        // the single-type maps are handed the value as it was found.
        if (const COS::ObjectPtr patterns = Category(document, v))
            Pattern.Fill(document, patterns);
    }
    if (const COS::ObjectPtr v = e.Get("Shading"))
        Shading.Fill(document, v, false);
    if (const COS::ObjectPtr v = e.Get("XObject")) {
        if (const COS::ObjectPtr xobjects = Category(document, v))
            XObject.Fill(document, xobjects);
    }
    if (const COS::ObjectPtr v = e.Get("Font"))
        Font.Fill(document, v, false);
    if (const COS::ObjectPtr v = e.Get("ProcSet")) {
        const COS::ObjectPtr array = ResolveObject(document, v, false);
        // A value that is not an array leaves ProcSet empty, and an element that is not a name is
        // skipped without giving up the rest.
        if (array && array->IsArray()) {
            for (const COS::ObjectPtr& element : array->Elements) {
                const COS::ObjectPtr name = ResolveObject(document, element, false);
                if (!name || !name->IsName())
                    continue;
                // The position of the match is the code: "ImageB" matches at 2, so 2 is inserted.
                // A name outside the table matches nothing and is dropped, and a repeated name
                // adds nothing to the set.
                for (std::int32_t code = 0; code < 5; ++code) {
                    if (name->Text == kProcSets[code])
                        ProcSet.insert(code);
                }
            }
        }
    }
    if (const COS::ObjectPtr v = e.Get("Properties")) {
        if (const COS::ObjectPtr properties = Category(document, v))
            Properties.Fill(document, properties);
    }
}

Dictionary_Resource::~Dictionary_Resource() = default;

COS::ObjectPtr Dictionary_Resource::SaveSerialize() const
{
    COS::ObjectPtr result = DictionaryBase::SaveSerialize();
    COS::Dictionary& e = result->Entries;
    // The caller works out emptiness because the map types keep their entries in differently named
    // members: one, two or three lists.
    const auto map = [&](const char* key, const auto& dictionary, bool empty) {
        if (!empty)
            e.Set(key, dictionary.SaveSerialize());
    };
    map("ExtGState", ExtGState, ExtGState.entries.empty());
    map("ColorSpace", ColorSpace, ColorSpace.entries.empty());
    // A map with several lists counts as empty only when all of them are, so a lone entry in one
    // list is enough to write the key.
    map("Pattern", Pattern, Pattern.firstEntries.empty() && Pattern.secondEntries.empty());
    map("Shading", Shading, Shading.entries.empty());
    map("XObject", XObject,
        XObject.firstEntries.empty() && XObject.secondEntries.empty() && XObject.thirdEntries.empty());
    map("Font", Font, Font.entries.empty());
    if (!ProcSet.empty()) {
        COS::ObjectPtr names = std::make_shared<COS::Object>(COS::ObjectKind::Array);
        // The set iterates in ascending order, so names come out in code order, not in the order
        // read: ImageC, PDF becomes {0, 3} and is written as PDF, ImageC.
        for (const std::int32_t code : ProcSet) {
            // ProcSet is a public set of plain integers, so the range is tested before the code
            // indexes the five-element table; 5 would read past its end.
            if (code < 0 || code > 4)
                Raise(ERR_INCONSISTENCY, "Zorvane::Folian::ADP::Dictionary_Resource::SaveSerialize", 281,
                      ToWString(code));
            names->Elements.PushBack(MakeName(std::string(kProcSets[code])));
        }
        e.Set("ProcSet", names);
    }
    map("Properties", Properties,
        Properties.firstEntries.empty() && Properties.secondEntries.empty() && Properties.thirdEntries.empty());
    return result;
}

bool Dictionary_Resource::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary();
}

} // namespace Zorvane::Folian::ADP
