#pragma once

#include <string>

#include "folian/cos/CharClass.h"

namespace Zorvane::Folian::COS {

// The type in which the typed layer holds PDF names: bytes, kept apart from
// std::string so that a name is never mixed up with a text.
using NameChar = unsigned char;
using NameString = std::basic_string<NameChar>;

// The name's bytes as a NameString; a zero byte raises
// "Folian::ERR_WRONG_PARAM" with the name as Data1.
NameString NameConvert(const std::string& name);

// Whole, case-sensitive comparisons. Those with a flag accept the inline
// image abbreviation only when it is true.
bool IsColorSpaceName(const std::string& name); // not "Pattern"; "G", "RGB", "CMYK", "I" always
bool IsDeviceGrayName(const std::string& name, bool abbreviations);
bool IsDeviceRGBName(const std::string& name, bool abbreviations);
bool IsDeviceCMYKName(const std::string& name, bool abbreviations); // "CalCMYK" too
bool IsIndexedName(const std::string& name);                        // "I" always
bool IsASCIIHexDecodeName(const std::string& name, bool abbreviations);
bool IsASCII85DecodeName(const std::string& name, bool abbreviations);
bool IsRunLengthDecodeName(const std::string& name, bool abbreviations);

} // namespace Zorvane::Folian::COS
