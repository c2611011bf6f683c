/*
 * Turns the links and form widgets of a PDF page into input for the tokenizer. Links become
 * rectangles with a target text, appended to the tokenizer's link areas. Widgets become control
 * tokens or pictures of their appearance, depending on the form conversion method; the pictures
 * are rendered one widget at a time into a bitmap of their own. Both paths map user space through
 * the page's default matrix under the same page rotation switch, so their boxes share one
 * coordinate system. Both kinds of widget token draw their numbers from one drawing order counter,
 * which moves only when a token is made.
 */
#include <algorithm>
#include <cmath>

#include "folian/adp/content/ContentStream.h"
#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/adp/structure/Dictionary_InteractiveForm_Field.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/dal/document/Content.h"
#include "folian/dal/document/Core.h"
#include "folian/rendering/Renderer.h"
#include "quelm/Limits.h"
#include "quelm/Numbers.h"
#include "quelm/Errors.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/bitmap/Bitmap.h"
#include "vexel/core/pdf/Document.h"
#include "vexel/tokens/token/BitmapToken.h"
#include "vexel/tokens/token/ControlToken.h"

#include "quelm/Text.h"
#include "vexel/core/pdf/Page.h"
#include "vexel/drawing/pdf/AnnotationReader.h"
#include "vexel/drawing/pdf/Draw.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel::PDF {

// Adds one area per quad, not per link, so a link over two lines of text gives two areas with the
// same target, and a link with an empty quad list adds nothing.
void Draw::CollectLinkAreas()
{
    Tokenizer& tokenizer = Tok();
    const bool pageSwitch = tokenizer.GetSwitches().IsSet(ConversionSwitches::kPageRotation);
    const auto matrix = page_->GetDefaultMatrix(pageSwitch);
    for (const LinkAnnotation& link : ReadLinkAnnotations(*core_, page_->GetPageADP())) {
        if (link.uri.empty() || !link.hasRect)
            continue;
        // Undecodable bytes become "?", as in font names.
        const Quelm::WString target = Quelm::StrToWStr(link.uri, u'?');
        for (const auto& q : link.quads) {
            // Bounding box of the four corners, whatever their order: corners (10,20) (50,20)
            // (10,30) (50,30) give 10, 20, 50, 30.
            double box[4] = {q[0], q[1], q[0], q[1]};
            for (int i = 2; i < 8; i += 2) {
                box[0] = std::min(box[0], q[i]);
                box[1] = std::min(box[1], q[i + 1]);
                box[2] = std::max(box[2], q[i]);
                box[3] = std::max(box[3], q[i + 1]);
            }
            const auto& r = link.rect;
            // A quad that leaves the link's rectangle on any side is replaced by the whole
            // rectangle: with rect 0 0 100 20, a quad box of 10 5 120 15 becomes 0 0 100 20. The
            // test is written as a negation so that a NaN in the box also ends here.
            if (!(r[0] <= box[0] && r[1] <= box[1] && box[2] <= r[2] && box[3] <= r[3]))
                std::copy(r.begin(), r.end(), box);
            const auto area = matrix.Transform(
                Quelm::Box<Folian::UserSpace>::FromPoints({box[0], box[1]}, {box[2], box[3]}));
            tokenizer.linkAreas.push_back(LinkArea{area.x1, area.y1, area.x2, area.y2, target});
        }
    }
}

namespace {

using Field = Folian::ADP::Dictionary_InteractiveForm_Field;
using FieldHandle = Folian::ADP::SwapablePtr<Field>;

// FT and Ff from the field or the nearest ancestor that has them.
void Inherited(const FieldHandle& widget, Field::FieldType& type, std::int64_t& flags)
{
    // Both results are set even when no ancestor has the entry; the type None then makes
    // ConvertWidgets pass over the widget.
    type = Field::FieldType::None;
    flags = 0;
    bool haveType = false, haveFlags = false;
    FieldHandle field = widget;
    // The two entries are searched independently, so Ff may come from the widget and FT from its
    // parent. The depth limit ends the walk on a Parent chain that loops.
    for (std::uint32_t depth = 0; field && depth < Quelm::GetLimits().formNesting && !(haveType && haveFlags);
         ++depth) {
        const Folian::ADP::Memory::AutoLockPtr lock(field);
        if (!haveType && field->FT != Field::FieldType::None) {
            type = field->FT;
            haveType = true;
        }
        // Presence counts, not the value: an Ff of 0 on the widget hides the flags of its
        // ancestors.
        if (!haveFlags && field->Ff) {
            flags = field->Ff->value;
            haveFlags = true;
        }
        field = field->Parent;
    }
}

// Rounds to whole degrees and brings the angle into 0 to 359. The remainder keeps the sign in C++,
// hence the second step: -90 stays -90, becomes 270 and remains 270, while 360 gives 0.
int Normalised(double degrees)
{
    const long long angle = std::llround(degrees);
    return static_cast<int>(((angle % 360) + 360) % 360);
}

} // namespace

// Method 1 makes control tokens and method 2 bitmap tokens; under any other method widgets are
// only noted as present. A widget that method 1 cannot take is dropped, not drawn as a bitmap
// instead.
void Draw::ConvertWidgets(Quelm::ProgressSink* sink)
{
    Tokenizer& tokenizer = Tok();
    const WidgetList widgets = page_->GetWidgets();
    if (widgets.empty())
        return;
    // Widgets without an interactive form draw with the page's resources.
    ResourcesHandle defaults;
    try {
        defaults = document_->GetAcroFormResources();
    } catch (const Quelm::Errors& e) {
        // An inconsistent form is treated like a missing one: defaults stays empty and the page's
        // resources step in. Other errors go on to the caller.
        if (!e.IsLast(inconsistency))
            throw;
    }
    if (!defaults)
        defaults = resources_;
    const bool pageSwitch = tokenizer.GetSwitches().IsSet(ConversionSwitches::kPageRotation);
    const auto matrix = page_->GetDefaultMatrix(pageSwitch);
    const int pageRotation = page_->GetRotation(pageSwitch);
    const std::int32_t method = tokenizer.GetSwitches().GetFormConversionMethod();
    // Parent fields in the order they are met, used only as identities. The list lives for one
    // call, so group numbers start again with each conversion.
    std::vector<const void*> parents;
    for (const FieldHandle& widget : widgets) {
        FieldHandle held = widget;
        const Folian::ADP::Memory::AutoLockPtr lock(held);
        const double* r = held->Rect;
        // Corners must be in ascending order; an empty or reversed rectangle is skipped before the
        // tokenizer is told that there are widgets.
        if (!(r[0] < r[2] && r[1] < r[3]))
            continue;
        const auto box =
            matrix.Transform(Quelm::Box<Folian::UserSpace>::FromPoints({r[0], r[1]}, {r[2], r[3]}));
        const TokenBox rect(box.x1, box.y1, box.x2, box.y2);
        const std::string state = held->AS ? held->AS->value : std::string();
        const WidgetEntries entries = ReadWidgetEntries(*core_, held, state);
        int widgetRotation = 0;
        if (entries.appearance) {
            const auto& m = entries.matrix;
            // The angle to which the appearance matrix turns the x axis: a matrix starting 0 1
            // gives 90 degrees, one starting 1 0 gives 0.
            const double degrees = std::atan2(m[1], m[0]) * 180.0 / 3.14159265358979323846;
            // The right-angle test sees the rounded value, so 89.6 degrees passes as 90 and 89.4
            // is refused as 89.
            widgetRotation = Normalised(degrees);
            // An appearance turned by other than right angles yields no
            // token; the page goes on.
            if (!std::isfinite(degrees) || widgetRotation % 90 != 0)
                continue;
        } else if (entries.hasRotation) {
            // No right-angle test is needed: without an appearance this angle is only compared
            // with the page's rotation.
            widgetRotation = Normalised(entries.rotation);
        }
        tokenizer.SetHasWidgets();
        // A control token carries a box but no angle, so only widgets that stand upright on the
        // rotated page qualify.
        if (method == 1 && pageRotation == widgetRotation) {
            Field::FieldType type;
            std::int64_t ff = 0;
            Inherited(held, type, ff);
            std::int32_t kind = 0;
            std::uint8_t flags = 0;
            std::int32_t group = 0;
            std::vector<Quelm::WString> items;
            switch (type) {
            case Field::FieldType::Btn:
                kind = ControlToken::kButton;
                // In PDF field flags, 0x10000 marks a push button; its items are the two captions
                // instead of a state.
                if (ff & 0x10000) {
                    flags = 1;
                    items = {entries.caption, entries.rolloverCaption};
                } else {
                    // Both bits, Radio and NoToggleToOff, are needed for 4; 0x8000 alone gives 2,
                    // as for a check box.
                    flags = (ff & 0xC000) == 0xC000 ? 4 : 2;
                    if (held->Parent) {
                        const void* key = held->Parent.GetRep();
                        auto it = std::find(parents.begin(), parents.end(), key);
                        if (it == parents.end())
                            it = parents.insert(parents.end(), key);
                        // Buttons under one parent share a number: parents A, B, A give groups 1,
                        // 2, 1. Zero is left for a button without a parent.
                        group = static_cast<std::int32_t>(it - parents.begin()) + 1;
                    }
                    items = {Quelm::StrToWStr(state, u'?')};
                    if (state.empty())
                        items = {Quelm::WString()};
                }
                break;
            case Field::FieldType::Tx:
                kind = ControlToken::kTextField;
                flags = (ff & 0x1000) ? 2 : 0;
                break;
            case Field::FieldType::Ch: {
                kind = ControlToken::kChoice;
                // Packs the Combo, Edit and Sort flags into the low three bits: 0x60000 gives 3.
                flags = static_cast<std::uint8_t>(((ff & 0x20000) ? 1 : 0) | ((ff & 0x40000) ? 2 : 0) |
                                                  ((ff & 0x80000) ? 4 : 0));
                // Opt may sit on the parent as well.
                FieldHandle holder = held;
                // The nearest Opt ends the search, even when its list is empty.
                for (std::uint32_t depth = 0; holder && depth < Quelm::GetLimits().formNesting; ++depth) {
                    const Folian::ADP::Memory::AutoLockPtr holderLock(holder);
                    if (auto opt = holder->Opt) {
                        const Folian::ADP::Memory::AutoLockPtr optLock(opt);
                        for (const auto& item : opt->items) {
                            if (item.first) {
                                items.push_back(item.first->text);
                            } else if (item.second) {
                                // A pair gives its display text; one text
                                // alone gives that, none an empty text.
                                auto pair = item.second;
                                const Folian::ADP::Memory::AutoLockPtr pairLock(pair);
                                const auto& texts = pair->items;
                                Quelm::WString text;
                                if (!texts.empty()) {
                                    const auto& pick = texts.size() >= 2 ? texts[1] : texts[0];
                                    if (pick)
                                        text = pick->text;
                                }
                                items.push_back(std::move(text));
                            } else {
                                // An entry of neither form still takes a place, so item positions
                                // match those in Opt.
                                items.emplace_back();
                            }
                        }
                        break;
                    }
                    holder = holder->Parent;
                }
                break;
            }
            default:
                // Continues the loop over widgets, not the switch: other field types leave no
                // token and use no drawing order number.
                continue;
            }
            std::unique_ptr<Token> token =
                std::make_unique<ControlToken>(rect, drawingOrder_++, kind, flags, group, std::move(items));
            tokenizer.AddControlToken(token);
            ++controlTokens_;
        } else if (method == 2 && entries.appearance && entries.hasBBox && entries.bbox[0] < entries.bbox[2] &&
                   entries.bbox[1] < entries.bbox[3]) {
            // The turn still missing after the appearance's own: page 90 and widget 270 give 180.
            // Adding 360 keeps the difference from going negative.
            Bitmap bitmap = RenderWidget(entries, rect, defaults, (pageRotation - widgetRotation + 360) % 360, sink);
            // Counted before the emptiness test, so a widget whose bitmap comes out empty is
            // included.
            if (countBitmaps_)
                ++tokenizer.statistics.images;
            if (!bitmap.IsEmpty()) {
                std::unique_ptr<Token> token = std::make_unique<BitmapToken>(
                    rect, drawingOrder_++, std::move(bitmap), static_cast<std::int32_t>(0xFF000000u), false, 0);
                tokenizer.AddBitmapToken(token);
                ++bitmapTokens_;
            }
        }
    }
}

// Draws one appearance by itself. The bitmap is sized from the widget's rectangle on the page,
// while the renderer's box is the appearance's BBox in its own coordinates, which the caller has
// checked to have an area. An empty bitmap means that no token is made.
Bitmap Draw::RenderWidget(const WidgetEntries& entries, const TokenBox& rect, const ResourcesHandle& defaults,
                          int rotation, Quelm::ProgressSink* sink)
{
    Tokenizer& tokenizer = Tok();
    const Options& options = tokenizer.GetOptions();
    const int model = static_cast<int>(options.GetOutputColorModelSpace());
    const double scale = Quelm::SPP::FromSPI(Quelm::SPI(options.GetImageSPI())).Value();
    Bitmap bitmap = FittedBitmap(scale, rect.x2 - rect.x1, rect.y2 - rect.y1, model);
    if (bitmap.IsEmpty())
        return bitmap;
    Folian::DAL::Rendering::Renderer::RenderOptions renderOptions;
    renderOptions.applyClipping = options.GetUseClippingPath() ? 1 : 0;
    renderOptions.option5 = 1;
    renderOptions.textOption = 0;
    renderOptions.imageOption = 1;
    ResourcesHandle resources;
    {
        FormHandle form = entries.appearance;
        const Folian::ADP::Memory::AutoLockPtr lock(form);
        // The appearance's own Resources win as a whole; defaults are not merged into them.
        resources = form->Resources ? form->Resources : defaults;
    }
    const double box[4] = {entries.bbox[0], entries.bbox[1], entries.bbox[2], entries.bbox[3]};
    double area[4] = {box[0], box[1], box[2], box[3]};
    // The renderer draws straight into the bitmap's pixels, so the bitmap must not be replaced or
    // resized before Render returns.
    Folian::DAL::Rendering::Renderer renderer(bitmap.GetPixels().data(), bitmap.GetWidth(), bitmap.GetHeight(),
                                              Document::GetColorSpaceFolian(model), {}, false,
                                              -static_cast<std::int32_t>(bitmap.GetStride()), box);
    const std::int16_t turn = static_cast<std::int16_t>(rotation);
    // Declared before content, so that the content handle is destroyed first and the guard does
    // its release afterwards.
    const Folian::DAL::Core::AutoContentRelease guard(core_);
    const auto content = core_->GetContent(entries.appearance);
    // The null argument is the monitor's place: the appearance is only painted, and its text is
    // not collected by this drawer.
    renderer.Render(core_, area, &turn, 2, content->operators, resources, &renderOptions, nullptr, sink);
    return bitmap;
}

} // namespace Zorvane::Vexel::PDF
