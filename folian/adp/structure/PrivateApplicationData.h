#pragma once

#include <map>
#include <string>
#include "folian/adp/core/Base.h"
#include "folian/adp/document/Dictionary_CatalogEntries.h"
#include "folian/adp/values/Values.h"

// Private application data of a page, form or document. Kept and written
// back, never interpreted.

namespace Zorvane::Folian::ADP {

class Dictionary_PagePiece : public DictionaryBase {
public:
    Dictionary_PagePiece(Document* document, const COS::ObjectPtr& object);
    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_PagePiece"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    std::map<std::string, SwapablePtr<Dictionary_ApplicationData>> entries;
};

} // namespace Zorvane::Folian::ADP
