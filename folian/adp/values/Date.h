#pragma once

#include <cstdint>
#include <string>

#include "folian/adp/core/Base.h"

namespace Zorvane::Folian::ADP {

// A PDF date string: the PDF date form, or failing that one of the
// free-form layouts that producers write; a text that neither reads is
// 1900-01-01 00:00:00 UTC, not an error. Written back in the PDF form.
class Date : public CommonProperties {
public:
    // The object must be a direct string ("Folian::ERR_PDF_SYNTAX").
    Date(Document* document, const COS::ObjectPtr& object);
    Date() : CommonProperties(Kind::Value) {}

    COS::ObjectPtr SaveSerialize() const override;

    static const char* TypeName() { return "class Zorvane::Folian::ADP::Date"; }
    // A string beginning with "D:" or "d:".
    static bool Accepts(Document*, const COS::Object& object);

    // The free-form reader alone: true when a layout matched (the fields are
    // reset first and set only then).
    bool ParseFreeForm(const std::string& text);

    std::int16_t year = 1900;
    std::uint8_t month = 1;
    std::uint8_t day = 1;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    // The sign of the offset; offsetMinutes has none.
    std::int8_t offsetHours = 0;
    std::uint8_t offsetMinutes = 0;
    // West of UTC by less than an hour ("-00'30'"), where offsetHours cannot
    // carry the sign; kept so that writing back does not move the time.
    bool offsetWest = false;
};

} // namespace Zorvane::Folian::ADP

namespace Zorvane::Folian::DAL {

// The plain copy of a date between the access layer and the engine.
class Date {
public:
    // Now, in whole seconds, in the local zone with its offset from UTC.
    Date();
    // Validated: "Folian::ERR_WRONG_PARAM" for a field out of range (line
    // 160) or a day the Gregorian calendar lacks, or a year outside
    // 1400..9999 (line 173).
    Date(std::int16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour, std::uint8_t minute,
         std::uint8_t second, std::int8_t offsetHours, std::uint8_t offsetMinutes, bool offsetWest = false);
    // The typed date's fields, unchecked; an empty handle raises.
    explicit Date(ADP::Memory::SwapablePtr<ADP::Date> date);

    std::int16_t GetYear() const { return year_; }
    std::uint8_t GetMonth() const { return month_; }
    std::uint8_t GetDay() const { return day_; }
    std::uint8_t GetHour() const { return hour_; }
    std::uint8_t GetMinute() const { return minute_; }
    std::uint8_t GetSecond() const { return second_; }
    std::int8_t GetOffsetHours() const { return offsetHours_; }
    std::uint8_t GetOffsetMinutes() const { return offsetMinutes_; }
    bool GetOffsetWest() const { return offsetWest_; }

    // A new typed date of no document holding these fields.
    operator ADP::Memory::SwapablePtr<ADP::Date>() const;

private:
    std::int16_t year_ = 1900;
    std::uint8_t month_ = 1;
    std::uint8_t day_ = 1;
    std::uint8_t hour_ = 0;
    std::uint8_t minute_ = 0;
    std::uint8_t second_ = 0;
    std::int8_t offsetHours_ = 0;
    std::uint8_t offsetMinutes_ = 0;
    bool offsetWest_ = false;
};

} // namespace Zorvane::Folian::DAL
