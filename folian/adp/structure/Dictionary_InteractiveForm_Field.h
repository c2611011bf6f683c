/*
 * Holds one node of the form's field tree as public members, filled by the constructor and written
 * by SaveSerialize. Members that share a key's name but differ in suffix, such as VName and VText,
 * are the possible kinds of one entry. The widget members matter only while IsWidget is nonzero,
 * since saving skips them otherwise.
 */
#pragma once

#include <cstdint>

#include "folian/adp/core/Base.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/values/Date.h"
#include "folian/adp/document/Dictionary_OptionalContent.h"
#include "folian/adp/interactive/Dictionary_Action.h"
#include "folian/adp/interactive/Dictionary_Annotation.h"
#include "folian/adp/interactive/Dictionary_Appearance.h"
#include "folian/adp/interactive/Dictionary_Border.h"
#include "folian/adp/interactive/Dictionary_Signature.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP {

class Dictionary_Page;

// A form field, a field merged with its widget, or a widget kid: one with
// "Subtype" also reads the widget keys. Inheritable keys are kept where
// they stand.
class Dictionary_InteractiveForm_Field : public DictionaryBase {
public:
    // The numbers index the name tables in the .cpp, so a new value needs its name at the same
    // place there.
    enum class FieldType : std::int32_t { None = 0, Btn = 1, Tx = 2, Ch = 3, Sig = 4 };
    enum class HighlightingMode : std::int32_t { N = 0, I = 1, O = 2, P = 3, T = 4 };
    enum class AppearanceTemplate : std::int32_t { None = 0, Gray = 1, LightGray = 2, DarkGray = 3 };

    Dictionary_InteractiveForm_Field(Document* document, const COS::ObjectPtr& object);
    ~Dictionary_InteractiveForm_Field() override;

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_InteractiveForm_Field"; }
    // No "Subtype", or "Subtype" "Widget".
    static bool Accepts(Document* document, const COS::Object& object);

    FieldType FT = FieldType::None;
    SwapablePtr<Dictionary_InteractiveForm_Field> Parent;
    // Empty means that no Kids entry is written.
    Array<SwapablePtr<Dictionary_InteractiveForm_Field>> Kids;
    SwapablePtr<TextString> T;
    SwapablePtr<TextString> TU;
    SwapablePtr<TextString> TM;
    SwapablePtr<Integer> Ff;
    // Reading picks among these four by the kind of the value: a name, text, an array or a
    // signature dictionary.
    SwapablePtr<Name> VName;
    SwapablePtr<TextString> VText;
    SwapablePtr<Array<SwapablePtr<TextString>>> VArray;
    SwapablePtr<Dictionary_Signature> VSignature;
    SwapablePtr<Name> DVName;
    SwapablePtr<TextString> DVText;
    SwapablePtr<Array<SwapablePtr<TextString>>> DVArray;
    SwapablePtr<Dictionary_Signature> DVSignature;
    SwapablePtr<Dictionary_AdditionalActions> AA;
    SwapablePtr<String> DA;
    SwapablePtr<Integer> Q;
    SwapablePtr<TextString> DS;
    SwapablePtr<TextString> RVText;
    SwapablePtr<TextStream> RVStream;
    // Elements may be mixed: in [(a) [(b) (c)]] the first is text and the second an array of
    // texts.
    SwapablePtr<Array2<SwapablePtr<TextString>, SwapablePtr<Array<SwapablePtr<TextString>>>>> Opt;
    SwapablePtr<Integer> MaxLen;
    SwapablePtr<Integer> TI;
    SwapablePtr<Array<SwapablePtr<Integer>>> I;
    SwapablePtr<Dictionary_SignatureFieldLock> Lock;
    SwapablePtr<Dictionary_SignatureFieldSeedValue> SV;

    // The widget part, read only when "Subtype" is present.
    std::int32_t IsWidget = 0;
    // Sorted on reading into smaller x, smaller y, larger x, larger y.
    double Rect[4] = {0, 0, 0, 0};
    SwapablePtr<TextString> Contents;
    SwapablePtr<Dictionary_Page> P;
    SwapablePtr<TextString> NM;
    SwapablePtr<Date> MDate;
    SwapablePtr<TextString> MText;
    // Zero is not written, and a negative number in the file leaves it at zero.
    std::uint32_t F = 0;
    SwapablePtr<Dictionary_Appearance> AP;
    SwapablePtr<Name> AS;
    SwapablePtr<Integer> StructParent;
    // Group and membership share the OC key; reading tries the group first.
    SwapablePtr<Dictionary_OC_Group> OCGroup;
    SwapablePtr<Dictionary_OC_Membership> OCMembership;
    HighlightingMode H = HighlightingMode::I;
    SwapablePtr<Dictionary_AppearanceCharacteristics> MK;
    SwapablePtr<Dictionary_Action> A;
    SwapablePtr<Dictionary_BorderStyle> BS;
    AppearanceTemplate ZorvAPTemplate = AppearanceTemplate::None;
};

} // namespace Zorvane::Folian::ADP
