/*
 * Turns a page's text tokens into MTEXT entities and its shapes into LWPOLYLINE and HATCH
 * entities. InsertShape walks the shape list towards its front and gives WriteShape each shape
 * with the one that follows; line starts gather in chain_ and polygon vertices in polygon_ until
 * WriteChain or WritePolygon puts out one entity. SetPage has to run before a page's shapes, since
 * it sets the height used to convert every vertex and the page number that helps decide whether
 * lines may join.
 */
#include "vexel/writer/dxf/EntityWriter.h"

#include <cmath>
#include <iterator>
#include <memory>
#include <utility>

#include "vexel/core/fonts/FontTracker.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/token/Token.h"
#include "vexel/writer/dxf/ColorIndex.h"
#include "vexel/writer/dxf/DrawingUnits.h"
#include "vexel/writer/dxf/MTextEntity.h"
#include "vexel/writer/dxf/TagWriter.h"
#include "vexel/writer/dxf/VectorEntities.h"

namespace Zorvane::Vexel {

namespace {

// The point store of one chain: its polyline has one vertex more.
constexpr std::size_t kChainPoints = 1000;

// Matches anywhere in the text and by exact case: "Courier New" contains "Courier", "courier new"
// does not.
bool Contains(const Quelm::WString& text, const char16_t* word)
{
    return text.find(word) != Quelm::WString::npos;
}

// A shape's colour bytes (red lowest) as 0xRRGGBB.
std::uint32_t ShapeTrueColor(std::int32_t color)
{
    // Unsigned, so the shifts bring in no sign bits; the top byte is dropped. 0x112233 becomes
    // 0x332211.
    const std::uint32_t c = static_cast<std::uint32_t>(color);
    return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

} // namespace

EntityOptions EntityOptions::FromOptions(const Options& options)
{
    EntityOptions out;
    out.millimetres = options.GetACADUnitsMM();
    out.transitionX = options.GetTransitionX();
    out.transitionY = options.GetTransitionY();
    out.fontRoundUp = options.GetFontRoundUpValueRTF();
    out.zeroWidthLines = options.GetZeroWidthForACADLines();
    out.mergeConsecutiveLines = options.GetMergeConsecLinesToPolyLine();
    out.headFootOnFirstPage = options.GetDrawHeadFootOn1stPage();
    return out;
}

// The trackers may be null: both places that look up a font test for it and then go on without a
// record.
EntityWriter::EntityWriter(const EntityOptions& options, std::shared_ptr<FontTrackers> fonts)
    : options_(options), fonts_(std::move(fonts))
{
}

EntityWriter::~EntityWriter() = default;

void EntityWriter::SetPage(double pageHeight, int pageNumber)
{
    pageHeight_ = pageHeight;
    pageNumber_ = pageNumber;
    // Widths are keyed by token address, and a later page's token may sit at an address used
    // before; keeping the entries could return another text's width.
    widths_.clear();
}

// The handle comes by value, so the caller has to move its counter on, unlike in InsertShape,
// which advances it by reference.
void EntityWriter::InsertDXFMText(TagWriter& out, double x, double yTop, double yBottom, std::int64_t handle,
                                  const Token& token, bool colored)
{
    const TextToken& text = token.AsText();
    const Quelm::WString& units = text.GetText();
    MTextBox box;
    box.x = x;
    box.yTop = yTop;
    box.yBottom = yBottom;
    box.left = token.left;
    box.right = token.right;
    box.rotation = token.rotation;
    box.fontSize = text.fontSize;
    box.naturalWidth = GetTokenTextWidth(token);
    box.millimetres = options_.millimetres;
    box.transitionX = options_.transitionX;
    box.transitionY = options_.transitionY;

    std::shared_ptr<FontTracker> record;
    if (!units.empty() && fonts_) {
        // The first character's font stands for the whole entity: name, italics, colour and the
        // Courier test all come from this one record, even when later characters use other fonts.
        const std::int32_t id = text.GetFontIDs().front();
        if (id >= 0)
            record = fonts_->GetFontTracker(static_cast<unsigned>(id));
    }
    box.courier = record && Contains(record->GetName(), u"Courier");

    MTextTags tags;
    tags.handle = handle;
    PlaceMText(box, tags);
    // Without a font record there is no colour to take, so such a text stays uncoloured even in
    // coloured mode.
    if (colored && record) {
        tags.colored = true;
        tags.trueColor = static_cast<std::uint32_t>(record->GetColor()) & 0xFFFFFF;
        tags.colorIndex = NearestACI(tags.trueColor);
    }
    tags.value = MakeMTextValue(record ? &record->GetName() : nullptr, record && record->IsItalic(), units);
    WriteMText(out, tags);
}

double EntityWriter::GetTokenTextWidth(const Token& token)
{
    if (token.type != Token::kText)
        return 0;
    const auto cached = widths_.find(&token);
    // A stored width of 0 is not trusted as a hit, so such a token is measured again on each call.
    if (cached != widths_.end() && cached->second != 0)
        return cached->second;
    const TextToken& text = token.AsText();
    const Quelm::WString& units = text.GetText();
    const std::vector<std::int32_t>& ids = text.GetFontIDs();
    const std::vector<float>& xs = text.GetXPoses();
    double sum = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const bool last = i + 1 == units.size();
        // A single closing space adds nothing: "ab " measures as "ab", while "ab" with two spaces
        // still counts the first of them.
        if (last && units[i] == u' ')
            break;
        // A character's room ends where the next one starts, or at the token's right edge for the
        // last.
        const double next = last ? token.right : xs[i + 1];
        // Runs of one font are looked up once. Font id 0 is the exception and is looked up for
        // each character.
        if (ids[i] != cachedFontId_ || cachedFontId_ == 0) {
            cachedRecord_ = fonts_ && ids[i] >= 0 ? fonts_->GetFontTracker(static_cast<unsigned>(ids[i])) : nullptr;
            // Advances come from the record found by name, while size and weight stay with the
            // token's own record. The fallback below ensures that a measuring record exists
            // whenever the token's record does.
            measuringRecord_ = cachedRecord_ ? fonts_->FindFontByName(cachedRecord_->GetName()) : nullptr;
            if (!measuringRecord_)
                measuringRecord_ = cachedRecord_;
            cachedFontId_ = ids[i];
        }
        // A character of no font takes the room the page gave it.
        if (!cachedRecord_) {
            sum += next - xs[i];
            continue;
        }
        // Cuts the size down to a multiple of one half: with a round-up of 0.25, 11.8 gives 12.05
        // and then 12, and 11.6 gives 11.85 and then 11.5. The lower limit of 0.1 keeps the
        // division below away from zero.
        const double size = std::max(std::trunc((options_.fontRoundUp + cachedRecord_->GetSize()) * 2) * 0.5, 0.1);
        const double f = units[i] > 0xFF ? 1.5 : 1.0;
        // The room as a share of the font size: 6 at size 12 is 0.5, or 0.75 for a unit above
        // 0xFF.
        const double g = (next - xs[i]) * f / size;
        double a = measuringRecord_->GetCharAdvance(units[i], g);
        if (units[i] == u'\u2605' && cachedRecord_->GetName() == u"Arial Unicode MS")
            a *= 1.2;
        // Bold widens by 7 percent, so an advance of 0.5 at size 12 adds 6.42 instead of 6.
        if (cachedRecord_->IsBold() && !Contains(cachedRecord_->GetName(), u"Console"))
            a *= 1.07;
        sum += size * a;
    }
    widths_[&token] = sum;
    return sum;
}

void EntityWriter::WriteChain(TagWriter& out, const Shape& last, std::int64_t& handle, bool colored)
{
    // A member reused as a buffer, so a page of many lines does not allocate for each one.
    std::vector<DrawingPoint>& points = chainPoints_;
    points.clear();
    points.reserve(chain_.size() + 2);
    auto add = [&](std::int32_t x, std::int32_t y) {
        points.push_back(TwipsToDrawing(x, y, pageHeight_, options_.millimetres, options_.transitionX,
                                        options_.transitionY));
    };
    // A line that stands alone brings both of its ends; in a chain the stored starts come first
    // and only the final end is added.
    if (chain_.empty())
        add(last.x1, last.y1);
    for (const auto& [x, y] : chain_)
        add(x, y);
    add(last.x2, last.y2);
    chain_.clear();
    // Width and colour come from the last line for the whole chain. Colours in a chain are equal,
    // but widths are compared only between neighbours, so they may drift slightly along it.
    const double width = options_.zeroWidthLines ? 0.0 : DrawingUnitsPerPoint(options_.millimetres) * last.width;
    const std::uint32_t trueColor = ShapeTrueColor(last.color);
    const PolylineColor color{colored ? NearestACI(trueColor) : 0, trueColor};
    WriteLWPolyline(out, handle++, points.data(), points.size(), width, colored ? &color : nullptr);
}

int EntityWriter::NearestACI(std::uint32_t trueColor)
{
    // Remembers one colour and its index, which spares runs of equally coloured entities the
    // search through the palette.
    if (trueColor != aciColor_) {
        aciIndex_ = GetNearestACI(trueColor);
        aciColor_ = trueColor;
    }
    return aciIndex_;
}

void EntityWriter::WritePolygon(TagWriter& out, const Shape& last, std::int64_t& handle, bool colored)
{
    // A polygon of fewer than three vertices fills nothing, and readers
    // refuse a boundary that does not enclose.
    if (polygon_.size() < 3)
        return;
    char field[12] = "";
    if (colored)
        FormatHatchColor(ShapeTrueColor(last.color), field);
    // A handle is used up only once the polygon is known to be written, so a dropped one leaves no
    // gap.
    WriteHatchHead(out, handle++, "H", colored ? "  0" : "", field, static_cast<std::int64_t>(polygon_.size()));
    DrawingPoint first{}, previous{};
    for (std::size_t i = 0; i < polygon_.size(); ++i) {
        const DrawingPoint p = TwipsToDrawing(polygon_[i].first, polygon_[i].second, pageHeight_,
                                              options_.millimetres, options_.transitionX, options_.transitionY);
        if (i == 0)
            first = p;
        else
            WriteHatchLineEdge(out, previous, p);
        previous = p;
    }
    // Joins the last vertex to the first. For a triangle the loop wrote two edges and this is the
    // third, matching the count given in the head.
    WriteHatchLineEdge(out, previous, first);
    WriteHatchTail(out);
}

void EntityWriter::InsertShape(TagWriter& out, Iterator<ShapeList>& shapes, std::int64_t& handle,
                               bool colored, int band)
{
    // Lines join only when this is negative. With the first-page option off, page 1 always gets
    // -1, so band 2 becomes -1 there but stays 2 on page 2.
    const int effectiveBand = options_.headFootOnFirstPage ? band : (pageNumber_ == 1 ? -1 : band);
    // Members outlive a call, so whatever an earlier walk left behind when a write raised is
    // cleared first.
    chain_.clear();
    polygonOpen_ = false;
    polygon_.clear();
    if (!shapes.IsEnd()) {
        // The list is taken once for the walk (a page holds millions of
        // shapes), and the position goes back to the caller however the
        // walk ends: at the shape being written when a write raises.
        using List = ShapeList;
        const std::shared_ptr<List> list = shapes.GetContainer();
        List::iterator at = shapes.GetPosition();
        struct Back {
            Iterator<List>& shapes;
            const std::shared_ptr<List>& list;
            const List::iterator& at;
            ~Back() { shapes = Iterator<List>(list, at); }
        } back{shapes, list, at};
        // One back, towards the front (the newest); from the front to the end.
        const auto previous = [&list](List::iterator p) { return p == list->begin() ? list->end() : std::prev(p); };
        // No chain is left over at the end: a line is held back only when the shape after it
        // exists and continues it.
        while (at != list->end()) {
            Shape& s = *at;
            const List::iterator following = previous(at);
            WriteShape(out, s, following == list->end() ? nullptr : &*following, handle, colored, effectiveBand);
            at = following;
        }
    }
    // A polygon without its last vertex goes with the page.
    polygonOpen_ = false;
    polygon_.clear();
}

// One shape of the walk; n is the one after it, when there is one.
void EntityWriter::WriteShape(TagWriter& out, const Shape& s, Shape* n, std::int64_t& handle, bool colored,
                              int effectiveBand)
{
    switch (s.kind) {
    case kShapePolygonHeader:
        // A header before the last polygon closed drops that polygon.
        polygon_.clear();
        // A header whose colour is 0 or less opens nothing, and the vertices after it are skipped.
        polygonOpen_ = s.color > 0;
        break;
    case kShapeLine: {
        bool continues = false;
        if (effectiveBand < 0 && n) {
            // Neighbours join when their draw order matches or merging is on, their colour is
            // equal and their widths differ by less than 1 percent: 10 joins 10.05 but not 10.2.
            // The comparison is strict, so lines of width 0 stay separate.
            if (n->kind == kShapeLine && (n->drawOrder == s.drawOrder || options_.mergeConsecutiveLines) &&
                n->color == s.color && std::fabs(n->width - s.width) < 0.01 * s.width) {
                // A next line drawn the other way round is turned in the page's own list, and
                // stays turned. After (0,0)-(10,0), a line (20,0)-(10,0) becomes (10,0)-(20,0), so
                // its start can be compared and later stored.
                if (n->x2 == s.x2 && n->y2 == s.y2) {
                    std::swap(n->x1, n->x2);
                    std::swap(n->y1, n->y2);
                }
                continues = n->x1 == s.x2 && n->y1 == s.y2;
            }
        }
        if ((continues || !chain_.empty()) && chain_.size() < kChainPoints) {
            // Only starts are stored. For a triangle A-B, B-C, C-A the first two lines store A and
            // B and wait; the third stores C, continues nothing and is written with its end as A,
            // B, C, A.
            chain_.emplace_back(s.x1, s.y1);
            if (continues)
                break;
        }
        // S ends its chain (or stands alone): the stored points and its
        // end, or its own two.
        WriteChain(out, s, handle, colored);
        break;
    }
    case kShapeLastVertex:
        // The closing vertex is added before writing and also supplies the colour. Without an open
        // polygon it is ignored.
        if (polygonOpen_) {
            polygon_.emplace_back(s.x1, s.y1);
            WritePolygon(out, s, handle, colored);
            polygon_.clear();
            polygonOpen_ = false;
        }
        break;
    // Every other kind counts as a vertex while a polygon is open, so a newly added kind needs its
    // own case to stay out of the boundary.
    default:
        if (polygonOpen_)
            polygon_.emplace_back(s.x1, s.y1);
        break;
    }
}

} // namespace Zorvane::Vexel
