#pragma once

#include <type_traits>

#include "folian/adp/core/Base.h"
#include "folian/adp/core/KeptEntries.h"
#include "folian/cos/Array.h"
#include "folian/cos/Dictionary.h"

// The first, least form of the element classes that the typed containers
// and name trees hold: each can be built, tested by its handle factory and
// written back. Until a class models its entries, it keeps them as read
// (KeptEntries) and writes them back unchanged after the modelled ones.

namespace Zorvane::Folian::ADP {

namespace Detail {

// Bases that fix how a class's handle factory treats a reference: its
// target always tested, or never.
struct CheckedFactory {
    static constexpr bool kCheckedFactory = true;
};
struct UncheckedFactory {
    static constexpr bool kUncheckedFactory = true;
};

// A dictionary that no member models yet: its entries are kept as read and
// written back unchanged, after the "Type" its class writes. Self is the
// class; its row in KeptDictionaries.cpp gives its name, the "Type" values
// its constructor requires and its factory's test.
template <class Self>
class KeptDictionary : public DictionaryBase {
public:
    KeptDictionary(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName();
    static bool Accepts(Document* document, const COS::Object& object);

    KeptEntries kept;

private:
    // With the row's "Type" values checked and written, or with none.
    KeptDictionary(Document* document, const COS::ObjectPtr& object, std::true_type typed);
    KeptDictionary(Document* document, const COS::ObjectPtr& object, std::false_type typed);
};

} // namespace Detail

} // namespace Zorvane::Folian::ADP

// The classes that moved to files of their own, for the users of this header.
#include "folian/adp/document/Dictionary_CatalogEntries.h"
#include "folian/adp/document/Dictionary_Name.h"
#include "folian/adp/document/Dictionary_OptionalContent.h"
#include "folian/adp/document/Dictionary_Outline.h"
#include "folian/adp/document/Dictionary_StructureTree.h"
#include "folian/adp/document/Stream_Metadata.h"
#include "folian/adp/interactive/Dictionary_Action.h"
#include "folian/adp/interactive/Dictionary_Annotation.h"
#include "folian/adp/interactive/Dictionary_Appearance.h"
#include "folian/adp/interactive/Dictionary_Border.h"
#include "folian/adp/interactive/Dictionary_FileSpecification.h"
#include "folian/adp/interactive/Dictionary_Measure.h"
#include "folian/adp/interactive/Dictionary_Signature.h"
#include "folian/adp/interactive/Dictionary_Thread.h"
#include "folian/adp/structure/Dictionary_InteractiveForm_Field.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
