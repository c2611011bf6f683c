/*
 * Tests the text classifiers in two ways. Tables of named cases pin the edge of each rule with a
 * value worked out beforehand. The fixture's tests instead run a Python script that writes many
 * rows to a scratch file, then compare the classifiers' answers with the rows' expected values;
 * the last one goes the other way and hands the script a file of answers to judge. Mismatches in
 * the large runs are counted, but only the first ten are printed, and minimum row counts keep an
 * empty run from passing.
 */
#include "vexel/util/text/Classifiers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "quelm/testing/ScratchFolder.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/util/testing/Oracle.h"

namespace Zorvane::Vexel {
namespace {

using Quelm::WString;
using Testing::Wide;

TEST(Classifiers, SpaceAndCurrencyUnits)
{
    // Besides members of the sets, the table holds units just outside them: U+000B between two
    // spaces, U+00A6 after the yen, and U+20B6 after the last currency symbol.
    const struct {
        const char* name;
        char16_t unit;
        bool space;
        bool currency;
    } cases[] = {
        {"nul", 0x0000, true, false},        {"tab", 0x0009, true, false},
        {"line feed", 0x000A, true, false},  {"vertical tab", 0x000B, false, false},
        {"form feed", 0x000C, true, false},  {"carriage return", 0x000D, true, false},
        {"space", 0x0020, true, false},      {"no-break space", 0x00A0, true, false},
        {"em space", 0x2003, false, false},  {"dollar", u'$', false, true},
        {"cent", 0x00A2, false, true},       {"yen", 0x00A5, false, true},
        {"section", 0x00A6, false, false},   {"euro-currency", 0x20A0, false, true},
        {"euro", 0x20AC, false, true},       {"cedi", 0x20B5, false, true},
        {"after cedi", 0x20B6, false, false}, {"letter", u'E', false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSpaceChar(c.unit), c.space);
        EXPECT_EQ(IsCurrencySymbol(c.unit), c.currency);
    }
}

TEST(Classifiers, BetweenEitherOrderOfBounds)
{
    EXPECT_TRUE(IsBetween(5, 1, 9));
    EXPECT_TRUE(IsBetween(5, 9, 1));
    // The bounds themselves are included, whichever way round they are given.
    EXPECT_TRUE(IsBetween(1, 9, 1));
    EXPECT_FALSE(IsBetween(10, 9, 1));
    EXPECT_TRUE(IsBetween(0.5, 1.0, 0.5));
    EXPECT_FALSE(IsBetween(0.49, 1.0, 0.5));
    // NaN compares false with both bounds, so it lies between nothing.
    EXPECT_FALSE(IsBetween(std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0));
}

// The defaults are the plain call: no trailing minus, start 0, decimal point. A row spells out
// only what differs, and needs the values before it too, since they are given by position.
struct NumberCase {
    const char* name;
    const char16_t* text;
    int expected;
    bool trailingMinus = false;
    int start = 0;
    bool decimalComma = false;
};

TEST(Classifiers, ClassifyNumberCases)
{
    // Many rows come in pairs that differ in one respect, so a failing name points at a single
    // rule. "1234,567" gives 1 because only the distance after the last comma is measured, 8 - 4 =
    // 4; "1,2345" measures 5 and gives 2. "- 55" gives 2, but "- 5" gives 0, as a text with inner
    // spaces needs two digits.
    const NumberCase cases[] = {
        {"grouped with decimals", u"1,234.56", 1},
        {"group of two", u"1,23", 2},
        {"two groups", u"12,345,678", 1},
        {"single comma is measured to the end", u"1234,567", 1},
        {"group too long", u"1,2345", 2},
        {"two points", u"1.2.3", 2},
        {"sign set apart", u"- 55", 2},
        {"sign set apart, one digit", u"- 5", 0},
        {"parentheses", u"(125)", 1},
        {"parenthesised amount", u"($125)", 1},
        {"currency after digits", u"125$", 0},
        {"currency first", u"$125", 1},
        {"trailing minus allowed", u"125-", 1, true},
        {"trailing minus refused", u"125-", 0},
        {"percent", u"50%", 1},
        {"percent then currency", u"50%$", 0},
        {"space groups", u"1 234 567", 1},
        {"spaces with a group comma", u"1 2,5", 0},
        {"sixteen digits", u"1234567890123456", 0},
        {"sixteen digits and a point", u"123456789012345.6", 1},
        {"fifteen digits", u"123456789012345", 1},
        {"plus first", u"+5", 1},
        {"plus after a space", u" +5", 0},
        {"plus not at index 0", u"5+", 0},
        {"leading zero pair", u"05", 0},
        {"leading zero triple", u"012", 0},
        {"zero point five", u"0.5", 1},
        {"zero one point five", u"01.5", 1},
        {"empty", u"", 0},
        {"spaces only", u"   ", 0},
        {"decimal comma", u"1.234,56", 1, false, 0, true},
        {"decimal comma: points group anywhere", u"1.2.3,4", 1, false, 0, true},
        {"decimal comma: comma moves the decimal", u"1,2,3", 1, false, 0, true},
        {"grouped percent", u"1,234%", 2},
        {"grouped percent with decimals", u"1,234.5%", 1},
        {"parenthesised group", u"(1,234)", 1},
        {"dollar at 1 without parenthesis", u"-$5", 1},
        {"second currency", u"$5$", 0},
        {"currency at 2 after parenthesis", u"(-$5)", 0},
        {"leading spaces skipped at start 0", u"  125  ", 1},
        {"no skipping after start 0", u"x 5", 0, false, 1},
        {"start inside", u"ab125", 1, false, 2},
        {"start past the end", u"125", 0, false, 3},
        {"negative start is 0", u"125", 1, false, -4},
        {"currency at 1 of the whole text", u"x($5)", 0, false, 1},
        {"soft hyphen sign", u"\u00AD5", 1},
        {"trailing soft hyphen", u"5\u00AD", 1, true},
        {"trailing minus ends the group test", u"1,23-", 1, true},
        {"tab is not allowed", u"1\t2", 0},
        {"no digits", u"$.", 0},
        {"point only before spaces", u".5 5", 0},
        {"spaced digits with decimals", u"12 345.67", 1},
        {"too many digits per space group", u"1234 5678", 0},
        {"euro sign", u"\u20AC12,50", 1, false, 0, true},
        {"superscript two is no digit", u"1\u00B2", 0},
        {"arabic-indic digit is no digit", u"\u0661", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClassifyNumber(c.text, c.trailingMinus, c.start, c.decimalComma), c.expected);
    }
}

TEST(Classifiers, NumberPunctuationAndAmounts)
{
    // Punctuation is judged without asking whether the text is a number. In ".5.5" the first point
    // is at start itself, so the second passes; in "1.2.5" the first is at 1 and the second is
    // refused. With start 2, "1.5" shows only its "5", and no separator is found.
    const struct {
        const char* name;
        const char16_t* text;
        bool allowHyphens;
        int start;
        bool decimalComma;
        bool expected;
    } punctuation[] = {
        {"one point", u"12.5", false, 0, false, true},
        {"no point", u"125", false, 0, false, false},
        {"two points", u"1.2.5", false, 0, false, false},
        {"point at start lets a second pass", u".5.5", false, 0, false, true},
        {"comma as separator", u"12,5", false, 0, true, true},
        {"sign", u"-1.5", false, 0, false, true},
        {"sign after currency", u"$-1.5", false, 0, false, true},
        {"hyphen too late", u"1.5-", false, 0, false, false},
        {"hyphen too late, allowed", u"1.5-", true, 0, false, true},
        {"hyphen before spaces only", u"-  ", false, 0, false, false},
        {"start past the end", u"1.5", false, 3, false, false},
        {"negative start is 0", u"1.5", false, -2, false, true},
        {"separator before start", u"1.5", false, 2, false, false},
    };
    for (const auto& c : punctuation) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckNumberPunctuation(c.text, c.allowHyphens, c.start, c.decimalComma), c.expected);
    }

    // Both spellings of the word need their exact case. "5EUR" fails on its length of four, and
    // "12,50 EURO" because its last three units are "URO". "12.50 EUR" passes, since the point is
    // then a group separator whose spacing is not checked.
    const struct {
        const char16_t* text;
        bool expected;
    } amounts[] = {
        {u"12,50 EUR", true}, {u"1.250,00Eur", true}, {u"5 EUR", true},    {u"12.50 EUR", true},
        {u"EUR", false},      {u"5 eur", false},      {u"5 EUr", false},   {u"5EUR", false},
        {u"1,5   EUR", true}, {u"x5 EUR", false},     {u"12,50 EURO", false},
    };
    for (const auto& c : amounts) {
        SCOPED_TRACE(Testing::Narrow(c.text));
        EXPECT_EQ(IsCurrencyAmount(c.text), c.expected);
        // The amount is read with the decimal comma whatever the flag says.
        EXPECT_EQ(IsNumberOrAmount(c.text, false, 0, false), c.expected);
    }
    // The comma groups three digits here, so the number test alone accepts the text.
    EXPECT_TRUE(IsNumberOrAmount(u"1,234", false, 0, false));
    // A result of 2 from ClassifyNumber is not enough, and without a currency word the amount test
    // fails too.
    EXPECT_FALSE(IsNumberOrAmount(u"1,23", false, 0, false));
}

int Date(const std::u16string& text, int dateFormat)
{
    // An exact-size copy: a read beyond the length shows under the sanitizer.
    const std::vector<char16_t> units(text.begin(), text.end());
    return ParseNumericDate(static_cast<int>(units.size()), units.data(), dateFormat);
}

TEST(Classifiers, NumericDateCases)
{
    // The serials can be checked by hand. 1 February 2005 is 105 * 365 + 27 + 31 + 1 = 38384,
    // where 27 is the number of leap days before that year. "1/1/099" means 2099 and gives 199 *
    // 365 + 50 + 1 = 72686. Format values other than 2 must all give the month-first reading. The
    // refused rows cover each part out of range, wrong lengths and units that are neither digit
    // nor separator.
    const struct {
        const char* name;
        const char16_t* text;
        int dateFormat;
        int expected;
    } cases[] = {
        {"american", u"1/2/05", 1, 38354},
        {"british", u"1/2/05", 2, 38384},
        {"auto is month first", u"1/2/05", 0, 38354},
        {"iso8601 is month first", u"1/2/05", 3, 38354},
        {"not a leap year", u"2/29/2001", 1, -1},
        {"leap year", u"2/29/2000", 1, 36585},
        {"1900 counts as leap", u"2/29/1900", 1, 60},
        {"before 1900", u"12/31/1899", 1, -1},
        {"three-digit year above 99", u"1/1/123", 1, -1},
        {"three-digit year below 100", u"1/1/099", 1, 72686},
        {"hyphens", u"1-1-2005", 1, -1},
        {"trailing spaces", u"01/01/1900   ", 1, 1},
        {"first day", u"01/01/1900 ", 1, 1},
        {"first of March 1900", u"3/1/1900", 1, 61},
        {"first of 1901", u"1/1/1901", 1, 367},
        {"last day", u"12/31/2099", 1, 73050},
        {"after 2099", u"1/1/2100", 1, -1},
        {"length 5", u"1/1/5", 1, -1},
        {"length 11", u"001/01/2005", 1, -1},
        {"day 31 of April", u"4/31/2001", 1, -1},
        {"day 31 of April, british", u"31/4/2001", 2, -1},
        {"month 13", u"13/1/2001", 1, -1},
        {"month 0", u"0/1/2001", 1, -1},
        {"day 0", u"1/0/2001", 1, -1},
        {"day 32", u"1/32/2001", 1, -1},
        {"year of one digit", u"11/11/5", 1, -1},
        {"year of five digits", u"1/1/20050", 1, -1},
        {"letter", u"1/1/2oo5", 1, -1},
        {"no separator", u"01012005", 1, -1},
        {"leading space", u" 1/1/2005", 1, -1},
        {"sign", u"+1/1/2005", 1, -1},
        {"three separators", u"1/1/1/05", 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Date(c.text, c.dateFormat), c.expected);
    }
    // Lengths of 0 and below fall under the six-unit minimum, so the text is not read.
    EXPECT_EQ(ParseNumericDate(0, u"", 1), -1);
    EXPECT_EQ(ParseNumericDate(-3, u"1/1/2005", 1), -1);
    // The pointer is tested before the trailing spaces are trimmed, which would read through it.
    EXPECT_EQ(ParseNumericDate(8, nullptr, 1), -1);
    // Only the length counts: what follows is not read.
    EXPECT_EQ(ParseNumericDate(8, u"1/1/2005/7", 1), 38353);
}

TEST(Classifiers, DateWithMonthNameCases)
{
    // The month must be a full name in exact case, but may have letters after it: "Mayor" passes
    // and "Sept" does not. "MayDay x" fails because only its last word, "x", is tested. On the day
    // side "5x," passes, as reading stops after the digits, while "0005," is one unit too long.
    const struct {
        const char16_t* month;
        const char16_t* day;
        bool expected;
    } cases[] = {
        {u"Due March", u"3,", true},   {u"March", u"31,", true},   {u"March", u"32,", false},
        {u"Mar", u"3,", false},        {u"march", u"3,", false},   {u"Mayor", u"5,", true},
        {u"May", u"5", false},         {u"May", u"0005,", false},  {u"May", u"5x,", true},
        {u"May", u"+5,", true},        {u"May", u"-5,", false},    {u"May", u"0,", false},
        {u"May", u"05,", true},        {u"May", u"x5,", false},    {u"May", u",", false},
        {u"May ", u"5,", true},       {u"Due  May", u"5,", true}, {u"MayDay x", u"5,", false},
        {u"in December", u"1,", true}, {u"Ma", u"5,", false},      {u"Sept", u"5,", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Testing::Narrow(c.month) + " / " + Testing::Narrow(c.day));
        EXPECT_EQ(IsDateWithMonthName(c.month, c.day), c.expected);
    }
}

// Gives each test a scratch folder of its own, as GoogleTest builds a new fixture object for every
// test. Path names a file in that folder, and Oracle runs the script and walks the rows it wrote.
class ClassifiersOracle : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the bodies may rely on the folder.
    void SetUp() override { ASSERT_TRUE(scratch_.Valid()); }
    std::string Path(const char* name) const { return scratch_.Path(name); }

    // Runs the oracle and walks the rows of its file, failing on too few
    // rows so that a missing interpreter cannot pass.
    template <typename F>
    void Oracle(const std::string& arguments, const char* file, std::size_t atLeast, F&& f)
    {
        std::string printed;
        // The script's output is shown when its exit status is not 0. ASSERT leaves only this
        // helper: the test is marked failed, but its body goes on after the call.
        ASSERT_EQ(Testing::RunOracle("vexel/util/testing/classifiers_oracle.py", arguments, &printed), 0)
            << printed;
        // A file that cannot be opened yields 0 rows and so fails this check as well.
        EXPECT_GE(Testing::ForEachRow(Path(file), f), atLeast);
    }

private:
    Quelm::Testing::ScratchFolder scratch_;
};

TEST_F(ClassifiersOracle, NumbersThatPythonFormatsAreNumbers)
{
    // The lambda captures this by reference, and the total is checked after the walk.
    int failures = 0;
    Oracle("numbers 100000 20261216 " + Path("numbers.txt"), "numbers.txt", 100000, [&](const auto& row) {
        // Inside the lambda a failed ASSERT ends this row only; the walk goes on with the next
        // one, and the test still fails.
        ASSERT_EQ(row.size(), 2u);
        // The first field is the decimal comma flag and the second the text.
        const bool comma = row[0] == "1";
        // The counter is raised only on a mismatch, because && stops before it otherwise. From the
        // eleventh on mismatches are still counted but not printed.
        if (ClassifyNumber(Wide(row[1]), false, 0, comma) != 1 && ++failures <= 10)
            ADD_FAILURE() << "'" << row[1] << "' (decimal comma " << comma << ") is not a number";
    });
    EXPECT_EQ(failures, 0);
}

TEST_F(ClassifiersOracle, RandomTextsAgreeWithTheRules)
{
    int failures = 0;
    Oracle("random 1000000 20261216 " + Path("random.txt"), "random.txt", 1000000, [&](const auto& row) {
        // The fields are start, trailing, comma, the three expected answers and the text. Rows are
        // split at tabs, so a text with a tab in it would give more than seven fields and fail
        // here.
        ASSERT_EQ(row.size(), 7u);
        const int start = std::stoi(row[0]);
        const bool trailing = row[1] == "1", comma = row[2] == "1";
        const WString text = Wide(row[6]);
        const int number = ClassifyNumber(text, trailing, start, comma);
        // The trailing-minus flag of the row also serves as allowHyphens, so one column drives
        // both functions.
        const bool punctuation = CheckNumberPunctuation(text, trailing, start, comma);
        const bool amount = IsCurrencyAmount(text);
        // The three answers are compared together, so a row counts as one failure however many of
        // them differ.
        if ((number != std::stoi(row[3]) || punctuation != (row[4] == "1") || amount != (row[5] == "1")) &&
            ++failures <= 10)
            ADD_FAILURE() << "'" << row[6] << "' start " << start << " trailing " << trailing << " comma " << comma
                          << ": ours " << number << punctuation << amount << ", rules " << row[3] << row[4]
                          << row[5];
    });
    EXPECT_EQ(failures, 0);
}

TEST_F(ClassifiersOracle, EveryDayInEveryFormAgreesWithDatetime)
{
    // parsed counts the texts tried and i the rows, which are days. Both also pick the variants
    // below, so the run is the same each time.
    int failures = 0, parsed = 0;
    std::size_t i = 0;
    const char* spaces[] = {"", " ", "  "};
    // Gives the ways to write a day or month: 5 becomes "5" and "05", while 12 has just one form.
    const auto forms = [](int value) {
        char padded[8];
        std::snprintf(padded, sizeof padded, "%02d", value);
        std::vector<std::string> out = {std::to_string(value)};
        if (value < 10)
            out.push_back(padded);
        return out;
    };
    Oracle("dates " + Path("dates.txt"), "dates.txt", 73050, [&](const auto& row) {
        int year = 0, month = 0, day = 0, serial = 0;
        // The four values share one field, separated by spaces, so the row is not split into
        // columns by ForEachRow.
        ASSERT_EQ(std::sscanf(row[0].c_str(), "%d %d %d %d", &year, &month, &day, &serial), 4);
        std::vector<std::string> years = {std::to_string(year)};
        // Short years mean 2000 to 2099, so earlier years are tried in full only. 2005 is written
        // as "2005", "05" and "005". Thus 5 March 2005 makes 3 * 2 * 2 * 2 = 24 texts: years,
        // months, days and the two orders.
        if (year >= 2000) {
            char two[8];
            std::snprintf(two, sizeof two, "%02d", year % 100);
            years.push_back(two);
            years.push_back(std::string("0") + two);
        }
        for (const std::string& y : years)
            for (const std::string& m : forms(month))
                for (const std::string& d : forms(day))
                    for (int british = 0; british < 2; ++british) {
                        // The number of trailing spaces, 0 to 2, changes from one text to the
                        // next, because parsed grows by one each time.
                        const std::string text = (british ? d + "/" + m : m + "/" + d) + "/" + y +
                                                 spaces[(i + parsed) % 3];
                        // Month-first texts go through the formats other than 2: with i % 4 at 0,
                        // 1, 2, 3 the format is 0, 1, 3, 1.
                        const int format = british ? 2 : static_cast<int>(i % 4 == 2 ? 3 : i % 2);
                        ++parsed;
                        const int got = Date(WString(text.begin(), text.end()), format);
                        if (got != serial && ++failures <= 10)
                            ADD_FAILURE() << "'" << text << "' format " << format << ": " << got << ", datetime "
                                          << serial;
                    }
        // Not reached when a row's ASSERT fails, so a malformed row also shows up in the count
        // below.
        ++i;
    });
    // 200 years of days and 29 February 1900.
    EXPECT_EQ(i, 73050u);
    EXPECT_EQ(failures, 0);
    // Guards the loops over the forms: with a single form per day and order there would be only
    // 146100 texts.
    EXPECT_GT(parsed, 600000);
}

TEST_F(ClassifiersOracle, MonthAndDayPairsAgreeWithCalendar)
{
    int failures = 0, dates = 0;
    Oracle("months 200000 20261216 " + Path("months.txt"), "months.txt", 200000, [&](const auto& row) {
        // The expected answer comes first, then the month text and the day text.
        ASSERT_EQ(row.size(), 3u);
        const bool expected = row[0] == "1";
        // Adds 1 for a row that is expected to be a date.
        dates += expected;
        if (IsDateWithMonthName(Wide(row[1]), Wide(row[2])) != expected && ++failures <= 10)
            ADD_FAILURE() << "('" << row[1] << "', '" << row[2] << "'): Python says " << expected;
    });
    EXPECT_EQ(failures, 0);
    EXPECT_GT(dates, 10000); // the pairs hold dates, not only refusals
}

TEST_F(ClassifiersOracle, AllUnitsAgainstTheSpaceAndCurrencySets)
{
    {
        // The inner block closes the file, and so writes it out in full, before the script is
        // started to read it.
        std::ofstream out(Path("ours.txt"));
        // The counter is wider than 16 bits on purpose: a char16_t would wrap to 0 and the loop
        // would not end. Each unit gets one line of two flags, space then currency, and the line's
        // place tells which unit it is.
        for (unsigned u = 0; u < 0x10000; ++u)
            out << (IsSpaceChar(static_cast<char16_t>(u)) ? '1' : '0')
                << (IsCurrencySymbol(static_cast<char16_t>(u)) ? '1' : '0') << "\n";
    }
    std::string printed;
    ASSERT_EQ(Testing::RunOracle("vexel/util/testing/classifiers_oracle.py",
                                 "units " + Path("bad.txt") + " " + Path("ours.txt"), &printed),
              0);
    std::ifstream in(Path("bad.txt"));
    // If bad.txt cannot be opened, the value stays -1 and the check below fails.
    int bad = -1;
    in >> bad;
    EXPECT_EQ(bad, 0) << printed;
    // Where the currency set and Unicode's Sc part: printed for the record.
    std::printf("%s", printed.c_str());
    // Shows that the comparison with Sc was really made and reported, which a count of 0 alone
    // would not.
    EXPECT_NE(printed.find("differs from Sc"), std::string::npos);
}

} // namespace
} // namespace Zorvane::Vexel
