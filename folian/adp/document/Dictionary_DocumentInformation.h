#pragma once

#include <cstdint>

#include "folian/adp/core/Base.h"
#include "folian/adp/values/Date.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP {

// The document information dictionary (the trailer's Info), also a
// thread's information (its "I"). Keeps only its nine keys.
class Dictionary_DocumentInformation : public DictionaryBase {
public:
    // Trapped: "True" 0, "False" 1, anything else 2.
    enum Trapping : std::uint8_t { kTrapped = 0, kNotTrapped = 1, kTrappingUnknown = 2 };

    Dictionary_DocumentInformation() = default;
    // The object must be a dictionary ("Folian::ERR_PDF_SYNTAX"). No key is
    // required and no value refused: a text that is no string, points
    // nowhere or does not decode stays empty; a direct date without "D:" or
    // "d:" gives no date.
    Dictionary_DocumentInformation(Document* document, const COS::ObjectPtr& object);
    ~Dictionary_DocumentInformation() override;

    // The nine keys in their order, each only when set.
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_DocumentInformation"; }
    static bool Accepts(Document*, const COS::Object& object);

    // A copy of the information behind the handle, or the library's default
    // (Producer "Zorvane Inc. PDF Library 3.0.18", nothing else) when the
    // handle is empty or its object cannot be read or is no dictionary.
    static Dictionary_DocumentInformation Read(const SwapablePtr<Dictionary_DocumentInformation>& handle);

    TextString Title;
    TextString Author;
    TextString Subject;
    TextString Keywords;
    TextString Creator;
    TextString Producer;
    SwapablePtr<Date> CreationDate;
    SwapablePtr<Date> ModDate;
    std::uint8_t Trapped = kTrappingUnknown;
};

} // namespace Zorvane::Folian::ADP
