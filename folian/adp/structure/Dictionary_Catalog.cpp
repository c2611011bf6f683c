/*
 * Turns the catalog dictionary into typed members and builds a fresh dictionary from them on
 * saving. The constructor insists on "Type" and "Pages" before it looks at the optional entries,
 * each of which is read when present and otherwise left unset or at its default. Two name tables
 * link the layout and mode enums to their spelling in both directions. SaveSerialize writes from
 * the members alone, in a fixed order, so a key the constructor does not read is gone after a
 * round trip. A new entry therefore needs a member, a read and a write.
 */
#include "folian/adp/structure/Dictionary_Catalog.h"

#include <cstring>

#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/structure/Dictionary_InteractiveForm.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
#include "folian/adp/structure/Dictionary_Transition.h"
#include "folian/adp/structure/Dictionary_NavigationNode.h"
#include "folian/adp/structure/PrivateApplicationData.h"
#include "folian/adp/fonts/Dictionary_ZorvFonts.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

namespace {

// The index of each name is the value of its PageLayout enumerator: Find's result is cast to the
// enum on reading, and the enum indexes this table on writing. Reordering one without the other
// would silently swap layouts.
const char* const kLayouts[] = {"SinglePage", "OneColumn", "TwoColumnLeft", "TwoColumnRight", "TwoPageLeft",
                                "TwoPageRight"};
// Indexed by PageMode in the same way, so UseOC at index 4 matches PageMode::UseOC = 4.
const char* const kModes[] = {"UseNone", "UseOutlines", "UseThumbs", "FullScreen", "UseOC", "UseAttachments"};

// By length, then byte for byte; -1 outside the table.
int Find(const char* const (&names)[6], const std::string& name)
{
    // The parameter type fixes the table at six names, so passing a table of another size does not
    // compile. The match is case-sensitive: "OneColumn" gives 1, while "onecolumn" gives -1.
    for (int i = 0; i < 6; ++i) {
        if (name.size() == std::strlen(names[i]) && name == names[i])
            return i;
    }
    return -1;
}

// Shortens the factory call for the constructor below, which leaves check at false throughout.
template <class Handle>
Handle Make(Document* document, const COS::ObjectPtr& value, bool check = false)
{
    return Detail::MakeHandle<Handle>(document, value, check);
}

} // namespace

Dictionary_Catalog::Dictionary_Catalog(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    // Runs before anything else is read, so a catalog with a bad "Type" fails with that error even
    // if "Pages" is absent too. The tests expect ERR_PDF_OBJECT_DAMAGED for no "Type" and
    // ERR_PDF_SYNTAX for a different name.
    CheckDictionaryNameValue(document, object, "Type", "Catalog", true, false);
    const COS::Dictionary& e = object->Entries;
    if (const COS::ObjectPtr v = e.Get("Version"))
        Version = SwapablePtr<Name>(document, v, false);
    // The one entry besides "Type" whose absence raises. A value that is present but unsuitable is
    // tolerated: for /Pages 7 the handle stays unset, and the raw 7 goes to pagesAsRead for
    // SaveSerialize.
    const COS::ObjectPtr pages = e.Get("Pages");
    if (!pages)
        Raise(ERR_PDF_STRUCTURE, "Zorvane::Folian::ADP::Dictionary_Catalog::Dictionary_Catalog", 52);
    Pages = SwapablePtr<Dictionary_PageTreeNode>(document, pages, false);
    if (!Pages)
        pagesAsRead.KeepKeys(*object, {"Pages"}, "Zorvane::Folian::ADP::Dictionary_Catalog::Dictionary_Catalog", 55);
    // From here on the entries are optional. An entry given by reference becomes a bare handle,
    // whereas a malformed direct value can raise here and so fail the whole catalog.
    if (const COS::ObjectPtr v = e.Get("PageLabels"))
        PageLabels = Make<SwapablePtr<PageLabelTree>>(document, v);
    if (const COS::ObjectPtr v = e.Get("Names"))
        Names = Make<SwapablePtr<Dictionary_Name>>(document, v);
    // The member is DestsMap because Dests is already the name of the map's type in this class.
    if (const COS::ObjectPtr v = e.Get("Dests"))
        DestsMap = Make<SwapablePtr<Dests>>(document, v);
    if (const COS::ObjectPtr v = e.Get("ViewerPreferences"))
        ViewerPreferences = Make<SwapablePtr<Dictionary_ViewerPreferences>>(document, v);
    // A value that is no name, or a name outside the table, raises nothing and leaves the default.
    // /TwoPageRight is found at index 5 and becomes PageLayout::TwoPageRight, while the string
    // (OneColumn) leaves SinglePage.
    if (const COS::ObjectPtr v = e.Get("PageLayout")) {
        std::string name;
        if (GetName(document, v, name, false)) {
            if (const int code = Find(kLayouts, name); code >= 0)
                pageLayout = static_cast<PageLayout>(code);
        }
    }
    if (const COS::ObjectPtr v = e.Get("PageMode")) {
        std::string name;
        if (GetName(document, v, name, false)) {
            if (const int code = Find(kModes, name); code >= 0)
                pageMode = static_cast<PageMode>(code);
        }
    }
    if (const COS::ObjectPtr v = e.Get("Outlines"))
        Outlines = Make<SwapablePtr<Dictionary_Outline>>(document, v);
    if (const COS::ObjectPtr v = e.Get("Threads"))
        Threads = Make<SwapablePtr<Array<SwapablePtr<Dictionary_Thread>>>>(document, v);
    // The entry may take several forms, so the same value is offered to five handles and those it
    // does not suit stay unset. For a reference to a GoTo action, action is set and both
    // destination handles are not.
    if (const COS::ObjectPtr v = e.Get("OpenAction")) {
        OpenAction.destination = SwapablePtr<Destination>(document, v, true);
        OpenAction.name = SwapablePtr<Name>(document, v, true);
        OpenAction.string = SwapablePtr<ByteString>(document, v, true);
        OpenAction.destinationDictionary = SwapablePtr<Dictionary_Destination>(document, v);
        OpenAction.action = SwapablePtr<Dictionary_Action>(document, v, true);
    }
    if (const COS::ObjectPtr v = e.Get("AA"))
        AA = Make<SwapablePtr<Dictionary_AdditionalActions>>(document, v);
    if (const COS::ObjectPtr v = e.Get("URI"))
        URI = Make<SwapablePtr<Dictionary_URI>>(document, v);
    if (const COS::ObjectPtr v = e.Get("AcroForm"))
        AcroForm = Make<SwapablePtr<Dictionary_InteractiveForm>>(document, v);
    if (const COS::ObjectPtr v = e.Get("Metadata"))
        Metadata = Make<SwapablePtr<Stream_Metadata>>(document, v);
    if (const COS::ObjectPtr v = e.Get("StructTreeRoot"))
        StructTreeRoot = Make<SwapablePtr<Dictionary_StructureTreeRoot>>(document, v);
    if (const COS::ObjectPtr v = e.Get("MarkInfo"))
        MarkInfo = Make<SwapablePtr<Dictionary_MarkInformation>>(document, v);
    if (const COS::ObjectPtr v = e.Get("Lang"))
        Lang = Make<SwapablePtr<TextString>>(document, v);
    if (const COS::ObjectPtr v = e.Get("SpiderInfo"))
        SpiderInfo = Make<SwapablePtr<Dictionary_WebCapture_Information>>(document, v);
    if (const COS::ObjectPtr v = e.Get("OutputIntents"))
        OutputIntents = Make<SwapablePtr<Array<SwapablePtr<Dictionary_PDF_X_OutputIntent>>>>(document, v);
    if (const COS::ObjectPtr v = e.Get("PieceInfo"))
        PieceInfo = Make<SwapablePtr<Dictionary_PagePiece>>(document, v);
    if (const COS::ObjectPtr v = e.Get("OCProperties"))
        OCProperties = Make<SwapablePtr<Dictionary_OC_Properties>>(document, v);
    if (const COS::ObjectPtr v = e.Get("Perms"))
        Perms = Make<SwapablePtr<Dictionary_Permissions>>(document, v);
    if (const COS::ObjectPtr v = e.Get("Legal"))
        Legal = Make<SwapablePtr<Dictionary_LegalAttestation>>(document, v);
    if (const COS::ObjectPtr v = e.Get("Requirements"))
        Requirements = Make<SwapablePtr<Array<SwapablePtr<Dictionary_Requirement>>>>(document, v);
    if (const COS::ObjectPtr v = e.Get("Collection"))
        Collection = Make<SwapablePtr<Dictionary_Collection>>(document, v);
    if (const COS::ObjectPtr v = e.Get("NeedsRendering"))
        NeedsRendering = Make<SwapablePtr<Boolean>>(document, v);
    if (const COS::ObjectPtr v = e.Get("ZorvStdFonts"))
        ZorvStdFonts = Make<SwapablePtr<Dictionary_ZorvStdFonts>>(document, v);
    if (const COS::ObjectPtr v = e.Get("ZorvSysFonts"))
        ZorvSysFonts = Make<SwapablePtr<Array_ZorvSysFonts>>(document, v);
    if (const COS::ObjectPtr v = e.Get("DefaultGray"))
        DefaultGray = Make<SwapablePtr<ColorSpace>>(document, v);
    if (const COS::ObjectPtr v = e.Get("DefaultRGB"))
        DefaultRGB = Make<SwapablePtr<ColorSpace>>(document, v);
    if (const COS::ObjectPtr v = e.Get("DefaultCMYK"))
        DefaultCMYK = Make<SwapablePtr<ColorSpace>>(document, v);
}

// Defined where ColorSpace and the other classes that the header merely forward-declares have
// their headers included.
Dictionary_Catalog::~Dictionary_Catalog() = default;

COS::ObjectPtr Dictionary_Catalog::SaveSerialize() const
{
    // Starts from an empty dictionary instead of the base class's result, so unknown keys such as
    // /Zed are dropped. The order of the calls below is the order of the keys in the output.
    auto result = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    result->Entries.Set("Type", MakeName(std::string("Catalog")));
    SetObject(result, "Version", Version);
    // Required when read: a value that gave no node is written back as it
    // was, so that what is written can always be read again.
    if (Pages)
        SetObject(result, "Pages", Pages);
    else
        Detail::KeptEntries::WriteKey(pagesAsRead, *result, "Pages");
    SetObject(result, "PageLabels", PageLabels);
    SetObject(result, "Names", Names);
    SetObject(result, "Dests", DestsMap);
    SetObject(result, "ViewerPreferences", ViewerPreferences);
    // The value 0 is the default and is left out, so an explicit /SinglePage is not written back.
    // The cast to an unsigned type makes a negative value huge, and the upper bound then keeps it
    // away from the table.
    const auto layout = static_cast<std::size_t>(pageLayout);
    if (layout > 0 && layout < std::size(kLayouts))
        result->Entries.Set("PageLayout", MakeName(std::string(kLayouts[layout])));
    const auto mode = static_cast<std::size_t>(pageMode);
    if (mode > 0 && mode < std::size(kModes))
        result->Entries.Set("PageMode", MakeName(std::string(kModes[mode])));
    SetObject(result, "Outlines", Outlines);
    SetObject(result, "Threads", Threads);
    // All five forms share one key. An unset handle adds nothing, so the form that was read is the
    // one that supplies the entry.
    SetObject(result, "OpenAction", OpenAction.destination);
    SetObject(result, "OpenAction", OpenAction.name);
    SetObject(result, "OpenAction", OpenAction.string);
    SetObject(result, "OpenAction", OpenAction.destinationDictionary);
    SetObject(result, "OpenAction", OpenAction.action);
    SetObject(result, "AA", AA);
    SetObject(result, "URI", URI);
    SetObject(result, "AcroForm", AcroForm);
    SetObject(result, "Metadata", Metadata);
    SetObject(result, "StructTreeRoot", StructTreeRoot);
    SetObject(result, "MarkInfo", MarkInfo);
    SetObject(result, "Lang", Lang);
    SetObject(result, "SpiderInfo", SpiderInfo);
    SetObject(result, "OutputIntents", OutputIntents);
    SetObject(result, "PieceInfo", PieceInfo);
    SetObject(result, "OCProperties", OCProperties);
    SetObject(result, "Perms", Perms);
    SetObject(result, "Legal", Legal);
    SetObject(result, "Requirements", Requirements);
    SetObject(result, "Collection", Collection);
    SetObject(result, "NeedsRendering", NeedsRendering);
    SetObject(result, "ZorvStdFonts", ZorvStdFonts);
    SetObject(result, "ZorvSysFonts", ZorvSysFonts);
    SetObject(result, "DefaultGray", DefaultGray);
    SetObject(result, "DefaultRGB", DefaultRGB);
    SetObject(result, "DefaultCMYK", DefaultCMYK);
    return result;
}

bool Dictionary_Catalog::Accepts(Document*, const COS::Object& object)
{
    // Tests the kind of object and no more; "Type" and "Pages" are checked by the constructor.
    return object.IsDictionary();
}

} // namespace Zorvane::Folian::ADP
