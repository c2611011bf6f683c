/*
 * Turns images met in a PDF page's content into bitmap tokens for the tokenizer. The two entry
 * points, for named images and inline ones, find the sample size and meet in one handler, which
 * works out the placement, trims it to clip and page, updates the page statistics, renders the
 * picture and adds the token. Rendering either draws the image alone or replays the page and lets
 * one operator through, picked by its count. So the drawer's operator count and drawing order must
 * be up to date before the handler runs. The boolean results say whether the renderer should paint
 * the operator as well.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "folian/ErrorCodes.h"
#include "folian/adp/content/ContentStream.h"
#include "folian/adp/content/GraphicsStateOperators.h"
#include "folian/adp/content/ImageOperators.h"
#include "folian/adp/graphics/Stream_XObject_Image.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/dal/document/Content.h"
#include "folian/dal/document/Core.h"
#include "folian/rendering/Renderer.h"
#include "quelm/Errors.h"
#include "quelm/Limits.h"
#include "quelm/Numbers.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/bitmap/Bitmap.h"
#include "vexel/core/geometry/PathClipper.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/core/pdf/Page.h"
#include "vexel/drawing/pdf/Draw.h"
#include "vexel/tokens/token/BitmapToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"
#include "vexel/tokens/tokenizer/TruncateToInt.h"
#include "vexel/util/geometry/PlaneGeometry.h"

namespace Zorvane::Vexel::PDF {

namespace Content = Folian::ADP::Content;
namespace Rendering = Folian::DAL::Rendering;

namespace {

// Lets the renderer paint one operator of the page: the target'th it is
// offered, counting a form's entry as the drawer counts its Do.
class OneOperatorMonitor final : public Rendering::Renderer::Monitor {
public:
    explicit OneOperatorMonitor(std::uint64_t target) : target_(target) {}
    // n paints nothing, and the renderer applies a pending clip only for a
    // painting operator it is let paint.
    bool OnOperator(const Content::Operator& op) override
    {
        // The increment comes first, so an n is counted too and the numbering stays in step with
        // the drawer's.
        return ++count_ == target_ || op.type == Content::kn;
    }
    void EnteringXObjectForm(const std::string&) override { ++count_; }
    void ExitingXObjectForm(const std::string&) override {}

private:
    std::uint64_t target_;
    // Starts at 0 and is raised before the comparison, so the first operator offered is number 1.
    std::uint64_t count_ = 0;
};

template <class Map>
void MergeInto(Map& into, const Map& from)
{
    // insert keeps what is there: the inner definition wins.
    into.insert(from.begin(), from.end());
}

// Merges kind by kind, because a resource name is unique only within its kind: a font and an image
// may share one name. The order of calls decides who wins, since an entry already present stays.
void MergeResources(Folian::ADP::Dictionary_Resource& into, const Folian::ADP::Dictionary_Resource& from)
{
    MergeInto(into.ExtGState.entries, from.ExtGState.entries);
    MergeInto(into.ColorSpace.entries, from.ColorSpace.entries);
    MergeInto(into.Pattern.firstEntries, from.Pattern.firstEntries);
    MergeInto(into.Pattern.secondEntries, from.Pattern.secondEntries);
    MergeInto(into.Shading.entries, from.Shading.entries);
    MergeInto(into.XObject.firstEntries, from.XObject.firstEntries);
    MergeInto(into.XObject.secondEntries, from.XObject.secondEntries);
    MergeInto(into.XObject.thirdEntries, from.XObject.thirdEntries);
    MergeInto(into.Font.entries, from.Font.entries);
    MergeInto(into.Properties.firstEntries, from.Properties.firstEntries);
    MergeInto(into.Properties.secondEntries, from.Properties.secondEntries);
    MergeInto(into.Properties.thirdEntries, from.Properties.thirdEntries);
    into.ProcSet.insert(from.ProcSet.begin(), from.ProcSet.end());
}

struct Rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The bounding rectangle of the unit square under m.
Rect UnitSquareBounds(const PathMatrix& m)
{
    // The corners (0,0), (1,0), (0,1) and (1,1) in that order. With a=200, d=100, e=50, f=30 and
    // no slant they span 50 to 250 by 30 to 130. Taking the minimum and maximum keeps x0 <= x1
    // even when a scale is negative.
    const double xs[4] = {m.e, m.a + m.e, m.c + m.e, m.a + m.c + m.e};
    const double ys[4] = {m.f, m.b + m.f, m.d + m.f, m.b + m.d + m.f};
    return {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
            *std::max_element(ys, ys + 4)};
}

// False for NaN as well as for infinities, so the later conversions to integers start from finite
// numbers.
bool Finite(const Rect& r)
{
    return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

// Rounds to the nearest whole count and saturates at both ends, since casting a double outside the
// 32-bit range is undefined. For example, 2 samples per unit over 100.3 units give 201, and a
// negative length gives 0.
std::uint32_t Pixels(double resolution, double length)
{
    const double n = std::round(resolution * length);
    return n <= 0 ? 0u : n >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(n);
}

// The polygons of a flattened path, a closing point equal to the first
// left out.
std::vector<std::vector<PlanePoint>> Polygons(const Path& flat)
{
    std::vector<std::vector<PlanePoint>> polygons;
    for (const Path::Vertex& v : flat.GetVertices()) {
        if (!Path::IsVertex(v.command))
            continue;
        // A vertex that comes before any move-to still gets a polygon of its own, so back() below
        // has something to return.
        if (Path::IsMoveTo(v.command) || polygons.empty())
            polygons.emplace_back();
        polygons.back().push_back({v.x, v.y});
    }
    for (auto& p : polygons)
        if (p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y)
            p.pop_back();
    // Runs after the closing points are gone: a path A, B, A is down to two points by now and
    // encloses no area.
    std::erase_if(polygons, [](const std::vector<PlanePoint>& p) { return p.size() < 3; });
    return polygons;
}

// The squared distance, which orders points as the distance does without a root. Limits compared
// with it must be squared too.
double Distance2(const PlanePoint& p, const PlanePoint& q)
{
    return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
}

} // namespace

// Joins a polygon Q to a polygon P that contains it, giving one outline that runs along P, crosses
// to Q, goes round Q and comes back over the same line. The bridge is walked both ways and so adds
// no area. Each splice removes one polygon from the list and starts the search afresh, which lets
// nested or multiple holes be joined one after another.
void SpliceHoles(std::vector<std::vector<PlanePoint>>& polygons, double tolerance)
{
    // Each pair is tried once, so the loop ends even when a pair cannot be
    // spliced.
    std::vector<std::pair<std::size_t, std::size_t>> tried;
    for (bool again = true; again;) {
        again = false;
        for (std::size_t p = 0; p < polygons.size() && !again; ++p) {
            for (std::size_t q = 0; q < polygons.size() && !again; ++q) {
                if (p == q || polygons[q].empty())
                    continue;
                auto& P = polygons[p];
                auto& Q = polygons[q];
                if (std::find(tried.begin(), tried.end(), std::make_pair(p, q)) != tried.end())
                    continue;
                const int count = static_cast<int>(P.size());
                // The first vertex of Q is a cheap test that sorts out most pairs before the
                // search over all vertex pairs below.
                if (LocatePointInPolygon(Q.front(), P.data(), count, tolerance, true) != 1)
                    continue;
                tried.emplace_back(p, q);
                std::size_t bp = 0, bq = 0;
                double best = std::numeric_limits<double>::infinity();
                // Finds the closest pair of vertices, which keeps the bridge short. The cost is
                // the product of the two vertex counts.
                for (std::size_t i = 0; i < P.size(); ++i)
                    for (std::size_t j = 0; j < Q.size(); ++j)
                        if (const double d = Distance2(P[i], Q[j]); d < best) {
                            best = d;
                            bp = i;
                            bq = j;
                        }
                // The bridge vertex has to pass the same test as the first one, since one vertex
                // of Q inside P does not put the others there.
                if (LocatePointInPolygon(Q[bq], P.data(), count, tolerance, true) != 1)
                    continue;
                // The new outline is P up to bp, all of Q starting at bq, then bq and bp again,
                // then the rest of P. A square with a square hole gives 4 + 4 + 2 = 10 points.
                std::vector<PlanePoint> joined(P.begin(), P.begin() + static_cast<std::ptrdiff_t>(bp) + 1);
                for (std::size_t k = 0; k < Q.size(); ++k)
                    joined.push_back(Q[(bq + k) % Q.size()]);
                joined.push_back(Q[bq]);
                joined.push_back(P[bp]);
                joined.insert(joined.end(), P.begin() + static_cast<std::ptrdiff_t>(bp) + 1, P.end());
                // P is replaced before the erase, because erasing shifts the elements and leaves
                // the references P and Q unusable.
                P = std::move(joined);
                polygons.erase(polygons.begin() + static_cast<std::ptrdiff_t>(q));
                // Indexes moved: the pairs tried so far name other polygons now.
                tried.clear();
                again = true;
            }
        }
    }
}

// Gives one dictionary that holds the names visible at this point, for a render that starts
// outside the current form. Outside any form the page's own handle is returned, not a copy, so
// callers must not change the result.
ResourcesHandle Draw::MergedResources() const
{
    if (resourcesStack_.empty())
        return resources_;
    ResourcesHandle merged(new Folian::ADP::Dictionary_Resource());
    Folian::ADP::Dictionary_Resource& into = *merged.operator->();
    auto add = [&](const ResourcesHandle& from) {
        if (!from)
            return;
        ResourcesHandle held = from;
        const Folian::ADP::Memory::AutoLockPtr lock(held);
        MergeResources(into, *held.operator->());
    };
    // The innermost dictionary goes in first, then the stack from its top down, because the first
    // definition of a name is the one that stays.
    add(resources_);
    for (auto it = resourcesStack_.rbegin(); it != resourcesStack_.rend(); ++it)
        add(*it);
    return merged;
}

// Looks the name up among the current image resources. An unknown name returns true, which leaves
// the operator to the renderer, while content marked as not to be converted returns false and
// gives neither paint nor token.
bool Draw::DrawImageXObject(const Content::Operator_Do& op)
{
    const std::string& name = op.xobjectName;
    if (name.empty() || !resources_)
        return true;
    ImageHandle image;
    {
        // The lock covers only the lookup. The handle is copied out so that the image can be
        // locked by itself afterwards.
        const Folian::ADP::Memory::AutoLockPtr lock(resources_);
        const auto& images = resources_->XObject.firstEntries;
        const auto found = images.find(name);
        if (found == images.end())
            return true;
        image = found->second;
    }
    if (markedContent_.doNotConvert)
        return false;
    std::uint32_t width = 0, height = 0;
    bool mask = false;
    {
        const Folian::ADP::Memory::AutoLockPtr lock(image);
        const Folian::ADP::Stream_XObject_Image& i = *image.operator->();
        width = i.Width;
        height = i.Height;
        mask = i.ImageMask;
    }
    return SubFunc_DrawOperators_Do_and_BI(op, width, height, mask);
}

bool Draw::DrawInlineImage(const Content::Operator_BI_ID_EI& op)
{
    if (markedContent_.doNotConvert)
        return false;
    // A negative size becomes 0, which the shared handler turns away, instead of wrapping round to
    // a huge unsigned number.
    const auto size = [](std::int32_t v) { return v > 0 ? static_cast<std::uint32_t>(v) : 0u; };
    const bool drawn = SubFunc_DrawOperators_Do_and_BI(op, size(op.width), size(op.height), op.imageMask);
    // Set whether or not the image gave a token; only content marked as not to be converted leaves
    // it alone.
    Tok().statistics.backgroundContent = true;
    return drawn;
}

// Renders the image into a fresh bitmap of the device box's size. With direct set, only this
// operator is drawn, under the content matrix; otherwise the page is replayed up to it through the
// monitor. The bitmap may be empty, and errors from the renderer pass through to the caller.
Bitmap Draw::RenderImage(const Content::Operator& op, const ResourcesHandle& merged,
                         const double userBox[4], double resolution, double deviceWidth, double deviceHeight,
                         bool direct)
{
    Tokenizer& tokenizer = Tok();
    const int model = static_cast<int>(tokenizer.GetOptions().GetOutputColorModelSpace());
    const std::uint32_t components = model <= 1 ? 1 : 3;
    // Only a replayed image under a three-component model gets an alpha channel, so a pixel takes
    // 1, 3 or 4 bytes.
    const bool alpha = !direct && model >= 2;
    const std::uint32_t bytesPerPixel = components + (alpha ? 1 : 0);
    // Sized in 64 bits; a bitmap over the limits is drawn at a resolution
    // that fits, the same box and crop.
    const Quelm::Limits& limits = Quelm::GetLimits();
    std::uint32_t w = Pixels(resolution, deviceWidth), h = Pixels(resolution, deviceHeight);
    for (int round = 0; round < 64; ++round) {
        const double pixels = double(w) * double(h);
        const double bytes = pixels * bytesPerPixel;
        const double over = std::max(bytes / double(limits.bitmapBytes), pixels / double(limits.renderPixels));
        if (over <= 1 || w == 0 || h == 0)
            break;
        // The area grows with the square of the resolution, hence the root. At 4 times the limit
        // the resolution is divided by 2.002, which leaves a little under a quarter of the pixels.
        // The extra 1.001 and the repeated rounds make up for rounding to whole pixels.
        resolution /= std::sqrt(over) * 1.001;
        w = Pixels(resolution, deviceWidth);
        h = Pixels(resolution, deviceHeight);
    }
    // The renderer clears every byte to the paper first.
    Bitmap bitmap(w, w * bytesPerPixel, h, model, alpha, Bitmap::Uncleared{});
    if (bitmap.IsEmpty())
        return bitmap;
    const bool pageSwitch = tokenizer.GetSwitches().IsSet(ConversionSwitches::kPageRotation);
    const std::int16_t rotation = static_cast<std::int16_t>(page_->GetRotation(pageSwitch));
    Rendering::Renderer renderer(bitmap.GetPixels().data(), w, h, Document::GetColorSpaceFolian(model), {}, alpha,
                                 -static_cast<std::int32_t>(bitmap.GetStride()), userBox);
    double area[4] = {userBox[0], userBox[1], userBox[2], userBox[3]};
    if (direct) {
        const PathMatrix& m = state_->contentMatrix;
        Content::Operators operators;
        // A list holding only the image has no earlier operators to set up its placement, so the
        // matrix in force is put in front of it.
        operators.Consume(Content::Operator_cm(Folian::ADP::Matrix{m.a, m.b, m.c, m.d, m.e, m.f}));
        operators.Consume(op);
        renderer.Render(core_, area, &rotation, 0, operators, merged, nullptr, nullptr, nullptr);
    } else {
        // The target is the drawer's count at this very operator, so both walks must count alike
        // or another operator would be painted.
        OneOperatorMonitor monitor(operatorCount_);
        // Declared before the content so that it is destroyed after it.
        const Folian::DAL::Core::AutoContentRelease guard(core_);
        const auto content = core_->GetContent(page_->GetPageADP());
        renderer.Render(core_, area, &rotation, 0, content->operators, merged, nullptr, &monitor, nullptr);
    }
    return bitmap;
}

// Places, trims, records and renders one image. The early exits are ordered: the image count
// includes images of zero size, while the page extents and filled rectangles change only once some
// part is known to be visible. A false result keeps the renderer from painting the operator.
bool Draw::SubFunc_DrawOperators_Do_and_BI(const Content::Operator& op, std::uint32_t width, std::uint32_t height,
                                           bool imageMask)
{
    Tokenizer& tokenizer = Tok();
    const Options& options = tokenizer.GetOptions();
    const ConversionSwitches& switches = tokenizer.GetSwitches();
    PageStatistics& stats = tokenizer.statistics;
    GraphicsState& gs = *state_;
    if (countBitmaps_)
        ++stats.images;
    const bool tiny = width <= 10 && height <= 10;
    if (width == 0 || height == 0)
        return false;
    if (gs.renderMode >= 4 && gs.renderMode <= 7) {
        imagesPassedOver_ += tiny ? 0 : 1;
        return false;
    }
    const bool drawnFlag = switches.IsSet(ConversionSwitches::kImagesDrawn) || GetFlags().writerFlag != 0 || tiny;
    // One drawing order gives at most one bitmap; a further call at the same order ends here.
    if (lastBitmapOrder_ == drawingOrder_)
        return false;
    if (tokenizer.IsTokenizationComplete())
        return drawnFlag;

    const PathMatrix& cm = gs.contentMatrix;
    const PathMatrix& ctm = gs.ctm;
    const Rect user = UnitSquareBounds(cm);
    // The device box: the unit square's bounds under the whole matrix.
    const Rect device = UnitSquareBounds(ctm);
    if (!Finite(user) || !Finite(device))
        return false;
    const bool pageSwitch = switches.IsSet(ConversionSwitches::kPageRotation);
    const std::uint16_t rotation = page_->GetRotation(pageSwitch);
    // True only for a slant. A quarter turn has a and d near 0 and an upright image has b and c
    // near 0, so neither counts; a turn by 45 degrees does.
    const bool rotated = (std::fabs(ctm.b) > 0.001 || std::fabs(ctm.c) > 0.001) &&
                         (std::fabs(ctm.a) > 0.001 || std::fabs(ctm.d) > 0.001);
    if (rotated)
        stats.unplaceableImage = true;

    // The picture: drawn alone when it stands upright (or turned by right
    // angles) under a plain clip, else picked out of the page by the
    // monitor, with the clip, masks and transformations in force. The
    // resolution compares the samples with the unrotated page's lengths;
    // the bitmap itself lies as the page shows it.
    const bool direct = ((cm.b == 0 && cm.c == 0) || (cm.a == 0 && cm.d == 0)) && !gs.complexClip;
    double uw = device.x1 - device.x0, uh = device.y1 - device.y0;
    if (!(uw > 0 && uh > 0 && user.x0 < user.x1 && user.y0 < user.y1))
        return false;
    // Example: 1000 by 500 samples on 200 by 100 units, on a page turned by 90 degrees, show as
    // 100 by 200. Swapped back, both ratios are 5; without the swap the width alone would ask for
    // 10.
    if (rotation == 90 || rotation == 270)
        std::swap(uw, uh);
    double resolution = std::max(width / uw, height / uh);
    (void)Quelm::SPP(resolution);
    if (options.GetDownsampleImages())
        resolution = Quelm::SPP::FromSPI(Quelm::SPI(options.GetImageSPI())).Value();
    // Tested after the option has had its say, since a low resolution can round a thin image away:
    // 0.8 units at 0.5 samples per unit round to 0 pixels.
    if (Pixels(resolution, device.x1 - device.x0) == 0 || Pixels(resolution, device.y1 - device.y0) == 0)
        return false;

    // The visible part, as fractions of the bitmap (rows top first).
    double x = device.x0, y = device.y0, w = device.x1 - device.x0, h = device.y1 - device.y0;
    // Two descriptions of the same part go side by side: left, top, vw and vh place the token on
    // the page, and the crop values cut the bitmap to match. An image from 100 to 300 under a clip
    // from 150 to 250 gets left 150, vw 100, cropLeft 0.25 and cropWidth 0.5.
    double left = x, top = y, vw = w, vh = h;
    double cropLeft = 0, cropTop = 0, cropWidth = 1, cropHeight = 1;
    const bool useClip = options.GetUseClippingPath();
    if (useClip) {
        PlanePoint quad[4];
        ClipBoundsQuad(quad);
        const double cl = quad[0].x, cr = quad[1].x, ct = quad[3].y, cb = quad[0].y;
        left = std::max(x, cl);
        vw = std::min(x + w, cr) - left;
        top = std::max(y, ct);
        vh = std::min(y + h, cb) - top;
        if (std::fabs(w) > 0.001) {
            cropLeft = (left - x) / w;
            cropWidth = vw / w;
        }
        if (std::fabs(h) > 0.001) {
            cropTop = (top - y) / h;
            cropHeight = vh / h;
        }
    }
    const auto size = page_->GetSize(pageSwitch);
    // With the clip in use, an image 200 wide that starts at -20 loses its first tenth: cropLeft
    // grows by 0.1, cropWidth shrinks by 0.1, vw drops by 20 and left becomes 0.
    if (left < 0) {
        if (useClip && std::fabs(w) > 0.001) {
            cropLeft += -left / w;
            cropWidth -= -left / w;
        }
        vw -= -left;
        left = 0;
    }
    if (left + vw > size.width) {
        if (useClip && std::fabs(w) > 0.001)
            cropWidth -= (left + vw - size.width) / w;
        vw = size.width - left;
    }
    // The bitmap keeps its rows top first: an image over the page's top
    // edge loses its first rows, one over the bottom edge its last.
    if (top < 0) {
        if (useClip && std::fabs(h) > 0.001) {
            cropTop += -top / h;
            cropHeight -= -top / h;
        }
        vh -= -top;
        top = 0;
    }
    if (top + vh > size.height) {
        if (useClip && std::fabs(h) > 0.001)
            cropHeight -= (top + vh - size.height) / h;
        vh = size.height - top;
    }
    // Nothing is left to see, so no token is made. Images of more than 10 samples on a side are
    // tallied as passed over.
    if (cropWidth <= 0 || vw <= 0 || vh <= 0 || cropHeight <= 0) {
        imagesPassedOver_ += tiny ? 0 : 1;
        return false;
    }

    // Clip polygons, unless the clip is its own bounding rectangle.
    bool hasClip = false;
    std::int32_t clipId = -1;
    if (useClip)
        AddImageClipPoints(left, top, vw, vh, hasClip, clipId);

    // The page's collected graphics.
    {
        // A slanted image gets a margin of half the diagonal of a square on its longer side: about
        // 70.7 for a part of 100 by 40.
        const double m = rotated ? std::sqrt(0.5) * std::max(vw, vh) : 0.0;
        const auto clamp0 = [](double v) { return std::max<std::int32_t>(0, TruncateToInt(v)); };
        const std::int32_t minX = clamp0(left - m), minY = clamp0(top - m);
        const std::int32_t maxX = clamp0(left + vw + m + 0.9), maxY = clamp0(top + vh + m + 1.9);
        // A negative minimum means that nothing is recorded yet, which no real value can look
        // like, because all are clamped to 0 or more.
        if (stats.graphicsMinX < 0 || minX < stats.graphicsMinX)
            stats.graphicsMinX = minX;
        if (stats.graphicsMinY < 0 || minY < stats.graphicsMinY)
            stats.graphicsMinY = minY;
        stats.graphicsMaxX = std::max(stats.graphicsMaxX, maxX);
        stats.graphicsMaxY = std::max(stats.graphicsMaxY, maxY);
    }

    // What the image covers.
    std::int32_t bl = TruncateToInt(left), bt = TruncateToInt(top), br = TruncateToInt(left + vw),
                 bb = TruncateToInt(top + vh);
    // For a slanted image the whole page counts as covered in the steps below.
    if (rotated) {
        bl = 0;
        bt = 0;
        br = TruncateToInt(size.width);
        bb = TruncateToInt(size.height);
    }
    // Marks the filled rectangles drawn no later than this image that it overlaps. Both sides are
    // pulled in by 1, so a shared edge is no overlap: 10 to 20 and 20 to 30 become 11 to 19 and 21
    // to 29.
    if (options.GetUseFilledRects())
        for (FilledRect& r : tokenizer.filledRects)
            if (r.drawOrder <= drawingOrder_ &&
                RectsTouch(r.rect.x + 1, r.rect.y + 1, r.rect.x + r.rect.width - 1, r.rect.y + r.rect.height - 1, bl + 1,
                           bt + 1, br - 1, bb - 1))
                r.state = -2;
    if (GetFlags().splitBackground) {
        VectorRecords records = Records();
        AddBackgroundRegion(records, bl, bt, br, bb, drawingOrder_);
    }
    if (bl == br && bt == bb)
        stats.complexGraphics = true;

    // Tiny images get no token; the flag is true for them, so the renderer paints them. They have
    // already counted towards the extents and the covered rectangles.
    if (tiny) {
        stats.unplaceableImage = true;
        lastBitmapOrder_ = drawingOrder_;
        return drawnFlag;
    }

    const double userBox[4] = {user.x0, user.y0, user.x1, user.y1};
    const ResourcesHandle merged = MergedResources();
    Bitmap bitmap;
    try {
        bitmap = RenderImage(op, merged, userBox, resolution, device.x1 - device.x0,
                             device.y1 - device.y0, direct);
    } catch (const Quelm::Errors& e) {
        // Content the renderer does not draw yet (transparency groups)
        // before the image: the image alone then.
        if (direct || !e.IsLast(Folian::ERR_NOT_IMPLEMENTED))
            throw;
        bitmap = RenderImage(op, merged, userBox, resolution, device.x1 - device.x0,
                             device.y1 - device.y0, true);
    }
    if (bitmap.IsEmpty())
        return false;

    // An order of 0 stands for no bitmap so far, so a plain minimum would stay at 0.
    firstBitmapOrder_ = firstBitmapOrder_ == 0 ? drawingOrder_ : std::min(firstBitmapOrder_, drawingOrder_);
    lastBitmapTokenOrder_ = std::max(lastBitmapTokenOrder_, drawingOrder_);
    std::uint32_t color = gs.fillColor;
    // For a mask, or a fill colour with a top byte below 200, the top byte is cleared: 0x80FF0000
    // has 128 there and becomes 0x00FF0000.
    if (imageMask || (color >> 24) < 200) {
        color &= 0x00FFFFFFu;
        stats.complexGraphics = true;
    }
    // The small slack admits fractions that rounding pushed just past 0 or 1. Outside these bounds
    // the bitmap stays whole.
    if (cropLeft > -0.01 && cropLeft < 1 && cropTop > -0.01 && cropTop < 1 && cropLeft + cropWidth < 1.01 &&
        cropTop + cropHeight < 1.01) {
        const double bw = bitmap.GetWidth(), bh = bitmap.GetHeight();
        const auto part = [](double v, double limit) {
            return static_cast<std::uint32_t>(std::clamp(v, 0.0, limit));
        };
        // The added 0.5 absorbs small errors before truncation: for 100 pixels, a fraction of
        // 0.9999 gives 100.49 and so still 100. The width and height are then limited to what
        // remains after x0 and y0, so the crop stays within the bitmap.
        const std::uint32_t x0 = part((bw + 0.5) * std::max(cropLeft, 0.0), bw);
        const std::uint32_t y0 = part((bh + 0.5) * std::max(cropTop, 0.0), bh);
        const std::uint32_t cw = std::min(part((bw + 0.5) * cropWidth, bw), bitmap.GetWidth() - x0);
        const std::uint32_t ch = std::min(part((bh + 0.5) * cropHeight, bh), bitmap.GetHeight() - y0);
        bitmap.Crop(x0, y0, cw, ch);
    }
    if (!bitmap.IsEmpty()) {
        const TokenBox box(left, top, left + vw, top + vh);
        // The bitmap is moved into the token and must not be used after this.
        std::unique_ptr<Token> token = std::make_unique<BitmapToken>(
            box, drawingOrder_, std::move(bitmap), static_cast<std::int32_t>(color), hasClip, hasClip ? clipId : -1);
        tokenizer.AddBitmapToken(token);
        ++bitmapTokens_;
    }
    lastBitmapOrder_ = drawingOrder_;
    return drawnFlag;
}

// Records the clip outline as points relative to the visible box's corner at left and top, under a
// new clip id. When there is nothing to record, it returns with hasClip and clipId as they were.
void Draw::AddImageClipPoints(double left, double top, double width, double height, bool& hasClip,
                              std::int32_t& clipId)
{
    Tokenizer& tokenizer = Tok();
    const Path flat = FlattenPath(state_->clipPath);
    std::vector<std::vector<PlanePoint>> polygons = Polygons(flat);
    if (polygons.empty())
        return;
    PlanePoint quad[4];
    ClipBoundsQuad(quad);
    // Four points, each within 1 unit of a corner of the clip's bounds, describe a plain
    // rectangle. The box has already been cut to those bounds, so no points are needed.
    if (polygons.size() == 1 && polygons[0].size() == 4) {
        const auto nearCorner = [&](const PlanePoint& p) {
            return std::any_of(quad, quad + 4, [&](const PlanePoint& q) { return Distance2(p, q) <= 1.0; });
        };
        if (std::all_of(polygons[0].begin(), polygons[0].end(), nearCorner))
            return;
    }
    // Onto the visible box; a polygon wholly outside goes.
    for (auto& polygon : polygons) {
        bool inside = false;
        for (PlanePoint& p : polygon) {
            const PlanePoint was = p;
            p.x = std::clamp(p.x, left, left + width);
            p.y = std::clamp(p.y, top, top + height);
            inside = inside || (was.x == p.x && was.y == p.y);
        }
        if (!inside)
            polygon.clear();
    }
    std::erase_if(polygons, [](const std::vector<PlanePoint>& p) { return p.empty(); });
    if (polygons.empty())
        return;
    if (!tokenizer.clipPoints)
        tokenizer.clipPoints = std::make_shared<std::list<ClipPoint>>();
    std::list<ClipPoint>& points = *tokenizer.clipPoints;
    // One more than the last id in the list, so ids rise in the order the clips are added.
    clipId = points.empty() ? 0 : points.back().clipId + 1;
    SpliceHoles(polygons, tokenizer.GetOptions().GetVectGrAccuracy());

    const std::int32_t farX = static_cast<std::int32_t>(std::lround(width));
    const std::int32_t farY = static_cast<std::int32_t>(std::lround(height));
    std::int32_t number = 0;
    for (const auto& polygon : polygons) {
        std::vector<std::pair<std::int32_t, std::int32_t>> v;
        v.reserve(polygon.size());
        for (const PlanePoint& p : polygon)
            v.emplace_back(static_cast<std::int32_t>(std::lround(p.x - left)),
                           static_cast<std::int32_t>(std::lround(p.y - top)));
        // The 64-bit corner coordinates make the whole sum 64-bit, so squares of large offsets do
        // not overflow.
        const auto d2 = [](std::pair<std::int32_t, std::int32_t> p, std::int64_t x, std::int64_t y) {
            return (p.first - x) * (p.first - x) + (p.second - y) * (p.second - y);
        };
        std::size_t nearOrigin = 0, nearFar = 0;
        for (std::size_t i = 1; i < v.size(); ++i) {
            if (d2(v[i], 0, 0) < d2(v[nearOrigin], 0, 0))
                nearOrigin = i;
            if (d2(v[i], farX, farY) < d2(v[nearFar], farX, farY))
                nearFar = i;
        }
        // If no vertex lies on a corner of the box, a spike runs from the nearest vertex to the
        // corner and back. It adds two points and no area, and makes the outline reach both (0,0)
        // and the far corner.
        const bool originExtra = d2(v[nearOrigin], 0, 0) > 0;
        const bool farExtra = d2(v[nearFar], farX, farY) > 0;
        // Example: in a box of 100 by 50, the triangle (10,10), (90,10), (50,40) touches neither
        // corner, so count is 3 + 2 + 2 = 7. The leading far-corner point emitted below is not
        // part of it.
        const std::int32_t count =
            static_cast<std::int32_t>(v.size()) + (originExtra ? 2 : 0) + (farExtra ? 2 : 0);
        const auto emit = [&](std::int32_t px, std::int32_t py) {
            points.push_back(ClipPoint{px, py, clipId, number, count, drawingOrder_});
        };
        emit(farX, farY);
        // Has to follow the emit above, because the iterator is set to the point just added, and
        // only if it has no item yet.
        if (!tokenizer.clipPointIterator.HasItem()) {
            tokenizer.clipPointIterator = Iterator<std::list<ClipPoint>>(tokenizer.clipPoints, std::prev(points.end()));
            tokenizer.statistics.complexGraphics = true;
        }
        for (std::size_t i = 0; i < v.size(); ++i) {
            emit(v[i].first, v[i].second);
            // In the example the outline goes (10,10), (0,0), (10,10), (90,10), (100,50), (90,10),
            // (50,40).
            if (i == nearOrigin && originExtra) {
                emit(0, 0);
                emit(v[i].first, v[i].second);
            }
            if (i == nearFar && farExtra) {
                emit(farX, farY);
                emit(v[i].first, v[i].second);
            }
        }
        ++number;
    }
    hasClip = true;
}

} // namespace Zorvane::Vexel::PDF
