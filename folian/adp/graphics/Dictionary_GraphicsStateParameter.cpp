/*
 * Reads a graphics-state parameter dictionary into typed handles and builds a fresh dictionary
 * from them when saving. A key that can hold different kinds of value is offered to one handle per
 * kind, and those that do not match stay unset. Saving visits the handles in a fixed order and an
 * unset one writes nothing, so both halves must cover the same keys.
 */
#include "folian/adp/graphics/Dictionary_GraphicsStateParameter.h"

#include <algorithm>

#include "folian/adp/core/AcceptHelpers.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {

Dictionary_GraphicsStateParameter::Dictionary_GraphicsStateParameter(Document* document,
                                                                     const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    CheckDictionaryNameValue(document, object, "Type", "ExtGState", true, true);
    const COS::Dictionary& entries = object->Entries;
    const auto get = [&](const char* key) { return entries.Get(key); };

    // A value of the wrong kind leaves its handle unset instead of failing the whole dictionary:
    // /OP 1 gives no OP. Ranges are not checked, so /LC 7 is kept.
    LW = SwapablePtr<Number>(document, get("LW"), false);
    LC = SwapablePtr<Integer>(document, get("LC"), false);
    LJ = SwapablePtr<Integer>(document, get("LJ"), false);
    ML = SwapablePtr<Number>(document, get("ML"), false);
    D = decltype(D)(document, get("D"), false);
    RI = SwapablePtr<Name>(document, get("RI"), false);
    OP = SwapablePtr<Boolean>(document, get("OP"), false);
    op = SwapablePtr<Boolean>(document, get("op"), false);
    OPM = SwapablePtr<Integer>(document, get("OPM"), false);
    Font = decltype(Font)(document, get("Font"), false);
    // With true, a reference to a value of another kind also leaves the handle unset, so BG
    // pointing at a name is not kept. The keys read once per form below rely on this to set at
    // most one handle.
    BG = SwapablePtr<Function>(document, get("BG"), true);
    BG2Function = SwapablePtr<Function>(document, get("BG2"), true);
    BG2Name = SwapablePtr<Name>(document, get("BG2"), true);
    UCR = SwapablePtr<Function>(document, get("UCR"), true);
    UCR2Function = SwapablePtr<Function>(document, get("UCR2"), true);
    UCR2Name = SwapablePtr<Name>(document, get("UCR2"), true);
    TRFunction = SwapablePtr<Function>(document, get("TR"), true);
    TRArray = SwapablePtr<FunctionArray>(document, get("TR"), true);
    TRName = SwapablePtr<Name>(document, get("TR"), true);
    TR2Function = SwapablePtr<Function>(document, get("TR2"), true);
    TR2Array = SwapablePtr<FunctionArray>(document, get("TR2"), true);
    TR2Name = SwapablePtr<Name>(document, get("TR2"), true);
    HTHalftone = SwapablePtr<Halftone>(document, get("HT"));
    HTName = SwapablePtr<Name>(document, get("HT"), true);
    FL = SwapablePtr<Number>(document, get("FL"), false);
    SM = SwapablePtr<Number>(document, get("SM"), false);
    SA = SwapablePtr<Boolean>(document, get("SA"), false);
    if (const COS::ObjectPtr bm = get("BM")) {
        std::string name;
        std::vector<std::string> names;
        // Given false, this returns false for an array instead of raising, and GetArrayOfName
        // takes over. That call keeps the names before the first other value: [/Screen 3
        // /Multiply] leaves Screen.
        if (GetName(document, bm, name, false))
            names.push_back(name);
        else
            GetArrayOfName(document, bm, names);
        for (std::string& mode : names) {
            if (std::find(BM.begin(), BM.end(), mode) == BM.end())
                BM.push_back(std::move(mode));
        }
    }
    SMaskDictionary = SwapablePtr<Dictionary_SoftMask>(document, get("SMask"));
    SMaskName = SwapablePtr<Name>(document, get("SMask"), true);
    CA = SwapablePtr<Number>(document, get("CA"), false);
    ca = SwapablePtr<Number>(document, get("ca"), false);
    AIS = SwapablePtr<Boolean>(document, get("AIS"), false);
    TK = SwapablePtr<Boolean>(document, get("TK"), false);
}

COS::ObjectPtr Dictionary_GraphicsStateParameter::SaveSerialize() const
{
    // Built anew and not from the base class, so Type is written even when the source had none,
    // and keys without a member are dropped.
    auto result = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    result->Entries.Set("Type", MakeName(std::string("ExtGState")));
    // Keys with several forms are set once per form; an unset handle leaves the entry alone, so a
    // later call does not erase an earlier one.
    const auto set = [&](const char* key, const Memory::SwapablePtrBase& handle) { SetObject(result, key, handle); };
    set("LW", LW);
    set("LC", LC);
    set("LJ", LJ);
    set("ML", ML);
    set("D", D);
    set("RI", RI);
    set("OP", OP);
    set("op", op);
    set("OPM", OPM);
    set("Font", Font);
    set("BG", BG);
    set("BG2", BG2Function);
    set("BG2", BG2Name);
    set("UCR", UCR);
    set("UCR2", UCR2Function);
    set("UCR2", UCR2Name);
    set("TR", TRFunction);
    set("TR", TRArray);
    set("TR", TRName);
    set("TR2", TR2Function);
    set("TR2", TR2Array);
    set("TR2", TR2Name);
    set("HT", HTHalftone);
    set("HT", HTName);
    set("FL", FL);
    set("SM", SM);
    set("SA", SA);
    // Repeats were removed on reading, so [/Multiply /Multiply] comes out as the plain name
    // /Multiply. An empty list writes no BM.
    if (BM.size() == 1)
        result->Entries.Set("BM", MakeName(BM.front()));
    else if (BM.size() > 1)
        result->Entries.Set("BM", MakeArrayOfName(BM));
    set("SMask", SMaskDictionary);
    set("SMask", SMaskName);
    set("CA", CA);
    set("ca", ca);
    set("AIS", AIS);
    set("TK", TK);
    return result;
}

// Unlike the constructor, this returns false on a wrong Type instead of raising, and a missing
// Type passes.
bool Dictionary_GraphicsStateParameter::Accepts(Document* document, const COS::Object& object)
{
    return object.IsDictionary() && CheckDictionaryType(document, Detail::View(object), "ExtGState", false, true);
}

} // namespace Zorvane::Folian::ADP
