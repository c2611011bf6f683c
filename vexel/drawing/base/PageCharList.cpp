#include "vexel/drawing/base/PageCharList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "quelm/Limits.h"
#include "vexel/core/fonts/Font.h"
#include "vexel/drawing/base/OccupancyGrid.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"
#include "vexel/tokens/tokenizer/TruncateToInt.h"

namespace Zorvane::Vexel {

namespace {

using Iter = PageCharList::List::iterator;

// Tolerances of the reordering passes, in the glyph's height unless said.
// Glyphs within a point of a line's first glyph share its baseline.
constexpr double kBaselineReach = 1.0;
// The overlap of two glyphs that keeps their order, in their widths.
constexpr double kOverlapShare = 0.9;
// What the inset top and bottom cut off the glyph's height, so that
// touching lines do not count as overlapping.
constexpr double kInset = 0.13;
// The first line: glyphs down to 0.2 heights below its first glyph's
// baseline whose tops reach no higher than 1.2 heights above it.
constexpr double kFirstLineBelow = 0.2;
constexpr double kFirstLineAbove = 1.2;
// A space run ends at a space that starts more than this share of the
// previous glyph's advance after its end.
constexpr double kSpaceRunGap = 0.2;
// Spaces beyond this many after a space are taken for a layout run, not
// for text.
constexpr int kSpaceRunCollapse = 5;
// Look-ahead of the feed: the next glyph within 0.2 heights of the
// baseline and one height of the pen; the one after it within 1.5 heights.
constexpr double kLookAheadBaseline = 0.2;
constexpr double kLookAheadReach = 1.5;

std::int32_t Normalised(std::int32_t rotation)
{
    const std::int64_t r = (360 - static_cast<std::int64_t>(rotation)) % 360;
    return static_cast<std::int32_t>(r < 0 ? r + 360 : r);
}

double Top(const PageChar& g) { return g.rect.y - g.rect.height; }
double InsetTop(const PageChar& g) { return g.rect.y - g.rect.height + kInset * g.rect.height; }
double InsetBottom(const PageChar& g) { return g.rect.y - kInset * g.rect.height; }
double Centre(const PageChar& g) { return g.rect.x + g.rect.width / 2; }
bool IsSpace(const PageChar& g) { return g.code == u' '; }

bool Within(double v, double lo, double hi) { return lo <= v && v <= hi; }

// Whether G overlaps N along the line so much that their order must stay.
bool Overlaps(const PageChar& g, const PageChar& n)
{
    const double gEnd = g.rect.x + g.rect.width;
    return Within(g.rect.x, n.rect.x, n.rect.x + kOverlapShare * n.rect.width) ||
           Within(gEnd, n.rect.x + (1 - kOverlapShare) * n.rect.width, n.rect.x + n.rect.width) ||
           Within(n.rect.x, g.rect.x, g.rect.x + kOverlapShare * g.rect.width);
}

} // namespace

GlyphNodePool::~GlyphNodePool()
{
    for (void* block : blocks_)
        ::operator delete(block);
}

void* GlyphNodePool::Allocate(std::size_t bytes)
{
    if (nodeSize_ == 0) {
        nodeSize_ = bytes;
        constexpr std::size_t align = alignof(std::max_align_t);
        stride_ = (std::max(bytes, sizeof(FreeNode)) + align - 1) / align * align;
    }
    if (bytes != nodeSize_)
        return ::operator new(bytes);
    if (free_) {
        FreeNode* node = free_;
        free_ = node->next;
        return node;
    }
    if (next_ == end_) {
        // Room for the block's entry first, so that a failed push leaks
        // nothing.
        if (blocks_.size() == blocks_.capacity())
            blocks_.reserve(2 * blocks_.size() + 8);
        char* block = static_cast<char*>(::operator new(kBlockNodes * stride_));
        blocks_.push_back(block);
        next_ = block;
        end_ = block + kBlockNodes * stride_;
    }
    void* node = next_;
    next_ += stride_;
    return node;
}

void GlyphNodePool::Free(void* node, std::size_t bytes) noexcept
{
    if (bytes != nodeSize_) {
        ::operator delete(node);
        return;
    }
    auto* f = static_cast<FreeNode*>(node);
    f->next = free_;
    free_ = f;
}

PageCharList::PageCharList() = default;
PageCharList::~PageCharList() = default;

PageCharList::List::iterator PageCharList::AddChar(std::uint16_t code, const CharRect& rect,
                                                   const std::int32_t* rotation, const GlyphGeometry& quad,
                                                   std::int32_t drawOrder, std::uint32_t color,
                                                   std::shared_ptr<const Font> font)
{
    maxX_ = std::max(maxX_, TruncateToInt(rect.x));
    maxY_ = std::max(maxY_, TruncateToInt(rect.y));
    PageChar g;
    g.code = code;
    g.rect = rect;
    g.rotation = rotation ? *rotation : 0;
    g.quad = quad;
    g.drawOrder = drawOrder;
    g.color = color;
    g.font = std::move(font);
    chars_.push_back(std::move(g));
    return std::prev(chars_.end());
}

void PageCharList::ReorderBaselines()
{
    if (chars_.empty())
        return;
    Iter lineStart = chars_.begin();
    Iter previous = chars_.end();
    for (Iter it = chars_.begin(); it != chars_.end();) {
        Iter g = it++;
        if (Normalised(g->rotation) == 180)
            continue;
        if (std::abs(lineStart->rect.y - g->rect.y) > kBaselineReach && g != chars_.begin())
            lineStart = g;
        const bool candidate = lineStart != g && previous != chars_.end() &&
                               std::abs(lineStart->rect.y - g->rect.y) < kBaselineReach &&
                               Centre(*g) < previous->rect.x;
        if (!candidate) {
            previous = g;
            continue;
        }
        const double centre = Centre(*g);
        Iter a = lineStart;
        Iter b = std::next(a);
        while (b != chars_.end() && b != g && b->rect.x <= centre) {
            a = b;
            ++b;
        }
        const bool overlapB = b != chars_.end() && b != g && Overlaps(*g, *b);
        if (Overlaps(*g, *a) || overlapB) {
            previous = g;
            continue;
        }
        if (a == lineStart && lineStart->rect.x > centre) {
            chars_.splice(lineStart, chars_, g);
            lineStart = g;
        } else if (b != g) {
            chars_.splice(b, chars_, g);
        } else {
            previous = g;
        }
    }
}

void PageCharList::ReorderLines()
{
    if (chars_.empty())
        return;
    for (const PageChar& g : chars_)
        if (Normalised(g.rotation) != 0)
            return;
    const PageChar& first = chars_.front();
    Iter firstLineLast = chars_.begin();
    for (Iter it = std::next(chars_.begin()); it != chars_.end(); ++it) {
        if (!(it->rect.y < first.rect.y + kFirstLineBelow * first.rect.height &&
              Top(*it) > first.rect.y - kFirstLineAbove * first.rect.height))
            break;
        firstLineLast = it;
    }
    auto afterFirstLine = [&] { return std::next(firstLineLast); };
    double lowestBase = 0, lowestTop = 0;
    // A hostile list could make the moves below undo each other; every real
    // page needs far fewer steps than this.
    std::size_t budget = 16 * chars_.size() + 16;
    for (Iter r = afterFirstLine(); r != chars_.end() && budget > 0; --budget) {
        if (r->rect.y > lowestBase) {
            lowestBase = r->rect.y;
            lowestTop = InsetTop(*r);
        }
        const double rTop = InsetTop(*r);
        const double rBottom = InsetBottom(*r);
        Iter next = std::next(r);
        if (next != chars_.end()) {
            Iter runEnd = next;
            double runLowest = -HUGE_VAL;
            while (runEnd != chars_.end() && InsetBottom(*runEnd) < rTop) {
                runLowest = std::max(runLowest, runEnd->rect.y);
                ++runEnd;
            }
            if (runEnd != next && (runEnd == chars_.end() || Top(*runEnd) > runLowest)) {
                Iter from = r;
                while (from != afterFirstLine()) {
                    Iter before = std::prev(from);
                    if (!(InsetTop(*before) < rBottom && InsetBottom(*before) > rTop))
                        break;
                    from = before;
                }
                chars_.splice(runEnd, chars_, from, next);
                r = next;
                continue;
            }
        }
        if (!(rBottom < lowestTop)) {
            r = next;
            continue;
        }
        Iter insert = afterFirstLine();
        while (insert != r && insert != chars_.end() && InsetTop(*insert) < rBottom &&
               (InsetTop(*insert) < rTop || insert->rect.x < r->rect.x))
            ++insert;
        const bool atStart = insert == afterFirstLine();
        if (insert == r || insert == chars_.end() || !(atStart || InsetBottom(*std::prev(insert)) < rTop)) {
            r = next;
            continue;
        }
        Iter stop = next;
        bool abandon = false;
        for (; stop != chars_.end() && !(Top(*stop) >= r->rect.y); ++stop) {
            const bool before = InsetTop(*insert) < InsetBottom(*stop) &&
                                (InsetTop(*insert) < InsetTop(*stop) || insert->rect.x < stop->rect.x);
            const bool belowPrevious =
                !atStart && Top(*stop) + kInset * r->rect.height < InsetBottom(*std::prev(insert));
            if (before || belowPrevious) {
                abandon = true;
                break;
            }
        }
        if (abandon) {
            r = next;
            continue;
        }
        chars_.splice(insert, chars_, r, stop);
        r = stop;
    }
}

void PageCharList::CollapseSpaceRuns()
{
    for (Iter s = chars_.begin(); s != chars_.end(); ++s) {
        if (!IsSpace(*s))
            continue;
        const std::int32_t baseline = TruncateToInt(s->rect.y);
        int count = 0;
        Iter previous = s;
        Iter f = std::next(s);
        while (f != chars_.end() && std::next(f) != chars_.end() && IsSpace(*f) &&
               TruncateToInt(f->rect.y) == baseline &&
               f->rect.x - (previous->rect.x + previous->rect.width) <= kSpaceRunGap * previous->rect.width) {
            ++count;
            previous = f;
            ++f;
        }
        if (count >= kSpaceRunCollapse)
            chars_.erase(std::next(s), f);
    }
}

bool PageCharList::MarkGlyphCells(const Options& options, double pageWidth, double pageHeight)
{
    grid_.reset();
    const std::int32_t width = TruncateToInt(pageWidth);
    const std::int32_t height = TruncateToInt(pageHeight);
    if (OccupancyGrid::CellCount(width, height) > Quelm::GetLimits().glyphGridCells)
        return false;
    grid_ = std::make_unique<OccupancyGrid>(width, height);
    const bool spaceRule = options.GetNumOfSpacesForGlyphGap() >= 2;
    for (auto it = chars_.cbegin(); it != chars_.cend(); ++it) {
        const PageChar& g = *it;
        if (Normalised(g.rotation) != 0)
            continue;
        std::uint8_t value = IsSpace(g) ? OccupancyGrid::kSpace : OccupancyGrid::kGlyph;
        double extra = 0;
        const auto next = std::next(it);
        if (spaceRule && next != chars_.cend()) {
            extra = 0.5;
            const bool fixedPitch = g.font && (g.font->name.find(u"Monospace") != Quelm::WString::npos ||
                                               g.font->name.find(u"Courier") != Quelm::WString::npos);
            if (value == OccupancyGrid::kSpace && !fixedPitch && !IsSpace(*next))
                value = OccupancyGrid::kGlyph;
        }
        const std::int64_t x0 = TruncateToInt(g.rect.x);
        const std::int64_t y0 = TruncateToInt(g.rect.y);
        const std::int64_t x1 = x0 + TruncateToInt(g.rect.width + extra) + 1;
        grid_->MarkGlyph(x0, x1, y0, value);
    }
    return true;
}

void PageCharList::MarkGlyphGaps(const Options& options, double pageWidth, double pageHeight, bool headerFooter)
{
    if (!MarkGlyphCells(options, pageWidth, pageHeight))
        return;
    std::int32_t threshold = static_cast<std::int32_t>(options.GetNumOfRowsForGlyphGap());
    if (headerFooter)
        threshold /= 3;
    grid_->FindColumnGaps(threshold, headerFooter);
}

namespace {

// The look-ahead's tests: the next glyph on the baseline and within a
// height of the pen, and the one after it within 1.5 heights of the next
// glyph's end (g the glyph fed, n the next, s a later one).
bool IsNext(const PageChar& g, const PageChar& n)
{
    return std::abs(n.rect.y - g.rect.y) < kLookAheadBaseline * g.rect.height &&
           std::abs(n.rect.x - (g.rect.x + g.rect.width)) < g.rect.height;
}

bool IsAfterNext(const PageChar& g, const PageChar& n, const PageChar& s)
{
    return !IsSpace(s) && std::abs(s.rect.y - n.rect.y) < kLookAheadBaseline * g.rect.height &&
           std::abs(s.rect.x - (n.rect.x + n.rect.width)) < kLookAheadReach * g.rect.height;
}

// The glyphs by baseline, so that the search for the glyph after the next
// finds it without walking the rest of the page when it is not near (at
// every line's end). Answers what the walk in list order answers.
class Baselines {
public:
    explicit Baselines(const PageCharList::List& chars)
    {
        at_.reserve(chars.size());
        for (const PageChar& c : chars) {
            // A space or a baseline that is no finite number never passes.
            if (!IsSpace(c) && std::isfinite(c.rect.y))
                byY_.emplace_back(c.rect.y, at_.size());
            at_.push_back(&c);
        }
        std::sort(byY_.begin(), byY_.end());
    }

    // The code of the first glyph after position n that passes for glyph
    // g and its next glyph at n; 0 when none does.
    std::uint16_t CodeAfter(const PageChar& g, std::size_t n) const
    {
        const PageChar& next = *at_[n];
        const std::size_t near = std::min(at_.size(), n + 1 + kNearGlyphs);
        for (std::size_t k = n + 1; k < near; ++k)
            if (IsAfterNext(g, next, *at_[k]))
                return at_[k]->code;
        const double band = kLookAheadBaseline * g.rect.height;
        if (near == at_.size() || !(band > 0) || !std::isfinite(next.rect.y))
            return 0;
        if (!std::isfinite(band)) {
            for (std::size_t k = near; k < at_.size(); ++k)
                if (IsAfterNext(g, next, *at_[k]))
                    return at_[k]->code;
            return 0;
        }
        // Wider than the test, so that rounding never leaves a glyph out.
        const double slack = 2 * band + 1e-6 * (1 + std::abs(next.rect.y));
        const auto lo = std::lower_bound(byY_.begin(), byY_.end(), next.rect.y - slack,
                                         [](const auto& e, double y) { return e.first < y; });
        std::size_t best = at_.size();
        for (auto e = lo; e != byY_.end() && e->first <= next.rect.y + slack; ++e)
            if (e->second >= near && e->second < best && IsAfterNext(g, next, *at_[e->second]))
                best = e->second;
        return best < at_.size() ? at_[best]->code : 0;
    }

private:
    // The glyphs read in list order before the baselines are searched.
    static constexpr std::size_t kNearGlyphs = 16;
    std::vector<const PageChar*> at_;
    std::vector<std::pair<double, std::size_t>> byY_;
};

} // namespace

PageCharList::LookAhead PageCharList::GetLookAhead(List::const_iterator it) const
{
    LookAhead result;
    const PageChar& g = *it;
    const auto n = std::next(it);
    if (n == chars_.cend())
        return result;
    if (IsNext(g, *n))
        result.nextCode = n->code;
    if (result.nextCode != 0) {
        for (auto s = std::next(n); s != chars_.cend(); ++s) {
            if (IsAfterNext(g, *n, *s)) {
                result.codeAfter = s->code;
                break;
            }
        }
    }
    if (grid_)
        result.covered = grid_->IsCovered(TruncateToInt(g.rect.x), TruncateToInt(g.rect.y));
    return result;
}

void PageCharList::Feed(Tokenizer& tokenizer) const
{
    const bool indexed = tokenizer.GetChainWalk() == ChainWalk::kIndexed;
    std::optional<Baselines> baselines;
    if (indexed)
        baselines.emplace(chars_);
    std::size_t i = 0;
    for (auto it = chars_.cbegin(); it != chars_.cend(); ++it, ++i) {
        LookAhead ahead;
        if (!indexed) {
            ahead = GetLookAhead(it);
        } else {
            const auto n = std::next(it);
            if (n != chars_.cend() && IsNext(*it, *n)) {
                ahead.nextCode = n->code;
                if (ahead.nextCode != 0)
                    ahead.codeAfter = baselines->CodeAfter(*it, i + 1);
            }
            if (grid_)
                ahead.covered = grid_->IsCovered(TruncateToInt(it->rect.x), TruncateToInt(it->rect.y));
        }
        const GlyphBox box{it->rect.x, it->rect.y, it->rect.width, it->rect.height};
        tokenizer.AddChar(it->code, box, it->rotation, it->quad, it->drawOrder, static_cast<std::int32_t>(it->color),
                          it->font, ahead.covered, ahead.nextCode, ahead.codeAfter);
    }
}

} // namespace Zorvane::Vexel
