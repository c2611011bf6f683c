#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "folian/adp/core/Base.h"
#include "folian/cos/Names.h"

// The free functions with which every typed class reads its entries and
// writes them back. Lenient readers return false and leave the target at
// the caller's default; strict ones raise "Folian::ERR_PDF_SYNTAX" for a
// wrong kind and "Folian::ERR_OUT_OF_RANGE" for a value out of range. The
// readers take the entry's value (never null), not the dictionary: an absent
// key is the caller's business.

namespace Zorvane::Folian::ADP {

// Bytes below 128, kept apart from plain bytes and from names.
using ASCIIChar = signed char;
using ASCIIString = std::basic_string<ASCIIChar>;

// A reference becomes its target's current form; anything else (null
// included) comes back as it is. A target the document cannot produce
// raises the document's frames when strict and gives null otherwise.
COS::ObjectPtr ResolveObject(Document* document, COS::ObjectPtr object, bool strict);

bool CheckDictionaryNameValue(Document* document, const COS::ObjectPtr& dictionary, const std::string& key,
                              const std::string& name, bool strict, bool optional);
bool CheckDictionaryNameValue(Document* document, const COS::ObjectPtr& dictionary, const std::string& key,
                              const std::vector<COS::NameString>& names, bool strict);
bool CheckDictionaryType(Document* document, const COS::ObjectPtr& dictionary, const std::string& name, bool strict,
                         bool optional);
bool CheckDictionaryTypes(Document* document, const COS::ObjectPtr& dictionary,
                          const std::vector<COS::NameString>& names, bool strict);

// Family 0: 1 annotation, 2 form field. Family 1: 3 page-tree node, 4 page,
// 0 neither, with the common mislabellings repaired.
int GetDictionaryType(Document* document, const COS::ObjectPtr& dictionary, int family);

ASCIIString ASCIIConvert(const std::string& text);

bool GetBoolean(Document* document, COS::ObjectPtr value, bool& target, bool strict);
bool GetInt32(Document* document, COS::ObjectPtr value, std::int32_t& target);
bool GetInteger(Document* document, COS::ObjectPtr value, std::int64_t& target, bool strict);
bool GetIntegerT(Document* document, COS::ObjectPtr value, std::uint8_t& target, bool strict);
bool GetIntegerT(Document* document, COS::ObjectPtr value, std::uint32_t& target, bool strict);
bool GetIntegerT(Document* document, COS::ObjectPtr value, std::uint16_t& target);
bool GetIntegerT(Document* document, COS::ObjectPtr value, std::int64_t& target);
bool GetUInt8(Document* document, COS::ObjectPtr value, std::uint8_t& target, bool strict);
bool GetUInt32(Document* document, COS::ObjectPtr value, std::uint32_t& target, bool strict);
bool GetDouble(Document* document, COS::ObjectPtr value, double& target, bool strict);
bool GetString(Document* document, COS::ObjectPtr value, std::string& target, bool strict);
bool GetString(Document* document, COS::ObjectPtr value, ASCIIString& target);
bool GetName(Document* document, COS::ObjectPtr value, std::string& target, bool strict);
bool GetName(Document* document, COS::ObjectPtr value, COS::NameString& target, bool strict);

bool GetArrayOfString(Document* document, COS::ObjectPtr value, std::vector<std::string>& target);
bool GetStringPair(Document* document, COS::ObjectPtr value, std::string& first, std::string& second);
bool GetBooleanPair(Document* document, COS::ObjectPtr value, bool& first, bool& second);
bool GetArrayOfName(Document* document, COS::ObjectPtr value, std::vector<std::string>& target);
bool GetArrayOfName(Document* document, COS::ObjectPtr value, std::vector<COS::NameString>& target);
bool GetArrayOfT(Document* document, COS::ObjectPtr value, std::vector<std::int64_t>& target);
bool GetArrayOfIntegerT1(Document* document, COS::ObjectPtr value, std::vector<std::uint16_t>& target);
bool GetArrayOfIntegerT1(Document* document, COS::ObjectPtr value, std::vector<std::uint32_t>& target, bool strict);
bool GetArrayOfIntegerT1(Document* document, COS::ObjectPtr value, std::vector<std::int64_t>& target);
bool GetArrayOfInteger(Document* document, COS::ObjectPtr value, std::vector<std::uint32_t>& target, bool strict);
bool GetArrayOfInteger(Document* document, COS::ObjectPtr value, std::vector<std::int64_t>& target);
bool GetArrayOfDoubleT1(Document* document, COS::ObjectPtr value, std::vector<double>& target, bool strict);
bool GetArrayOfDouble(Document* document, COS::ObjectPtr value, std::vector<double>& target, bool strict);
bool GetArrayOfDoubleT2(Document* document, COS::ObjectPtr value, double* target, std::size_t count, bool strict);
bool GetFixedArrayOfDouble(Document* document, COS::ObjectPtr value, double* target, std::size_t count,
                           bool strict);
// Direct numbers only: neither the array nor its elements are resolved.
bool IsArrayOfLength(const COS::ObjectPtr& object, double* target, std::size_t count);

COS::ObjectPtr MakeBoolean(bool value);
COS::ObjectPtr MakeInteger(std::int64_t value);
COS::ObjectPtr MakeInteger(std::uint32_t value);
// Ten fixed decimals, trailing zeros and a bare point dropped, whatever the
// process locale. A value that is not finite raises
// "Folian::ERR_WRONG_PARAM": it has no PDF form.
COS::ObjectPtr MakeNumber(double value);
// The value that MakeNumber's number reads back as. Writers leave a default
// out by this value, so that a value written as the default (a tiny offset
// written as 0) is left out the first time, not only on a second write.
double WrittenValue(double value);
COS::ObjectPtr MakeStringObject(const std::string& value);
COS::ObjectPtr MakeString(const ASCIIString& value);
COS::ObjectPtr MakeName(const std::string& value);
COS::ObjectPtr MakeName(const COS::NameString& value);
// The vector makers give null for an empty vector, so that the writer
// leaves the key out; the pair and fixed-count makers always make an array.
COS::ObjectPtr MakeArrayOfString(const std::vector<std::string>& values);
COS::ObjectPtr MakeStringPair(const std::string& first, const std::string& second);
COS::ObjectPtr MakeBooleanPair(bool first, bool second);
COS::ObjectPtr MakeArrayOfName(const std::vector<std::string>& values);
COS::ObjectPtr MakeArrayOfInteger(const std::vector<std::uint16_t>& values);
COS::ObjectPtr MakeArrayOfInteger(const std::vector<std::uint32_t>& values);
COS::ObjectPtr MakeArrayOfInteger(const std::vector<std::int64_t>& values);
COS::ObjectPtr MakeArrayOfNumber(const std::vector<double>& values);
COS::ObjectPtr MakeFixedArrayOfNumber(const double* values, std::size_t count);
COS::ObjectPtr MakeNull();
// Empty: null; indirect: a reference (nothing is loaded); direct: the
// object's SaveSerialize.
COS::ObjectPtr MakeObject(const Memory::SwapablePtrBase& handle);
// Empty leaves the key as it is; otherwise the key gets MakeObject's value.
void SetObject(const COS::ObjectPtr& dictionary, const std::string& key, const Memory::SwapablePtrBase& handle);

} // namespace Zorvane::Folian::ADP
