#pragma once

#include <cstdint>
#include <set>

#include "folian/adp/Base.h"
#include "folian/adp/ColorSpace.h"
#include "folian/adp/Containers.h"
#include "folian/adp/Dictionary_Font.h"
#include "folian/adp/Elements.h"

namespace Zorvane::Folian::ADP {

// A resource dictionary: one map per named category, from the resource
// name to a typed handle, and the procedure sets. No "Type" check.
class Dictionary_Resource : public DictionaryBase {
public:
    // Procedure-set codes: 0 PDF, 1 Text, 2 ImageB, 3 ImageC, 4 ImageI.
    enum ProcSetCode : std::int32_t { PDF = 0, Text = 1, ImageB = 2, ImageC = 3, ImageI = 4 };

    // Not from a file: empty maps and all five procedure sets.
    Dictionary_Resource();
    Dictionary_Resource(Document* document, const COS::ObjectPtr& object);

    // Raises "Folian::ERR_INCONSISTENCY" for a procedure-set code outside
    // 0..4 (only a user can put one there).
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Resource"; }
    static bool Accepts(Document*, const COS::Object& object);

    Dictionary<SwapablePtr<ADP::ColorSpace>> ColorSpace;
    Dictionary<SwapablePtr<Dictionary_Font>> Font;
    std::set<std::int32_t> ProcSet;
    Dictionary3<SwapablePtr<Dictionary_OC_Group>, SwapablePtr<Dictionary_OC_Membership>, SwapablePtr<Stub>> Properties;

    // "ExtGState", "Pattern", "Shading" and "XObject" as read, until their
    // element classes are in; written back unchanged in their places.
    Detail::KeptEntries kept;
};

} // namespace Zorvane::Folian::ADP
