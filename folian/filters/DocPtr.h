#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace Zorvane::Folian::COS {

class Object;
class ObjectSource;
using ObjectPtr = std::shared_ptr<Object>;

namespace Filter {

// The filters' handle on whatever owns a stream: a non-owning pointer to the
// object source (the low-level document, or the typed one), null for inline
// images. The filters never see the document class itself; they only ask it
// for indirect objects.
class DocPtr {
public:
    DocPtr() = default;
    // Implicit, so that a document, a typed document or nullptr can be passed
    // straight to a filter.
    DocPtr(ObjectSource* source) : source_(source) {}

    // The source; an empty handle raises "Folian::ERR_PDF_SYNTAX" (an inline
    // image, which has no document, with an indirect value).
    ObjectSource* operator->() const;
    ObjectSource* Get() const { return source_; }
    explicit operator bool() const { return source_ != nullptr; }

private:
    ObjectSource* source_ = nullptr;
};

// Reading parameters and image entries. Every filter calls these for all it
// needs BEFORE it takes the scratch buffer: resolving a reference can read an
// object stream, which runs Flate on the same thread, and the buffer lock is
// not recursive.

// The value with indirect references followed through the document (at most
// Limits::referenceDepth of them; a longer chain raises
// "Folian::ERR_PDF_SYNTAX"). An empty value stays empty; an object the source
// hands back empty comes back as empty too.
ObjectPtr Resolve(const ObjectPtr& value, DocPtr doc);

// The resolved value of a parameter entry, looked up under its full key only;
// empty when the parameters are empty or not a dictionary, when the key is
// absent, or when the value is null (a null entry counts as absent).
ObjectPtr FindParam(const ObjectPtr& params, std::string_view key, DocPtr doc);

// A parameter as an integer (COS::Object::ToInt, whose error a non-number
// raises), or the default when FindParam finds nothing.
std::int64_t GetIntParam(const ObjectPtr& params, std::string_view key, std::int64_t defaultValue, DocPtr doc);

// A parameter as a boolean (COS::Object::ToBoolean, whose error a
// non-boolean raises), or the default when FindParam finds nothing.
bool GetBoolParam(const ObjectPtr& params, std::string_view key, bool defaultValue, DocPtr doc);

// An image entry of a stream's (or inline image's) own dictionary under its
// long key or its abbreviation (COS::Dictionary::GetAny), resolved; empty as
// FindParam.
ObjectPtr FindImageEntry(const Object& stream, std::string_view key, std::string_view abbreviation, DocPtr doc);

} // namespace Filter

} // namespace Zorvane::Folian::COS
