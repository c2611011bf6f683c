/*
 * Reads a page dictionary into typed members, puts off the testing of its annotation array, and
 * writes the page back in a fixed key order. The page constructor checks the classification first,
 * then gives each known key that is present to its member; a missing key leaves the member at its
 * default. Annotations go through PageAnnotations, which either builds its handle at once or keeps
 * the raw array until Get is first called, for instance by a copy or a save. Saving builds a new
 * dictionary from the members alone, so unknown keys do not survive a round trip.
 */
#include "folian/adp/structure/Dictionary_Page.h"

#include <algorithm>

#include "folian/adp/core/AcceptHelpers.h"
#include "folian/adp/graphics/Dictionary_GroupAttributes.h"
#include "folian/adp/structure/Dictionary_InteractiveForm_Field.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/adp/structure/Dictionary_Separation.h"
#include "folian/adp/structure/Dictionary_BoxColorInformation.h"
#include "folian/adp/structure/Dictionary_Viewport.h"
#include "folian/adp/structure/Dictionary_Transition.h"
#include "folian/adp/structure/Dictionary_NavigationNode.h"
#include "folian/adp/structure/PrivateApplicationData.h"
#include "folian/adp/core/Document.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

// Decides between building now and building on first use. While the array waits, handle_ is empty
// and IsSet answers from pending_ alone, so asking whether a page has annotations does not trigger
// the tests.
PageAnnotations::PageAnnotations(Document* document, const COS::ObjectPtr& value)
{
    // Waiting needs a direct array without a direct dictionary in it. [8 0 R 9 0 R] waits, and so
    // does [], since none_of is true for an empty range; [<< ... >> 9 0 R] does not, and neither
    // does 6 0 R, which is a reference and not itself an array. The null check on element comes
    // before IsDictionary because an array slot may hold no object.
    const bool deferred = value->IsArray() && std::none_of(value->Elements.begin(), value->Elements.end(),
                                                           [](const COS::ObjectPtr& element) {
                                                               return element && element->IsDictionary();
                                                           });
    if (!deferred) {
        // A failure while a direct annotation is built leaves from here through the page's
        // constructor, so the page fails with it. A value of the wrong kind, such as the number 7,
        // gives an unset handle instead.
        handle_ = Handle(document, value, false);
        return;
    }
    pending_ = value;
    document_ = document;
}

// Called by Get while pending_ is set. It is const because reading is what triggers it, so it
// changes mutable members of a logically unchanged object.
void PageAnnotations::Build() const
{
    // Cleared first: a failed test raises once, and leaves the handle empty
    // as a failing factory would.
    const COS::ObjectPtr value = std::move(pending_);
    pending_.reset();
    handle_ = Handle(document_, value, false);
}

Dictionary_Page::Dictionary_Page(Document* document, const COS::ObjectPtr& object) : DictionaryBase(document, object)
{
    // Class code 4 is a page, where the tree node's constructor asks for 3. The classification
    // looks beyond the Type name: /Type /Pages with Contents and no Kids is taken as a page, while
    // a dictionary with just a MediaBox is refused here.
    if (GetDictionaryType(document, object, 1) != 4)
        Raise(ERR_INCONSISTENCY, "Zorvane::Folian::ADP::Dictionary_Page::Dictionary_Page", 61);
    const COS::Dictionary& e = object->Entries;
    if (const COS::ObjectPtr v = e.Get("Parent"))
        Parent = SwapablePtr<Dictionary_PageTreeNode>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("LastModified"))
        LastModified = SwapablePtr<Date>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("Resources"))
        Resources = SwapablePtr<Dictionary_Resource>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("MediaBox"))
        MediaBox = SwapablePtr<Rectangle>(document, v);
    if (const COS::ObjectPtr v = e.Get("CropBox"))
        CropBox = SwapablePtr<Rectangle>(document, v);
    if (const COS::ObjectPtr v = e.Get("BleedBox"))
        BleedBox = SwapablePtr<Rectangle>(document, v);
    if (const COS::ObjectPtr v = e.Get("TrimBox"))
        TrimBox = SwapablePtr<Rectangle>(document, v);
    if (const COS::ObjectPtr v = e.Get("ArtBox"))
        ArtBox = SwapablePtr<Rectangle>(document, v);
    if (const COS::ObjectPtr v = e.Get("BoxColorInfo"))
        BoxColorInfo = SwapablePtr<Dictionary_BoxColorInformation>(document, v);
    if (const COS::ObjectPtr v = e.Get("Contents")) {
        // One look at the target decides. A stream can only be reached
        // through a reference; a reference counts as an array only when it
        // leads to one.
        COS::ObjectPtr target = v;
        // On success the peek replaces target with what the reference leads to. Without a
        // document, or when the peek fails, target becomes null and both Contents members stay
        // unset.
        if (v->IsReference() && (!document || document->PeekCOSDictionary(*v, target).HasErrors()))
            target = nullptr;
        // The tests look at target, but the handles are made from v, so a reference is written
        // back as the reference it was: /Contents 6 0 R stays 6 0 R and is not expanded. A direct
        // dictionary fails both tests, and the page is saved without Contents.
        if (target && v->IsReference() && Stream::Accepts(document, *target))
            Contents = SwapablePtr<Stream>(document, v, false);
        else if (target && Array<SwapablePtr<Stream>>::Accepts(document, *target))
            ContentsArray = SwapablePtr<Array<SwapablePtr<Stream>>>(document, v, false);
    }
    if (const COS::ObjectPtr v = e.Get("Rotate"))
        Rotate = SwapablePtr<Integer>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("Group"))
        Group = Detail::MakeHandle<SwapablePtr<Dictionary_GroupAttributes>>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("Thumb"))
        Thumb = SwapablePtr<Stream>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("B"))
        B = SwapablePtr<Array<SwapablePtr<Dictionary_Bead>>>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("Dur"))
        Dur = SwapablePtr<Number>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("Trans"))
        Trans = SwapablePtr<Dictionary_Transition>(document, v);
    // Annots is the one member here with its own wrapper, because its elements must be sorted into
    // fields and annotations, which means looking at their targets.
    if (const COS::ObjectPtr v = e.Get("Annots"))
        Annots = PageAnnotations(document, v);
    if (const COS::ObjectPtr v = e.Get("AA"))
        AA = SwapablePtr<Dictionary_AdditionalActions>(document, v);
    if (const COS::ObjectPtr v = e.Get("Metadata"))
        Metadata = SwapablePtr<Stream_Metadata>(document, v);
    if (const COS::ObjectPtr v = e.Get("PieceInfo"))
        PieceInfo = SwapablePtr<Dictionary_PagePiece>(document, v);
    if (const COS::ObjectPtr v = e.Get("StructParents"))
        StructParents = SwapablePtr<Integer>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("ID"))
        ID = SwapablePtr<ByteString>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("PZ"))
        PZ = SwapablePtr<Number>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("SeparationInfo"))
        SeparationInfo = SwapablePtr<Dictionary_Separation>(document, v);
    if (const COS::ObjectPtr v = e.Get("Tabs"))
        Tabs = SwapablePtr<Name>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("TemplateInstantiated"))
        TemplateInstantiated = SwapablePtr<Name>(document, v, false);
    if (const COS::ObjectPtr v = e.Get("PresSteps"))
        PresSteps = SwapablePtr<Dictionary_NavigationNode>(document, v);
    // UserUnit is a plain double and not a handle. A value that is no number, such as /Big, leaves
    // it at its default of 1.0 and the page is still built.
    if (const COS::ObjectPtr v = e.Get("UserUnit"))
        GetDouble(document, v, UserUnit, false);
    if (const COS::ObjectPtr v = e.Get("VP"))
        VP = SwapablePtr<Array<SwapablePtr<Dictionary_Viewport>>>(document, v, false);
}

// Defined after the includes so that the destructor is not generated where types such as
// Dictionary_Separation and Dictionary_Viewport are just forward declarations.
Dictionary_Page::~Dictionary_Page() = default;

COS::ObjectPtr Dictionary_Page::SaveSerialize() const
{
    // Starts from an empty dictionary and not from the base class's. Keys appear in the order of
    // the calls below, whatever order they were read in, so moving a call changes the saved text.
    auto result = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    // Written as a constant: a page that was read with the Type /Pages is saved as /Page.
    result->Entries.Set("Type", MakeName(std::string("Page")));
    SetObject(result, "Parent", Parent);
    SetObject(result, "LastModified", LastModified);
    SetObject(result, "Resources", Resources);
    SetObject(result, "MediaBox", MediaBox);
    SetObject(result, "CropBox", CropBox);
    SetObject(result, "BleedBox", BleedBox);
    SetObject(result, "TrimBox", TrimBox);
    SetObject(result, "ArtBox", ArtBox);
    SetObject(result, "BoxColorInfo", BoxColorInfo);
    // Both forms share one key. The constructor sets at most one of the two handles, and an unset
    // one writes nothing, so the second call does not disturb the first.
    SetObject(result, "Contents", Contents);
    SetObject(result, "Contents", ContentsArray);
    SetObject(result, "Rotate", Rotate);
    SetObject(result, "Group", Group);
    SetObject(result, "Thumb", Thumb);
    SetObject(result, "B", B);
    SetObject(result, "Dur", Dur);
    SetObject(result, "Trans", Trans);
    // Saving counts as a use: an array still waiting is tested now. This is how a reference to
    // something that is no annotation, such as a number, comes out as null.
    SetObject(result, "Annots", Annots);
    SetObject(result, "AA", AA);
    SetObject(result, "Metadata", Metadata);
    SetObject(result, "PieceInfo", PieceInfo);
    SetObject(result, "StructParents", StructParents);
    SetObject(result, "ID", ID);
    SetObject(result, "PZ", PZ);
    SetObject(result, "SeparationInfo", SeparationInfo);
    SetObject(result, "Tabs", Tabs);
    SetObject(result, "TemplateInstantiated", TemplateInstantiated);
    SetObject(result, "PresSteps", PresSteps);
    // The comparison uses the value as it would be written, not the raw double. 0.99999999999
    // differs from 1.0 in memory but would be written as 1, the default, so the key is left out;
    // 2.5 is kept.
    if (WrittenValue(UserUnit) != 1.0)
        result->Entries.Set("UserUnit", MakeNumber(UserUnit));
    SetObject(result, "VP", VP);
    return result;
}

bool Dictionary_Page::Accepts(Document* document, const COS::Object& object)
{
    // Uses the same class code as the constructor's check, and the two must stay in step, or a
    // handle would accept dictionaries that the constructor then refuses.
    return Detail::HasDictionaryType(document, object, 1, 4);
}

} // namespace Zorvane::Folian::ADP
