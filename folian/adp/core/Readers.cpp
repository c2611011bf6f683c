/*
 * Converts between the raw COS objects of a PDF and plain C++ values, in both directions. On the
 * way in, a reference is resolved through the Document, the kind of the result is checked, then
 * the range or the element count where one applies, and the converted value goes to the caller's
 * target. Readers built on ArrayValue hand each element to a single-value reader, so the elements
 * may themselves be references. The strict flag travels down this path and decides whether a
 * failed step raises or returns false; some overloads fix it themselves. On the way out, the Make
 * functions build new objects, and array makers build their elements with the single-value makers.
 * Nothing is kept between calls.
 */
#include "folian/adp/core/Readers.h"

#include <cmath>
#include <limits>

#include "folian/adp/core/Document.h"
#include "folian/cos/Object.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::ADP {

namespace {

// Gives the kind's enumerator value as decimal text, used as an argument of the wrong-kind errors.
Quelm::WString KindText(const COS::Object& object)
{
    return ToWString(static_cast<int>(object.Kind));
}

// The common first step of every reader: a reference becomes its target;
// null only when lenient.
bool Resolve(Document* document, COS::ObjectPtr& value, bool strict)
{
    // The value is replaced in place, so after a true result the caller tests the kind of the
    // target and not that of the reference.
    if (value && value->IsReference())
        value = ResolveObject(document, value, strict);
    return value != nullptr;
}

// Takes the value while it is still 64 bits wide and narrows it only after the check. The maximum
// must itself fit in T, or the cast would lose bits. With T as std::uint8_t and a maximum of 255,
// 255 is stored, while 256 and -1 are refused and leave the target as it was.
template <class T>
bool IntegerInRange(std::int64_t value, std::int64_t maximum, T& target, bool strict)
{
    if (value < 0 || value > maximum) {
        // The error carries the lower bound, the value and the upper bound, in that order.
        if (strict)
            Raise(ERR_OUT_OF_RANGE, "Zorvane::Folian::ADP::GetIntegerT", 457, u"0", ToWString(value),
                  ToWString(maximum));
        return false;
    }
    target = static_cast<T>(value);
    return true;
}

// Joins the resolve, kind and range steps for the bounded GetIntegerT overloads. T follows from
// the target, but the maximum is passed separately, so the two must be kept in step when an
// overload is added.
template <class T>
bool GetIntegerRanged(Document* document, COS::ObjectPtr value, T& target, bool strict, std::int64_t maximum)
{
    if (!Resolve(document, value, strict))
        return false;
    if (!value->IsNumber()) {
        if (strict)
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::GetIntegerT", 445, KindText(*value));
        return false;
    }
    return IntegerInRange(value->ToInt(), maximum, target, strict);
}

// Steps 1 to 3 of the array readers; null when there is nothing to read.
COS::ObjectPtr ArrayValue(Document* document, COS::ObjectPtr value, bool strict, const char* function, int line)
{
    // A reference that cannot be resolved raises from ResolveObject or with the document's own
    // errors. The function and line arguments go only into the not-an-array error below, so
    // lenient callers need no real ones.
    if (!Resolve(document, value, strict))
        return nullptr;
    if (!value->IsArray()) {
        if (strict)
            Raise(ERR_PDF_SYNTAX, function, line);
        return nullptr;
    }
    return value;
}

// Appends, so callers clear the target first. Reading stops at the first element that the callback
// refuses, and the elements before it stay in the target: if the third of five fails, two remain
// and the result is false. An empty array gives true and an empty vector.
template <class T, class Read>
bool ReadVector(const COS::ObjectPtr& array, std::vector<T>& target, Read read)
{
    target.reserve(array->Elements.Size());
    for (const COS::ObjectPtr& element : array->Elements) {
        // A fresh item for each round keeps one element's value from carrying over into the next,
        // and lets the item be moved into the vector.
        T item{};
        if (!read(element, item))
            return false;
        target.push_back(std::move(item));
    }
    return true;
}

// An empty vector gives null here, which is how the MakeArrayOfInteger overloads keep the header's
// rule for empty vectors.
template <class T>
COS::ObjectPtr IntegerArray(const std::vector<T>& values)
{
    if (values.empty())
        return nullptr;
    auto array = std::make_shared<COS::Object>(COS::ObjectKind::Array);
    array->Elements.Reserve(values.size());
    // The cast picks the std::int64_t overload of MakeInteger. Without it a std::uint16_t would
    // convert equally well to either overload and the call would be ambiguous.
    for (const T value : values)
        array->Elements.PushBack(MakeInteger(static_cast<std::int64_t>(value)));
    return array;
}

} // namespace

COS::ObjectPtr ResolveObject(Document* document, COS::ObjectPtr object, bool strict)
{
    // Direct values return before the document is looked at, so a null document is acceptable for
    // them.
    if (!object || !object->IsReference())
        return object;
    if (!document) {
        // A reference outside any document cannot lead anywhere.
        if (strict)
            Raise(ERR_OBJECT_NOT_FOUND, "Zorvane::Folian::ADP::ResolveObject", 31);
        return nullptr;
    }
    COS::ObjectPtr target;
    // Failure arrives as a returned Errors object instead of an exception. The strict path raises
    // that same object, which keeps the document's own account of what went wrong.
    Quelm::Errors errors = document->PeekCOSObject(*object, target);
    if (!errors.HasErrors())
        return target;
    if (strict)
        Quelm::Raise(errors);
    return nullptr;
}

// Here optional forgives an entry that is absent or cannot be resolved, but not one with the wrong
// value. A dictionary whose Type is Font, checked against Page, fails with optional set too, and
// raises if strict. A null dictionary raises whatever the flags are.
bool CheckDictionaryNameValue(Document* document, const COS::ObjectPtr& dictionary, const std::string& key,
                              const std::string& name, bool strict, bool optional)
{
    if (!dictionary)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::ADP::CheckDictionaryNameValue", 233);
    COS::ObjectPtr value = dictionary->Entries.Get(key);
    if (!value) {
        if (optional)
            return true;
        if (strict)
            Raise(ERR_PDF_OBJECT_DAMAGED, "Zorvane::Folian::ADP::CheckDictionaryNameValue", 246);
        return false;
    }
    if (value->IsReference()) {
        // An optional entry is resolved leniently even under strict; otherwise a dangling
        // reference would raise before the next line could accept it.
        value = ResolveObject(document, value, strict && !optional);
        if (!value)
            return optional;
    }
    // The kind is tested along with the text, so a string object with the same characters does not
    // pass as the name.
    if (value->IsName() && value->Text == name)
        return true;
    if (strict)
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::CheckDictionaryNameValue", 263);
    return false;
}

// Accepts any one of several names. It has no optional flag: an absent key, or a reference that
// leads nowhere, counts as a match, and strict matters only for a value that is present and not
// accepted.
bool CheckDictionaryNameValue(Document* document, const COS::ObjectPtr& dictionary, const std::string& key,
                              const std::vector<COS::NameString>& names, bool strict)
{
    // An empty list or an empty name within it is treated as a mistake of the caller, so it raises
    // even when strict is false.
    bool emptyName = false;
    for (const COS::NameString& name : names)
        emptyName = emptyName || name.empty();
    if (!dictionary || key.empty() || names.empty() || emptyName)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::ADP::CheckDictionaryNameValue", 282, ToWString(!dictionary),
              ToWString(key.empty()), ToWString(names.empty()));
    COS::ObjectPtr value = dictionary->Entries.Get(key);
    if (!value)
        return true;
    if (value->IsReference()) {
        // Resolved leniently even under strict, because an unresolvable entry is accepted just as
        // a missing one is.
        value = ResolveObject(document, value, false);
        if (!value)
            return true;
    }
    if (value->IsName()) {
        // Converted once before the loop, so that both sides of the comparison are of type
        // NameString.
        const COS::NameString name = COS::NameConvert(value->Text);
        for (const COS::NameString& accepted : names) {
            if (accepted == name)
                return true;
        }
    }
    // Reached both by a value that is not a name and by a name that matches none of the accepted
    // ones.
    if (strict)
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::CheckDictionaryNameValue", 312);
    return false;
}

bool CheckDictionaryType(Document* document, const COS::ObjectPtr& dictionary, const std::string& name, bool strict,
                         bool optional)
{
    return CheckDictionaryNameValue(document, dictionary, "Type", name, strict, optional);
}

bool CheckDictionaryTypes(Document* document, const COS::ObjectPtr& dictionary,
                          const std::vector<COS::NameString>& names, bool strict)
{
    return CheckDictionaryNameValue(document, dictionary, "Type", names, strict);
}

// Classifies by the entries found, and may overrule the Type label. An entry read through the text
// helper raises if its reference cannot be resolved; an absent one comes back as null.
int GetDictionaryType(Document* document, const COS::ObjectPtr& dictionary, int family)
{
    const COS::Dictionary& entries = dictionary->Entries;
    const auto text = [&](const char* key) -> COS::ObjectPtr {
        return ResolveObject(document, entries.Get(key), true);
    };
    if (family == 0) {
        // Family 0 never gives 0: a missing Subtype or Widget means 2, and another Subtype, such
        // as Link, means 1.
        const COS::ObjectPtr subtype = text("Subtype");
        if (!subtype || subtype->Text == "Widget")
            return 2;
        return 1;
    }
    if (family == 1) {
        const COS::ObjectPtr type = text("Type");
        if (type) {
            if (type->Text == "Page") {
                // A dictionary labelled Page that has a non-empty Kids array is taken for a tree
                // node, so the result is 3. With no Kids, or with an empty array, the label stands
                // and the result is 4.
                const COS::ObjectPtr kids = entries.Get("Kids");
                return kids && kids->IsArray() && !kids->Elements.Empty() ? 3 : 4;
            }
            // The opposite mislabelling: Contents belongs to a page and not to a tree node, so a
            // dictionary labelled Pages that has it is reported as 4.
            if (type->Text == "Pages")
                return entries.Get("Contents") ? 4 : 3;
            return 0;
        }
        // One misspelling is common enough in the wild to repair.
        const COS::ObjectPtr types = entries.Get("Types");
        // The misspelt key alone is not enough. Kids must be present as well, or the dictionary
        // stays unclassified with 0.
        if (types && types->IsName() && types->Text == "Pages" && entries.Get("Kids"))
            return 3;
        return 0;
    }
    Raise(ERR_WRONG_PARAM, "Zorvane::Folian::ADP::GetDictionaryType", 401);
}

ASCIIString ASCIIConvert(const std::string& text)
{
    for (const char c : text) {
        // Plain char may be signed, in which case byte 0xE9 would compare as -23 and slip past a
        // direct test against 128. As unsigned char it is 233 and is refused. The error shows the
        // signed form, -23, together with the whole text.
        if (static_cast<unsigned char>(c) >= 128) {
            Raise(ERR_WRONG_PARAM, "Zorvane::Folian::ADP::ASCIIConvert", 161,
                  ToWString(static_cast<signed char>(c)), ToWString(text));
        }
    }
    // ASCIIString has a different character type from std::string, so the bytes are copied one by
    // one through iterators. The loop above has made sure that each fits in a signed char.
    return ASCIIString(text.begin(), text.end());
}

bool GetBoolean(Document* document, COS::ObjectPtr value, bool& target, bool strict)
{
    if (!Resolve(document, value, strict))
        return false;
    if (!value->IsBoolean()) {
        if (strict)
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::GetBoolean", 419);
        return false;
    }
    target = value->ToBoolean();
    return true;
}

// Has no strict flag: a broken reference, a wrong kind and a value out of range each give false
// and leave the target untouched.
bool GetInt32(Document* document, COS::ObjectPtr value, std::int32_t& target)
{
    if (!Resolve(document, value, false) || !value->IsNumber())
        return false;
    const std::int64_t integer = value->ToInt();
    // Checked before narrowing: 2147483647 is accepted, while 2147483648 would not fit and gives
    // false.
    if (integer < std::numeric_limits<std::int32_t>::min() || integer > std::numeric_limits<std::int32_t>::max())
        return false;
    target = static_cast<std::int32_t>(integer);
    return true;
}

// The full 64-bit range is accepted, so only the reference and the kind can fail here.
bool GetInteger(Document* document, COS::ObjectPtr value, std::int64_t& target, bool strict)
{
    if (!Resolve(document, value, strict))
        return false;
    if (!value->IsNumber()) {
        if (strict)
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::GetInteger", 501, KindText(*value));
        return false;
    }
    target = value->ToInt();
    return true;
}

// The type of the target selects the overload, and with it the upper limit. This one and the
// std::uint32_t one leave strictness to the caller; the std::uint16_t and std::int64_t ones are
// fixed as strict.
bool GetIntegerT(Document* document, COS::ObjectPtr value, std::uint8_t& target, bool strict)
{
    return GetIntegerRanged(document, std::move(value), target, strict, 255);
}

bool GetIntegerT(Document* document, COS::ObjectPtr value, std::uint32_t& target, bool strict)
{
    // The limit needs a 64-bit literal, since 4294967295 does not fit in a 32-bit signed integer.
    return GetIntegerRanged(document, std::move(value), target, strict, 4294967295LL);
}

bool GetIntegerT(Document* document, COS::ObjectPtr value, std::uint16_t& target)
{
    return GetIntegerRanged(document, std::move(value), target, true, 65535);
}

// The result of ToInt is held as std::int64_t by the other integer readers too, so nothing is
// narrowed here and there is no range step.
bool GetIntegerT(Document* document, COS::ObjectPtr value, std::int64_t& target)
{
    if (!Resolve(document, value, true))
        return false;
    if (!value->IsNumber())
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::GetIntegerT", 445, KindText(*value));
    target = value->ToInt();
    return true;
}

bool GetUInt8(Document* document, COS::ObjectPtr value, std::uint8_t& target, bool strict)
{
    return GetIntegerT(document, value, target, strict);
}

bool GetUInt32(Document* document, COS::ObjectPtr value, std::uint32_t& target, bool strict)
{
    return GetIntegerT(document, value, target, strict);
}

bool GetDouble(Document* document, COS::ObjectPtr value, double& target, bool strict)
{
    if (!Resolve(document, value, strict))
        return false;
    if (!value->IsNumber()) {
        if (strict)
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::GetDouble", 551, KindText(*value));
        return false;
    }
    target = value->ToDouble();
    return true;
}

bool GetString(Document* document, COS::ObjectPtr value, std::string& target, bool strict)
{
    if (!Resolve(document, value, strict))
        return false;
    if (!value->IsString()) {
        if (strict)
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::GetString", 615);
        return false;
    }
    target = value->Text;
    return true;
}

// Strict in each step, including the bytes: a string with a byte of 128 or more raises instead of
// giving false.
bool GetString(Document* document, COS::ObjectPtr value, ASCIIString& target)
{
    if (!Resolve(document, value, true))
        return false;
    if (!value->IsString())
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::GetString", 640);
    // ASCIIConvert reports a bad argument. The handler adds a syntax error to the same exception
    // and rethrows it, so the caller sees the cause and also that the document's string was at
    // fault. The target is assigned only after a successful conversion.
    try {
        target = ASCIIConvert(value->Text);
    } catch (Quelm::Errors& errors) {
        errors.Add(MakeErrorData(ERR_PDF_SYNTAX), "Zorvane::Folian::ADP::GetString", 653);
        throw;
    }
    return true;
}

bool GetName(Document* document, COS::ObjectPtr value, std::string& target, bool strict)
{
    if (!Resolve(document, value, strict))
        return false;
    if (!value->IsName()) {
        if (strict)
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::GetName", 676);
        return false;
    }
    target = value->Text;
    return true;
}

// Differs from the std::string overload in that the name's text must also convert to NameString,
// which gives this reader one more way to fail.
bool GetName(Document* document, COS::ObjectPtr value, COS::NameString& target, bool strict)
{
    if (!Resolve(document, value, strict))
        return false;
    if (!value->IsName()) {
        if (strict)
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::GetName", 701);
        return false;
    }
    try {
        target = COS::NameConvert(value->Text);
    } catch (Quelm::Errors& errors) {
        // The conversion signals failure by raising, so the lenient case has to turn that
        // exception into a false result.
        if (!strict)
            return false;
        errors.Add(MakeErrorData(ERR_PDF_SYNTAX), "Zorvane::Folian::ADP::GetName", 714);
        throw;
    }
    return true;
}

// Strict for the array and for its elements, so one element that is not a string raises and ends
// the whole read.
bool GetArrayOfString(Document* document, COS::ObjectPtr value, std::vector<std::string>& target)
{
    target.clear();
    const COS::ObjectPtr array = ArrayValue(document, std::move(value), true, "Zorvane::Folian::ADP::GetArrayOfString", 739);
    if (!array)
        return false;
    return ReadVector(array, target,
                      [&](const COS::ObjectPtr& e, std::string& item) { return GetString(document, e, item, true); });
}

// Succeeds only for exactly two strings. The second is read after the first has been stored, so a
// false result may leave the first one changed.
bool GetStringPair(Document* document, COS::ObjectPtr value, std::string& first, std::string& second)
{
    const COS::ObjectPtr array = ArrayValue(document, std::move(value), false, "", 0);
    if (!array || array->Elements.Size() != 2)
        return false;
    return GetString(document, array->Elements[0], first, false) &&
           GetString(document, array->Elements[1], second, false);
}

bool GetBooleanPair(Document* document, COS::ObjectPtr value, bool& first, bool& second)
{
    const COS::ObjectPtr array = ArrayValue(document, std::move(value), false, "", 0);
    if (!array || array->Elements.Size() != 2)
        return false;
    // The && stops at a failing first element, and the second target is then not touched.
    return GetBoolean(document, array->Elements[0], first, false) &&
           GetBoolean(document, array->Elements[1], second, false);
}

// Lenient throughout: a single element that is not a name makes the whole read give false.
bool GetArrayOfName(Document* document, COS::ObjectPtr value, std::vector<std::string>& target)
{
    target.clear();
    const COS::ObjectPtr array = ArrayValue(document, std::move(value), false, "", 0);
    if (!array)
        return false;
    return ReadVector(array, target,
                      [&](const COS::ObjectPtr& e, std::string& item) { return GetName(document, e, item, false); });
}

bool GetArrayOfName(Document* document, COS::ObjectPtr value, std::vector<COS::NameString>& target)
{
    target.clear();
    const COS::ObjectPtr array = ArrayValue(document, std::move(value), false, "", 0);
    if (!array)
        return false;
    return ReadVector(array, target, [&](const COS::ObjectPtr& e, COS::NameString& item) {
        return GetName(document, e, item, false);
    });
}

// The lenient reader of 64-bit integers; GetArrayOfIntegerT1 with the same target type raises
// where this one returns false.
bool GetArrayOfT(Document* document, COS::ObjectPtr value, std::vector<std::int64_t>& target)
{
    target.clear();
    const COS::ObjectPtr array = ArrayValue(document, std::move(value), false, "", 0);
    if (!array)
        return false;
    return ReadVector(array, target,
                      [&](const COS::ObjectPtr& e, std::int64_t& item) { return GetInteger(document, e, item, false); });
}

bool GetArrayOfIntegerT1(Document* document, COS::ObjectPtr value, std::vector<std::uint16_t>& target)
{
    target.clear();
    const COS::ObjectPtr array =
        ArrayValue(document, std::move(value), true, "Zorvane::Folian::ADP::GetArrayOfIntegerT1", 934);
    if (!array)
        return false;
    // The std::uint16_t item selects the strict GetIntegerT overload with the limit 65535, so an
    // element of 70000 raises.
    return ReadVector(array, target,
                      [&](const COS::ObjectPtr& e, std::uint16_t& item) { return GetIntegerT(document, e, item); });
}

// The one overload of this name whose strictness is chosen by the caller; the flag governs both
// the array check and each element.
bool GetArrayOfIntegerT1(Document* document, COS::ObjectPtr value, std::vector<std::uint32_t>& target, bool strict)
{
    target.clear();
    const COS::ObjectPtr array =
        ArrayValue(document, std::move(value), strict, "Zorvane::Folian::ADP::GetArrayOfIntegerT1", 934);
    if (!array)
        return false;
    return ReadVector(array, target, [&](const COS::ObjectPtr& e, std::uint32_t& item) {
        return GetIntegerT(document, e, item, strict);
    });
}

bool GetArrayOfIntegerT1(Document* document, COS::ObjectPtr value, std::vector<std::int64_t>& target)
{
    target.clear();
    const COS::ObjectPtr array =
        ArrayValue(document, std::move(value), true, "Zorvane::Folian::ADP::GetArrayOfIntegerT1", 934);
    if (!array)
        return false;
    return ReadVector(array, target,
                      [&](const COS::ObjectPtr& e, std::int64_t& item) { return GetIntegerT(document, e, item); });
}

bool GetArrayOfInteger(Document* document, COS::ObjectPtr value, std::vector<std::uint32_t>& target, bool strict)
{
    return GetArrayOfIntegerT1(document, value, target, strict);
}

bool GetArrayOfInteger(Document* document, COS::ObjectPtr value, std::vector<std::int64_t>& target)
{
    return GetArrayOfIntegerT1(document, value, target);
}

bool GetArrayOfDoubleT1(Document* document, COS::ObjectPtr value, std::vector<double>& target, bool strict)
{
    target.clear();
    const COS::ObjectPtr array =
        ArrayValue(document, std::move(value), strict, "Zorvane::Folian::ADP::GetArrayOfDoubleT1", 1108);
    if (!array)
        return false;
    return ReadVector(array, target,
                      [&](const COS::ObjectPtr& e, double& item) { return GetDouble(document, e, item, strict); });
}

bool GetArrayOfDouble(Document* document, COS::ObjectPtr value, std::vector<double>& target, bool strict)
{
    return GetArrayOfDoubleT1(document, value, target, strict);
}

// Reads into a buffer owned by the caller, which must have room for count values.
bool GetArrayOfDoubleT2(Document* document, COS::ObjectPtr value, double* target, std::size_t count, bool strict)
{
    // Zeroed before anything can fail, so a value that is no array, or one of the wrong length,
    // leaves zeros and not the caller's earlier contents.
    for (std::size_t i = 0; i < count; ++i)
        target[i] = 0.0;
    const COS::ObjectPtr array =
        ArrayValue(document, std::move(value), strict, "Zorvane::Folian::ADP::GetArrayOfDoubleT2", 1154);
    if (!array)
        return false;
    // The length must match exactly; longer arrays are not cut and shorter ones are not padded.
    // With a count of 4, both three and five elements fail.
    if (array->Elements.Size() != count) {
        if (strict)
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::GetArrayOfDoubleT2", 1162);
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Elements read before a failing one keep their values, and the rest stay 0. Reading [1 2
        // /X 4] leniently leaves 1, 2, 0, 0 and returns false.
        if (!GetDouble(document, array->Elements[i], target[i], strict))
            return false;
    }
    return true;
}

bool GetFixedArrayOfDouble(Document* document, COS::ObjectPtr value, double* target, std::size_t count,
                           bool strict)
{
    return GetArrayOfDoubleT2(document, value, target, count, strict);
}

// Tests and reads in one pass. Unlike GetArrayOfDoubleT2 it does not zero the target first, so
// after a false result the leading entries may be overwritten while the others keep their earlier
// values.
bool IsArrayOfLength(const COS::ObjectPtr& object, double* target, std::size_t count)
{
    if (!object || !object->IsArray() || object->Elements.Size() != count)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const COS::ObjectPtr& element = object->Elements[i];
        if (!element->IsNumber())
            return false;
        target[i] = element->ToDouble();
    }
    return true;
}

COS::ObjectPtr MakeBoolean(bool value)
{
    return std::make_shared<COS::Object>(value);
}

COS::ObjectPtr MakeInteger(std::int64_t value)
{
    // std::int64_t is long on some platforms and long long on others. The cast fixes the
    // constructor's argument type, so that the choice between the boolean, integer and real forms
    // does not depend on the platform.
    return std::make_shared<COS::Object>(static_cast<long long>(value));
}

COS::ObjectPtr MakeInteger(std::uint32_t value)
{
    // Widening to 64 bits keeps large values positive: 4294967295 stays as it is and does not turn
    // into -1.
    return MakeInteger(static_cast<std::int64_t>(value));
}

COS::ObjectPtr MakeNumber(double value)
{
    if (!std::isfinite(value))
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::ADP::MakeNumber", 1225);
    return std::make_shared<COS::Object>(value);
}

double WrittenValue(double value)
{
    // Builds a temporary number object and reads it back, so the rounding is that of the object
    // itself and is not repeated here. With ten decimals, 0.00000000001 comes back as 0. A value
    // that is not finite is returned unchanged, since it has no number form to pass through.
    return std::isfinite(value) ? COS::Object(value).ToDouble() : value;
}

COS::ObjectPtr MakeStringObject(const std::string& value)
{
    return COS::MakeStringObject(value);
}

COS::ObjectPtr MakeString(const ASCIIString& value)
{
    // Reverses the copy in ASCIIConvert, character by character, because the two string types
    // differ.
    return COS::MakeStringObject(std::string(value.begin(), value.end()));
}

COS::ObjectPtr MakeName(const std::string& value)
{
    return COS::MakeNameObject(value);
}

COS::ObjectPtr MakeName(const COS::NameString& value)
{
    return COS::MakeNameObject(std::string(value.begin(), value.end()));
}

// Each value becomes a string object of its own, in the vector's order; an empty string within the
// vector still takes its place.
COS::ObjectPtr MakeArrayOfString(const std::vector<std::string>& values)
{
    if (values.empty())
        return nullptr;
    auto array = std::make_shared<COS::Object>(COS::ObjectKind::Array);
    array->Elements.Reserve(values.size());
    for (const std::string& value : values)
        array->Elements.PushBack(MakeStringObject(value));
    return array;
}

// Builds the two-element form that GetStringPair requires, also when both strings are empty.
COS::ObjectPtr MakeStringPair(const std::string& first, const std::string& second)
{
    auto array = std::make_shared<COS::Object>(COS::ObjectKind::Array);
    array->Elements.PushBack(MakeStringObject(first));
    array->Elements.PushBack(MakeStringObject(second));
    return array;
}

COS::ObjectPtr MakeBooleanPair(bool first, bool second)
{
    auto array = std::make_shared<COS::Object>(COS::ObjectKind::Array);
    array->Elements.PushBack(MakeBoolean(first));
    array->Elements.PushBack(MakeBoolean(second));
    return array;
}

COS::ObjectPtr MakeArrayOfName(const std::vector<std::string>& values)
{
    if (values.empty())
        return nullptr;
    auto array = std::make_shared<COS::Object>(COS::ObjectKind::Array);
    array->Elements.Reserve(values.size());
    for (const std::string& value : values)
        array->Elements.PushBack(MakeName(value));
    return array;
}

COS::ObjectPtr MakeArrayOfInteger(const std::vector<std::uint16_t>& values)
{
    return IntegerArray(values);
}

COS::ObjectPtr MakeArrayOfInteger(const std::vector<std::uint32_t>& values)
{
    return IntegerArray(values);
}

COS::ObjectPtr MakeArrayOfInteger(const std::vector<std::int64_t>& values)
{
    return IntegerArray(values);
}

COS::ObjectPtr MakeArrayOfNumber(const std::vector<double>& values)
{
    // The test has to be made here, because MakeFixedArrayOfNumber would turn a count of 0 into an
    // empty array.
    if (values.empty())
        return nullptr;
    return MakeFixedArrayOfNumber(values.data(), values.size());
}

COS::ObjectPtr MakeFixedArrayOfNumber(const double* values, std::size_t count)
{
    auto array = std::make_shared<COS::Object>(COS::ObjectKind::Array);
    array->Elements.Reserve(count);
    // MakeNumber raises on a value that is not finite, so one NaN among the values means that no
    // array is returned.
    for (std::size_t i = 0; i < count; ++i)
        array->Elements.PushBack(MakeNumber(values[i]));
    return array;
}

COS::ObjectPtr MakeNull()
{
    return COS::MakeNull();
}

COS::ObjectPtr MakeObject(const Memory::SwapablePtrBase& handle)
{
    // The order of the tests matters: the handle must be known to be set, and then known not to be
    // indirect, before its representation is used for the object itself.
    if (!handle.IsSet())
        return COS::MakeNull();
    if (handle.IsIndirect())
        return COS::MakeReference(handle.GetObjID());
    const Memory::Swapable* object = handle.GetRep()->Object;
    // A direct handle is written by its contents, so without an object there is nothing to
    // serialize and the call raises instead of writing null.
    if (!object)
        Raise(ERR_MM_GENERAL_FAILURE, "Zorvane::Folian::ADP::MakeObject", 1330);
    return object->SaveSerialize();
}

void SetObject(const COS::ObjectPtr& dictionary, const std::string& key, const Memory::SwapablePtrBase& handle)
{
    // Without this test MakeObject would supply a null object for an empty handle, and that would
    // replace whatever the key holds.
    if (!handle.IsSet())
        return;
    dictionary->Entries.Set(key, MakeObject(handle));
}

} // namespace Zorvane::Folian::ADP
