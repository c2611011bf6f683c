/*
 * Reduces page content to rounded, comparable features: hashed text runs with their corners, and
 * line drawings. AddText cuts one line of glyphs into runs at three levels, and AddTrivialVG takes
 * drawings; both drop items already held. Save writes the features as colon lists and Load reads
 * them back through the constructors that take stored text. Rounding happens only when features
 * are built from raw input, so stored coordinates are taken as they are.
 */
#include "vexel/ml/base/ContentData.h"

#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>

#include <algorithm>
#include <cmath>

#include "quelm/Format.h"
#include "quelm/Text.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/props/PropConversions.h"
#include "vexel/core/props/Property.h"

namespace Zorvane::Vexel::ML {

namespace {

using Content = Matcher::ContentData;

// The "C" locale's classes, fixed so that no process locale changes them.
bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

enum class CharClass { blank, letter, digit, other };
CharClass ClassOf(char16_t c)
{
    // Only ASCII letters and digits get a class of their own. An accented letter counts as other,
    // like punctuation, and so splits from the plain letters beside it.
    if (c > 254)
        return CharClass::other;
    if (IsBlank(c))
        return CharClass::blank;
    if (IsLetter(c))
        return CharClass::letter;
    if (IsDigit(c))
        return CharClass::digit;
    return CharClass::other;
}

// Digits, at most one "." between them, two digits at least: what
// \d+\.?\d+ matches whole.
bool IsDigitsNumber(const char16_t* p, const char16_t* end)
{
    std::size_t before = 0, after = 0;
    bool dot = false;
    for (; p != end; ++p) {
        if (IsDigit(*p))
            (dot ? after : before) += 1;
        else if (*p == u'.' && !dot && before > 0)
            dot = true;
        else
            return false;
    }
    // "12" and "1.5" pass; "5", "1.", ".5" and "1.2.3" do not.
    return dot ? after > 0 : before >= 2;
}

double RoundHalfAway(double v) { return std::round(v); }

template <class T>
void Append(std::vector<T>& list, const T& item)
{
    // The first copy keeps its place and later equal ones are dropped. The search is linear, so
    // the cost of each call grows with the list.
    if (std::find(list.begin(), list.end(), item) != list.end())
        return;
    if (list.size() == list.capacity())
        list.reserve(list.capacity() + 100);
    list.push_back(item);
}

// Brings equal sets of segments to one order, by y first and then x, so that drawings compare
// equal however their segments were listed. Callers round before this, so segments that differ
// only by a fraction can merge.
void Normalise(std::vector<Content::Segment>& segments)
{
    std::vector<Content::Segment> unique;
    unique.reserve(segments.size());
    for (const auto& s : segments) {
        if (std::find(unique.begin(), unique.end(), s) == unique.end())
            unique.push_back(s);
    }
    std::stable_sort(unique.begin(), unique.end(), [](const Content::Segment& a, const Content::Segment& b) {
        if (a.y0 != b.y0)
            return a.y0 < b.y0;
        if (a.y1 != b.y1)
            return a.y1 < b.y1;
        if (a.x0 != b.x0)
            return a.x0 < b.x0;
        return a.x1 < b.x1;
    });
    segments = std::move(unique);
}

// Snaps a long run's far corner to its grid. A run that goes back by 25
// units or more would get a step of 0 (or less); it is rounded like the
// other corners instead, so that no stored coordinate is not a number.
double Snap(double value, double extent)
{
    // The grid widens by one unit for every 25 units of length: an extent of 60 gives n = 3, and a
    // value of 100 becomes 33 * 3 = 99. Below 25 units n is 1, which is plain rounding.
    const double n = std::floor(extent / 25) + 1;
    // Any negative extent gives an n of 0 or less. Written as a negation, the test also catches an
    // extent that is not a number.
    if (!(n > 0))
        return RoundHalfAway(value);
    return RoundHalfAway(value / n) * n;
}

} // namespace

// The result is the MD5 digest in hex. It holds no colon, so it always fits in one field of a
// colon list.
Quelm::WString HashText(const Quelm::WString& text)
{
    std::string bytes;
    Quelm::U16ToU8Sys(text, bytes);
    Poco::MD5Engine md5;
    md5.update(bytes);
    return Quelm::StrToWStr(Poco::DigestEngine::digestToHex(md5.digest()));
}

bool IsNumberText(const Quelm::WString& text)
{
    if (std::any_of(text.begin(), text.end(), IsLetter))
        return false;
    std::size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    const char16_t* p = text.data() + first;
    const char16_t* end = text.data() + last;
    if (p == end)
        return false;
    // Brackets stand in place of a sign: "(12)" is a number, but "(5)", "-(12)" and "( 12 )" are
    // not.
    if (*p == u'(' && end - p >= 2 && end[-1] == u')' && IsDigitsNumber(p + 1, end - 1))
        return true;
    if (*p == u'-' || *p == u'+')
        ++p;
    // Blanks may follow the sign, so "- 12" is a number.
    while (p != end && IsBlank(*p))
        ++p;
    return IsDigitsNumber(p, end);
}

Content::Text::Text(const RawRun& raw)
{
    if (raw.Text.empty())
        Raise(wrongParam, "Zorvane::Vexel::ML::Matcher::ContentData::Text::Text", 199);
    Digest = HashText(raw.Text);
    TopLeft = {RoundHalfAway(raw.TopLeft.x), RoundHalfAway(raw.TopLeft.y)};
    // Only this corner is snapped, each axis by its own distance from the raw top left. Long runs
    // that differ slightly in width can therefore still compare equal.
    TopRight = {Snap(raw.TopRight.x, raw.TopRight.x - raw.TopLeft.x),
                Snap(raw.TopRight.y, raw.TopRight.y - raw.TopLeft.y)};
    BottomLeft = {RoundHalfAway(raw.BottomLeft.x), RoundHalfAway(raw.BottomLeft.y)};
    Origin = {RoundHalfAway(raw.Origin.x), RoundHalfAway(raw.Origin.y)};
    IsNumber = IsNumberText(raw.Text);
}

Content::Text::Text(const Quelm::WString& stored)
{
    ColonList f(stored);
    // One digest, four points of two coordinates and the number flag make ten fields. Checking the
    // count first keeps every Take below within the list, and their order must match Stored.
    if (f.Size() != 10)
        Raise(wrongFormat, "Zorvane::Vexel::ML::Matcher::ContentData::Text::Text", 264,
              ToWString(static_cast<unsigned long long>(f.Size())));
    Digest = f.Take();
    for (PagePoint* p : {&TopLeft, &TopRight, &BottomLeft, &Origin}) {
        p->x = f.TakeDouble();
        p->y = f.TakeDouble();
    }
    IsNumber = f.TakeBool();
    if (Digest.empty())
        Raise(wrongFormat, "Zorvane::Vexel::ML::Matcher::ContentData::Text::Text", 315);
}

// The short form leaves zeros and a false flag empty but keeps their colons, so the field count
// stays at ten and both forms load alike. Coordinates keep six significant digits.
Quelm::WString Content::Text::Stored(bool full) const
{
    std::vector<Quelm::WString> f{Digest};
    for (const PagePoint* p : {&TopLeft, &TopRight, &BottomLeft, &Origin}) {
        f.push_back(ShortDoubleField(p->x, full));
        f.push_back(ShortDoubleField(p->y, full));
    }
    f.push_back(IsNumber ? u"true" : full ? u"false" : u"");
    return JoinColons(f);
}

void Content::Text::Save(ExProperty& element, bool full) const { element.Value = Stored(full); }

Content::TrivialVG::TrivialVG(const std::vector<Segment>& segments, std::uint32_t color, double lineWidth)
    : Color(color), LineWidth(lineWidth)
{
    // Both cases raise here, whereas AddTrivialVG skips them quietly before it gets this far.
    if (segments.empty())
        Raise(wrongParam, "Zorvane::Vexel::ML::Matcher::ContentData::TrivialVG::TrivialVG", 503);
    if ((color >> 24) == 0)
        Raise(wrongParam, "Zorvane::Vexel::ML::Matcher::ContentData::TrivialVG::TrivialVG", 507,
              ToWString(static_cast<unsigned>(color)));
    Segments.reserve(segments.size());
    for (const Segment& s : segments)
        Segments.push_back({RoundHalfAway(s.x0), RoundHalfAway(s.y0), RoundHalfAway(s.x1), RoundHalfAway(s.y1)});
    Normalise(Segments);
}

Content::TrivialVG::TrivialVG(const Quelm::WString& stored)
{
    ColonList f(stored);
    // Four coordinates for each segment, then colour and width: 6, 10 or 14 fields are valid. The
    // first test also keeps the unsigned subtraction from wrapping when there is a single field.
    if (f.Size() <= 2 || (f.Size() - 2) % 4 != 0)
        Raise(wrongFormat, "Zorvane::Vexel::ML::Matcher::ContentData::TrivialVG::TrivialVG", 552,
              ToWString(static_cast<unsigned long long>(f.Size())));
    Segments.reserve((f.Size() - 2) / 4);
    while (f.Left() > 2) {
        Segment s;
        s.x0 = f.TakeDouble();
        s.y0 = f.TakeDouble();
        s.x1 = f.TakeDouble();
        s.y1 = f.TakeDouble();
        Segments.push_back(s);
    }
    // An empty colour means 0xFF000000, the value that Stored leaves out in the short form.
    Color = static_cast<std::uint32_t>(f.TakeInt(static_cast<std::int32_t>(0xFF000000u)));
    LineWidth = f.TakeDouble();
    // Stored text may list its segments in any order or twice, so it is normalised like raw input.
    Normalise(Segments);
}

Quelm::WString Content::TrivialVG::Stored(bool full) const
{
    std::vector<Quelm::WString> f;
    f.reserve(Segments.size() * 4 + 2);
    for (const Segment& s : Segments) {
        f.push_back(ShortDoubleField(s.x0, full));
        f.push_back(ShortDoubleField(s.y0, full));
        f.push_back(ShortDoubleField(s.x1, full));
        f.push_back(ShortDoubleField(s.y1, full));
    }
    // Written as a signed number because the loader reads it with TakeInt: 0xFF000000 in full form
    // is -16777216.
    f.push_back(Color == 0xFF000000u && !full ? Quelm::WString() : ToWString(static_cast<int>(Color)));
    f.push_back(ShortDoubleField(LineWidth, full));
    return JoinColons(f);
}

void Content::TrivialVG::Save(ExProperty& element, bool full) const { element.Value = Stored(full); }

// Takes the glyphs of one line and a segment as long as one space. It sorts the glyphs by their
// left edge, fills wide gaps with made-up spaces, then cuts the line into Chars, Words and
// Sentences.
void Content::AddText(const TrivialSegment& space, const std::vector<TrivialGlyph>& chars)
{
    const PagePoint a{space.x0, space.y0};
    const PagePoint b{space.x1, space.y1};
    // The length of this segment divides the gaps below, so it must not be 0.
    if (a == b)
        Raise(wrongParam, "Zorvane::Vexel::ML::Matcher::ContentData::AddText", 971, ToWString(a.x), ToWString(a.y),
              ToWString(b.x), ToWString(b.y));
    std::vector<TrivialGlyph> cs(chars);
    std::stable_sort(cs.begin(), cs.end(),
                     [](const TrivialGlyph& l, const TrivialGlyph& r) { return l.TopLeft.x < r.TopLeft.x; });

    const double d = std::hypot(b.x - a.x, b.y - a.y);
    for (std::size_t i = 0; i + 1 < cs.size();) {
        const TrivialGlyph& c = cs[i];
        // Where the next glyph would start if it followed directly: the origin moved along by the
        // glyph's top edge.
        const PagePoint e{c.Origin.x + c.TopRight.x - c.TopLeft.x, c.Origin.y + c.TopRight.y - c.TopLeft.y};
        const PagePoint n = cs[i + 1].Origin;
        if (e == n) {
            ++i;
            continue;
        }
        const double gx = n.x - e.x, gy = n.y - e.y;
        // On a level line the gap keeps its sign, so overlapping glyphs give a negative gap and no
        // space. Otherwise it is the plain distance between the two points.
        const double gap = gy == 0 ? gx : std::sqrt(gx * gx + gy * gy);
        // With a space of 5 units, a gap of 4 gets no space, 7 gets one and 12 gets two.
        const double count = gap > 0 ? std::floor(gap / d) : 0;
        if (!(count >= 1)) {
            ++i;
            continue;
        }
        // Two blanks in a row already end a sentence, so more would not change the cuts.
        const std::size_t k = count >= 2 ? 2 : 1;
        // A step of one space length in the direction of the gap.
        const PagePoint s{gx * d / gap, gy * d / gap};
        const PagePoint tr = c.TopRight;
        std::vector<TrivialGlyph> spaces(k);
        for (std::size_t j = 0; j < k; ++j) {
            TrivialGlyph& sp = spaces[j];
            sp.Code = u' ';
            sp.TopLeft = {tr.x + double(j) * s.x, tr.y + double(j) * s.y};
            sp.TopRight = {tr.x + double(j + 1) * s.x, tr.y + double(j + 1) * s.y};
            sp.BottomLeft = sp.Origin = {e.x + double(j) * s.x, e.y + double(j) * s.y};
        }
        // Inserting may move the vector's storage, so the reference c must not be used after this.
        cs.insert(cs.begin() + static_cast<std::ptrdiff_t>(i + 1), spaces.begin(), spaces.end());
        // Steps over the new spaces to the next real glyph, so that the gap is not measured again.
        i += k + 1;
    }

    const auto trimmedBlank = [&](std::size_t i) {
        const TrivialGlyph& c = cs[i];
        // A glyph whose three corners coincide takes up no area and is trimmed like a blank.
        return IsBlank(c.Code) || (c.TopLeft == c.TopRight && c.TopLeft == c.BottomLeft);
    };
    // Both ends are inclusive. Blanks are trimmed at the ends but kept inside, and a run of blanks
    // alone adds nothing, so the Text constructor never gets empty text from here.
    const auto addRun = [&](std::vector<Text>& target, std::size_t from, std::size_t to) {
        while (from <= to && trimmedBlank(from))
            ++from;
        if (from > to)
            return;
        // Needs no lower bound, because the glyph at from is not blank and stops it.
        while (trimmedBlank(to))
            --to;
        RawRun raw;
        for (std::size_t i = from; i <= to; ++i)
            raw.Text += cs[i].Code;
        // The left corners and origin come from the first glyph left after trimming, the right
        // corner from the last.
        raw.TopLeft = cs[from].TopLeft;
        raw.BottomLeft = cs[from].BottomLeft;
        raw.Origin = cs[from].Origin;
        raw.TopRight = cs[to].TopRight;
        Append(target, Text(raw));
    };

    if (cs.empty())
        return;
    // Start of the open run at each level: c for Chars, w for Words, s for Sentences.
    std::size_t c = 0, w = 0, s = 0;
    for (std::size_t j = 1; j < cs.size(); ++j) {
        const CharClass prev = ClassOf(cs[j - 1].Code), cur = ClassOf(cs[j].Code);
        // Counts blanks on both sides of the boundary. One is enough to end a word, two end a
        // sentence, and a change of class alone ends only a Chars run. "a1 b  c" gives Chars a, 1,
        // b, c; Words a1, b, c; Sentences "a1 b" and "c".
        const int blanks = (prev == CharClass::blank) + (cur == CharClass::blank);
        if (blanks > 0 || prev != cur) {
            addRun(Chars, c, j - 1);
            c = j;
        }
        if (blanks > 0) {
            addRun(Words, w, j - 1);
            w = j;
        }
        if (blanks == 2) {
            addRun(Sentences, s, j - 1);
            s = j;
        }
    }
    // No boundary follows the last glyph, so the three open runs are added here. The early return
    // for an empty list keeps size() - 1 from wrapping.
    const std::size_t last = cs.size() - 1;
    addRun(Chars, c, last);
    addRun(Words, w, last);
    addRun(Sentences, s, last);
}

void Content::AddTrivialVG(const std::vector<Segment>& segments, std::uint32_t color, double lineWidth)
{
    if (segments.empty() || (color >> 24) == 0)
        return;
    Append(TrivialVGs, TrivialVG(segments, color, lineWidth));
}

void Content::Clear()
{
    Rect = {};
    Chars.clear();
    Words.clear();
    Sentences.clear();
    TrivialVGs.clear();
}

// Items join those already held, so call Clear before loading into a used object. Type and
// Content.Rect are required, and an unknown child name raises.
void Content::Load(const Property& element)
{
    static const char* const kLoad = "Zorvane::Vexel::ML::Matcher::ContentData::Load";
    if (!element.HasSub(u"Type"))
        Raise(wrongFormat, kLoad, 817);
    if (!element.HasSub(u"Content.Rect"))
        Raise(wrongFormat, kLoad, 821);
    Chars.reserve(element.GetSubNum(u"Content.Chars"));
    Words.reserve(element.GetSubNum(u"Content.Word"));
    Sentences.reserve(element.GetSubNum(u"Content.Sentence"));
    TrivialVGs.reserve(element.GetSubNum(u"Content.TrivialVG"));
    try {
        for (const Property& child : element.Subs) {
            const Quelm::WString& name = child.Name;
            if (name == u"Type") {
                if (child.Value != u"Content")
                    Raise(wrongFormat, kLoad, 838, child.Value);
            } else if (name == u"Content.Rect") {
                ColonList f(child.Value);
                if (f.Size() != 4)
                    Raise(wrongFormat, kLoad, 852, ToWString(static_cast<unsigned long long>(f.Size())));
                Rect.x1 = f.TakeDouble();
                Rect.y1 = f.TakeDouble();
                Rect.x2 = f.TakeDouble();
                Rect.y2 = f.TakeDouble();
            } else if (name == u"Content.Chars") {
                Append(Chars, Text(child.Value));
            } else if (name == u"Content.Word") {
                Append(Words, Text(child.Value));
            } else if (name == u"Content.Sentence") {
                Append(Sentences, Text(child.Value));
            } else if (name == u"Content.TrivialVG") {
                Append(TrivialVGs, TrivialVG(child.Value));
            } else {
                Raise(wrongFormat, kLoad, 911, name);
            }
        }
    } catch (Quelm::Errors& e) {
        // Adds this level to the error and passes the same object on, so the first cause stays
        // with it.
        e.Add(MakeErrorData(wrongFormat), kLoad, 916);
        throw;
    }
    // Checked after the loop, once all four coordinates are in; a repeated Content.Rect replaces
    // the earlier one.
    if (!Rect.IsValid())
        Raise(wrongFormat, kLoad, 922);
}

void Content::Save(ExProperty& element, bool full, Quelm::ProgressSink* /*sink*/) const
{
    element.AddSub(u"Type", 1, 0, Quelm::WString(u"Content"));
    // The short form leaves out an invalid Rect. Load refuses a missing Rect as well as an invalid
    // one, so such content cannot be read back in either form.
    if (full || Rect.IsValid()) {
        const Quelm::WString rect = JoinColons({ShortDoubleField(Rect.x1, full), ShortDoubleField(Rect.y1, full),
                                                ShortDoubleField(Rect.x2, full), ShortDoubleField(Rect.y2, full)});
        element.AddSub(u"Content.Rect", 1, Rect.IsValid() ? 0 : 1, rect);
    }
    for (const Text& t : Chars)
        element.AddSub(u"Content.Chars", 1, 0, t.Stored(full));
    for (const Text& t : Words)
        element.AddSub(u"Content.Word", 1, 0, t.Stored(full));
    for (const Text& t : Sentences)
        element.AddSub(u"Content.Sentence", 1, 0, t.Stored(full));
    for (const TrivialVG& v : TrivialVGs)
        element.AddSub(u"Content.TrivialVG", 1, 0, v.Stored(full));
}

} // namespace Zorvane::Vexel::ML
