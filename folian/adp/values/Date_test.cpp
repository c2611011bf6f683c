/*
 * Pins down the two readers, the writer and the copies between typed and plain dates, mostly
 * through tables of input and expected fields. Read goes through the constructor and so tries the
 * PDF form first, while the layout test calls the free-form reader directly; the same text can
 * therefore give different dates in the two. Of turns a date into Fields, which the assertions
 * compare and print. The last test changes the time zone of the whole process and puts it back at
 * its end.
 */
#include "folian/adp/values/Date.h"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "folian/adp/core/Document.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/cos/Object.h"
#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::ADP {
namespace {

using Folian::Testing::RaisesFrame;
using Testing::OpenWith;
using Testing::Ref;

// Plain ints, because the 8-bit members of the date would stream as characters. Rows that list six
// values leave both offsets at 0. The west flag is not held here and has to be checked separately.
struct Fields {
    int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0, offsetHours = 0, offsetMinutes = 0;
};

Fields Of(const ADP::Date& d)
{
    return {d.year, d.month, d.day, d.hour, d.minute, d.second, d.offsetHours, d.offsetMinutes};
}

// EXPECT_EQ compares through this, so a member added to Fields goes unchecked until it is added
// here too.
bool operator==(const Fields& a, const Fields& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second && a.offsetHours == b.offsetHours && a.offsetMinutes == b.offsetMinutes;
}

// Used by the test framework to print a mismatch, for example as "2023-1-15 10:30:0 5'30".
std::ostream& operator<<(std::ostream& os, const Fields& f)
{
    return os << f.year << "-" << f.month << "-" << f.day << " " << f.hour << ":" << f.minute << ":" << f.second
              << " " << f.offsetHours << "'" << f.offsetMinutes;
}

// Takes the constructor's path with no document: the PDF form first, then the free-form layouts.
ADP::Date Read(const std::string& text)
{
    return ADP::Date(nullptr, COS::MakeStringObject(text));
}

// Equal to the initial values of the class. The layout table also uses it to mean that nothing
// matched, so a row there cannot expect a successful reading of midnight on 1 January 1900.
const Fields kDefault{1900, 1, 1, 0, 0, 0, 0, 0};

TEST(Dates, PdfForm)
{
    // Damaged text keeps the fields before the first bad one: month 13 leaves only the year 2023,
    // and hour 99 leaves 15 January at midnight. An offset without its apostrophe, "+0530", keeps
    // the 5 hours and loses the minutes.
    const struct {
        const char* text;
        Fields fields;
        const char* written;
    } cases[] = {
        {"D:20230115103000+05'30'", {2023, 1, 15, 10, 30, 0, 5, 30}, "D:20230115103000+05'30'"},
        {"D:20230115103000-08'00'", {2023, 1, 15, 10, 30, 0, -8, 0}, "D:20230115103000-08'00'"},
        {"D:20230115103000Z", {2023, 1, 15, 10, 30, 0, 0, 0}, "D:20230115103000Z"},
        {"D:20230115103000", {2023, 1, 15, 10, 30, 0, 0, 0}, "D:20230115103000Z"},
        {"d:2023", {2023, 1, 1, 0, 0, 0, 0, 0}, "D:20230101000000Z"},
        {"D:2023011", {2023, 1, 1, 0, 0, 0, 0, 0}, "D:20230101000000Z"},
        {"D:20231345", {2023, 1, 1, 0, 0, 0, 0, 0}, "D:20230101000000Z"},
        {"D:2023011599", {2023, 1, 15, 0, 0, 0, 0, 0}, "D:20230115000000Z"},
        {"D:20230115103000+0530", {2023, 1, 15, 10, 30, 0, 5, 0}, "D:20230115103000+05'00'"},
        // West of UTC by half an hour stays west when written.
        {"D:20230115103000-00'30'", {2023, 1, 15, 10, 30, 0, 0, 30}, "D:20230115103000-00'30'"},
        {"20230115", {2023, 1, 15, 0, 0, 0, 0, 0}, "D:20230115000000Z"},
        {"garbage", kDefault, "D:19000101000000Z"},
        {"", kDefault, "D:19000101000000Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ADP::Date d = Read(c.text);
        EXPECT_EQ(Of(d), c.fields);
        EXPECT_EQ(d.SaveSerialize()->Text, c.written);
        // Reading what was written gives the same fields.
        const ADP::Date back(nullptr, d.SaveSerialize());
        EXPECT_EQ(Of(back), Of(d));
        // Without this check a lost sign would go unnoticed, since -00'30' and +00'30' have the
        // same Fields.
        EXPECT_EQ(back.offsetWest, d.offsetWest);
    }
    // The type of the object decides, not its text: a name is refused even though it reads like a
    // date.
    EXPECT_TRUE(RaisesFrame([] { ADP::Date(nullptr, COS::MakeNameObject("D:2023")); }, "Folian::ERR_PDF_SYNTAX",
                            "Zorvane::Folian::ADP::Date::Date", 36));
}

TEST(Dates, FreeFormLayouts)
{
    // The number after a row is the layout's place in Layouts, counted from one. "5 6, 2003
    // 10:20:30" fits the third as 5 June and the fifth as 6 May, so that row fixes their order.
    // The last rows each miss by a detail, such as '-' between year and month, a lower-case month
    // or a one-digit minute.
    const struct {
        const char* text;
        Fields fields; // kDefault: no layout matches
    } cases[] = {
        {"15/01/2003 10:20:30", {2003, 1, 15, 10, 20, 30}},                   // 1
        {"15-01/2003 10:20:30.45", {2003, 1, 15, 10, 20, 30}},                // 1, mixed separators
        {"15/01/2003 10:20:30 PM", {2003, 1, 15, 22, 20, 30}},                // 1
        {"15/01/2003 10:20:30.45 am", {2003, 1, 15, 10, 20, 30}},             // 1
        {"1/12/2003 10:20:30", {2003, 12, 1, 10, 20, 30}},                    // 1, day first
        {"2003:01:15 10:20:30", {2003, 1, 15, 10, 20, 30}},                   // 2
        {"2003/01:15 10:20:30.12 PM", {2003, 1, 15, 22, 20, 30}},             // 2
        {"15 Jan, 2003 10:20", {2003, 1, 15, 10, 20, 0}},                     // 3
        {"5 6, 2003 10:20:30", {2003, 6, 5, 10, 20, 30}},                     // 3 before 5
        {"15 Jan, 2003 10:20:30 pm", {2003, 1, 15, 22, 20, 30}},              // 3
        {"Wednesday, January 15, 2003", {2003, 1, 15, 0, 0, 0}},              // 4
        {"Wed, Jan 15, 2003 10:20:30 AM", {2003, 1, 15, 10, 20, 30}},         // 4
        {"January 15, 2003 10:20:30 PM", {2003, 1, 15, 22, 20, 30}},          // 5
        {"Jan15, 2003 10:20:30", {2003, 1, 15, 10, 20, 30}},                  // 5, split token
        {"Mon Jan 15 10:20:30 2003", {2003, 1, 15, 10, 20, 30}},              // 6
        {"10:20 Jan/15/2003", {2003, 1, 15, 10, 20, 0}},                      // 7
        {"Wednesday, January 15, 2003 at 10:20 PM", {2003, 1, 15, 22, 20, 0}}, // 8
        {"Wednesday, January 15, 2003 at 10:20PM", {2003, 1, 15, 22, 20, 0}}, // 8, split token
        {"1/15/2003 10:20:30", {2003, 1, 15, 10, 20, 30}},                    // 9, month first
        {"15 Jan 2003 10:20", {2003, 1, 15, 10, 20, 0}},                      // 10
        {"  15 Jan \t\r\n 2003   10:20 ;; ", {2003, 1, 15, 10, 20, 0}},      // 10, blanks folded
        {"29 Feb 1900 10:20", {1900, 2, 29, 10, 20, 0}},                      // every fourth year
        {"31 Apr 2003 10:20", kDefault},
        {"29 Feb 2003 10:20", kDefault},
        {"2003-01-15 10:20:30", kDefault},
        {"Jan 15 2003", kDefault},
        {"15 JANUARY 2003 10:20", kDefault},
        {"15 jan 2003 10:20", kDefault},
        {"Mon Jan 15 10:20:30 03", kDefault},
        {"15/01/2003 10:2:30", kDefault},
        {" ,;: - ", kDefault},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ADP::Date d;
        // Spoils the year beforehand, so a failed reading passes only if the fields were really
        // reset.
        d.year = 1;
        // The expected result comes from the row itself: true unless the row holds kDefault.
        EXPECT_EQ(d.ParseFreeForm(c.text), !(c.fields == kDefault));
        EXPECT_EQ(Of(d), c.fields);
    }
}

// The constructor tries the PDF form first; the free-form reader only sees
// what that refuses, and a text neither reads is the default date.
TEST(Dates, PdfFormFirst)
{
    // "2003:01:15 10:20:30" gives its full date and time in the layout test but 1 January at
    // midnight here, because the PDF form already accepts the leading year.
    const struct {
        const char* text;
        Fields fields;
    } cases[] = {
        {"Mon Jan 15 10:20:30 2003", {2003, 1, 15, 10, 20, 30}},
        {"1/15/2003 10:20:30", {2003, 1, 15, 10, 20, 30}},
        // Four leading digits are a PDF year, whatever follows.
        {"2003:01:15 10:20:30", {2003, 1, 1, 0, 0, 0}},
        {"2003-01-15 10:20:30", {2003, 1, 1, 0, 0, 0}},
        // The number reader allows leading blanks: "  15" is the year 15.
        {"  15 Jan 2003 10:20", {15, 1, 1, 0, 0, 0}},
        {"31 Apr 2003 10:20", kDefault},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Of(Read(c.text)), c.fields);
    }
}

TEST(Dates, AmPmRule)
{
    // Twelve is the special case: 12 AM is hour 0 and 12 PM stays 12. Hour 0 with PM becomes 12,
    // hour 13 with PM is refused, and so is the mixed-case "Pm".
    const struct {
        const char* time;
        int hour; // -1: the layout fails
    } cases[] = {
        {"12:05:00 AM", 0}, {"12:05:00 PM", 12}, {"01:05:00 PM", 13}, {"11:05:00 am", 11},
        {"00:05:00 PM", 12}, {"13:05:00 PM", -1}, {"01:05:00 Pm", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        // The text begins with a letter, so the PDF form refuses it and the time reaches the fifth
        // layout.
        const ADP::Date d = Read(std::string("January 15, 2003 ") + c.time);
        if (c.hour < 0) {
            // A bad time voids the whole date; the day, month and year are not kept.
            EXPECT_EQ(Of(d), kDefault);
        } else {
            EXPECT_EQ(d.hour, c.hour);
            EXPECT_EQ(d.minute, 5);
        }
    }
}

TEST(Dates, HandleFactoryWantsThePrefix)
{
    // Object 5 is a free-form date, 6 is a number and 7 has the PDF prefix. Direct strings are
    // held to the prefix even when the last argument is false; a reference is held to it only when
    // that argument is true.
    auto doc = OpenWith({{5, "(Mon Jan 15 10:20:30 2003)"}, {6, "12"}, {7, "(D:2001)"}});
    Document* d = doc.get();
    EXPECT_FALSE(SwapablePtr<ADP::Date>(d, COS::MakeStringObject("20230115"), false).IsSet());
    EXPECT_TRUE(SwapablePtr<ADP::Date>(d, COS::MakeStringObject("d:2023"), false).IsSet());
    EXPECT_FALSE(SwapablePtr<ADP::Date>(d, Ref(5), true).IsSet());
    EXPECT_TRUE(SwapablePtr<ADP::Date>(d, Ref(7), true).IsSet());
    // Unchecked, a reference is followed when used, whatever the string says.
    SwapablePtr<ADP::Date> freeForm(d, Ref(5), false);
    EXPECT_EQ(Of(*freeForm.operator->()), (Fields{2003, 1, 15, 10, 20, 30}));
    // Making the handle raises nothing even though object 6 is a number; the error comes at first
    // use, inside the lambda.
    SwapablePtr<ADP::Date> number(d, Ref(6), false);
    EXPECT_TRUE(RaisesFrame([&] { number->year; }, "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::ADP::Date::Date", 36));
}

TEST(Dates, AccessLayerDate)
{
    // Most fields sit at their limits together, on a leap day, so a bound that is one too tight
    // raises here.
    const DAL::Date valid(2024, 2, 29, 23, 59, 59, -23, 59);
    EXPECT_EQ(valid.GetDay(), 29);
    EXPECT_EQ(valid.GetOffsetHours(), -23);
    struct Case {
        int y, mo, d, h, mi, s, oh, om;
        int line;
    };
    // 160 marks a field out of its range and 173 a date that does not exist or a year out of
    // bounds. 31 April is 173, since 31 is a possible day, but 32 January is 160. 1900 divides by
    // 100 and not by 400, so it has no 29 February.
    const Case cases[] = {
        {2023, 2, 29, 0, 0, 0, 0, 0, 173},  {1900, 2, 29, 0, 0, 0, 0, 0, 173}, {2000, 2, 30, 0, 0, 0, 0, 0, 173},
        {2023, 4, 31, 0, 0, 0, 0, 0, 173},  {1399, 1, 1, 0, 0, 0, 0, 0, 173},  {2023, 13, 1, 0, 0, 0, 0, 0, 160},
        {2023, 0, 1, 0, 0, 0, 0, 0, 160},   {2023, 1, 32, 0, 0, 0, 0, 0, 160}, {2023, 1, 1, 24, 0, 0, 0, 0, 160},
        {2023, 1, 1, 0, 60, 0, 0, 0, 160},  {2023, 1, 1, 0, 0, 60, 0, 0, 160}, {2023, 1, 1, 0, 0, 0, 24, 0, 160},
        {2023, 1, 1, 0, 0, 0, -24, 0, 160}, {2023, 1, 1, 0, 0, 0, 0, 60, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d);
        EXPECT_TRUE(RaisesFrame(
            [&] {
                // The table's values all fit the narrow types, so the casts do not wrap a bad
                // value such as -24 or 60 into a good one.
                DAL::Date(static_cast<std::int16_t>(c.y), static_cast<std::uint8_t>(c.mo),
                          static_cast<std::uint8_t>(c.d), static_cast<std::uint8_t>(c.h),
                          static_cast<std::uint8_t>(c.mi), static_cast<std::uint8_t>(c.s),
                          static_cast<std::int8_t>(c.oh), static_cast<std::uint8_t>(c.om));
            },
            "Folian::ERR_WRONG_PARAM", "Zorvane::Folian::DAL::Date::Date", c.line));
    }
    // The other side of the century rule: 2000 divides by 400 and keeps its leap day.
    EXPECT_NO_THROW(DAL::Date(2000, 2, 29, 0, 0, 0, 0, 0));
    EXPECT_TRUE(RaisesFrame([] { DAL::Date(SwapablePtr<ADP::Date>()); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::DAL::Date::Date", 195));

    // To a typed date and back; the typed date's fields come over unchecked.
    const DAL::Date west(2023, 1, 15, 10, 30, 0, 0, 30, true);
    const SwapablePtr<ADP::Date> handle = west;
    // The sign survives only through the west flag, since the hour part of the offset is 0.
    EXPECT_EQ(handle.operator->()->SaveSerialize()->Text, "D:20230115103000-00'30'");
    const DAL::Date back(handle);
    EXPECT_EQ(back.GetYear(), 2023);
    EXPECT_EQ(back.GetOffsetMinutes(), 30);
    EXPECT_TRUE(back.GetOffsetWest());
    // The PDF form reads 29 February 1900, which the numeric constructor refuses with 173. The
    // copy from a typed date has to keep day 29 and not raise.
    SwapablePtr<ADP::Date> loose(new ADP::Date(Read("D:19000229")));
    EXPECT_EQ(DAL::Date(loose).GetDay(), 29);
}

// The current time follows the zone, offset and sign included.
TEST(Dates, NowInTheLocalZone)
{
    const char* saved = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv. The null pointer is still
    // tested at the end, to tell an unset variable from an empty one.
    const std::string savedTz = saved ? saved : "";
    // POSIX zone strings count west as positive, so "XST-05:30" lies 5 hours 30 minutes east.
    // "XST+00:30" is the case where only the flag shows west.
    const struct {
        const char* tz;
        int hours, minutes;
        bool west;
    } zones[] = {
        {"UTC0", 0, 0, false}, {"XST-05:30", 5, 30, false}, {"XST+00:30", 0, 30, true}, {"XST+03:30", -3, 30, false},
    };
    for (const auto& z : zones) {
        SCOPED_TRACE(z.tz);
        setenv("TZ", z.tz, 1);
        // localtime_r need not look at TZ again by itself, so each change is followed by tzset.
        tzset();
        const std::time_t before = std::time(nullptr);
        const DAL::Date now;
        EXPECT_EQ(now.GetOffsetHours(), z.hours);
        EXPECT_EQ(now.GetOffsetMinutes(), z.minutes);
        EXPECT_EQ(now.GetOffsetWest(), z.west);
        std::tm local{};
        localtime_r(&before, &local);
        // Only the year is compared with the earlier reading; smaller units could differ if the
        // clock ticks between the two calls.
        EXPECT_EQ(now.GetYear(), local.tm_year + 1900);
        const SwapablePtr<ADP::Date> stamped = now;
        const std::string text = stamped.operator->()->SaveSerialize()->Text;
        // Position 16 lies just after "D:" and the fourteen digits of date and time, where the
        // offset begins.
        EXPECT_EQ(text.substr(16), z.hours == 0 && z.minutes == 0 ? "Z"
                                   : z.west                       ? "-00'30'"
                                                                  : text.substr(16));
    }
    // Failed EXPECT checks do not leave the function, so the zone is restored after them as well.
    if (saved)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
} // namespace Zorvane::Folian::ADP
