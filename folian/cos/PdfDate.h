#pragma once

#include <cstdint>
#include <string>

namespace Zorvane::Folian::COS {

// The fields of a PDF date. The offset hours carry the sign of the whole
// offset; the offset minutes have none.
struct PdfDate {
    std::int16_t Year = 1900;
    std::uint8_t Month = 1;
    std::uint8_t Day = 1;
    std::uint8_t Hour = 0;
    std::uint8_t Minute = 0;
    std::uint8_t Second = 0;
    std::int8_t OffsetHours = 0;
    std::uint8_t OffsetMinutes = 0;
    // A zone west of UTC by less than an hour ("-00'30'") has no sign in
    // OffsetHours; this keeps it so that writing does not move the time.
    bool OffsetWest = false;

    bool operator==(const PdfDate&) const = default;
};

// Parses "D:YYYYMMDDHHmmSSOHH'mm'" leniently: the "D:" and every field after
// the year are optional, a field that does not read ends the parse with its
// default, and a value out of range takes the default. False only when no
// year can be read; fields not given keep their values.
bool ParsePdfDate(const std::string& text, PdfDate& date);
// Starts from the defaults (1900-01-01 00:00:00, no offset); on false every
// field is the default.
bool TryParsePdfDate(const std::string& text, PdfDate& date);
bool TryParsePdfDate(const std::string& text, std::int16_t& year, std::uint8_t& month, std::uint8_t& day,
                     std::uint8_t& hour, std::uint8_t& minute, std::uint8_t& second, std::int8_t& offsetHours,
                     std::uint8_t& offsetMinutes);

// "D:YYYYMMDDHHmmSS" then "Z" for no offset, else the signed "HH'mm'";
// '-' when OffsetHours is negative, or 0 with OffsetWest set.
std::string FormatPdfDate(const PdfDate& date);

} // namespace Zorvane::Folian::COS
