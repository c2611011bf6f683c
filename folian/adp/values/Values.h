#pragma once

#include <cstdint>
#include <string>

#include "folian/adp/core/Base.h"
#include "quelm/Types.h"

// The typed values a dictionary entry or array element can hold. Each is
// built from one direct low-level object of its kind (only TextString
// follows a reference), converts it once into public fields and writes
// itself back into a fresh object.

namespace Zorvane::Folian::ADP {

class Integer : public CommonProperties {
public:
    Integer(Document* document, const COS::ObjectPtr& object);
    explicit Integer(std::int64_t value_ = 0) : CommonProperties(Kind::Value), value(value_) {}

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Integer"; }
    static bool Accepts(Document*, const COS::Object& object);

    std::int64_t value;
};

// Keeps the form the number was written in: "5" stays an integer, "5.0" a
// real.
class Number : public CommonProperties {
public:
    Number(Document* document, const COS::ObjectPtr& object);
    Number() : CommonProperties(Kind::Value) { value.integer = 0; }
    explicit Number(std::int64_t integer) : CommonProperties(Kind::Value) { value.integer = integer; }
    explicit Number(double real) : CommonProperties(Kind::Value), isReal(true) { value.real = real; }

    // Raises "Folian::ERR_WRONG_PARAM" for a real that is not finite.
    COS::ObjectPtr SaveSerialize() const override;

    // The value as a real, whichever form it holds.
    double AsReal() const { return isReal ? value.real : static_cast<double>(value.integer); }

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Number"; }
    static bool Accepts(Document*, const COS::Object& object);

    union {
        std::int64_t integer;
        double real;
    } value;
    bool isReal = false;
};

class Boolean : public CommonProperties {
public:
    Boolean(Document* document, const COS::ObjectPtr& object);
    explicit Boolean(bool value_ = false) : CommonProperties(Kind::Value), value(value_) {}

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Boolean"; }
    static bool Accepts(Document*, const COS::Object& object);

    bool value;
};

class Name : public CommonProperties {
public:
    Name(Document* document, const COS::ObjectPtr& object);
    explicit Name(std::string value_ = {}) : CommonProperties(Kind::Value), value(std::move(value_)) {}

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Name"; }
    static bool Accepts(Document*, const COS::Object& object);

    std::string value;
};

class StringBase : public CommonProperties {
public:
    StringBase(Document* document, const COS::ObjectPtr& object);
    StringBase() : CommonProperties(Kind::Container) {}

    static bool Accepts(Document*, const COS::Object& object);
};

class ByteString : public StringBase {
public:
    ByteString(Document* document, const COS::ObjectPtr& object);
    explicit ByteString(std::string bytes_ = {}) : bytes(std::move(bytes_)) {}

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::ByteString"; }

    std::string bytes;
};

// Behaves as ByteString; the entries that PDF calls plain strings use it.
class String : public ByteString {
public:
    using ByteString::ByteString;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::String"; }
};

// A PDF text string as UTF-16 units.
class TextString : public StringBase {
public:
    // Follows a reference through the document.
    TextString(Document* document, const COS::ObjectPtr& object);
    explicit TextString(Quelm::WString text_ = {}) : text(std::move(text_)) {}

    // Refills text from a string or a reference to one. With check false a
    // missing or non-string object, or bytes that do not decode, give false;
    // other failures to resolve are raised all the same.
    bool Fill(Document* document, const COS::ObjectPtr& object, bool check);

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::TextString"; }

    Quelm::WString text;
};

// A text carried in a stream.
class TextStream : public StreamBase {
public:
    TextStream(Document* document, const COS::ObjectPtr& object);
    TextStream() = default;

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::TextStream"; }
    static constexpr bool kCheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    Quelm::WString text;
};

// Held lower-left corner first; each member keeps its integer or real form.
class Rectangle : public ArrayBase {
public:
    Rectangle(Document* document, const COS::ObjectPtr& object);
    Rectangle() = default;

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Rectangle"; }
    static constexpr bool kUncheckedFactory = true;
    static bool Accepts(Document*, const COS::Object& object);

    Number llx, lly, urx, ury;
};

// [a b c d e f]; users start from the identity.
struct Matrix {
    Matrix() = default;
    Matrix(const double& a_, const double& b_, const double& c_, const double& d_, const double& e_,
           const double& f_)
        : a(a_), b(b_), c(c_), d(d_), e(e_), f(f_)
    {
    }

    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// Exact comparisons: -0 counts as 0, a NaN anywhere gives false.
bool IsIdentityMatrix(const Matrix& matrix);
// Whether the matrix, once written, reads back as the identity.
bool WritesAsIdentity(const Matrix& matrix);

} // namespace Zorvane::Folian::ADP
