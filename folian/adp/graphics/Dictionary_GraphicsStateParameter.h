#pragma once

#include <string>
#include <vector>

#include "folian/adp/core/Base.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/fonts/Dictionary_Font.h"
#include "folian/adp/graphics/Dictionary_SoftMask.h"
#include "folian/adp/graphics/Function.h"
#include "folian/adp/graphics/Halftone.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP {

// A graphics-state parameter dictionary (ExtGState). Values are kept as
// given: users decide what they mean. A key whose value may take several
// forms has one member per form, and at most one of them is set.
class Dictionary_GraphicsStateParameter : public DictionaryBase {
public:
    // A present "Type" other than "ExtGState" raises "Folian::ERR_PDF_SYNTAX".
    Dictionary_GraphicsStateParameter(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_GraphicsStateParameter"; }
    // A reference is shared untested; a direct dictionary of another "Type"
    // gives no handle.
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    using FunctionArray = Array<SwapablePtr<Function>>;

    SwapablePtr<Number> LW;
    SwapablePtr<Integer> LC;
    SwapablePtr<Integer> LJ;
    SwapablePtr<Number> ML;
    SwapablePtr<FixedArray2<SwapablePtr<Array<SwapablePtr<Number>>>, SwapablePtr<Number>>> D;
    SwapablePtr<Name> RI;
    SwapablePtr<Boolean> OP;
    SwapablePtr<Boolean> op;
    SwapablePtr<Integer> OPM;
    SwapablePtr<FixedArray2<SwapablePtr<Dictionary_Font>, SwapablePtr<Number>>> Font;
    SwapablePtr<Function> BG;
    SwapablePtr<Function> BG2Function;
    SwapablePtr<Name> BG2Name;
    SwapablePtr<Function> UCR;
    SwapablePtr<Function> UCR2Function;
    SwapablePtr<Name> UCR2Name;
    SwapablePtr<Function> TRFunction;
    SwapablePtr<FunctionArray> TRArray;
    SwapablePtr<Name> TRName;
    SwapablePtr<Function> TR2Function;
    SwapablePtr<FunctionArray> TR2Array;
    SwapablePtr<Name> TR2Name;
    SwapablePtr<Halftone> HTHalftone;
    SwapablePtr<Name> HTName;
    SwapablePtr<Number> FL;
    SwapablePtr<Number> SM;
    SwapablePtr<Boolean> SA;
    // In the order given, each name once (the first occurrence kept): PDF
    // means the first listed mode the reader supports.
    std::vector<std::string> BM;
    SwapablePtr<Dictionary_SoftMask> SMaskDictionary;
    SwapablePtr<Name> SMaskName;
    SwapablePtr<Number> CA;
    SwapablePtr<Number> ca;
    SwapablePtr<Boolean> AIS;
    SwapablePtr<Boolean> TK;
};

} // namespace Zorvane::Folian::ADP
