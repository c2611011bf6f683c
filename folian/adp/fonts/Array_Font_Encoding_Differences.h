#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "folian/adp/core/Base.h"

namespace Zorvane::Folian::ADP {

// A simple font's "Differences": code to glyph name.
class Array_Font_Encoding_Differences : public ArrayBase {
public:
    Array_Font_Encoding_Differences() = default;
    Array_Font_Encoding_Differences(Document* document, const COS::ObjectPtr& object);

    // Consecutive codes share one leading number.
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Array_Font_Encoding_Differences"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    std::map<std::uint8_t, std::string> Differences;
};

} // namespace Zorvane::Folian::ADP
