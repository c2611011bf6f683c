#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "folian/adp/core/Memory.h"
#include "folian/cos/Names.h"

namespace Zorvane::Folian::ADP {

// Every typed object carries how heavy it is for the typed document: every
// built one counts against the object budget, bulky ones also against the
// stream budgets.
class CommonProperties : public Memory::Swapable {
public:
    enum class Kind : std::int32_t {
        Value,     // a small value
        Container, // dictionaries, arrays, strings
        Bulky,     // streams, stubs and the classes that may be streams
    };

    // A null object raises "Folian::ERR_WRONG_PARAM".
    CommonProperties(Kind kind, Document* document, const COS::ObjectPtr& object);
    // An object made in memory, not read.
    explicit CommonProperties(Kind kind_) : kind(kind_) {}

    bool IsBulky() const override { return kind == Kind::Bulky; }

    Kind kind;
};

// The accepted values of "Type" of a class, one shared list for every
// object of it: a pointer each instead of a list of their own. Empty by
// default.
class TypeNames {
public:
    TypeNames() = default;
    TypeNames(std::vector<COS::NameString> names) { *this = std::move(names); }
    TypeNames& operator=(std::vector<COS::NameString> names);

    bool empty() const { return !names_ || names_->empty(); }
    const COS::NameString& front() const { return names_->front(); }
    operator const std::vector<COS::NameString>&() const;

private:
    const std::vector<COS::NameString>* names_ = nullptr;
};

// The base of every typed dictionary.
class DictionaryBase : public CommonProperties {
public:
    // The object must be a dictionary ("Folian::ERR_PDF_SYNTAX"); a reference
    // is not followed.
    DictionaryBase(Document* document, const COS::ObjectPtr& object);
    // With the accepted values of "Type": a present "Type" must be a name
    // among them ("Folian::ERR_PDF_SYNTAX"); an absent or unresolvable one
    // is accepted.
    DictionaryBase(Document* document, const COS::ObjectPtr& object, std::vector<COS::NameString> types);
    // An empty dictionary made in memory.
    DictionaryBase() : CommonProperties(Kind::Container) {}

    // A new dictionary, with "Type" first when the class declares types.
    COS::ObjectPtr SaveSerialize() const override;

    // The accepted values of "Type"; the first one is written.
    TypeNames types;
};

// The base of every typed container.
class ArrayBase : public CommonProperties {
public:
    // The object must be an array ("Folian::ERR_WRONG_PARAM").
    ArrayBase(Document* document, const COS::ObjectPtr& object);
    // An empty array made in memory.
    ArrayBase() : CommonProperties(Kind::Container) {}
};

namespace Detail {

// Typed objects built inside one another from one direct object (containers
// of containers, name-tree nodes with direct kids) stay within the reader's
// nesting limit, Quelm::GetLimits().directObjectNesting, also for objects
// made in memory: one level beyond raises "Folian::ERR_PDF_SYNTAX" from the
// given function. Per thread, as documents are.
class NestingGuard {
public:
    NestingGuard(const char* function, int line);
    ~NestingGuard();
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

// The same bound on the arrays and dictionaries inside one low-level
// object, checked before it is copied; `depth` levels are already taken by
// its container.
void CheckNesting(const COS::Object& object, const char* function, int line, std::uint32_t depth = 0);

} // namespace Detail

// The base of every typed stream; data are always the decoded bytes.
class StreamBase : public CommonProperties {
public:
    // The object must be a stream ("Folian::ERR_PDF_SYNTAX").
    StreamBase(Document* document, const COS::ObjectPtr& object);
    // An empty stream.
    StreamBase() : CommonProperties(Kind::Bulky) {}

    // A new stream with the data and an empty dictionary: streams are
    // always written unfiltered.
    COS::ObjectPtr SaveSerialize() const override;
    std::uint64_t HeldBytes() const override { return data.size(); }

    std::string data;
};

// A stream that nobody models further: its data only.
class Stream : public StreamBase {
public:
    Stream() = default;
    Stream(Document* document, const COS::ObjectPtr& object) : StreamBase(document, object) {}

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Stream"; }
    static bool Accepts(Document*, const COS::Object& object);
};

// Any object that no class models, kept as a private deep copy and written
// back unchanged.
class Stub : public CommonProperties {
public:
    Stub(Document* document, const COS::ObjectPtr& object);

    COS::ObjectPtr SaveSerialize() const override;
    std::uint64_t HeldBytes() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Stub"; }
    // A reference shares its record whatever it points to; of direct values
    // only strings make a stub.
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);
    // The loader's form: an object just read for the load is private
    // already and is kept instead of copied.
    static Stub* LoadFresh(Document* document, const COS::ObjectPtr& fresh);

    std::shared_ptr<COS::Object> object;

private:
    struct Adopt {};
    Stub(Document* document, const COS::ObjectPtr& fresh, Adopt);
};

} // namespace Zorvane::Folian::ADP
