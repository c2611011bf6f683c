/*
 * Runs date texts through the lenient parser and dates through the formatter, comparing whole
 * PdfDate values. The parse table covers short, damaged and out-of-range input, and the format
 * table also parses each result back, so the two directions must agree.
 */
#include "folian/cos/PdfDate.h"

#include <string>

#include <gtest/gtest.h>

namespace Zorvane::Folian::COS {
namespace {

// Sets OffsetWest from the sign of the hours, as the parser does for nonzero hours. A zone such as
// "-00'30'" cannot be expressed this way, so those cases set the flag by hand.
PdfDate Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int oh = 0, int om = 0)
{
    return PdfDate{static_cast<std::int16_t>(y),  static_cast<std::uint8_t>(mo), static_cast<std::uint8_t>(d),
                   static_cast<std::uint8_t>(h),  static_cast<std::uint8_t>(mi), static_cast<std::uint8_t>(s),
                   static_cast<std::int8_t>(oh), static_cast<std::uint8_t>(om), oh < 0};
}

TEST(PdfDateTest, ParsesLeniently)
{
    // "D:20240132256161" has day 32, hour 25, minute 61 and second 61; each falls back alone,
    // giving January 1 at midnight. With "+24'30'" the hours become 0 but the minutes are still
    // read, while "+xx'30'" ends the parse before them.
    struct Case {
        const char* text;
        bool ok;
        PdfDate expected;
    } const cases[] = {
        {"D:20240131", true, Date(2024, 1, 31)},
        {"D:202413", true, Date(2024, 1, 1)},
        {"D:20240131120000+05'30'", true, Date(2024, 1, 31, 12, 0, 0, 5, 30)},
        {"D:20240131120000-08'00'", true, Date(2024, 1, 31, 12, 0, 0, -8, 0)},
        {"D:20240131120000-08", true, Date(2024, 1, 31, 12, 0, 0, -8, 0)},
        {"D:20240131120000-00'30'", true, [] { PdfDate d = Date(2024, 1, 31, 12, 0, 0, 0, 30); d.OffsetWest = true; return d; }()},
        {"D:20240131120000Z", true, Date(2024, 1, 31, 12)},
        {"D:20240131120000Z00'00'", true, Date(2024, 1, 31, 12)},
        {"d:1999", true, Date(1999, 1, 1)},
        {"2001", true, Date(2001, 1, 1)},
        {"D:2024013", true, Date(2024, 1, 1)},
        {"D:20240132256161", true, Date(2024, 1, 1, 0, 0, 0)},
        {"D:2024aa31", true, Date(2024, 1, 1)},
        {"D:20240131xx", true, Date(2024, 1, 31)},
        {"D:20240131120000+24'30'", true, Date(2024, 1, 31, 12, 0, 0, 0, 30)},
        {"D:20240131120000+05'77'", true, Date(2024, 1, 31, 12, 0, 0, 5, 0)},
        {"D:20240131120000+xx'30'", true, Date(2024, 1, 31, 12)},
        {"D:20240131120000+05 30", true, Date(2024, 1, 31, 12, 0, 0, 5, 0)},
        {"abc", false, PdfDate{}},
        {"D:99", false, PdfDate{}},
        {"D:abcd", false, PdfDate{}},
        {"D:-123", false, PdfDate{}},
        {"", false, PdfDate{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from values that are not the defaults shows that TryParsePdfDate resets every
        // field, also when it returns false.
        PdfDate date = Date(1, 2, 3, 4, 5, 6, 7, 8);
        EXPECT_EQ(TryParsePdfDate(c.text, date), c.ok);
        EXPECT_EQ(date, c.expected);
    }
    std::int16_t year = 0;
    std::uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0, offsetMinutes = 0;
    std::int8_t offsetHours = 0;
    // The overload with separate outputs must hand on the same fields, with the sign carried by
    // the hours alone.
    EXPECT_TRUE(TryParsePdfDate("D:19991231235958-11'15'", year, month, day, hour, minute, second, offsetHours,
                                offsetMinutes));
    EXPECT_EQ(year, 1999);
    EXPECT_EQ(second, 58);
    EXPECT_EQ(offsetHours, -11);
    EXPECT_EQ(offsetMinutes, 15);
}

TEST(PdfDateTest, Formats)
{
    struct Case {
        PdfDate date;
        const char* expected;
    } const cases[] = {
        {Date(2024, 1, 31, 12), "D:20240131120000Z"},
        {Date(2024, 1, 31, 12, 0, 0, -8, 0), "D:20240131120000-08'00'"},
        {[] { PdfDate d = Date(2024, 1, 31, 12, 0, 0, 0, 30); d.OffsetWest = true; return d; }(), "D:20240131120000-00'30'"},
        {Date(2024, 1, 31, 12, 0, 0, 0, 30), "D:20240131120000+00'30'"},
        {Date(2024, 1, 31, 12, 0, 0, 5, 30), "D:20240131120000+05'30'"},
        {Date(999, 5, 6, 7, 8, 9), "D:09990506070809Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FormatPdfDate(c.date), c.expected);
        PdfDate back;
        EXPECT_TRUE(TryParsePdfDate(FormatPdfDate(c.date), back));
        // The comparison includes OffsetWest, so the half-hour zones east and west of UTC must
        // stay apart. Year 999 is written as "0999", because the parser needs four characters.
        EXPECT_EQ(back, c.date);
    }
}

} // namespace
} // namespace Zorvane::Folian::COS
