#pragma once

#include "folian/adp/core/Base.h"
#include "folian/adp/graphics/Dictionary_GraphicsStateParameter.h"
#include "folian/adp/graphics/Shading.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP {

// A shading pattern: a shading with a pattern matrix and an optional
// graphics state.
class Dictionary_Pattern_Type2 : public DictionaryBase {
public:
    // "PatternType" must be 2 ("Folian::ERR_PDF_SYNTAX").
    Dictionary_Pattern_Type2(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Pattern_Type2"; }
    // A reference is shared untested: in the resource map it comes after
    // the tiling pattern's test.
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    SwapablePtr<ADP::Shading> Shading;
    ADP::Matrix Matrix;
    SwapablePtr<Dictionary_GraphicsStateParameter> ExtGState;
};

} // namespace Zorvane::Folian::ADP
