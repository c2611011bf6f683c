/*
 * Turns PDF date text into a PdfDate and back. The parser drops an optional "D:", insists on a
 * four-character year, then moves one position through the two-character fields from left to right
 * and stops at the first it cannot read. Fields it does not reach keep the caller's values, which
 * is why TryParsePdfDate resets the date first. Formatting writes all fields, zero-padded, and
 * ends with Z or a signed offset.
 */
#include "folian/cos/PdfDate.h"

#include <cstdlib>

#include "quelm/Format.h"
#include "quelm/Numbers.h"

namespace Zorvane::Folian::COS {

namespace {

// One field of the date through the base library's parser (whole piece,
// base 10, classic locale).
bool ReadField(const std::string& text, std::size_t at, std::size_t length, std::int32_t& value)
{
    return Quelm::Str2Int(text.substr(at, length), nullptr, 10, value);
}

// Reads the next two-character field into `field`; false ends the parse.
// A piece that does not read sets the default; a value out of range too.
bool ReadTwo(const std::string& text, std::size_t& at, std::int32_t low, std::int32_t high, std::uint8_t fallback,
             std::uint8_t& field)
{
    // The position never passes the end, so the subtraction cannot wrap. With less than two
    // characters left the field is not touched, unlike for a piece that does not read.
    if (text.size() - at < 2)
        return false;
    std::int32_t value = 0;
    if (!ReadField(text, at, 2, value)) {
        field = fallback;
        return false;
    }
    at += 2;
    // A value out of range is still consumed and the parse goes on: month "13" becomes 1 and the
    // day after it is read.
    field = (value < low || value > high) ? fallback : static_cast<std::uint8_t>(value);
    return true;
}

std::string Padded(long long value, std::size_t width)
{
    std::string digits = ToNarrowString(value < 0 ? -value : value);
    // The sign is added after padding, so -5 at width 2 gives "-05". Longer numbers are not cut.
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

} // namespace

bool ParsePdfDate(const std::string& source, PdfDate& date)
{
    std::string text = source;
    if (text.size() < 4)
        return false;
    if ((text[0] == 'D' || text[0] == 'd') && text[1] == ':') {
        text.erase(0, 2);
        if (text.size() < 4)
            return false;
    }
    std::int32_t year = 0;
    // Four characters such as "-123" read as a number, hence the test for a negative year. The
    // date is untouched up to here.
    if (!ReadField(text, 0, 4, year) || year < 0)
        return false;
    date.Year = static_cast<std::int16_t>(year);
    std::size_t at = 4;
    // The chain stops at the first field that fails, so an offset is read only after all five. The
    // year alone already makes the date valid.
    if (!ReadTwo(text, at, 1, 12, 1, date.Month) || !ReadTwo(text, at, 1, 31, 1, date.Day) ||
        !ReadTwo(text, at, 0, 23, 0, date.Hour) || !ReadTwo(text, at, 0, 59, 0, date.Minute) ||
        !ReadTwo(text, at, 0, 59, 0, date.Second))
        return true;
    if (at >= text.size())
        return true;
    const char sign = text[at];
    if (sign != '+' && sign != '-')
        return true;
    ++at;
    std::uint8_t hours = 0;
    const bool more = ReadTwo(text, at, 0, 23, 0, hours);
    date.OffsetHours = static_cast<std::int8_t>(sign == '-' ? -hours : hours);
    // Minus zero hours is plain 0, so the direction of "-00'30'" survives only in this flag.
    date.OffsetWest = sign == '-';
    if (!more)
        return true;
    // Minutes count only after an apostrophe: "+05 30" gives five hours and no minutes. A closing
    // apostrophe is not required.
    if (at < text.size() && text[at] == '\'') {
        ++at;
        ReadTwo(text, at, 0, 59, 0, date.OffsetMinutes);
    }
    return true;
}

bool TryParsePdfDate(const std::string& text, PdfDate& date)
{
    date = PdfDate{};
    return ParsePdfDate(text, date);
}

bool TryParsePdfDate(const std::string& text, std::int16_t& year, std::uint8_t& month, std::uint8_t& day,
                     std::uint8_t& hour, std::uint8_t& minute, std::uint8_t& second, std::int8_t& offsetHours,
                     std::uint8_t& offsetMinutes)
{
    PdfDate date;
    const bool parsed = TryParsePdfDate(text, date);
    year = date.Year;
    month = date.Month;
    day = date.Day;
    hour = date.Hour;
    minute = date.Minute;
    second = date.Second;
    offsetHours = date.OffsetHours;
    offsetMinutes = date.OffsetMinutes;
    return parsed;
}

std::string FormatPdfDate(const PdfDate& date)
{
    std::string text = "D:" + Padded(date.Year, 4) + Padded(date.Month, 2) + Padded(date.Day, 2) +
                       Padded(date.Hour, 2) + Padded(date.Minute, 2) + Padded(date.Second, 2);
    if (date.OffsetHours != 0 || date.OffsetMinutes != 0) {
        // The flag decides only when the hours are 0; otherwise their own sign does.
        const bool west = date.OffsetHours < 0 || (date.OffsetHours == 0 && date.OffsetWest);
        text += west ? '-' : '+';
        text += Padded(date.OffsetHours < 0 ? -date.OffsetHours : date.OffsetHours, 2);
        text += '\'';
        text += Padded(date.OffsetMinutes, 2);
        text += '\'';
    }
    else {
        text += 'Z';
    }
    return text;
}

} // namespace Zorvane::Folian::COS
