/*
 * Runs the drawing passes over a page and turns the collected glyphs into tokens. TokenizePage
 * draws into a throwaway bitmap and returns the tokenizer held afterwards; Draw2ndPass needs that
 * tokenizer, because it takes the options, fonts and switches from it, and draws into the caller's
 * bitmap. Between them stands the glyph list: NewCharList opens it, and
 * CompletePageTokenizationProcess orders it, feeds it to the tokenizer and drops it. The
 * tokenizer's completion mark keeps that work from being done twice.
 */
#include "vexel/drawing/base/Draw.h"

#include <cstdint>
#include <limits>

#include "quelm/Numbers.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/bitmap/Bitmap.h"
#include "vexel/core/document/Page.h"
#include "vexel/drawing/base/PageCharList.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel {

namespace {

// A dot run of the page's last token counts from this many dots on (and
// below the tracker's overflow).
constexpr std::int32_t kLeastDotRun = 6;
constexpr std::int32_t kMostDotRun = 999;

// A crop value out of the bitmap's range is handed on as one that Crop
// refuses, so a margin beyond the page ends in its error, not in a wrap.
std::uint32_t CropValue(std::int64_t v)
{
    // A plain cast would wrap: 4294967396 would become 100, a size that looks valid.
    if (v < 0 || v > std::numeric_limits<std::uint32_t>::max())
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

// The token is only compared by address and not read through, so a caller can ask before touching
// it. Null gives false.
bool InChain(const Token* head, const Token* token)
{
    for (const Token* t = head; t; t = t->next)
        if (t == token)
            return true;
    return false;
}

} // namespace

DrawPageFlags DrawPageFlags::FromOptions(const Options& options)
{
    // The values are set by position and must follow the field order of DrawPageFlags.
    return {0, static_cast<std::uint8_t>(options.GetSplitBkgrImage() ? 1 : 0), 1};
}

Draw::Draw(Document* document, std::shared_ptr<Page> page) : document_(document), page_(std::move(page))
{
    if (!document_) {
        page_.reset();
        Raise(wrongParam, "Vexel::Draw::Draw", 96);
    }
}

// Defined here, where PageCharList.h is included, because destroying charList_ needs the complete
// type.
Draw::~Draw() = default;

void Draw::SetTokenizer(std::shared_ptr<Tokenizer> tokenizer) { tokenizer_ = std::move(tokenizer); }

// Replaces any earlier list. The reference ends with the next call, with DropCharList or with the
// completion step, which all destroy the list.
PageCharList& Draw::NewCharList()
{
    charList_ = std::make_unique<PageCharList>();
    return *charList_;
}

void Draw::DropCharList() { charList_.reset(); }

// The switches are read at once and must not be null. The bitmap is only a target for the walk;
// the result is whatever tokenizer_ holds when the walk returns.
std::shared_ptr<Tokenizer> Draw::TokenizePage(const Options& options, std::shared_ptr<FontTrackers> fonts,
                                              const ConversionSwitches* switches, Quelm::ProgressSink* sink)
{
    const DrawPageFlags flags = DrawPageFlags::FromOptions(options);
    const int mode = switches->IsSet(ConversionSwitches::kDrawingOutput) ? kDrawModeDrawingOutput : kDrawModeCollect;
    Bitmap scratch;
    DrawThePage(scratch, mode, &options, std::move(fonts), switches, &flags, sink);
    scratch.Clear();
    return tokenizer_;
}

Bitmap& Draw::Draw2ndPass(Bitmap& out, int /*unused*/, const DrawPageFlags* flags, double left, double right,
                          double top, double bottom)
{
    // Held for the call: a walk that rotates the page drops the drawer's
    // reference, and the options and switches passed live in this one.
    const std::shared_ptr<Tokenizer> tokenizer = tokenizer_;
    if (!tokenizer)
        Raise(inconsistency, "Vexel::Draw::Draw2ndPass", 153);
    const Quelm::SPP scale = Quelm::SPP::FromSPI(Quelm::SPI(tokenizer->GetOptions().GetImageSPI()));
    ConversionSwitches& switches = tokenizer->GetSwitches();
    // These are the tokenizer's own switches, changed through a reference, so the settings outlast
    // the call. They must be set before DrawThePage, which is given the same object.
    switches.Set(ConversionSwitches::kTextDrawn, false);
    switches.Set(ConversionSwitches::kImagesDrawn, false);
    switches.Set(ConversionSwitches::kVectorGraphics, true);
    switches.SetFormConversionMethod(0);
    const DrawPageFlags fallback = DrawPageFlags::FromOptions(tokenizer->GetOptions());
    // The fallback is a local of this function, so the pointer is good for this draw only.
    const DrawPageFlags* used = flags ? flags : &fallback;
    DrawThePage(out, used->raster ? kDrawModeRaster : kDrawModeCollect, &tokenizer->GetOptions(),
                tokenizer->GetFontTrackers(), &switches, used, nullptr);
    // Four zero margins mean no crop, and an empty bitmap has nothing to cut.
    if (out.GetWidth() == 0 || out.GetHeight() == 0 || (left == 0 && right == 0 && top == 0 && bottom == 0))
        return out;
    const bool useGroup = switches.IsSet(ConversionSwitches::kPageRotation);
    const auto size = page_->GetSize(useGroup);
    const std::int64_t x = scale.ToSamples(left);
    const std::int64_t y = scale.ToSamples(top);
    // The size is the far edge less the near edge, both in samples. At two samples a point, a
    // 612-point page with 36 points off each side gives 1152 - 72 = 1080. Margins that overlap
    // give a negative value, which the signed type keeps for CropValue to catch.
    const std::int64_t width = scale.ToSamples(size.width - right) - x;
    const std::int64_t height = scale.ToSamples(size.height - bottom) - y;
    out.Crop(CropValue(x), CropValue(y), CropValue(width), CropValue(height));
    return out;
}

// Can be called again: once the page is marked complete, only the loop over empty tokens at the
// end runs. The glyph list is required only for the first run.
void Draw::CompletePageTokenizationProcess(int mode)
{
    if (!tokenizer_)
        Raise(notInitialized, "Vexel::Draw::CompletePageTokenizationProcess", 221);
    Tokenizer& tokenizer = *tokenizer_;
    if (!tokenizer.IsTokenizationComplete()) {
        if (!charList_)
            Raise(notInitialized, "Vexel::Draw::CompletePageTokenizationProcess", 221);
        const ConversionSwitches& switches = tokenizer.GetSwitches();
        // Counted before the hook and the steps below, which work on the list and can change its
        // length.
        collectedGlyphs_ = charList_->GetChars().size();
        OnGlyphsCollected(*charList_);
        charList_->ReorderBaselines();
        charList_->ReorderLines();
        charList_->CollapseSpaceRuns();
        if (mode == kDrawModeCollect || mode == kDrawModeRaster) {
            const auto size = page_->GetSize(switches.IsSet(ConversionSwitches::kPageRotation));
            charList_->MarkGlyphGaps(tokenizer.GetOptions(), size.width, size.height,
                                     switches.IsSet(ConversionSwitches::kHeaderFooterPass));
        }
        tokenizer.ClearLastCode();
        // The feed comes after ordering, space collapsing and gap marking, since it hands the
        // glyphs over in the list's final state.
        charList_->Feed(tokenizer);
        charList_.reset();
        if (Token* last = tokenizer.GetCurrentToken()) {
            if (last->type == Token::kText) {
                DotRunTracker& tracker = tokenizer.GetDotRunTracker();
                // Must come before Finalize, which is given the tracker. Both limits are included:
                // 6 dots set the mark, while 5 leave it as it was.
                if (tracker.count >= kLeastDotRun && tracker.count <= kMostDotRun)
                    tracker.runFound = true;
                last->AsText().Finalize(&tracker, tokenizer.GetOptions(), tokenizer.GetFontTrackers(),
                                        switches.IsSet(ConversionSwitches::kSpreadsheetOutput),
                                        tokenizer.SetAsideRotated(), tokenizer.IsTextDocument());
            }
            if (last->overlapPending) {
                // Read before the resolution, which may delete the token.
                Token* anchor = last->anchor;
                // Kept as a number so that the comparison after the deletion does not need the old
                // pointer. The anchor is looked up in the chain first, because its next field may
                // be read only while it is still there.
                const auto lastAddress = reinterpret_cast<std::uintptr_t>(last);
                const bool absorbed = tokenizer.ResolveTokenOverlap(last, last->overlapped);
                // The deletion has already unlinked the token; an anchor that
                // still names it lets go, one with a live successor keeps it.
                if (absorbed && anchor && InChain(tokenizer.GetChainHead(), anchor) &&
                    reinterpret_cast<std::uintptr_t>(anchor->next) == lastAddress)
                    anchor->next = nullptr;
            }
        }
        tokenizer.MarkDuplicateTextTokens();
        // Drawing output keeps the tokens in the order in which they were made.
        if (!switches.IsSet(ConversionSwitches::kDrawingOutput))
            tokenizer.FixTokenOrder();
        // Set last, so an error raised in a step above leaves the page unmarked.
        tokenizer.SetTokenizationComplete();
    }
    // Runs on each call, also for a page completed earlier, so empty tokens selected since then
    // are deselected again.
    for (Token* t = tokenizer.GetChainHead(); t; t = t->next)
        if (t->isEmpty)
            t->selected = false;
}

} // namespace Zorvane::Vexel
