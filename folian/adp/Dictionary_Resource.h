#pragma once

#include "folian/adp/Base.h"
#include "folian/adp/Elements.h"

namespace Zorvane::Folian::ADP {

// A resource dictionary. For now it keeps its entries as read and writes
// them back unchanged; its maps come with their own work.
class Dictionary_Resource : public DictionaryBase {
public:
    Dictionary_Resource() = default;
    Dictionary_Resource(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Dictionary_Resource"; }
    static bool Accepts(Document*, const COS::Object& object);

private:
    Detail::KeptEntries kept_;
};

} // namespace Zorvane::Folian::ADP
