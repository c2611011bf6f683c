#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "folian/cos/Array.h"
#include "folian/cos/Dictionary.h"
#include "folian/cos/ObjID.h"

namespace Zorvane::Folian::COS {

// The kinds of object; the values are fixed and appear in messages.
enum class ObjectKind : int {
    Keyword = 0,    // Text: the token ("obj", "R", "cm", ">>", "]" ...)
    Reference = 1,  // ID: the target
    Boolean = 2,    // Text: "true" or "false"
    Number = 3,     // Text: the number as written, or a canonical text
    String = 4,     // Text: the bytes after escape processing
    Name = 5,       // Text: the bytes without the solidus, never a NUL
    Array = 6,      // Elements
    Dictionary = 7, // Entries
    Stream = 8,     // Entries: the stream dictionary; Text: the raw data
    Null = 9,
};

// One low-level PDF object of any kind. Objects live on the heap behind
// shared handles; containers share their members. Copies (construction and
// assignment) are deep, so a copy shares nothing with its source.
//
// The fields are open: the parser, the document layer and the typed layer
// set them directly.
class Object {
public:
    // A Keyword with empty text and the id (0, 0).
    Object() = default;
    // The given kind, empty; for a Reference, to the given id.
    explicit Object(ObjectKind kind, ObjID id = {}) : Kind(kind), ID(id) {}
    // Deep copy; an empty member handle raises "Folian::ERR_INCONSISTENCY".
    Object(const Object& other);
    Object(Object&&) noexcept = default;
    explicit Object(bool value);
    // A Number with the decimal text ("0", "-5", "9999999999").
    explicit Object(int value) : Object(static_cast<long long>(value)) {}
    explicit Object(long value) : Object(static_cast<long long>(value)) {}
    explicit Object(long long value);
    explicit Object(unsigned int value) : Object(static_cast<unsigned long long>(value)) {}
    explicit Object(unsigned long value) : Object(static_cast<unsigned long long>(value)) {}
    explicit Object(unsigned long long value);
    // A Number with ten fixed decimals, trailing zeros and then a bare '.'
    // removed: 612.0 gives "612", 2.5 "2.5", -1e-11 "-0". A NaN gives "0",
    // an infinity the largest finite value of its sign, so that the text
    // always reads back as a number.
    explicit Object(double value);
    // A String, or a Name when isName is set. A name holding a NUL raises
    // "Folian::ERR_WRONG_PARAM".
    Object(std::string bytes, bool isName);
    // A text alone would pick the bool constructor.
    explicit Object(const char*) = delete;
    virtual ~Object();

    // Deep assignment; assigning an object to itself does nothing.
    Object& operator=(const Object& other);
    Object& operator=(Object&&) noexcept = default;

    // Back to a Keyword with empty text and id (0, 0); members released and
    // the dictionary storage freed.
    void Clear();
    // Refuses a NUL with "Folian::ERR_WRONG_PARAM" (the object stays as it
    // was); otherwise Clear, then the bytes as a Name.
    void MakeName(std::string bytes);
    void MakeArray();
    void MakeDictionary();

    // For a Boolean: true exactly for the text "true". Another kind raises
    // "Folian::ERR_INCONSISTENCY".
    bool ToBoolean() const;
    // The integer part of a Number (the text before the first '.'), so a
    // real is truncated toward zero. Up to nine characters go through
    // Quelm::Str2Int and fail there; a longer part is an optional sign and
    // digits ("Folian::ERR_WRONG_FORMAT" otherwise) and is held at the int64
    // limits when it overflows. Another kind raises
    // "Folian::ERR_WRONG_FORMAT".
    std::int64_t ToInt() const;
    // ToInt without raising: false when ToInt would raise.
    bool TryToInt(std::int64_t& value) const;
    // A text with a '.' must read whole as a real (Quelm::Str2Double), one
    // without goes through ToInt and, beyond the int64 range, is read in
    // full as a real. A value beyond the double range gives the largest
    // finite double of its sign. Another kind raises
    // "Folian::ERR_INCONSISTENCY".
    double ToDouble() const;

    bool IsKeyword() const { return Kind == ObjectKind::Keyword; }
    bool IsReference() const { return Kind == ObjectKind::Reference; }
    bool IsBoolean() const { return Kind == ObjectKind::Boolean; }
    bool IsNumber() const { return Kind == ObjectKind::Number; }
    bool IsString() const { return Kind == ObjectKind::String; }
    bool IsName() const { return Kind == ObjectKind::Name; }
    bool IsArray() const { return Kind == ObjectKind::Array; }
    bool IsDictionary() const { return Kind == ObjectKind::Dictionary; }
    bool IsStream() const { return Kind == ObjectKind::Stream; }
    bool IsNull() const { return Kind == ObjectKind::Null; }
    bool IsNotDictionary() const { return !IsDictionary(); }
    bool IsNotName() const { return !IsName(); }
    bool IsNotNumber() const { return !IsNumber(); }
    bool IsNotReference() const { return !IsReference(); }
    bool IsNotStream() const { return !IsStream(); }
    bool IsNotString() const { return !IsString(); }

    // Deep comparison of kind, id, text, elements and entries (in order).
    friend bool operator==(const Object& a, const Object& b);

    ObjectKind Kind = ObjectKind::Keyword;
    ObjID ID;
    std::string Text;
    COS::Array Elements;
    COS::Dictionary Entries;
};

// Shorthands for building objects.
inline ObjectPtr MakeNull() { return std::make_shared<Object>(ObjectKind::Null); }
inline ObjectPtr MakeReference(ObjID id) { return std::make_shared<Object>(ObjectKind::Reference, id); }
inline ObjectPtr MakeNameObject(std::string bytes) { return std::make_shared<Object>(std::move(bytes), true); }
inline ObjectPtr MakeStringObject(std::string bytes) { return std::make_shared<Object>(std::move(bytes), false); }
inline ObjectPtr MakeKeyword(std::string text)
{
    auto object = std::make_shared<Object>();
    object->Text = std::move(text);
    return object;
}

} // namespace Zorvane::Folian::COS
