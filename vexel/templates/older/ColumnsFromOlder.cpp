// The column records read from the 7.0 layouts and carried over from the
// 8.0 and 9.0 records.
#include <algorithm>

#include "quelm/Numbers.h"
#include "vexel/templates/RecordReading.h"
#include "vexel/templates/columns/TableStructure.h"
#include "vexel/templates/older/G8Records.h"
#include "vexel/templates/older/G9Records.h"

namespace Zorvane::Vexel {

namespace {

const char* const kAssignLine = "Zorvane::Vexel::VertLine::operator =";
const char* const kAssignTS = "Zorvane::Vexel::TableStructure::operator =";

// Words are the runs between U+0020 characters; nothing else separates.
std::vector<Quelm::WString> SpaceWords(const Quelm::WString& text)
{
    std::vector<Quelm::WString> words;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u' ') {
            ++i;
            continue;
        }
        // find gives npos when no space follows, and min turns that into the end of the text, so
        // the last word is kept. "x  @ - D" gives the four words x, @, - and D.
        const std::size_t end = std::min(text.find(u' ', i), text.size());
        words.push_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

// Checks the code before the cast, since a negative mode would turn into a large unsigned number.
// Both conversions below pass their modes through here.
std::uint32_t HLsMode(std::int32_t mode)
{
    if (mode < 0 || mode > 2)
        Raise(inconsistency, kAssignTS, 820, ToWString(mode));
    return static_cast<std::uint32_t>(mode);
}

} // namespace

// The 8.0 record has neither a name nor a default value, so Reset leaves both empty. The position
// is stored before the type is checked, so a refused type leaves the new X1 with type auto.
VertLine& VertLine::operator=(const G8::VertLine& older)
{
    Reset();
    X1_ = static_cast<double>(older.Pos);
    if (older.ColumnType < 0 || older.ColumnType > 2)
        Raise(inconsistency, kAssignLine, 150, ToWString(older.ColumnType));
    Type_ = static_cast<ColumnType>(older.ColumnType);
    return *this;
}

VertLine& VertLine::operator=(const G9::VertLine& older)
{
    Reset();
    X1_ = older.Pos;
    if (older.ColumnType < 1 || older.ColumnType > 3)
        Raise(inconsistency, kAssignLine, 165, ToWString(older.ColumnType));
    // The 9.0 codes start at 1, one above ColumnType: 3 becomes 2, Skipped.
    Type_ = static_cast<ColumnType>(older.ColumnType - 1);
    Name_ = older.ColumnName;
    return *this;
}

void StrToArr(const Quelm::WString& text, std::vector<std::int32_t>& numbers)
{
    numbers.clear();
    for (const Quelm::WString& word : SpaceWords(text)) {
        std::int32_t n = 0;
        // A tab is not a separator, so 1, a tab and 2 form one word that is refused here. Numbers
        // read before a bad word stay in the vector.
        if (!Quelm::Str2Int(word, nullptr, 10, n))
            Raise(wrongFormat, "Zorvane::Vexel::StrToArr", 700);
        numbers.push_back(n);
    }
}

void TableStructure::Load_7_0_CL(const Property& element)
{
    Load_7_0(element, "Zorvane::Vexel::TableStructure::Load_7_0_CL");
}

void TableStructure::Load_7_0_Server(const Property& element)
{
    Load_7_0(element, "Zorvane::Vexel::TableStructure::Load_7_0_Server");
}

// The caller passes its own name as function, so errors raised here name the entry point that was
// used. Without aVLines the structure stays as Reset left it.
void TableStructure::Load_7_0(const Property& element, const char* function)
{
    Reset();
    if (!element.HasSub(u"aVLines"))
        return;
    std::vector<std::int32_t> positions;
    StrToArr(element.GetSub(u"aVLines").Value, positions);
    // Also keeps front() below from being called on an empty vector.
    if (positions.empty())
        Raise(wrongFormat, function, 740);
    for (const std::int32_t x : positions) {
        VertLines_.emplace_back();
        VertLines_.back().SetX1(static_cast<double>(x));
    }
    // The types are given out by sorted place, not by the order in the text. Positions "10 0 25"
    // with types "x  @ - D" make 0 auto, 10 text and 25 skipped.
    std::stable_sort(VertLines_.begin(), VertLines_.end(), VertLineOrder);
    for (std::size_t i = 1; i < VertLines_.size(); ++i) {
        if (VertLines_[i - 1].GetX1() == VertLines_[i].GetX1())
            Raise(wrongFormat, function, 748, ToWString(VertLines_[i].GetX1()));
    }
    if (element.HasSub(u"aVLineTypes")) {
        const std::vector<Quelm::WString> words = SpaceWords(element.GetSub(u"aVLineTypes").Value);
        // Surplus words are passed over, as D is in that example; too few are refused.
        if (words.size() < VertLines_.size())
            Raise(wrongFormat, function, 754, ToWString(static_cast<unsigned long long>(words.size())));
        for (std::size_t i = 0; i < VertLines_.size(); ++i) {
            const Quelm::WString& w = words[i];
            VertLines_[i].SetType(w == u"@" ? 1 : w == u"-" ? 2 : 0);
        }
    }
    if (VertLines_.front().GetX1() != 0.0)
        Raise(wrongFormat, function, 762);
}

TableStructure& TableStructure::operator=(const G8::Section& older)
{
    Reset();
    VertLines_.resize(older.VertLines.size());
    for (std::size_t i = 0; i < older.VertLines.size(); ++i)
        VertLines_[i] = older.VertLines[i];
    HLsCalcParams_.SetMode(HLsMode(older.HorLinesCalcMode));
    HLsCalcParams_.SetKeyColNo(older.HorLinesCalcKeyColumn);
    // The 8.0 reader does not check the sign of the shift, so a value such as -1 is first refused
    // here by SetShift.
    HLsCalcParams_.SetShift(static_cast<double>(older.HorLinesShift));
    return *this;
}

TableStructure& TableStructure::operator=(const G9::TableStructure& older)
{
    Reset();
    Name_ = older.Name;
    VertLines_.resize(older.VertLines.size());
    for (std::size_t i = 0; i < older.VertLines.size(); ++i)
        VertLines_[i] = older.VertLines[i];
    HLsCalcParams_.SetMode(HLsMode(older.HorLinesCalcMode));
    HLsCalcParams_.SetKeyColNo(older.HorLinesCalcKeyColumn);
    HLsCalcParams_.SetShift(older.HorLinesShift);
    return *this;
}

} // namespace Zorvane::Vexel
