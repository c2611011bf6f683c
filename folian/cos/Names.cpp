/*
 * Recognises the fixed spellings of PDF colour space and filter names, and turns a name into the
 * byte string of the typed layer. The functions keep no state and compare names as given, without
 * trimming or case folding. Only the conversion can raise; the comparisons simply answer false for
 * a name they don't know.
 */
#include "folian/cos/Names.h"

#include <initializer_list>
#include <string_view>

#include "folian/ErrorCodes.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::COS {

namespace {

bool IsOneOf(const std::string& name, std::initializer_list<std::string_view> names)
{
    for (const std::string_view n : names)
        if (name == n)
            return true;
    return false;
}

} // namespace

NameString NameConvert(const std::string& name)
{
    // Tested before the conversion, so a refused name yields no partial result.
    if (name.find('\0') != std::string::npos)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::COS::NameConvert", 697, ToWString(name));
    // The length is passed along, so an empty name gives an empty string and no terminator is
    // searched for.
    return NameString(reinterpret_cast<const NameChar*>(name.data()), name.size());
}

bool IsColorSpaceName(const std::string& name)
{
    return IsOneOf(name, {"DeviceGray", "DeviceRGB", "DeviceCMYK", "CalGray", "CalRGB", "CalCMYK", "Lab", "ICCBased",
                          "Indexed", "Separation", "DeviceN", "G", "RGB", "CMYK", "I"});
}

bool IsDeviceGrayName(const std::string& name, bool abbreviations)
{
    return name == "DeviceGray" || (abbreviations && name == "G");
}

bool IsDeviceRGBName(const std::string& name, bool abbreviations)
{
    return name == "DeviceRGB" || (abbreviations && name == "RGB");
}

bool IsDeviceCMYKName(const std::string& name, bool abbreviations)
{
    // "CalCMYK" is a full name rather than an abbreviation, so the flag does not affect it.
    return name == "DeviceCMYK" || name == "CalCMYK" || (abbreviations && name == "CMYK");
}

bool IsIndexedName(const std::string& name) { return name == "Indexed" || name == "I"; }

bool IsASCIIHexDecodeName(const std::string& name, bool abbreviations)
{
    return name == "ASCIIHexDecode" || (abbreviations && name == "AHx");
}

bool IsASCII85DecodeName(const std::string& name, bool abbreviations)
{
    return name == "ASCII85Decode" || (abbreviations && name == "A85");
}

bool IsRunLengthDecodeName(const std::string& name, bool abbreviations)
{
    return name == "RunLengthDecode" || (abbreviations && name == "RL");
}

} // namespace Zorvane::Folian::COS
