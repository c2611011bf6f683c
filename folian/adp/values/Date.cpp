/*
 * Turns the text of a PDF string into calendar fields and back. The typed date tries the PDF form
 * first and hands only refused text to the free-form reader, which cuts it into tokens and takes
 * the first layout, in a fixed order, that fits them all. Saving builds new text from the fields
 * and does not keep the source text. The plain date carries the same fields: it checks them when
 * built from numbers and copies them as they are to and from the typed date. The two leap year
 * rules differ, so 29 February 1900 can be read but not built from numbers.
 */
#include "folian/adp/values/Date.h"

#include <ctime>
#include <stdexcept>
#include <vector>

#include "folian/cos/Object.h"
#include "folian/cos/PdfDate.h"

namespace Zorvane::Folian::ADP {

namespace {

// Byte classes in the C locale, never the process locale.
enum class CharClass { Letter, Digit, Other };

// Bytes outside ASCII fail both range tests, whether char is signed or not, and count as Other, so
// an accented letter splits a word.
CharClass ClassOf(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return CharClass::Letter;
    if (c >= '0' && c <= '9')
        return CharClass::Digit;
    return CharClass::Other;
}

// Cuts the text into runs of one class after dropping Other bytes at both ends: "15 Jan, 2003"
// gives "15", " ", "Jan", ", " and "2003". Text without a letter or digit gives no tokens.
std::vector<std::string> Tokens(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && ClassOf(text[begin]) == CharClass::Other)
        ++begin;
    while (end > begin && ClassOf(text[end - 1]) == CharClass::Other)
        --end;
    std::vector<std::string> tokens;
    std::size_t at = begin;
    while (at < end) {
        const CharClass cls = ClassOf(text[at]);
        std::size_t next = at + 1;
        while (next < end && ClassOf(text[next]) == cls)
            ++next;
        std::string run = text.substr(at, next - at);
        // Tabs and line ends become spaces before the folding below, so a mixed run of blanks also
        // shrinks to the one space that the layouts' literals hold.
        if (cls == CharClass::Other) {
            for (char& c : run) {
                if (c == '\t' || c == '\n' || c == '\r')
                    c = ' ';
            }
            // Each pass drops one space of the first pair found, until no two spaces adjoin.
            // Punctuation stays, so a comma and three spaces end as ", ".
            for (std::size_t pair; (pair = run.find("  ")) != std::string::npos;)
                run.erase(pair, 1);
        }
        tokens.push_back(std::move(run));
        // "Jan15" reads as "Jan 15", "10:20PM" as "10:20 PM".
        if (cls != CharClass::Other && next < end && ClassOf(text[next]) != CharClass::Other)
            tokens.emplace_back(" ");
        at = next;
    }
    return tokens;
}

// Both limits are inclusive. A minimum of at least 1 keeps out the empty token, which the loop
// alone would pass.
bool AllDigits(const std::string& token, std::size_t minLength, std::size_t maxLength)
{
    if (token.size() < minLength || token.size() > maxLength)
        return false;
    for (const char c : token) {
        if (ClassOf(c) != CharClass::Digit)
            return false;
    }
    return true;
}

// The token must have passed AllDigits with at most nine digits; a longer one could overflow int.
// Leading zeros do no harm: "08" gives 8.
int DigitsValue(const std::string& token)
{
    int value = 0;
    for (const char c : token)
        value = value * 10 + (c - '0');
    return value;
}

// Compares exactly, case included: "Jan", "JAN" and "January" give 1, while "jan" and "JANUARY"
// give 0, which means no month.
int MonthOfWord(const std::string& word)
{
    static const char* const words[12][3] = {
        {"January", "JAN", "Jan"},   {"February", "FEB", "Feb"}, {"March", "MAR", "Mar"},
        {"April", "APR", "Apr"},     {"May", "MAY", nullptr},    {"June", "JUN", "Jun"},
        {"July", "JUL", "Jul"},      {"August", "AUG", "Aug"},   {"September", "SEP", "Sep"},
        {"October", "OCT", "Oct"},   {"November", "NOV", "Nov"}, {"December", "DEC", "Dec"},
    };
    for (int m = 0; m < 12; ++m) {
        for (const char* w : words[m]) {
            // May has no separate short form and leaves a null in the table; comparing a string
            // with a null pointer is undefined, hence the test of w first.
            if (w && word == w)
                return m + 1;
        }
    }
    return 0;
}

// The weekday is checked as a word only and is not held against the date, so both "Mon" and "Wed"
// pass before the same 15 January 2003.
bool IsWeekday(const std::string& word)
{
    static const char* const words[] = {"Monday",   "Mon", "Tuesday", "Tue", "Wednesday", "Wed", "Thursday",
                                        "Thu",      "Friday", "Fri",  "Saturday", "Sat", "Sunday",    "Sun"};
    for (const char* w : words) {
        if (word == w)
            return true;
    }
    return false;
}

// An element that the layout lacks keeps its default: "15 Jan 2003 10:20" leaves second at 0.
struct Fields {
    int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int ap = 0; // 0 none, 1 AM, 2 PM
};

// One token against one element of a layout: D M Y h m s cc W AP, or a
// literal ("=/" for '/', "=/|-" for either).
bool MatchToken(const std::string& pattern, const std::string& token, Fields& f)
{
    // The whole token is compared with each alternative between bars. For "=/|-" that is '/' at
    // offset 1, then '-' at offset 3; the last alternative has no bar after it, so npos takes the
    // rest and ends the search.
    if (pattern[0] == '=') {
        std::size_t at = 1;
        for (;;) {
            const std::size_t bar = pattern.find('|', at);
            if (pattern.compare(at, bar == std::string::npos ? std::string::npos : bar - at, token) == 0)
                return true;
            if (bar == std::string::npos)
                return false;
            at = bar + 1;
        }
    }
    if (pattern == "D") {
        if (!AllDigits(token, 1, 2))
            return false;
        // The field is written before its range is checked, so a failed match leaves Fields half
        // filled and the caller must discard it. The length of the month is checked later, because
        // the day may come before month and year.
        f.day = DigitsValue(token);
        return f.day >= 1 && f.day <= 31;
    }
    if (pattern == "M") {
        if (const int m = MonthOfWord(token)) {
            f.month = m;
            return true;
        }
        // Words were tried first. Nine digits is the most that surely fits an int, and the range
        // check then leaves 1 to 12, so "006" is still June.
        if (!AllDigits(token, 1, 9))
            return false;
        f.month = DigitsValue(token);
        return f.month >= 1 && f.month <= 12;
    }
    if (pattern == "Y") {
        if (!AllDigits(token, 4, 4))
            return false;
        f.year = DigitsValue(token);
        return true;
    }
    if (pattern == "h") {
        // Hours up to 23 pass here even if AM or PM follows; MatchLayout applies the limit of 12
        // once it knows.
        if (!AllDigits(token, 1, 2))
            return false;
        f.hour = DigitsValue(token);
        return f.hour <= 23;
    }
    if (pattern == "m" || pattern == "s") {
        if (!AllDigits(token, 2, 2))
            return false;
        (pattern == "m" ? f.minute : f.second) = DigitsValue(token);
        return DigitsValue(token) <= 59;
    }
    // The two digits are required but stored nowhere: "10:20:30.45" reads as 10:20:30.
    if (pattern == "cc")
        return AllDigits(token, 2, 2);
    if (pattern == "W")
        return IsWeekday(token);
    if (pattern == "AP") {
        if (token == "AM" || token == "am")
            f.ap = 1;
        else if (token == "PM" || token == "pm")
            f.ap = 2;
        else
            return false;
        return true;
    }
    return false;
}

// The month indexes the table and must be 1 to 12, which MatchToken ensures. 1900 divides by 4, so
// its February has 29 days here; 2003 gives 28.
int DaysInMonth(int month, int year)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The free-form reader's own rule: every fourth year, centuries too.
    if (month == 2 && year % 4 == 0)
        return 29;
    return days[month - 1];
}

// The counts must agree, so a layout cannot match just the start of a text. Matching fills a local
// copy, and f changes only on success.
bool MatchLayout(const std::vector<std::string>& layout, const std::vector<std::string>& tokens, Fields& f)
{
    if (layout.size() != tokens.size())
        return false;
    Fields got;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!MatchToken(layout[i], tokens[i], got))
            return false;
    }
    // The marker follows the hour in the layouts, so the shift waits until all tokens are read. 12
    // AM becomes 0, 12 PM stays 12, 1 PM becomes 13, 0 PM becomes 12, and 13 PM fails the layout.
    if (got.ap != 0) {
        if (got.hour > 12)
            return false;
        if (got.ap == 1 && got.hour == 12)
            got.hour = 0;
        else if (got.ap == 2 && got.hour < 12)
            got.hour += 12;
    }
    if (got.day > DaysInMonth(got.month, got.year))
        return false;
    f = got;
    return true;
}

using Layout = std::vector<std::string>;

// The head is taken by value, so a shared base such as hms stays unchanged for the next ending.
Layout Join(Layout head, const Layout& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The ten layouts in their order, each with its endings spelled out.
const std::vector<std::vector<Layout>>& Layouts()
{
    // Built once, on the first call. The order is part of the result, since the first match wins.
    static const std::vector<std::vector<Layout>> layouts = [] {
        const Layout hms = {"h", "=:", "m", "=:", "s"};
        const std::vector<Layout> endings12 = {{}, {"=.", "cc"}, {"= ", "AP"}, {"=.", "cc", "= ", "AP"}};
        std::vector<std::vector<Layout>> all(10);
        for (const Layout& e : endings12) {
            // Day first: "1/12/2003" is 1 December. The month-first layout all[8] sees "1/15/2003"
            // only because 15 fails as a month here.
            all[0].push_back(Join(Join({"D", "=/|-", "M", "=/|-", "Y", "= "}, hms), e));
            all[1].push_back(Join(Join({"Y", "=/|:", "M", "=/|:", "D", "= "}, hms), e));
        }
        // This stands before the month-first all[4], so "5 6, 2003 10:20:30" is 5 June and not 6
        // May.
        const Layout l3 = {"D", "= ", "M", "=, ", "Y", "= ", "h", "=:", "m"};
        all[2] = {l3, Join(l3, {"=:", "s"}), Join(l3, {"=:", "s", "= ", "AP"})};
        const Layout l4 = {"W", "=, ", "M", "= ", "D", "=, ", "Y"};
        all[3] = {l4, Join(Join(l4, {"= "}), hms), Join(Join(Join(l4, {"= "}), hms), {"= ", "AP"})};
        const Layout l5 = Join({"M", "= ", "D", "=, ", "Y", "= "}, hms);
        all[4] = {l5, Join(l5, {"= ", "AP"})};
        // The order that asctime writes. Its padded one-digit day, as in "Jan  5", fits because
        // Tokens folds the two blanks.
        all[5] = {Join(Join({"W", "= ", "M", "= ", "D", "= "}, hms), {"= ", "Y"})};
        all[6] = {{"h", "=:", "m", "= ", "M", "=/", "D", "=/", "Y"}};
        all[7] = {{"W", "=, ", "M", "= ", "D", "=, ", "Y", "= ", "=at", "= ", "h", "=:", "m", "= ", "AP"}};
        all[8] = {Join({"M", "=/", "D", "=/", "Y", "= "}, hms)};
        all[9] = {{"D", "= ", "M", "= ", "Y", "= ", "h", "=:", "m"}};
        return all;
    }();
    return layouts;
}

} // namespace

Date::Date(Document* document, const COS::ObjectPtr& object) : CommonProperties(Kind::Value, document, object)
{
    // The number is an argument that callers can observe and the tests expect, so it stays 36 even
    // when the code moves.
    if (!object->IsString())
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::Date::Date", 36);
    COS::PdfDate parsed;
    if (COS::TryParsePdfDate(object->Text, parsed)) {
        year = parsed.Year;
        month = parsed.Month;
        day = parsed.Day;
        hour = parsed.Hour;
        minute = parsed.Minute;
        second = parsed.Second;
        offsetHours = parsed.OffsetHours;
        offsetMinutes = parsed.OffsetMinutes;
        // The flag is set only where the hours cannot show the sign: true for -00'30', false for
        // -08'00', whose hours are already negative.
        offsetWest = parsed.OffsetWest && offsetHours == 0 && offsetMinutes != 0;
        return;
    }
    // The result can be ignored: on failure the fields already hold the default date.
    ParseFreeForm(object->Text);
}

bool Date::ParseFreeForm(const std::string& text)
{
    *this = Date();
    const std::vector<std::string> tokens = Tokens(text);
    if (tokens.empty())
        return false;
    for (const std::vector<Layout>& alternatives : Layouts()) {
        for (const Layout& layout : alternatives) {
            Fields f;
            if (!MatchLayout(layout, tokens, f))
                continue;
            // The casts keep the values: MatchToken allows a year of at most four digits and no
            // other field above 59. The offset stays zero from the reset, as no layout has one.
            year = static_cast<std::int16_t>(f.year);
            month = static_cast<std::uint8_t>(f.month);
            day = static_cast<std::uint8_t>(f.day);
            hour = static_cast<std::uint8_t>(f.hour);
            minute = static_cast<std::uint8_t>(f.minute);
            second = static_cast<std::uint8_t>(f.second);
            return true;
        }
    }
    return false;
}

COS::ObjectPtr Date::SaveSerialize() const
{
    COS::PdfDate d;
    d.Year = year;
    d.Month = month;
    d.Day = day;
    d.Hour = hour;
    d.Minute = minute;
    d.Second = second;
    d.OffsetHours = offsetHours;
    d.OffsetMinutes = offsetMinutes;
    d.OffsetWest = offsetWest;
    return COS::MakeStringObject(COS::FormatPdfDate(d));
}

// Looks at the prefix alone, not at the digits after it. This is narrower than the constructor,
// which also reads "20230115".
bool Date::Accepts(Document*, const COS::Object& object)
{
    const std::string& t = object.Text;
    return object.IsString() && t.size() >= 2 && (t[0] == 'D' || t[0] == 'd') && t[1] == ':';
}

} // namespace Zorvane::Folian::ADP

namespace Zorvane::Folian::DAL {

namespace {

bool GregorianLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

Date::Date()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &local))
        throw std::runtime_error("could not convert calendar time to UTC time");
    const long offset = local.tm_gmtoff;
    // An offset of -12600 seconds gives -3 hours and 30 minutes. One of -1800 gives 0 hours and 30
    // minutes, so the sign has to travel in the last argument below.
    const long hours = offset / 3600; // toward zero
    const long minutes = (offset < 0 ? -offset : offset) % 3600 / 60;
    *this = Date(static_cast<std::int16_t>(local.tm_year + 1900), static_cast<std::uint8_t>(local.tm_mon + 1),
                 static_cast<std::uint8_t>(local.tm_mday), static_cast<std::uint8_t>(local.tm_hour),
                 static_cast<std::uint8_t>(local.tm_min),
                 // A leap second reads as the last ordinary one.
                 static_cast<std::uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec), static_cast<std::int8_t>(hours),
                 static_cast<std::uint8_t>(minutes), offset < 0 && hours == 0);
}

Date::Date(std::int16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour, std::uint8_t minute,
           std::uint8_t second, std::int8_t offsetHours, std::uint8_t offsetMinutes, bool offsetWest)
{
    // These ranges come first because the month indexes the table of days below. A day of 32 fails
    // here, while 31 April passes and fails the second check.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59 ||
        offsetHours < -23 || offsetHours > 23 || offsetMinutes > 59)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Date::Date", 160);
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int length = month == 2 && GregorianLeap(year) ? 29 : days[month - 1];
    if (year < 1400 || year > 9999 || day > length)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Date::Date", 173);
    year_ = year;
    month_ = month;
    day_ = day;
    hour_ = hour;
    minute_ = minute;
    second_ = second;
    offsetHours_ = offsetHours;
    offsetMinutes_ = offsetMinutes;
    // The flag is dropped when the hours carry the sign or the offset is zero, so equal offsets
    // have one representation.
    offsetWest_ = offsetWest && offsetHours == 0 && offsetMinutes != 0;
}

Date::Date(ADP::Memory::SwapablePtr<ADP::Date> date)
{
    if (!date.IsSet())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Date::Date", 195);
    // Using the handle may itself raise, for instance when it refers to an object that is not a
    // string.
    const ADP::Date* d = date.operator->();
    year_ = d->year;
    month_ = d->month;
    day_ = d->day;
    hour_ = d->hour;
    minute_ = d->minute;
    second_ = d->second;
    offsetHours_ = d->offsetHours;
    offsetMinutes_ = d->offsetMinutes;
    offsetWest_ = d->offsetWest;
}

// Makes a new object on each conversion, so later changes to the typed date do not reach this one.
Date::operator ADP::Memory::SwapablePtr<ADP::Date>() const
{
    auto* d = new ADP::Date();
    d->year = year_;
    d->month = month_;
    d->day = day_;
    d->hour = hour_;
    d->minute = minute_;
    d->second = second_;
    d->offsetHours = offsetHours_;
    d->offsetMinutes = offsetMinutes_;
    d->offsetWest = offsetWest_;
    return ADP::Memory::SwapablePtr<ADP::Date>(d);
}

} // namespace Zorvane::Folian::DAL
