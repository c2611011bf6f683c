/*
 * Tests a cropped page band for text items, text positions, vertical gaps, ruled lines and column
 * counts. CreateContentSensors measures a sample and stores what it finds as candidates; GetValue
 * later measures other data in the same way and compares, so both sides must keep using the same
 * helpers. SaveState and Load form a second pair: they must handle the same fields in the same
 * order, with an empty field standing for a default. The gap list is computed once per cropped
 * sample and shared by the sensors that ask for it.
 */
#include "vexel/ml/table/ContentSensors.h"

#include <algorithm>
#include <cmath>

#include "quelm/Format.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/props/PropConversions.h"

namespace Zorvane::Vexel::ML {

namespace {

using TextItem = Matcher::ContentData::Text;
using Interval = std::pair<double, double>;

// Throws std::bad_cast when the data is not a cropped sample, so these sensors cannot be run on
// other matchers' data.
const YMatcher::CroppedData& AsCropped(const Matcher::Data& data)
{
    return dynamic_cast<const YMatcher::CroppedData&>(data);
}

// Any kind other than chars or word falls through to the sentences.
const std::vector<TextItem>& ListOf(const Matcher::ContentData& data, YMatcher::SensorType kind)
{
    return kind == YMatcher::chars ? data.Chars : kind == YMatcher::word ? data.Words : data.Sentences;
}

// The tolerance for y values. The limit itself is outside: 10 and 12.4 are near, 10 and 12.5 are
// not, and a NaN is near nothing.
bool Near(double a, double b) { return std::fabs(a - b) < 2.5; }

// Call it after Sensor::Load, when only the sensor's own fields should be left. The count must fit
// exactly, so a missing field and an extra one both raise; the error carries the number found.
void CheckCount(ColonList& fields, std::size_t count, const char* function, int line)
{
    if (fields.Left() != count)
        Raise(wrongFormat, function, line, ToWString(static_cast<unsigned long long>(fields.Left())));
}

// An empty string stands for the default unless full is set. The default passed here must equal
// the one Load gives to TakeBool, or a shortened field would read back as the opposite value.
Quelm::WString BoolField(bool value, bool byDefault, bool full)
{
    if (value == byDefault && !full)
        return {};
    return value ? u"true" : u"false";
}

// Colours are written as signed integers, so 0xFFFF0000 becomes -65536, and TakeColor casts back
// to the same bits. Only 0xFF000000 may be left empty, because that is the default TakeColor
// supplies.
Quelm::WString ColorField(std::uint32_t color, bool full)
{
    if (color == 0xFF000000u && !full)
        return {};
    return ToWString(static_cast<int>(color));
}

Quelm::WString CountField(std::uint32_t count, bool full)
{
    if (count == 0 && !full)
        return {};
    return ToPropStr(count);
}

std::uint32_t TakeColor(ColonList& fields)
{
    return static_cast<std::uint32_t>(fields.TakeInt(static_cast<std::int32_t>(0xFF000000u)));
}

// The property tree's reader, which the gap sensor's entries go through.
double TakePropDouble(ColonList& fields)
{
    const Quelm::WString& f = fields.Take();
    double value = 0;
    // An empty field reads as 0 without going through the parser.
    if (!f.empty())
        StrToProp(f, value);
    return value;
}

// Axis-aligned bounds, with x1 <= x2 and y1 <= y2 as MidBox fills them.
struct Box {
    double x1, y1, x2, y2;
};

// Bounds of the midpoints of the item's four edges, not of its corners. For an upright item the
// two are the same. For a tilted one this box is smaller: corners (0,5), (5,0), (10,5) and (5,10)
// give 2.5 to 7.5 both ways instead of 0 to 10.
Box MidBox(const TextItem& t)
{
    const PagePoint br = t.BottomRight();
    const PagePoint m[4] = {{(t.TopLeft.x + t.BottomLeft.x) / 2, (t.TopLeft.y + t.BottomLeft.y) / 2},
                            {(t.TopLeft.x + t.TopRight.x) / 2, (t.TopLeft.y + t.TopRight.y) / 2},
                            {(t.BottomLeft.x + br.x) / 2, (t.BottomLeft.y + br.y) / 2},
                            {(t.TopRight.x + br.x) / 2, (t.TopRight.y + br.y) / 2}};
    Box b{m[0].x, m[0].y, m[0].x, m[0].y};
    for (const PagePoint& p : m) {
        b.x1 = std::min(b.x1, p.x);
        b.y1 = std::min(b.y1, p.y);
        b.x2 = std::max(b.x2, p.x);
        b.y2 = std::max(b.y2, p.y);
    }
    return b;
}

// Share of an item's height added to its right end when columns are counted, so a height of 28
// adds 2.
constexpr double kOneFourteenth = 1.0 / 14;

} // namespace

const std::vector<std::pair<double, double>>& YMatcher::CroppedData::Gaps() const
{
    // Computed on the first call and kept. The text lists must be complete before that, since
    // later changes to them do not reach the stored gaps. The flag is separate from the list
    // because a sample without gaps has an empty but valid result.
    if (!gapsMade_) {
        gaps_ = MakeGaps(*this);
        gapsMade_ = true;
    }
    return gaps_;
}

// Finds the vertical spaces between blocks of text as pairs of edge and signed size. All three
// lists count, vector graphics do not. At y >= 0 a gap starts at the end of the block before it:
// blocks 10-20 and 30-40 give (20, 10). At y <= 0 it is measured the other way: blocks -40 to -30
// and -20 to -10 give (-20, -10).
std::vector<std::pair<double, double>> MakeGaps(const Matcher::ContentData& data)
{
    std::vector<Interval> in;
    in.reserve(data.Chars.size() + data.Words.size() + data.Sentences.size());
    for (const auto* list : {&data.Chars, &data.Words, &data.Sentences}) {
        for (const TextItem& t : *list)
            in.emplace_back(t.TopLeft.y, t.BottomRight().y);
    }
    // The merge below looks only at the last block, which works only when the intervals come in
    // order of their start.
    std::stable_sort(in.begin(), in.end(), [](const Interval& a, const Interval& b) { return a.first < b.first; });
    std::vector<Interval> merged;
    for (const Interval& next : in) {
        // Touching intervals merge as well, so 10-20 and 20-30 become one block and no gap of size
        // 0 appears. The max keeps a long block whole when a shorter one lies inside it: 10-40
        // followed by 15-20 still ends at 40.
        if (!merged.empty() && !(merged.back().second < next.first))
            merged.back().second = std::max(merged.back().second, next.second);
        else
            merged.push_back(next);
    }
    std::vector<std::pair<double, double>> gaps;
    for (std::size_t k = 0; k < merged.size(); ++k) {
        // Both conditions can hold for the same space. Blocks -20 to -10 and 10 to 20 lie on
        // either side of zero and give two pairs, (10, -20) and (-10, 20), one seen from each
        // side.
        if (k > 0 && merged[k].first >= 0)
            gaps.emplace_back(merged[k - 1].second, merged[k].first - merged[k - 1].second);
        if (k + 1 < merged.size() && merged[k].second <= 0)
            gaps.emplace_back(merged[k + 1].first, merged[k].second - merged[k + 1].first);
    }
    // The two directions are added in mixed order, so the pairs are sorted again by edge.
    std::stable_sort(gaps.begin(), gaps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return gaps;
}

// Takes its own copy because it widens and erases entries. The result depends on the input order:
// 0-10, 5-15, 12-20 first becomes 0-15 and 12-20, then the outer loop moves on, and the count is
// 2. Stored counts and later ones both come from here, so a change in the merging would make saved
// sensors disagree with new measurements.
std::uint32_t CountIntervals(std::vector<std::pair<double, double>> v)
{
    for (std::size_t i = 0; i < v.size(); ++i) {
        for (std::size_t j = i + 1; j < v.size(); ++j) {
            // Closed intervals: two that share just an end point overlap.
            if (v[i].first <= v[j].second && v[j].first <= v[i].second) {
                v[i].first = std::min(v[i].first, v[j].first);
                v[i].second = std::max(v[i].second, v[j].second);
                v.erase(v.begin() + static_cast<std::ptrdiff_t>(j));
                // Ends the search for this i after one merge. The erase has also moved the later
                // entries down, so j no longer names the one just tested.
                break;
            }
        }
    }
    return static_cast<std::uint32_t>(v.size());
}

// Counts the separate x ranges of the sentences that lie at height y. Tilted sentences take part
// through their midpoint box.
std::uint32_t CountColumns(const Matcher::ContentData& data, double y)
{
    std::vector<Interval> v;
    for (const TextItem& t : data.Sentences) {
        const Box b = MidBox(t);
        // The band reaches 2.5 beyond the box on both sides, limits included. The right end grows
        // by a fourteenth of the height to bridge small spaces: at height 28, 0-50 becomes 0-52
        // and joins a sentence starting at 51.
        if (b.y1 - 2.5 <= y && y <= b.y2 + 2.5)
            v.emplace_back(b.x1, b.x2 + (b.y2 - b.y1) * kOneFourteenth);
    }
    return CountIntervals(std::move(v));
}

// Like CountColumns, but a sentence is placed by its origin's y instead of its box, and only those
// with a level top edge count. A distance of exactly 2.5 is still inside here, unlike in Near.
std::uint32_t CountLineColumns(const Matcher::ContentData& data, double y)
{
    std::vector<Interval> v;
    for (const TextItem& t : data.Sentences) {
        if (t.TopLeft.y == t.TopRight.y && t.Origin.y - 2.5 <= y && y <= t.Origin.y + 2.5)
            v.emplace_back(t.TopLeft.x, t.TopRight.x + (t.BottomLeft.y - t.TopLeft.y) * kOneFourteenth);
    }
    return CountIntervals(std::move(v));
}

// ---- text items

namespace {
// These strings are also the keys CreateContentSensor looks up, so a change in one place must be
// made in the other.
const char16_t* TextName(YMatcher::SensorType kind)
{
    return kind == YMatcher::chars ? u"Content.Chars" : kind == YMatcher::word ? u"Content.Word" : u"Content.Sentence";
}
} // namespace

template <YMatcher::SensorType Kind>
ContentTextSensor<Kind>::ContentTextSensor() : TextSensor(TextName(Kind))
{
}

template <YMatcher::SensorType Kind>
ContentTextSensor<Kind>::ContentTextSensor(const Quelm::WString& text, PagePoint origin, PagePoint end)
    : TextSensor(TextName(Kind), text, origin, end)
{
}

// Gives 1.0 at the first item with the same digest, the same x at both ends and a y within
// tolerance at both ends. Checking the end as well as the origin separates equal texts set at
// different widths.
template <YMatcher::SensorType Kind>
double ContentTextSensor<Kind>::GetValue(const Matcher::Data& data) const
{
    for (const TextItem& t : ListOf(AsCropped(data), Kind)) {
        if (t.Digest != Text || t.Origin.x != Origin.x || !Near(t.Origin.y, Origin.y))
            continue;
        const PagePoint end = t.End();
        if (end.x == End.x && Near(end.y, End.y))
            return 1.0;
    }
    return 0.0;
}

template <YMatcher::SensorType Kind>
bool ContentTextSensor<Kind>::IsEqual(const Sensor& other) const
{
    // Relies on the base comparison to turn away other classes. The cast is there only for its
    // check: a different class that got this far would throw std::bad_cast, not give false.
    return TextSensor::IsEqual(other) && (static_cast<void>(dynamic_cast<const ContentTextSensor&>(other)), true);
}

// Needed because the template's bodies are in this .cpp; other units link against these three
// kinds.
template class ContentTextSensor<YMatcher::chars>;
template class ContentTextSensor<YMatcher::word>;
template class ContentTextSensor<YMatcher::sentence>;

// ---- text positions

double TextInfoSensor::GetValue(const Matcher::Data& data) const
{
    // Only positions are compared, never the text, so any item of the Chars list that starts or
    // ends at the point will do.
    for (const TextItem& t : AsCropped(data).Chars) {
        if (NumbersOnly && !t.IsNumber)
            continue;
        const PagePoint p = AtOrigin ? t.Origin : t.End();
        if (p.x == Point.x && Near(p.y, Point.y))
            return 1.0;
    }
    return 0.0;
}

void TextInfoSensor::Load(ColonList& fields)
{
    Sensor::Load(fields);
    // The four fields must be read in the order SaveState pushes them, since they carry no labels.
    CheckCount(fields, 4, "Zorvane::Vexel::ML::TextInfoSensor::Load", 341);
    Point.x = fields.TakeDouble();
    Point.y = fields.TakeDouble();
    AtOrigin = fields.TakeBool(true);
    NumbersOnly = fields.TakeBool(false);
}

void TextInfoSensor::SaveState(bool full, std::vector<Quelm::WString>& out) const
{
    Sensor::SaveState(full, out);
    // A default may be written as an empty string but is still pushed, so the field count stays at
    // the four that Load demands.
    out.push_back(DoubleField(Point.x, full));
    out.push_back(DoubleField(Point.y, full));
    out.push_back(BoolField(AtOrigin, true, full));
    out.push_back(BoolField(NumbersOnly, false, full));
}

bool TextInfoSensor::IsEqual(const Sensor& other) const
{
    if (!Sensor::IsEqual(other))
        return false;
    const auto& o = dynamic_cast<const TextInfoSensor&>(other);
    return o.Point == Point && o.AtOrigin == AtOrigin && o.NumbersOnly == NumbersOnly;
}

// ---- gaps

double GapSensor::GetValue(const Matcher::Data& data) const
{
    for (const auto& [edge, size] : AsCropped(data).Gaps()) {
        // The edge must match exactly, without the tolerance used for text positions.
        if (edge != Edge)
            continue;
        // The gap may be larger than the stored one but must point the same way: a stored 10
        // accepts 12 and refuses 8, a stored -10 accepts -12 and refuses -8. A stored size of 0
        // matches nothing.
        if ((size > 0 && GapSize > 0 && size >= GapSize) || (size < 0 && GapSize < 0 && size <= GapSize))
            return 1.0;
    }
    return 0.0;
}

void GapSensor::Load(ColonList& fields)
{
    Sensor::Load(fields);
    CheckCount(fields, 2, "Zorvane::Vexel::ML::GapSensor::Load", 504);
    Edge = TakePropDouble(fields);
    GapSize = TakePropDouble(fields);
}

void GapSensor::SaveState(bool full, std::vector<Quelm::WString>& out) const
{
    Sensor::SaveState(full, out);
    out.push_back(DoubleField(Edge, full));
    out.push_back(DoubleField(GapSize, full));
}

bool GapSensor::IsEqual(const Sensor& other) const
{
    if (!Sensor::IsEqual(other))
        return false;
    const auto& o = dynamic_cast<const GapSensor&>(other);
    return o.Edge == Edge && o.GapSize == GapSize;
}

// ---- lines

double TrivialVGLineHSensor::GetValue(const Matcher::Data& data) const
{
    // The walk ends at the first item of another colour or width.
    for (const auto& vg : AsCropped(data).TrivialVGs) {
        if (vg.Color != Color || vg.LineWidth != LineWidth)
            return 0.0;
        for (const auto& s : vg.Segments) {
            // Only exactly level segments count; their x range plays no part.
            if (s.y0 == s.y1 && Near(s.y0, Y))
                return 1.0;
        }
    }
    return 0.0;
}

void TrivialVGLineHSensor::Load(ColonList& fields)
{
    Sensor::Load(fields);
    CheckCount(fields, 3, "Zorvane::Vexel::ML::TrivialVGLineHSensor::Load", 765);
    // Same order as in SaveState: height, colour, width.
    Y = fields.TakeDouble();
    Color = TakeColor(fields);
    LineWidth = fields.TakeDouble();
}

void TrivialVGLineHSensor::SaveState(bool full, std::vector<Quelm::WString>& out) const
{
    Sensor::SaveState(full, out);
    out.push_back(DoubleField(Y, full));
    out.push_back(ColorField(Color, full));
    out.push_back(DoubleField(LineWidth, full));
}

bool TrivialVGLineHSensor::IsEqual(const Sensor& other) const
{
    if (!Sensor::IsEqual(other))
        return false;
    const auto& o = dynamic_cast<const TrivialVGLineHSensor&>(other);
    return o.Y == Y && o.Color == Color && o.LineWidth == LineWidth;
}

double TrivialVGVectorVSensor::GetValue(const Matcher::Data& data) const
{
    for (const auto& vg : AsCropped(data).TrivialVGs) {
        if (vg.Color != Color || vg.LineWidth != LineWidth)
            return 0.0;
        for (const auto& s : vg.Segments) {
            // Passes only exactly vertical segments longer than 5 at exactly the stored x; a
            // length of exactly 5 is skipped.
            if (s.x0 != s.x1 || !(std::fabs(s.y1 - s.y0) > 5) || s.x0 != Point.x)
                continue;
            // The drawing direction must agree with the flag, and in both branches the end with
            // the smaller y is compared. A segment from y 100 to 200 needs the flag set and a
            // stored y near 100; one drawn from 200 to 100 needs it clear and again a y near 100.
            if (s.y0 < s.y1 && RunsToHigherY && Near(s.y0, Point.y))
                return 1.0;
            if (s.y1 < s.y0 && !RunsToHigherY && Near(s.y1, Point.y))
                return 1.0;
        }
    }
    return 0.0;
}

void TrivialVGVectorVSensor::Load(ColonList& fields)
{
    Sensor::Load(fields);
    CheckCount(fields, 5, "Zorvane::Vexel::ML::TrivialVGVectorVSensor::Load", 928);
    Point.x = fields.TakeDouble();
    Point.y = fields.TakeDouble();
    RunsToHigherY = fields.TakeBool(true);
    Color = TakeColor(fields);
    LineWidth = fields.TakeDouble();
}

void TrivialVGVectorVSensor::SaveState(bool full, std::vector<Quelm::WString>& out) const
{
    Sensor::SaveState(full, out);
    out.push_back(DoubleField(Point.x, full));
    out.push_back(DoubleField(Point.y, full));
    out.push_back(BoolField(RunsToHigherY, true, full));
    out.push_back(ColorField(Color, full));
    out.push_back(DoubleField(LineWidth, full));
}

bool TrivialVGVectorVSensor::IsEqual(const Sensor& other) const
{
    if (!Sensor::IsEqual(other))
        return false;
    const auto& o = dynamic_cast<const TrivialVGVectorVSensor&>(other);
    return o.Point == Point && o.RunsToHigherY == RunsToHigherY && o.Color == Color && o.LineWidth == LineWidth;
}

// ---- columns

double TrivialColsNumSensor::GetValue(const Matcher::Data& data) const
{
    // Recounts at the stored height with the function that produced the stored number; one column
    // more or less gives 0.0.
    return CountColumns(AsCropped(data), Y) == ColumnCount ? 1.0 : 0.0;
}

void TrivialColsNumSensor::Load(ColonList& fields)
{
    Sensor::Load(fields);
    CheckCount(fields, 2, "Zorvane::Vexel::ML::TrivialColsNumSensor::Load", 1081);
    Y = fields.TakeDouble();
    ColumnCount = static_cast<std::uint32_t>(fields.TakeInt());
}

void TrivialColsNumSensor::SaveState(bool full, std::vector<Quelm::WString>& out) const
{
    Sensor::SaveState(full, out);
    out.push_back(DoubleField(Y, full));
    out.push_back(CountField(ColumnCount, full));
}

bool TrivialColsNumSensor::IsEqual(const Sensor& other) const
{
    if (!Sensor::IsEqual(other))
        return false;
    const auto& o = dynamic_cast<const TrivialColsNumSensor&>(other);
    return o.Y == Y && o.ColumnCount == ColumnCount;
}

double ColsNumsSensor::GetValue(const Matcher::Data& data) const
{
    const auto& c = AsCropped(data);
    // The second count is taken at the opposite height, on the other side of zero. Both must
    // match; with Y at 0 they are the same count.
    return CountLineColumns(c, Y) == ColumnCount && CountLineColumns(c, -Y) == MirroredColumnCount ? 1.0 : 0.0;
}

void ColsNumsSensor::Load(ColonList& fields)
{
    Sensor::Load(fields);
    CheckCount(fields, 3, "Zorvane::Vexel::ML::ColsNumsSensor::Load", 1235);
    // The two counts look alike in the saved form, so only their order tells the direct one from
    // the mirrored one.
    Y = fields.TakeDouble();
    ColumnCount = static_cast<std::uint32_t>(fields.TakeInt());
    MirroredColumnCount = static_cast<std::uint32_t>(fields.TakeInt());
}

void ColsNumsSensor::SaveState(bool full, std::vector<Quelm::WString>& out) const
{
    Sensor::SaveState(full, out);
    out.push_back(DoubleField(Y, full));
    out.push_back(CountField(ColumnCount, full));
    out.push_back(CountField(MirroredColumnCount, full));
}

bool ColsNumsSensor::IsEqual(const Sensor& other) const
{
    if (!Sensor::IsEqual(other))
        return false;
    const auto& o = dynamic_cast<const ColsNumsSensor&>(other);
    return o.Y == Y && o.ColumnCount == ColumnCount && o.MirroredColumnCount == MirroredColumnCount;
}

// ---- factories

SensorList CreateContentSensors(YMatcher::SensorType kind, const YMatcher::CroppedData& sample)
{
    SensorList out;
    // Candidates follow the sample's order and repeats are kept. A kind without a case gives an
    // empty list.
    switch (kind) {
    case YMatcher::chars:
        for (const TextItem& t : sample.Chars)
            out.push_back(std::make_shared<CharsSensor>(t.Digest, t.Origin, t.End()));
        break;
    case YMatcher::word:
        for (const TextItem& t : sample.Words)
            out.push_back(std::make_shared<WordSensor>(t.Digest, t.Origin, t.End()));
        break;
    case YMatcher::sentence:
        for (const TextItem& t : sample.Sentences)
            out.push_back(std::make_shared<SentenceSensor>(t.Digest, t.Origin, t.End()));
        break;
    case YMatcher::textInfo:
        for (const TextItem& t : sample.Chars) {
            // Two candidates per item, start and end, and two more limited to numbers when the
            // item is one. Three items of which one is a number give 8.
            out.push_back(std::make_shared<TextInfoSensor>(t.Origin, true, false));
            out.push_back(std::make_shared<TextInfoSensor>(t.End(), false, false));
            if (t.IsNumber) {
                out.push_back(std::make_shared<TextInfoSensor>(t.Origin, true, true));
                out.push_back(std::make_shared<TextInfoSensor>(t.End(), false, true));
            }
        }
        break;
    case YMatcher::gap:
        for (const auto& [edge, size] : sample.Gaps())
            out.push_back(std::make_shared<GapSensor>(edge, size));
        break;
    case YMatcher::trivialVGLineH:
        for (const auto& vg : sample.TrivialVGs) {
            for (const auto& s : vg.Segments) {
                // The same exact test as in GetValue, so a slightly sloping line gives no
                // candidate.
                if (s.y0 == s.y1)
                    out.push_back(std::make_shared<TrivialVGLineHSensor>(s.y0, vg.Color, vg.LineWidth));
            }
        }
        break;
    case YMatcher::trivialVGVectorV:
        // Both ends of every long vertical segment, also the candidates
        // that the value test never lets fire.
        for (const auto& vg : sample.TrivialVGs) {
            for (const auto& s : vg.Segments) {
                if (s.x0 != s.x1 || !(std::fabs(s.y1 - s.y0) > 5))
                    continue;
                out.push_back(std::make_shared<TrivialVGVectorVSensor>(PagePoint{s.x0, s.y0}, s.y1 > s.y0, vg.Color,
                                                                       vg.LineWidth));
                out.push_back(std::make_shared<TrivialVGVectorVSensor>(PagePoint{s.x1, s.y1}, s.y0 > s.y1, vg.Color,
                                                                       vg.LineWidth));
            }
        }
        break;
    case YMatcher::trivialColsNum:
        for (const TextItem& t : sample.Sentences) {
            const Box b = MidBox(t);
            // The middle of the sentence's own box is always within its band, so the sentence
            // counts itself and the stored count is at least 1.
            const double y = (b.y1 + b.y2) / 2;
            out.push_back(std::make_shared<TrivialColsNumSensor>(y, CountColumns(sample, y)));
        }
        break;
    case YMatcher::colsNums:
        for (const TextItem& t : sample.Sentences) {
            // CountLineColumns leaves out sentences without a level top edge, so they are not used
            // as a starting point either. The mirrored count can still be 0 when nothing lies at
            // -y.
            if (t.TopLeft.y != t.TopRight.y)
                continue;
            const double y = t.Origin.y;
            out.push_back(
                std::make_shared<ColsNumsSensor>(y, CountLineColumns(sample, y), CountLineColumns(sample, -y)));
        }
        break;
    default: break;
    }
    return out;
}

std::shared_ptr<Matcher::Sensor> CreateContentSensor(const Quelm::WString& name)
{
    // Names are compared exactly with the strings the constructors pass to the base. The sensor
    // returned holds defaults until Load fills it; an unknown name gives null.
    if (name == u"Content.Chars") return std::make_shared<CharsSensor>();
    if (name == u"Content.Word") return std::make_shared<WordSensor>();
    if (name == u"Content.Sentence") return std::make_shared<SentenceSensor>();
    if (name == u"Content.TextInfo") return std::make_shared<TextInfoSensor>();
    if (name == u"Content.Gap") return std::make_shared<GapSensor>();
    if (name == u"Content.TrivialVGLineH") return std::make_shared<TrivialVGLineHSensor>();
    if (name == u"Content.TrivialVGVectorV") return std::make_shared<TrivialVGVectorVSensor>();
    if (name == u"Content.TrivialColsNum") return std::make_shared<TrivialColsNumSensor>();
    if (name == u"Content.ColsNums") return std::make_shared<ColsNumsSensor>();
    return nullptr;
}

} // namespace Zorvane::Vexel::ML
