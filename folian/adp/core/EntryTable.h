#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

#include "folian/ErrorCodes.h"
#include "folian/adp/core/Base.h"
#include "folian/adp/core/KeptEntries.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"
#include "folian/cos/TextString.h"
#include "quelm/Format.h"

// The one shape of the small typed dictionaries: each key is a row (key,
// member, reader, check flag, when written), each class is its table plus
// the steps a table cannot say. Read walks the rows in order, reading each
// present key once; Write writes "Type" first, then the rows in order, each
// under its own rule. A row marked Required raises its code when the key is
// absent, and a present value that gives no member is kept as read
// (`asRead`) and written back in its place, so that what is written reads
// back. A class whose rows can fail that way holds a
// `Detail::KeptEntries asRead` member; one whose table keeps keys no row
// models holds `Detail::KeptEntries kept`. Rows read direct children under
// one NestingGuard per table, so direct chains stop at the nesting limit.
// A class that is its table alone:
//
//   class Dictionary_X : public DictionaryBase {            // the header
//       PLOTMERE_TABLE_CLASS(Dictionary_X)
//       SwapablePtr<Name> S;
//       bool hidden = false;
//   };
//   using X = Dictionary_X;                                  // the .cpp
//   PLOTMERE_TABLE(Dictionary_X, "X", Handle<&X::S>("S"), Flag<&X::hidden>("H"));
//   PLOTMERE_TABLE_ONLY(Dictionary_X)

namespace Zorvane::Folian::ADP::Detail {

// The element factory of a handle type, in checking or non-checking form;
// classes whose factory has a fixed check take theirs.
template <class Handle>
Handle MakeHandle(Document* document, const COS::ObjectPtr& value, bool check)
{
    if constexpr (std::is_constructible_v<Handle, Document*, const COS::ObjectPtr&, bool>)
        return Handle(document, value, check);
    else
        return Handle(document, value);
}

// A handle of the stub type over any value: a reference shares its record,
// any direct value becomes a stub holding a copy (the stub's own factory
// takes only strings).
template <class Handle>
Handle MakeAnyStub(Document* document, const COS::ObjectPtr& value)
{
    if (!value || value->IsNull())
        return Handle();
    if (value->IsReference())
        return Handle(document, value);
    return Handle(new typename Handle::element_type(document, value));
}

template <class T>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
    using Class = C;
    using Type = T;
};
template <auto M>
using ClassOf = typename MemberOf<decltype(M)>::Class;
template <auto M>
using TypeOf = typename MemberOf<decltype(M)>::Type;

// What a row's reader knows besides the value: the document and the frame
// its own errors carry.
struct ReadContext {
    Document* document;
    const char* function;
};

template <class Self>
struct Row {
    const char* key;
    // Reads a present value; true when it gave the member.
    bool (*read)(Self& self, const ReadContext& context, const COS::ObjectPtr& value);
    // Writes the member under the key when its rule says so.
    void (*write)(const Self& self, COS::Object& out, const char* key);
    // Absent: this code from the class's frame; 0: optional.
    ErrorCode required = ErrorCode(0);
};

template <class Self>
struct Table {
    // The constructor's frame, for the rows' own errors.
    const char* function;
    // "Type": a present one must be this name (strict) and it is always
    // written first; null: neither read nor written.
    const char* type;
    std::span<const Row<Self>> rows;
    // Keys no row models, kept as read (the class's `kept`) and written
    // after the rows.
    std::span<const char* const> kept = {};
};

template <class Self>
constexpr Row<Self> Required(Row<Self> row, ErrorCode code)
{
    row.required = code;
    return row;
}

// Reads the rows of one table, or a part of one, in order.
template <class Self>
void ReadRows(Self& self, const ReadContext& context, const COS::Object& object, std::span<const Row<Self>> rows)
{
    NestingGuard guard(context.function, 40);
    const COS::Dictionary& entries = object.Entries;
    for (const Row<Self>& row : rows) {
        const COS::ObjectPtr value = entries.Get(row.key);
        if (!value) {
            if (row.required != ErrorCode(0))
                Raise(row.required, context.function, 46);
            continue;
        }
        if (!row.read(self, context, value) && row.required != ErrorCode(0)) {
            if constexpr (requires { self.asRead; })
                self.asRead.KeepKeys(object, {row.key}, context.function, 52);
        }
    }
}

template <class Self>
void WriteRows(const Self& self, COS::Object& out, std::span<const Row<Self>> rows)
{
    for (const Row<Self>& row : rows) {
        row.write(self, out, row.key);
        if constexpr (requires { self.asRead; }) {
            if (row.required != ErrorCode(0))
                KeptEntries::WriteKey(self.asRead, out, row.key);
        }
    }
}

// The whole table: "Type" tested, then every row.
template <class Self>
void Read(Self& self, Document* document, const COS::ObjectPtr& object, const Table<Self>& table)
{
    if (table.type)
        CheckDictionaryNameValue(document, object, "Type", table.type, true, true);
    ReadRows(self, ReadContext{document, table.function}, *object, table.rows);
    if constexpr (requires { self.kept; }) {
        for (const char* key : table.kept)
            self.kept.KeepKeys(*object, {key}, table.function, 60);
    }
}

template <class Self>
void Write(const Self& self, COS::Object& out, const Table<Self>& table)
{
    if (table.type)
        out.Entries.Set("Type", MakeName(std::string(table.type)));
    WriteRows(self, out, table.rows);
    if constexpr (requires { self.kept; })
        self.kept.WriteInto(out);
}

// A table with two parts besides its own rows, as renditions and clips
// have (their common keys, and their subtype's, known once the rows are
// read): read as the rows, `first`, `second`; written as the rows,
// `second`, `first`.
template <class Self>
using RowsOf = std::span<const Row<Self>> (*)(const Self& self);

template <class Self>
void ReadParts(Self& self, Document* document, const COS::ObjectPtr& object, const Table<Self>& table,
               std::span<const Row<Self>> first, RowsOf<Self> second)
{
    Read(self, document, object, table);
    const ReadContext context{document, table.function};
    ReadRows(self, context, *object, first);
    ReadRows(self, context, *object, second(self));
}

// A new dictionary holding the table.
template <class Self>
COS::ObjectPtr Written(const Self& self, const Table<Self>& table)
{
    auto out = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    Write(self, *out, table);
    return out;
}

template <class Self>
COS::ObjectPtr WrittenParts(const Self& self, const Table<Self>& table, std::span<const Row<Self>> first,
                            RowsOf<Self> second)
{
    COS::ObjectPtr out = Written(self, table);
    WriteRows(self, *out, second(self));
    WriteRows(self, *out, first);
    return out;
}

// The factories' test: a dictionary (or a stream) whose "Type" is absent
// or, resolved, the name; a null name takes any.
bool AcceptsTyped(Document* document, const COS::Object& object, const char* type, bool stream = false);

// The rows. Each builder takes the member and its rules as template
// arguments and the key as its argument.

// A handle through its class's factory with the check flag; written when
// set (a reference for an indirect object, the object's own form else).
template <auto M, bool Check = false>
constexpr Row<ClassOf<M>> Handle(const char* key)
{
    return {key,
            [](ClassOf<M>& self, const ReadContext& context, const COS::ObjectPtr& value) {
                self.*M = MakeHandle<TypeOf<M>>(context.document, value, Check);
                return (self.*M).IsSet();
            },
            [](const ClassOf<M>& self, COS::Object& out, const char* key) {
                if ((self.*M).IsSet())
                    out.Entries.Set(key, MakeObject(self.*M));
            }};
}

// A stub handle over any value (see MakeAnyStub).
template <auto M>
constexpr Row<ClassOf<M>> AnyStub(const char* key)
{
    Row<ClassOf<M>> row = Handle<M>(key);
    row.read = [](ClassOf<M>& self, const ReadContext& context, const COS::ObjectPtr& value) {
        self.*M = MakeAnyStub<TypeOf<M>>(context.document, value);
        return (self.*M).IsSet();
    };
    return row;
}

// A name's characters; written as a name when not empty.
template <auto M, bool Strict>
constexpr Row<ClassOf<M>> NameText(const char* key)
{
    return {key,
            [](ClassOf<M>& self, const ReadContext& context, const COS::ObjectPtr& value) {
                return GetName(context.document, value, self.*M, Strict) && !(self.*M).empty();
            },
            [](const ClassOf<M>& self, COS::Object& out, const char* key) {
                if (!(self.*M).empty())
                    out.Entries.Set(key, MakeName(self.*M));
            }};
}

// A string's raw bytes; written as a string when not empty.
template <auto M, bool Strict>
constexpr Row<ClassOf<M>> Bytes(const char* key)
{
    return {key,
            [](ClassOf<M>& self, const ReadContext& context, const COS::ObjectPtr& value) {
                return GetString(context.document, value, self.*M, Strict) && !(self.*M).empty();
            },
            [](const ClassOf<M>& self, COS::Object& out, const char* key) {
                if (!(self.*M).empty())
                    out.Entries.Set(key, MakeStringObject(self.*M));
            }};
}

// A text string, decoded leniently (a malformed one stays empty); written
// encoded when not empty.
template <auto M>
constexpr Row<ClassOf<M>> Text(const char* key)
{
    return {key,
            [](ClassOf<M>& self, const ReadContext& context, const COS::ObjectPtr& value) {
                std::string bytes;
                if (!GetString(context.document, value, bytes, false) || bytes.empty())
                    return false;
                if (!COS::TextStringDecode(bytes, self.*M, false))
                    (self.*M).clear();
                return !(self.*M).empty();
            },
            [](const ClassOf<M>& self, COS::Object& out, const char* key) {
                if (!(self.*M).empty())
                    out.Entries.Set(key, MakeStringObject(COS::TextStringEncode(self.*M)));
            }};
}

// A string of 7-bit bytes, always strict; written when not empty.
template <auto M>
constexpr Row<ClassOf<M>> Ascii(const char* key)
{
    return {key,
            [](ClassOf<M>& self, const ReadContext& context, const COS::ObjectPtr& value) {
                return GetString(context.document, value, self.*M) && !(self.*M).empty();
            },
            [](const ClassOf<M>& self, COS::Object& out, const char* key) {
                if (!(self.*M).empty())
                    out.Entries.Set(key, MakeString(self.*M));
            }};
}

// A boolean, lenient, default false; written when true.
template <auto M>
constexpr Row<ClassOf<M>> Flag(const char* key)
{
    return {key,
            [](ClassOf<M>& self, const ReadContext& context, const COS::ObjectPtr& value) {
                return GetBoolean(context.document, value, self.*M, false);
            },
            [](const ClassOf<M>& self, COS::Object& out, const char* key) {
                if (self.*M)
                    out.Entries.Set(key, MakeBoolean(true));
            }};
}

// A number, lenient; written unless it writes as the default.
template <auto M, double Default>
constexpr Row<ClassOf<M>> Real(const char* key)
{
    return {key,
            [](ClassOf<M>& self, const ReadContext& context, const COS::ObjectPtr& value) {
                return GetDouble(context.document, value, self.*M, false);
            },
            [](const ClassOf<M>& self, COS::Object& out, const char* key) {
                if (WrittenValue(self.*M) != Default)
                    out.Entries.Set(key, MakeNumber(self.*M));
            }};
}

// How a choice among names is read and written.
struct ChoiceRule {
    // A value that is no name raises from the reader, and a name outside
    // the list raises "Folian::ERR_PDF_SYNTAX" from the class's frame with
    // the name as its data; lenient keeps the member.
    bool strict = true;
    // The names are the bytes of a string (read leniently) and written as
    // a string.
    bool fromString = false;
    // The index not written (the default); -1: always written. An index
    // outside the list is written as the first name.
    int unwritten = -1;
};

// The member is the index of the value in `names` (an array of texts).
template <auto M, const auto& names, ChoiceRule rule = ChoiceRule{}>
constexpr Row<ClassOf<M>> Choice(const char* key)
{
    return {key,
            [](ClassOf<M>& self, const ReadContext& context, const COS::ObjectPtr& value) {
                std::string text;
                const bool read = rule.fromString ? GetString(context.document, value, text, false)
                                                  : GetName(context.document, value, text, rule.strict);
                if (!read)
                    return false;
                for (std::size_t i = 0; i < std::size(names); ++i) {
                    if (text == names[i]) {
                        self.*M = static_cast<TypeOf<M>>(i);
                        return true;
                    }
                }
                if (rule.strict)
                    Raise(ERR_PDF_SYNTAX, context.function, 80, ToWString(text));
                return false;
            },
            [](const ClassOf<M>& self, COS::Object& out, const char* key) {
                const auto index = static_cast<int>(self.*M);
                if (index == rule.unwritten)
                    return;
                const char* name = index >= 0 && static_cast<std::size_t>(index) < std::size(names) ? names[index]
                                                                                                   : names[0];
                out.Entries.Set(key, rule.fromString ? MakeStringObject(name) : MakeName(std::string(name)));
            }};
}

} // namespace Zorvane::Folian::ADP::Detail

// The declarations of a table class: constructor, writer, name, factory test.
#define PLOTMERE_TABLE_CLASS(Class)                                                                          \
public:                                                                                                     \
    Class(Document* document, const COS::ObjectPtr& object);                                                \
    COS::ObjectPtr SaveSerialize() const override;                                                          \
    static const char* TypeName() { return "class Zorvane::Folian::ADP::" #Class; }                         \
    static bool Accepts(Document* document, const COS::Object& object);

// A table, k<Class>, whose frame is the class's constructor and whose
// "Type" is `type` (or nullptr).
#define PLOTMERE_TABLE(Class, type, ...)                                                                     \
    constexpr ::Zorvane::Folian::ADP::Detail::Row<Class> k##Class##Rows[] = {__VA_ARGS__};                  \
    constexpr ::Zorvane::Folian::ADP::Detail::Table<Class> k##Class{                                        \
        "Zorvane::Folian::ADP::" #Class "::" #Class, type, k##Class##Rows}

// The same with keys kept as read: `kept` an array of key names.
#define PLOTMERE_TABLE_KEEPING(Class, type, kept, ...)                                                       \
    constexpr ::Zorvane::Folian::ADP::Detail::Row<Class> k##Class##Rows[] = {__VA_ARGS__};                  \
    constexpr ::Zorvane::Folian::ADP::Detail::Table<Class> k##Class{                                        \
        "Zorvane::Folian::ADP::" #Class "::" #Class, type, k##Class##Rows, kept}

// A class that is its table alone, on DictionaryBase: read, written, and
// a factory that takes a dictionary whose "Type" is absent or the table's.
#define PLOTMERE_TABLE_ONLY(Class)                                                                           \
    Class::Class(Document* document, const COS::ObjectPtr& object) : DictionaryBase(document, object)       \
    {                                                                                                       \
        ::Zorvane::Folian::ADP::Detail::Read(*this, document, object, k##Class);                            \
    }                                                                                                       \
    COS::ObjectPtr Class::SaveSerialize() const { return ::Zorvane::Folian::ADP::Detail::Written(*this, k##Class); } \
    bool Class::Accepts(Document* document, const COS::Object& object)                                      \
    {                                                                                                       \
        return ::Zorvane::Folian::ADP::Detail::AcceptsTyped(document, object, k##Class.type);               \
    }
