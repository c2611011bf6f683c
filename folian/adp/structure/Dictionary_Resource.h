#pragma once

#include <cstdint>
#include <set>

#include "folian/adp/core/Base.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/document/Dictionary_OptionalContent.h"
#include "folian/adp/interactive/Dictionary_Annotation.h"

namespace Zorvane::Folian::ADP {

// The element classes hold resource dictionaries of their own (forms,
// tiling patterns, soft masks through graphics states), so they are only
// declared here; users include the ones they read.
class ColorSpace;
class Dictionary_Font;
class Dictionary_GraphicsStateParameter;
class Dictionary_Pattern_Type2;
class Shading;
class Stream_Pattern_Type1;
class Stream_XObject_Form;
class Stream_XObject_Image;
class Stream_XObject_PostScript;

// A resource dictionary: one map per named category, from the resource
// name to a typed handle, and the procedure sets. No "Type" check.
class Dictionary_Resource : public DictionaryBase {
public:
    // Procedure-set codes: 0 PDF, 1 Text, 2 ImageB, 3 ImageC, 4 ImageI.
    enum ProcSetCode : std::int32_t { PDF = 0, Text = 1, ImageB = 2, ImageC = 3, ImageI = 4 };

    // Not from a file: empty maps and all five procedure sets.
    Dictionary_Resource();
    Dictionary_Resource(Document* document, const COS::ObjectPtr& object);
    ~Dictionary_Resource() override;

    // Raises "Folian::ERR_INCONSISTENCY" for a procedure-set code outside
    // 0..4 (only a user can put one there).
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Resource"; }
    static bool Accepts(Document*, const COS::Object& object);

    Dictionary<SwapablePtr<Dictionary_GraphicsStateParameter>> ExtGState;
    Dictionary<SwapablePtr<ADP::ColorSpace>> ColorSpace;
    Dictionary2<SwapablePtr<Stream_Pattern_Type1>, SwapablePtr<Dictionary_Pattern_Type2>> Pattern;
    Dictionary<SwapablePtr<ADP::Shading>> Shading;
    // Images and PostScript XObjects are tested; any other reference is
    // taken as a form.
    Dictionary3<SwapablePtr<Stream_XObject_Image>, SwapablePtr<Stream_XObject_PostScript>,
                SwapablePtr<Stream_XObject_Form>>
        XObject;
    Dictionary<SwapablePtr<Dictionary_Font>> Font;
    std::set<std::int32_t> ProcSet;
    Dictionary3<SwapablePtr<Dictionary_OC_Group>, SwapablePtr<Dictionary_OC_Membership>, SwapablePtr<Stub>> Properties;
};

} // namespace Zorvane::Folian::ADP
