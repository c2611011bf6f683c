/*
 * Declares the font descriptor and the style dictionary it may hold. Both read their entries in
 * the constructor and rebuild a dictionary in SaveSerialize. Handles record whether an entry was
 * present, while the plain members cannot tell an absent entry from one holding their default.
 */
#pragma once

#include <cstdint>
#include <string>

#include "folian/adp/core/Base.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/fonts/Stream_FontFile.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP {

// The "Style" dictionary of a CID font's descriptor.
class Dictionary_FontDescriptor_CIDFonts_Style : public DictionaryBase {
public:
    Dictionary_FontDescriptor_CIDFonts_Style() = default;
    Dictionary_FontDescriptor_CIDFonts_Style(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_FontDescriptor_CIDFonts_Style"; }
    // As with the descriptor below, a reference is taken unseen and only a direct value has to
    // pass Accepts.
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    SwapablePtr<String> Panose;
};

// A font's name, flags, metrics and embedded programs; values are kept as
// read, without range or vocabulary checks.
class Dictionary_FontDescriptor : public DictionaryBase {
public:
    Dictionary_FontDescriptor() = default;
    Dictionary_FontDescriptor(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_FontDescriptor"; }
    // A reference is taken as it is; a direct dictionary needs "Type"
    // /FontDescriptor.
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document* document, const COS::Object& object);

    // Empty when the entry is absent; it is written in either case.
    std::string FontName;
    SwapablePtr<ByteString> FontFamily;
    SwapablePtr<Name> FontStretch;
    SwapablePtr<Number> FontWeight;
    // Reads as 0 both when the entry is absent and when it is 0.
    std::uint32_t Flags = 0;
    SwapablePtr<Rectangle> FontBBox;
    SwapablePtr<Number> ItalicAngle;
    SwapablePtr<Number> Ascent;
    SwapablePtr<Number> Descent;
    SwapablePtr<Number> Leading;
    SwapablePtr<Number> CapHeight;
    SwapablePtr<Number> XHeight;
    SwapablePtr<Number> StemV;
    SwapablePtr<Number> StemH;
    SwapablePtr<Number> AvgWidth;
    SwapablePtr<Number> MaxWidth;
    SwapablePtr<Number> MissingWidth;
    // More than one of these may be set at once; no rule here makes them exclusive.
    SwapablePtr<Stream_FontFile> FontFile;
    SwapablePtr<Stream_FontFile> FontFile2;
    SwapablePtr<Stream_FontFile> FontFile3;
    // Written only when not empty.
    std::string CharSet;
    SwapablePtr<Dictionary_FontDescriptor_CIDFonts_Style> Style;
    SwapablePtr<Name> Lang;
    // The class is still incomplete at this point, so the handle and container templates must not
    // need its full definition to declare this member.
    SwapablePtr<Dictionary<SwapablePtr<Dictionary_FontDescriptor>>> FD;
    SwapablePtr<Stream> CIDSet;
};

} // namespace Zorvane::Folian::ADP
