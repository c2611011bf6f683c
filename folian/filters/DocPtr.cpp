/*
 * Finds dictionary entries for the filters and follows references to the values behind them. Both
 * Find functions go through Resolve, and the typed getters add a default on top of FindParam. The
 * document is touched only when a reference turns up, so direct values work with an empty handle.
 */
#include "folian/filters/DocPtr.h"

#include "folian/ErrorCodes.h"
#include "folian/cos/Object.h"
#include "folian/cos/ObjectSource.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {

ObjectSource* DocPtr::operator->() const
{
    if (!source_)
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Filter::DocPtr::operator ->", 36);
    return source_;
}

ObjectPtr Resolve(const ObjectPtr& value, DocPtr doc)
{
    ObjectPtr current = value;
    // A reference to a reference is unusual but legal; a loop of them must
    // end, so the chain is bounded like every other walk through references.
    const std::uint32_t limit = Quelm::GetLimits().referenceDepth;
    // With a limit of 2, two references are followed and a third raises. An empty object ends the
    // loop.
    for (std::uint32_t depth = 0; current && current->IsReference(); ++depth) {
        if (depth >= limit)
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::COS::Filter::Resolve", 27);
        current = doc->GetIndirectObject(current->ID);
    }
    return current;
}

ObjectPtr FindParam(const ObjectPtr& params, std::string_view key, DocPtr doc)
{
    if (!params || params->IsNotDictionary())
        return {};
    ObjectPtr value = Resolve(params->Entries.Get(key), doc);
    if (value && value->IsNull())
        return {};
    return value;
}

std::int64_t GetIntParam(const ObjectPtr& params, std::string_view key, std::int64_t defaultValue, DocPtr doc)
{
    const ObjectPtr value = FindParam(params, key, doc);
    // The default covers absent and null entries only; a value of the wrong type still goes to
    // ToInt.
    return value ? value->ToInt() : defaultValue;
}

bool GetBoolParam(const ObjectPtr& params, std::string_view key, bool defaultValue, DocPtr doc)
{
    const ObjectPtr value = FindParam(params, key, doc);
    return value ? value->ToBoolean() : defaultValue;
}

ObjectPtr FindImageEntry(const Object& stream, std::string_view key, std::string_view abbreviation, DocPtr doc)
{
    ObjectPtr value = Resolve(stream.Entries.GetAny(key, abbreviation), doc);
    if (value && value->IsNull())
        return {};
    return value;
}

} // namespace Zorvane::Folian::COS::Filter
