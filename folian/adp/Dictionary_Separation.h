/*
 * Declares typed views of four dictionaries that deal with page production. Each class is built
 * from a COS object, holds its modelled entries as public SwapablePtr handles, and turns them back
 * into a COS object through SaveSerialize. Accepts is static, so an object can be tested before an
 * instance exists. Box colour information refers to box styles, and the style class alone carries
 * a kept store beside its handles.
 */
#pragma once

#include "folian/adp/Base.h"
#include "folian/adp/Containers.h"
#include "folian/adp/Elements.h"
#include "folian/adp/Values.h"

// How a page is produced rather than what it draws: separations, box
// colours and viewports. Kept and written back whole.

namespace Zorvane::Folian::ADP {

class ColorSpace;
class Dictionary_Page;

class Dictionary_Separation : public DictionaryBase {
public:
    Dictionary_Separation(Document* document, const COS::ObjectPtr& object);
    // This header itself only forward-declares ColorSpace, so the destructor is declared here and
    // defined out of line, where the full type can be made visible.
    ~Dictionary_Separation() override;
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Separation"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    SwapablePtr<Array<SwapablePtr<Dictionary_Page>>> Pages;
    // "DeviceColorant" as a name or as a string; at most one is set.
    SwapablePtr<Name> DeviceColorantName;
    SwapablePtr<String> DeviceColorantString;
    SwapablePtr<ADP::ColorSpace> ColorSpace;
};

class Dictionary_BoxStyle : public DictionaryBase {
public:
    Dictionary_BoxStyle(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_BoxStyle"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    SwapablePtr<Number> W;
    SwapablePtr<Name> S;
    // "C" and "D" as read, so that a style is written back whole.
    Detail::KeptEntries kept;
};

class Dictionary_BoxColorInformation : public DictionaryBase {
public:
    Dictionary_BoxColorInformation(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_BoxColorInformation"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    SwapablePtr<Dictionary_BoxStyle> CropBox;
    SwapablePtr<Dictionary_BoxStyle> BleedBox;
    SwapablePtr<Dictionary_BoxStyle> TrimBox;
    SwapablePtr<Dictionary_BoxStyle> ArtBox;
};

class Dictionary_Viewport : public DictionaryBase {
public:
    Dictionary_Viewport(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Viewport"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    // Written as ADP::Name because the member Name below would otherwise change the meaning of
    // that word inside the class, which C++ does not allow.
    SwapablePtr<ADP::Name> Type;
    SwapablePtr<Rectangle> BBox;
    SwapablePtr<String> Name;
    SwapablePtr<Dictionary_Measure> Measure;
};

} // namespace Zorvane::Folian::ADP
