/*
 * Declares a dictionary wrapper whose three values are held directly rather than through handles,
 * so they are read in full during construction.
 */
#pragma once

#include <cstdint>

#include "folian/adp/core/Base.h"
#include "folian/adp/core/Readers.h"

namespace Zorvane::Folian::ADP {

// The character collection of a CID font or an embedded CMap.
class Dictionary_CID_SystemInfo : public DictionaryBase {
public:
    Dictionary_CID_SystemInfo() = default;
    Dictionary_CID_SystemInfo(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_CID_SystemInfo"; }
    // A reference is taken without looking at its target; a missing key then shows up when the
    // object is built.
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    ASCIIString Registry;
    ASCIIString Ordering;
    std::uint32_t Supplement = 0;
};

} // namespace Zorvane::Folian::ADP
