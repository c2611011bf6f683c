/*
 * Decides by hand-written scans whether a short UTF-16 text is a number, a currency amount or a
 * date. The public functions clamp the text's size to int and pass pointer and size to the
 * internal scanners, so no substring is built. An amount is the number scanner run on what stands
 * before the currency word, and the mixed test combines both answers. Numeric dates become serial
 * days through month tables, while dates with a month name are checked as two separate texts.
 * Nothing is kept between calls; the only shared data are constant tables.
 */
#include "vexel/util/text/Classifiers.h"

#include <climits>

namespace Zorvane::Vexel {
namespace {

using Quelm::WChar;

constexpr WChar kSpace = u' ';

bool IsDigit(WChar c) { return c >= u'0' && c <= u'9'; }

// U+00AD, the soft hyphen, counts as a minus. Other dashes, such as U+2013, do not, and make a
// text no number.
bool IsHyphen(WChar c) { return c == u'-' || c == 0x00AD; }

// Positions are int: a text beyond INT_MAX units is seen only up to there.
int SizeOf(const Quelm::WString& text)
{
    // The comparison is made before the cast, since a larger size would not fit the int.
    return text.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(text.size());
}

// One pass from s to last notes what was seen and where, returning 0 at once for a misplaced unit;
// the checks after the loop need the totals. Indexes stay those of the whole text, so tests such
// as k == 0 or k == 1 do not move with start.
int ClassifyNumberIn(const WChar* text, int size, bool allowTrailingMinus, int start, bool decimalComma)
{
    int s = start < 0 ? 0 : start;
    if (s == 0)
        while (s < size && text[s] == kSpace)
            ++s;
    int last = size - 1;
    while (last >= s && text[last] == kSpace)
        --last;
    if (last < s)
        return 0;

    const int n = last - s + 1;
    // A leading zero followed by digits is refused: "05" and "012" give 0. "0.5" and "01.5" pass,
    // because a point comes within the first three units.
    if (n >= 2 && text[s] == u'0' && IsDigit(text[s + 1]) && (n == 2 || IsDigit(text[s + 2])))
        return 0;

    // From here on result can only worsen from 1 to 2; the 0 answers return directly.
    int result = 1;
    bool digitSeen = false, percentSeen = false, minusSeen = false, currencySeen = false;
    bool openSeen = false, closeSeen = false, decimalSeen = false, groupSeen = false;
    bool trailingHyphen = false;
    int spaceCount = 0, digitCount = 0, decimalPos = -1, lastGroupPos = -1;
    for (int k = s; k <= last; ++k) {
        const WChar c = text[k];
        const bool digit = IsDigit(c);
        const bool hyphen = IsHyphen(c);
        const bool currency = IsCurrencySymbol(c);
        // A plus is taken only at index 0 of the whole text, so "+5" is a number and " +5" is not,
        // although its space is skipped.
        if (!(digit || hyphen || currency || c == u'%' || c == kSpace || c == u'.' || c == u',' || c == u'(' ||
              c == u')' || (c == u'+' && k == 0)))
            return 0;
        // Each hyphen overwrites this, so after the loop it tells whether the last unit is one.
        if (hyphen)
            trailingHyphen = k == last;
        if ((digit || c == u'(') && (closeSeen || percentSeen))
            return 0;
        // A sign, a currency symbol or an opening parenthesis after the
        // number has begun: only "($5)" and, when allowed, "125-".
        if ((hyphen || currency || c == u'(') && (digitSeen || openSeen) &&
            !(currency && k == 1 && openSeen) && !(allowTrailingMinus && hyphen && k == last))
            return 0;

        if (digit) {
            digitSeen = true;
            ++digitCount;
        } else if (c == u'%') {
            percentSeen = true;
        } else if (c == kSpace) {
            ++spaceCount;
        } else if (hyphen) {
            minusSeen = true;
        } else if (currency) {
            currencySeen = true;
        } else if (c == u'(') {
            openSeen = true;
        } else if (c == u')') {
            closeSeen = true;
        } else if (c == u'.') {
            // With the decimal comma, points are noted but their spacing is not checked: "1.2.3,4"
            // still gives 1.
            if (decimalComma) {
                groupSeen = true;
            } else {
                if (decimalSeen)
                    result = 2;
                decimalSeen = true;
                decimalPos = k;
            }
        } else if (c == u',') {
            if (decimalComma) {
                decimalSeen = true;
                decimalPos = k;
            } else {
                groupSeen = true;
                // The position moves on only when commas stand four apart. In "12,345,678" they
                // are at 2 and 6; in "1,2,345" the second is 2 after the first and the result
                // becomes 2.
                if (lastGroupPos == -1 || k - lastGroupPos == 4)
                    lastGroupPos = k;
                else
                    result = 2;
            }
        }
        // "- 55": a sign set apart from its digits.
        if (k > s && minusSeen && c == kSpace && spaceCount == k - s)
            result = 2;
    }

    // Spaces and group separators may not be mixed: "1 2,5" gives 0.
    if (spaceCount > 0 && groupSeen)
        return 0;
    // "$50%" gets as far as this check, since its symbol comes before the digits.
    if (percentSeen && currencySeen)
        return 0;
    // A decimal separator lifts the limit: sixteen digits in a row give 0, while
    // "123456789012345.6" gives 1.
    if (digitCount > 15 && !decimalSeen)
        return 0;
    if (digitCount == 0)
        return 0;
    if (spaceCount > 0) {
        // Spaces group the digits: at least two digits and at most three
        // per group before the decimal separator.
        if (decimalPos == 0)
            return 0;
        // Takes the units after the decimal separator off the count. In "12 345.67" that is 7 - 2
        // = 5 digits, within the 6 that one space allows.
        if (decimalPos > 0)
            digitCount = digitCount - (last - decimalPos) + s;
        if (digitCount < 2 || digitCount > 3 * (spaceCount + 1))
            return 0;
    }
    // The last group is not measured with the decimal comma, after a trailing hyphen, or without a
    // comma beyond index 0. So "1,23-" gives 1 where the trailing minus is allowed.
    if (decimalComma || trailingHyphen || lastGroupPos <= 0)
        return result;
    // The last comma group holds exactly three units before the decimal
    // point, the closing parenthesis or the end.
    const int end = closeSeen ? last : last + 1;
    // "1,234.56" has its comma at 1 and its point at 5, which is the required distance of 4.
    if (decimalSeen)
        return decimalPos - lastGroupPos == 4 ? result : 2;
    // A percent sign counts as part of the group: "1,234%" measures 6 - 1 = 5 and gives 2, while
    // "(1,234)" measures 6 - 2 = 4 and gives 1.
    return end - lastGroupPos == 4 ? result : 2;
}

bool IsCurrencyAmountIn(const WChar* text, int size)
{
    // Five units are the least, so "5 EUR" can pass and "5EUR" cannot.
    if (size <= 4)
        return false;
    const WChar* word = text + size - 3;
    if (!(word[0] == u'E' && ((word[1] == u'u' && word[2] == u'r') || (word[1] == u'U' && word[2] == u'R'))))
        return false;
    int rest = size - 3;
    while (rest > 0 && text[rest - 1] == kSpace)
        --rest;
    // Only a clean 1 is accepted. If nothing but spaces stood before the word, rest is 0 and the
    // scanner gives 0.
    return ClassifyNumberIn(text, rest, false, 0, true) == 1;
}

// February has 29 here; ParseNumericDate refuses that day itself in the other years.
constexpr int kDaysInMonth[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Days before each month in a year divisible by 4 (February has 29).
constexpr int kDaysBeforeMonth[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

// The units must already be known to be digits, as nothing is checked here. The callers pass at
// most four, so the value cannot overflow.
int ReadDecimal(const WChar* from, const WChar* to)
{
    int value = 0;
    for (; from != to; ++from)
        value = value * 10 + (*from - u'0');
    return value;
}

// The twelve English month names; no abbreviation and no other language.
struct MonthName {
    const char16_t* name;
    int size;
};
// In calendar order, which the indexes in BeginsWithMonthName rely on. Each size must match its
// name, as the comparison runs by it.
constexpr MonthName kMonths[] = {
    {u"January", 7}, {u"February", 8}, {u"March", 5}, {u"April", 5}, {u"May", 3}, {u"June", 4},
    {u"July", 4}, {u"August", 6}, {u"September", 9}, {u"October", 7}, {u"November", 8}, {u"December", 8},
};

// Tests a prefix only, so "Mayor" begins with May. The size check comes first and keeps the loop
// inside the text.
bool BeginsWith(const WChar* text, int size, const MonthName& month)
{
    if (size < month.size)
        return false;
    for (int i = 0; i < month.size; ++i)
        if (text[i] != month.name[i])
            return false;
    return true;
}

bool BeginsWithMonthName(const WChar* word, int size)
{
    // No month name is shorter than three units, and this also makes word[0] readable.
    if (size < 3)
        return false;
    switch (word[0]) {
    case u'J':
        return BeginsWith(word, size, kMonths[0]) || BeginsWith(word, size, kMonths[5]) ||
               BeginsWith(word, size, kMonths[6]);
    case u'F':
        return BeginsWith(word, size, kMonths[1]);
    case u'M':
        return BeginsWith(word, size, kMonths[2]) || BeginsWith(word, size, kMonths[4]);
    case u'A':
        return BeginsWith(word, size, kMonths[3]) || BeginsWith(word, size, kMonths[7]);
    case u'S':
        return BeginsWith(word, size, kMonths[8]);
    case u'O':
        return BeginsWith(word, size, kMonths[9]);
    case u'N':
        return BeginsWith(word, size, kMonths[10]);
    case u'D':
        return BeginsWith(word, size, kMonths[11]);
    default:
        return false;
    }
}

} // namespace

bool IsSpaceChar(Quelm::WChar c)
{
    // A wider set than the number scanner uses: there only U+0020 is a space, and a tab or
    // no-break space makes the text no number.
    switch (c) {
    case 0x0000:
    case 0x0009:
    case 0x000A:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x00A0:
        return true;
    default:
        return false;
    }
}

bool IsCurrencySymbol(Quelm::WChar c)
{
    return c == u'$' || (c >= 0x00A2 && c <= 0x00A5) || (c >= 0x20A0 && c <= 0x20B5);
}

bool IsBetween(int value, int a, int b)
{
    return a <= b ? a <= value && value <= b : b <= value && value <= a;
}

bool IsBetween(double value, double a, double b)
{
    // With a NaN among the arguments the comparisons it takes part in are false, and so is the
    // result.
    return a <= b ? a <= value && value <= b : b <= value && value <= a;
}

int ClassifyNumber(const Quelm::WString& text, bool allowTrailingMinus, int start, bool decimalComma)
{
    return ClassifyNumberIn(text.data(), SizeOf(text), allowTrailingMinus, start, decimalComma);
}

bool CheckNumberPunctuation(const Quelm::WString& text, bool allowHyphens, int start, bool decimalComma)
{
    const int size = SizeOf(text);
    if (start < 0)
        start = 0;
    if (start >= size)
        return false;
    const WChar separator = decimalComma ? u',' : u'.';
    // A hyphen with nothing but spaces after it is no sign.
    int lastNonSpace = size - 1;
    // Ends at -1 when the text holds only spaces.
    while (lastNonSpace >= 0 && text[lastNonSpace] == kSpace)
        --lastNonSpace;
    int sepPos = -1;
    for (int k = start; k < size; ++k) {
        const WChar c = text[k];
        // A sign may stand at start or one unit later, as in "-1.5" and "$-1.5", and something
        // other than spaces must follow it.
        if (IsHyphen(c) && !allowHyphens && (k > start + 1 || k >= lastNonSpace))
            return false;
        if (c == separator) {
            // A separator at start itself lets a second one through.
            if (sepPos > start)
                return false;
            sepPos = k;
        }
    }
    return sepPos >= start;
}

bool IsCurrencyAmount(const Quelm::WString& text)
{
    return IsCurrencyAmountIn(text.data(), SizeOf(text));
}

bool IsNumberOrAmount(const Quelm::WString& text, bool allowTrailingMinus, int start, bool decimalComma)
{
    // The amount test ignores start and both flags: it reads the whole text, with the decimal
    // comma.
    const int size = SizeOf(text);
    return ClassifyNumberIn(text.data(), size, allowTrailingMinus, start, decimalComma) == 1 ||
           IsCurrencyAmountIn(text.data(), size);
}

int ParseNumericDate(int length, const Quelm::WChar* text, int dateFormat)
{
    if (!text)
        return -1;
    int n = length;
    while (n > 0 && text[n - 1] == kSpace)
        --n;
    // The shortest form is "1/1/05" and the longest "12/31/2024". Six units also keep the
    // separator lookups below, which reach index 5 at most, inside the text.
    if (n < 6 || n > 10)
        return -1;
    // The separators' places are tried in this order: "12/..." before
    // "1/...", then a two-digit before a one-digit second part.
    const int p1 = text[2] == u'/' ? 2 : text[1] == u'/' ? 1 : -1;
    if (p1 < 0)
        return -1;
    const int p2 = text[p1 + 3] == u'/' ? p1 + 3 : text[p1 + 2] == u'/' ? p1 + 2 : -1;
    if (p2 < 0)
        return -1;
    const int yearSize = n - p2 - 1;
    if (yearSize < 2 || yearSize > 4)
        return -1;
    // Covers the year as well, so a third '/' is refused here, and ReadDecimal gets digits only.
    for (int k = 0; k < n; ++k)
        if (k != p1 && k != p2 && !IsDigit(text[k]))
            return -1;

    int year = ReadDecimal(text + p2 + 1, text + n);
    // Goes by value and not by the number of digits: "099" becomes 2099, while "123" stays 123 and
    // fails the range check.
    if (year <= 99)
        year += 2000;
    if (year < 1900 || year > 2099)
        return -1;
    const int first = ReadDecimal(text, text + p1);
    const int second = ReadDecimal(text + p1 + 1, text + p2);
    const int day = dateFormat == 2 ? first : second;
    const int month = dateFormat == 2 ? second : first;
    if (day < 1 || day > 31 || month < 1 || month > 12)
        return -1;
    // Within 1900 to 2099 this differs from the Gregorian rule for 1900 alone.
    const bool leap = year % 4 == 0;
    if (day > kDaysInMonth[month - 1] || (month == 2 && !leap && day > 28))
        return -1;

    // 1900 counts as a leap year, as in the spreadsheets whose serials
    // these are: every year divisible by 4 has 366 days.
    const int leapYearsBefore = (year - 1) / 4 - 1899 / 4;
    // The table is for leap years, so from March on other years take one day off. 1 March 1901 has
    // 60 - 1 = 59 days before it.
    const int daysBeforeMonth = kDaysBeforeMonth[month - 1] - (!leap && month > 2 ? 1 : 0);
    // For 2 January 2005: 105 * 365 = 38325, plus 27 leap days (501 - 474), plus 0, plus 2, gives
    // 38354.
    return (year - 1900) * 365 + leapYearsBefore + daysBeforeMonth + day;
}

bool IsDateWithMonthName(const Quelm::WString& month, const Quelm::WString& day)
{
    const int monthSize = SizeOf(month);
    const int daySize = SizeOf(day);
    if (monthSize <= 2 || daySize < 2 || daySize > 4 || day[daySize - 1] != u',')
        return false;

    // A plain decimal reader over the units before the comma: a sign,
    // then digits; whatever follows the digits is not looked at.
    const int numberEnd = daySize - 1;
    int k = 0;
    bool negative = false;
    if (day[0] == u'+' || day[0] == u'-') {
        negative = day[0] == u'-';
        ++k;
    }
    int value = 0, digits = 0;
    // At most three units stand before the comma, so the value stays below 1000.
    for (; k < numberEnd && IsDigit(day[k]); ++k, ++digits)
        value = value * 10 + (day[k] - u'0');
    if (digits == 0 || negative || value < 1 || value > 31)
        return false;

    // The word after the last space is tested. When that space ends the text, the test starts at
    // index 0 instead: "May " passes, but "Due March " does not.
    const std::size_t space = month.rfind(kSpace);
    const int wordStart = space == Quelm::WString::npos || static_cast<int>(space) == monthSize - 1
                              ? 0
                              : static_cast<int>(space) + 1;
    return BeginsWithMonthName(month.data() + wordStart, monthSize - wordStart);
}

} // namespace Zorvane::Vexel
