#pragma once

#include <cstdint>
#include <limits>

#include "quelm/Types.h"
#include "vexel/core/props/PropConversions.h"
#include "vexel/options/OptionKeys.h"

namespace Zorvane::Vexel {

class Property;
namespace G8 {
class Options;
}
namespace G9 {
class Options;
}

namespace OptionsDetail {
inline constexpr double kMax = std::numeric_limits<double>::max();
// The text checks a STRING row names, shared by the current setters and the
// older option sets: a name part (no path character, not empty), the same
// or empty, and a field delimiter (not empty, no quotation mark).
bool Check_NamePart(const Quelm::WString& v);
bool Check_NamePartOrEmpty(const Quelm::WString& v);
bool Check_Delimiter(const Quelm::WString& v);
} // namespace OptionsDetail

// Field, getter and setter of one key. The setters of rows with bounds are
// the validating ones: they raise "Vexel::outOfRange" from
// "Zorvane::Vexel::Options[::_Sub]::Set<key>" (no data) and keep the old
// value; a double is refused when it is not within the bounds, NaN
// included. Integers and keywords are compared as unsigned numbers.
#define VEXEL_FIELD_BOOL(K, d) \
public: \
    bool Get##K() const { return K##_; } \
    void Set##K(bool v) { K##_ = v; } \
private: \
    bool K##_ = d;
#define VEXEL_FIELD_DOUBLE(K, d, lo, hi) \
public: \
    double Get##K() const { return K##_; } \
    void Set##K(double v); \
private: \
    double K##_ = d;
#define VEXEL_FIELD_UINT(T, K, d, lo, hi) \
public: \
    T Get##K() const { return K##_; } \
    void Set##K(T v); \
private: \
    T K##_ = d;
#define VEXEL_FIELD_UINT_ANY(T, K, d) \
public: \
    T Get##K() const { return K##_; } \
    void Set##K(T v) { K##_ = v; } \
private: \
    T K##_ = d;
#define VEXEL_FIELD_KEYWORD(E, K, d, n) \
public: \
    E Get##K() const { return K##_; } \
    void Set##K(E v); \
private: \
    E K##_ = static_cast<E>(d);
#define VEXEL_FIELD_STRING(K, d, check) \
public: \
    const Quelm::WString& Get##K() const { return K##_; } \
    void Set##K(const Quelm::WString& v); \
private: \
    Quelm::WString K##_ = d;
#define VEXEL_FIELD_SUB(T, K) \
public: \
    const T& Get##K() const { return K##_; } \
    T& Get##K() { return K##_; } \
private: \
    T K##_;
#define VEXEL_FIELD_LANGUAGES(K) \
public: \
    const LanguageSet& Get##K() const { return K##_; } \
    void Set##K(const LanguageSet& v) { K##_ = v; } \
private: \
    LanguageSet K##_ = {8};

// Every setting of the conversion engine; a plain value, copied whole.
class Options {
    static constexpr double kMax = OptionsDetail::kMax;

public:
    class _OCR {
        static constexpr double kMax = OptionsDetail::kMax;
        VEXEL_OCR_KEYS(VEXEL_FIELD_BOOL, VEXEL_FIELD_DOUBLE, VEXEL_FIELD_UINT, VEXEL_FIELD_UINT_ANY,
                       VEXEL_FIELD_KEYWORD, VEXEL_FIELD_LANGUAGES)
    public:
        // Every field back to its default, the language set to "eng" alone.
        void SetDefaults() { *this = _OCR(); }
        // Resets, then reads the element's children: a child that is no key
        // or has children of its own is refused ("Vexel::wrongFormat", Data1
        // the name); every error then gets the frame "Vexel::wrongFormat"
        // from "Zorvane::Vexel::Options::_OCR::Load".
        void Load(const Property& element);
        bool operator==(const _OCR&) const = default;
    };

    class _R2V {
        VEXEL_R2V_KEYS(VEXEL_FIELD_BOOL, VEXEL_FIELD_DOUBLE, VEXEL_FIELD_UINT, VEXEL_FIELD_UINT_ANY,
                       VEXEL_FIELD_KEYWORD)
    public:
        void SetDefaults() { *this = _R2V(); }
        void Load(const Property& element); // as _OCR::Load
        bool operator==(const _R2V&) const = default;
    };

    class _Spreadsheet {
        VEXEL_SPREADSHEET_KEYS(VEXEL_FIELD_BOOL, VEXEL_FIELD_DOUBLE, VEXEL_FIELD_UINT, VEXEL_FIELD_UINT_ANY,
                               VEXEL_FIELD_KEYWORD)
    public:
        void SetDefaults() { *this = _Spreadsheet(); }
        void Load(const Property& element); // as _OCR::Load
        bool operator==(const _Spreadsheet&) const = default;
    };

    class _XML {
        VEXEL_XML_KEYS(VEXEL_FIELD_BOOL, VEXEL_FIELD_DOUBLE, VEXEL_FIELD_UINT, VEXEL_FIELD_UINT_ANY,
                       VEXEL_FIELD_KEYWORD)
    public:
        void SetDefaults() { *this = _XML(); }
        void Load(const Property& element); // as _OCR::Load
        bool operator==(const _XML&) const = default;
    };

public:
    Options() = default;
    // A 9.0 set carried over (see the assignment below).
    explicit Options(const G9::Options& older);

    const Quelm::WString& GetName() const { return Name_; }
    // The empty name, or one that passes IsValidName; else
    // "Vexel::wrongParam" (Data1 the name).
    void SetName(const Quelm::WString& name);

private:
    void Load_7_0(const Property& element, bool commandLine);

    Quelm::WString Name_;

    VEXEL_OPTIONS_KEYS(VEXEL_FIELD_BOOL, VEXEL_FIELD_DOUBLE, VEXEL_FIELD_UINT, VEXEL_FIELD_UINT_ANY,
                       VEXEL_FIELD_KEYWORD, VEXEL_FIELD_STRING, VEXEL_FIELD_SUB)

public:
    void SetDefaults() { *this = Options(); }
    // SetDefaults, then PageMargins "useDefault" and ImageSPI 92.
    void SetDefaults_7_0();

    // Reads an "Options" element of the current layout into the record
    // (starting from the defaults). A child whose name is no key, or a key
    // element with children, is refused ("Vexel::wrongFormat" from
    // "Zorvane::Vexel::Options::Load", Data1 the name); conversion, setter
    // and sub-record errors keep their frames; every error then gets one
    // more frame "Vexel::wrongFormat" from "Zorvane::Vexel::Options::Load".
    void Load(const Property& element);

    // The 7.0 layouts: the "Options" element of a command-line file and the
    // "Parameters" element of a server file, stored past the setters from
    // SetDefaults_7_0; names that are no key are passed over. Every error
    // gets one more frame "Vexel::wrongFormat" from the reader.
    void Load_7_0_CL(const Property& element);
    void Load_7_0_Server(const Property& element);
    // An 8.0 "Options" element, read into an 8.0 set and carried over; on
    // a read error this record is untouched.
    void Load_8_0(const Property& element);
    // Carry an older set over, from the current defaults; an enumerated
    // value outside its numbers is "Vexel::inconsistency" from
    // "Zorvane::Vexel::Options::operator =" (Data1 the number).
    Options& operator=(const G8::Options& older);
    Options& operator=(const G9::Options& older);

    bool operator==(const Options&) const = default;
};

#undef VEXEL_FIELD_BOOL
#undef VEXEL_FIELD_DOUBLE
#undef VEXEL_FIELD_UINT
#undef VEXEL_FIELD_UINT_ANY
#undef VEXEL_FIELD_KEYWORD
#undef VEXEL_FIELD_STRING
#undef VEXEL_FIELD_SUB
#undef VEXEL_FIELD_LANGUAGES

} // namespace Zorvane::Vexel
