/*
 * Declares the typed form of the document catalog, with one public member for each entry it knows.
 * Most are handles that may be unset, which stands for an absent entry; layout and mode are plain
 * enums with defaults, and the open action is a record of alternative handles. The constructor
 * fills the members from a parsed dictionary, and SaveSerialize reads them back out, so a change
 * made to a member in between appears in the saved catalog.
 */
#pragma once

#include <cstdint>

#include "folian/adp/core/Base.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/values/Dictionary_NumberTreeNode.h"
#include "folian/adp/core/KeptEntries.h"
#include "folian/adp/document/Dictionary_CatalogEntries.h"
#include "folian/adp/document/Dictionary_Name.h"
#include "folian/adp/document/Dictionary_OptionalContent.h"
#include "folian/adp/document/Dictionary_Outline.h"
#include "folian/adp/document/Dictionary_StructureTree.h"
#include "folian/adp/document/Stream_Metadata.h"
#include "folian/adp/interactive/Dictionary_Action.h"
#include "folian/adp/interactive/Dictionary_Thread.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP {

// Names are enough for the handle members below. Code that works with the objects themselves needs
// the full headers, as the .cpp file does.
class ColorSpace;
class Dictionary_PageTreeNode;
class Dictionary_InteractiveForm;
class Dictionary_PagePiece;
class Dictionary_ZorvStdFonts;
class Array_ZorvSysFonts;

using PageLabelTree = Dictionary_NumberTreeNode<SwapablePtr<Dictionary_PageLabel>>;

// The document catalog. Only "Pages" (and the form, the default colour
// spaces) are read by users; everything else is kept and written back.
class Dictionary_Catalog : public DictionaryBase {
public:
    // The numbers index the name table in the .cpp file, so enumerators and table must change
    // together.
    enum class PageLayout : std::int32_t {
        SinglePage = 0, OneColumn = 1, TwoColumnLeft = 2, TwoColumnRight = 3, TwoPageLeft = 4, TwoPageRight = 5
    };
    // Tied to the mode table in the same way; UseNone, at 0, is the value that saving leaves out.
    enum class PageMode : std::int32_t {
        UseNone = 0, UseOutlines = 1, UseThumbs = 2, FullScreen = 3, UseOC = 4, UseAttachments = 5
    };
    // The open action in whichever form the file gives it.
    struct OpenActionRecord {
        // The constructor offers one value to each of these handles, so a reader should test IsSet
        // on them before choosing a form.
        SwapablePtr<Destination> destination;
        SwapablePtr<Name> name;
        SwapablePtr<ByteString> string;
        SwapablePtr<Dictionary_Destination> destinationDictionary;
        SwapablePtr<Dictionary_Action> action;
    };
    using Dests =
        Dictionary3<SwapablePtr<Destination>, SwapablePtr<Dictionary_Destination>, SwapablePtr<Dictionary_Action>>;

    Dictionary_Catalog(Document* document, const COS::ObjectPtr& object);
    // Declared here and defined in the .cpp file, because the forward-declared classes are
    // incomplete at this point.
    ~Dictionary_Catalog() override;

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Catalog"; }
    static bool Accepts(Document*, const COS::Object& object);

    SwapablePtr<Name> Version;
    // Unset when the value gave no node; the raw value is then in pagesAsRead.
    SwapablePtr<Dictionary_PageTreeNode> Pages;
    SwapablePtr<PageLabelTree> PageLabels;
    SwapablePtr<Dictionary_Name> Names;
    // Holds the "Dests" entry, whose map admits a destination, a destination dictionary or an
    // action as value.
    SwapablePtr<Dests> DestsMap;
    SwapablePtr<Dictionary_ViewerPreferences> ViewerPreferences;
    // The default also covers an unrecognised value, so SinglePage does not prove that the file
    // named it.
    PageLayout pageLayout = PageLayout::SinglePage;
    PageMode pageMode = PageMode::UseNone;
    SwapablePtr<Dictionary_Outline> Outlines;
    SwapablePtr<Array<SwapablePtr<Dictionary_Thread>>> Threads;
    OpenActionRecord OpenAction;
    SwapablePtr<Dictionary_AdditionalActions> AA;
    SwapablePtr<Dictionary_URI> URI;
    SwapablePtr<Dictionary_InteractiveForm> AcroForm;
    SwapablePtr<Stream_Metadata> Metadata;
    SwapablePtr<Dictionary_StructureTreeRoot> StructTreeRoot;
    SwapablePtr<Dictionary_MarkInformation> MarkInfo;
    SwapablePtr<TextString> Lang;
    SwapablePtr<Dictionary_WebCapture_Information> SpiderInfo;
    // An element that cannot be read keeps its place and is saved as null: [6 0 R 12 (x)] is
    // written as [6 0 R null null].
    SwapablePtr<Array<SwapablePtr<Dictionary_PDF_X_OutputIntent>>> OutputIntents;
    SwapablePtr<Dictionary_PagePiece> PieceInfo;
    SwapablePtr<Dictionary_OC_Properties> OCProperties;
    SwapablePtr<Dictionary_Permissions> Perms;
    SwapablePtr<Dictionary_LegalAttestation> Legal;
    SwapablePtr<Array<SwapablePtr<Dictionary_Requirement>>> Requirements;
    SwapablePtr<Dictionary_Collection> Collection;
    SwapablePtr<Boolean> NeedsRendering;
    SwapablePtr<Dictionary_ZorvStdFonts> ZorvStdFonts;
    SwapablePtr<Array_ZorvSysFonts> ZorvSysFonts;
    SwapablePtr<ColorSpace> DefaultGray;
    SwapablePtr<ColorSpace> DefaultRGB;
    SwapablePtr<ColorSpace> DefaultCMYK;

    // "Pages" as read when it gave no node (a number, say).
    Detail::KeptEntries pagesAsRead;
};

} // namespace Zorvane::Folian::ADP
