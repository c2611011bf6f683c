#pragma once

#include "folian/adp/core/Base.h"
#include "folian/adp/values/Containers.h"
#include "folian/adp/interactive/Dictionary_Measure.h"
#include "folian/adp/values/Values.h"

// A region of a page with its own measure (geospatial or scaled
// drawings). Kept and written back whole.

namespace Zorvane::Folian::ADP {

class Dictionary_Viewport : public DictionaryBase {
public:
    Dictionary_Viewport(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Viewport"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    SwapablePtr<ADP::Name> Type;
    SwapablePtr<Rectangle> BBox;
    SwapablePtr<String> Name;
    SwapablePtr<Dictionary_Measure> Measure;
};

} // namespace Zorvane::Folian::ADP
