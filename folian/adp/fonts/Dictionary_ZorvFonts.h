#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "folian/adp/core/Base.h"
#include "folian/adp/fonts/Dictionary_Font.h"
#include "quelm/Types.h"

// The library's two private catalog entries: the standard fonts it made and
// the system fonts it embedded.

namespace Zorvane::Folian::ADP {

class Dictionary_ZorvStdFonts : public DictionaryBase {
public:
    static constexpr int kSlots = 14;
    // Slot names, in writing order.
    static const char* const kSlotNames[kSlots];

    Dictionary_ZorvStdFonts(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_ZorvStdFonts"; }
    static constexpr bool kUncheckedFactory = true;
    // A direct one needs its "Type".
    static bool Accepts(Document* document, const COS::Object& object);

    SwapablePtr<Dictionary_Font> fonts[kSlots];
};

class Array_ZorvSysFonts : public ArrayBase {
public:
    struct Record {
        std::string name;
        Quelm::WString family;
        bool flag = false;
        SwapablePtr<Dictionary_Font> font;
        std::int64_t number = 0;
    };

    Array_ZorvSysFonts(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Array_ZorvSysFonts"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    std::vector<Record> records;
};

} // namespace Zorvane::Folian::ADP
