/*
 * Works out which kinds of content a page or form draws by collecting bits in info_. Analyze and
 * AnalyzeForm reset that byte, choose the resources, scan them for patterns and then walk the
 * content. The walk goes either through parsed operators in OpByOp or through raw ones, where the
 * reader asks WantsOperands and calls Consume; both routes end in the same helpers for painting,
 * text, images and XObjects. A drawn form gets a nested analyzer, whose byte is merged into that
 * of the content drawing it. The analyzers of one run share a Forms record, which keeps finished
 * results and the chain of forms being walked.
 */
#include "vexel/core/pdf/BasicContentAnalyzer.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "folian/adp/content/ImageOperators.h"
#include "folian/adp/content/MarkedContentOperators.h"
#include "folian/adp/content/TextOperators.h"
#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/dal/document/Core.h"
#include "quelm/Limits.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/options/Options.h"

namespace Zorvane::Vexel::PDF {
namespace {

namespace ADP = Folian::ADP;
namespace Typed = Folian::ADP::Content;
using Folian::DAL::RawOperator;

// PDF text rendering mode 3 neither fills nor strokes the glyphs; CountsText decides when such
// text still counts.
constexpr int kInvisible = 3;

// The bytes are character codes, so only 0x20 is taken as a space: an empty string and "  " give
// false, while a tab or a zero byte gives true.
bool HasNonSpace(const std::string& bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return c != ' '; });
}

// The raw operators the analysis looks at, by keyword.
enum class RawKind { kOther, kInlineImage, kDo, kBMC, kBDC, kEMC, kPaint, kEndPath, kClip, kTr, kShow,
                     kShowNext, kShowSpaced, kShowArray };

// Switching on the length first settles most keywords with few comparisons; an empty or longer one
// falls to kOther. A keyword added here also needs its first byte passed in UpdateFilter, or the
// raw walk may never deliver it.
RawKind Classify(std::string_view k)
{
    switch (k.size()) {
    case 1:
        switch (k[0]) {
        case 'S': case 's': case 'f': case 'F': case 'B': case 'b':
            return RawKind::kPaint;
        case 'n':
            return RawKind::kEndPath;
        case 'W':
            return RawKind::kClip;
        case '\'':
            return RawKind::kShowNext;
        case '"':
            return RawKind::kShowSpaced;
        default:
            return RawKind::kOther;
        }
    case 2:
        if (k == "f*" || k == "B*" || k == "b*")
            return RawKind::kPaint;
        if (k == "W*")
            return RawKind::kClip;
        if (k == "Do")
            return RawKind::kDo;
        if (k == "Tr")
            return RawKind::kTr;
        if (k == "Tj")
            return RawKind::kShow;
        if (k == "TJ")
            return RawKind::kShowArray;
        return RawKind::kOther;
    case 3:
        if (k == "BMC")
            return RawKind::kBMC;
        if (k == "BDC")
            return RawKind::kBDC;
        if (k == "EMC")
            return RawKind::kEMC;
        return RawKind::kOther;
    default:
        return RawKind::kOther;
    }
}

bool IsString(const RawOperator& op, std::size_t index)
{
    return index < op.Operands.size() && op.Operands[index] && op.Operands[index]->IsString();
}

} // namespace

BasicContentAnalyzer::BasicContentAnalyzer(std::shared_ptr<Folian::DAL::Core> core, const Options& options)
    : BasicContentAnalyzer(std::move(core), options.GetConvertInvisibleText(), nullptr)
{
}

// With no shared record given, forms_ points at this object's own ownForms_, so this is the
// outermost analyzer; nested ones receive the pointer of the analyzer that made them.
BasicContentAnalyzer::BasicContentAnalyzer(std::shared_ptr<Folian::DAL::Core> core, bool convertInvisibleText,
                                           Forms* forms)
    : core_(std::move(core)), convertInvisibleText_(convertInvisibleText), forms_(forms ? forms : &ownForms_)
{
    // The parameter has been moved from by now, so the member is what gets tested.
    if (!core_)
        Raise(wrongParam, "Zorvane::Vexel::PDF::BasicContentAnalyzer::BasicContentAnalyzer", 28);
}

BasicContentAnalyzer::~BasicContentAnalyzer() = default;

// Pattern and form bits are not waited for: they do not keep a walk going.
bool BasicContentAnalyzer::AllFound() const
{
    constexpr std::uint8_t all = kText | kBitmap | kVG;
    return (info_ & all) == all;
}

ContentInfo BasicContentAnalyzer::Analyze(const PageHandle& page, const WidgetList& widgets)
{
    // The later steps only ever add bits, so the byte has to start afresh here; a page that draws
    // nothing still returns kValid.
    info_ = kValid;
    clipPending_ = false;
    try {
        resources_ = FindPageResources(page);
    } catch (const Quelm::Errors& errors) {
        // Only a page structure error is absorbed, and the page is then walked without resources,
        // so that its Do operators add nothing. Other errors reach the caller.
        if (!errors.IsLast(pdfStructure))
            throw;
        resources_ = {};
    }
    ScanResources();
    if (!widgets.empty())
        info_ |= kValid | kForm;
    RunContent(nullptr, &page);
    return ContentInfo(info_);
}

ContentInfo BasicContentAnalyzer::AnalyzeForm(const FormHandle& form, const ResourcesHandle& inherited)
{
    info_ = kValid;
    clipPending_ = false;
    FormHandle held = form;
    resources_ = held->Resources ? held->Resources : inherited;
    ScanResources();
    RunContent(&form, nullptr);
    return ContentInfo(info_);
}

// One of form and page must be non-null, and form wins. Content the core already has parsed is
// reused; otherwise the raw walk avoids building it.
void BasicContentAnalyzer::RunContent(const FormHandle* form, const PageHandle* page)
{
    Folian::DAL::Core& core = *core_;
    const bool cached = form ? core.ContentExists(*form) : core.ContentExists(*page);
    if (cached) {
        // Stays in scope until OpByOp has returned, so it releases nothing while the operators are
        // being read.
        const Folian::DAL::Core::AutoContentRelease release(core_);
        OpByOp(form ? core.GetContent(*form) : core.GetContent(*page));
    } else if (form) {
        Folian::DAL::EnumerateRawContent(core, *form, *this, SkimFilter());
    } else {
        Folian::DAL::EnumerateRawContent(core, *page, *this, SkimFilter());
    }
}

// Goes by what the resources list, not by what the content uses: a pattern nobody paints with
// still sets the bit. Null resources set nothing.
void BasicContentAnalyzer::ScanResources()
{
    if (!resources_)
        return;
    ResourcesHandle held = resources_;
    // Held for as long as r, a plain reference into the object, is in use.
    const ADP::Memory::AutoLockPtr lock(held);
    const ADP::Dictionary_Resource& r = *held.operator->();
    if (!r.Pattern.firstEntries.empty() || !r.Pattern.secondEntries.empty() || !r.Shading.entries.empty()) {
        info_ |= kValid | kPattern;
        return;
    }
    for (const auto& [name, space] : r.ColorSpace.entries) {
        if (!space)
            continue;
        ADP::SwapablePtr<ADP::ColorSpace> colorSpace = space;
        if (colorSpace->family == 8) {
            info_ |= kValid | kPattern;
            return;
        }
    }
}

// A path painted while a clip is pending is taken as a clipping path and not counted. In "W f"
// followed by another path and "f", the first f only clears the flag and the second sets kVG.
void BasicContentAnalyzer::Paint()
{
    if (!clipPending_ && !(info_ & kVG) && !mcStack_.doNotConvert)
        info_ |= kValid | kVG;
    clipPending_ = false;
}

// Also turns false once text has been found, which spares the callers further string checks. Mode
// 3 counts only if the option or the enclosing marked content asks for invisible text; the other
// modes need no such permission.
bool BasicContentAnalyzer::CountsText() const
{
    return !(info_ & kText) && !mcStack_.doNotConvert &&
           (renderMode_ != kInvisible || convertInvisibleText_ || mcStack_.convertInvisibleText);
}

// Callers check CountsText first; this looks at the bytes alone.
void BasicContentAnalyzer::ShowText(const std::string& bytes)
{
    if (HasNonSpace(bytes))
        info_ |= kValid | kText;
}

void BasicContentAnalyzer::Image()
{
    if (!(info_ & kBitmap) && !mcStack_.doNotConvert)
        info_ |= kValid | kBitmap;
}

// Image entries are looked up before forms, and a name found in neither map is ignored. A form
// goes through the cycle check, then the finished results, then the depth limit, so a repeated
// form costs one lookup and cannot hit the limit.
void BasicContentAnalyzer::DrawXObject(const std::string& name)
{
    if (!resources_)
        return;
    FormHandle form;
    {
        // The inner scope lets go of the lock before the form is analysed; the form's handle is
        // copied out for that reason.
        ResourcesHandle held = resources_;
        const ADP::Memory::AutoLockPtr lock(held);
        const ADP::Dictionary_Resource& r = *held.operator->();
        if (r.XObject.firstEntries.count(name) != 0) {
            Image();
            return;
        }
        const auto found = r.XObject.thirdEntries.find(name);
        if (found == r.XObject.thirdEntries.end() || !found->second)
            return;
        form = found->second;
    }
    bool ownResources = false;
    {
        // A reference proxy is passed over, as the drawers do.
        FormHandle held = form;
        const ADP::Memory::AutoLockPtr lock(held);
        if (held->IsReferenceProxy())
            return;
        ownResources = static_cast<bool>(held->Resources);
    }
    const void* key = form.GetRep();
    // A form with its own Resources gives the same result wherever it is drawn, so the second half
    // is null. Without them the result depends on the inherited ones: drawn under two different
    // resource dictionaries, it gets two entries.
    const std::pair<const void*, const void*> doneKey(key, ownResources ? nullptr : resources_.GetRep());
    auto& path = forms_->path;
    // A form drawn inside itself adds nothing it does not already say.
    if (std::find(path.begin(), path.end(), key) != path.end())
        return;
    const auto done = forms_->done.find(doneKey);
    if (done != forms_->done.end()) {
        info_ = (*this | ContentInfo(done->second)).GetValue();
        return;
    }
    // The path holds the forms already open. With a limit of 2, a page's form and one inside it
    // pass, and a third level raises.
    if (path.size() >= Quelm::GetLimits().formNesting)
        Raise(notEnoughResources, "Zorvane::Vexel::PDF::BasicContentAnalyzer::AnalyzeForm", 182);
    path.push_back(key);
    ContentInfo found;
    try {
        // A separate analyzer leaves this walk's info_, resources_ and clip state untouched while
        // the form is read.
        BasicContentAnalyzer nested(core_, convertInvisibleText_, forms_);
        found = nested.AnalyzeForm(form, resources_);
    } catch (...) {
        // The path is shared with the outer analyzers, so it must be restored even on failure, or
        // this form would later look like one drawn inside itself.
        path.pop_back();
        throw;
    }
    path.pop_back();
    // Stored only after success; a form that raised leaves no result behind.
    forms_->done[doneKey] = found.GetValue();
    info_ = (*this | found).GetValue();
}

// Gives typed operators the effects Consume gives raw ones. The static casts rely on the type
// number matching the operator's class; only Do is verified.
void BasicContentAnalyzer::OpByOp(const std::shared_ptr<Folian::DAL::Content>& content)
{
    for (const auto& item : content->operators) {
        const Typed::Operator& op = *item;
        switch (op.type) {
        case 40: case 41: case 42: case 44: case 45: case 46: case 47: case 48:
            Paint();
            break;
        case 49:
            clipPending_ = false;
            break;
        case 50: case 51:
            clipPending_ = true;
            break;
        case Typed::kTr:
            renderMode_ = static_cast<const Typed::Operator_Tr&>(op).renderMode;
            break;
        case Typed::kTJ:
            if (CountsText()) {
                for (const auto& text : static_cast<const Typed::Operator_TJ&>(op).items) {
                    if (!text.isNumber)
                        ShowText(text.bytes);
                }
            }
            break;
        case 140:
            Image();
            break;
        case Typed::kDo: {
            const auto* draw = dynamic_cast<const Typed::Operator_Do*>(&op);
            if (!draw)
                Raise(inconsistency, "Zorvane::Vexel::PDF::BasicContentAnalyzer::OpByOp", 195);
            DrawXObject(draw->xobjectName);
            break;
        }
        case Typed::kBMC:
            mcStack_.BeginMarkedContent(static_cast<const Typed::Operator_BMC&>(op));
            break;
        case Typed::kBDC:
            mcStack_.BeginMarkedContentDict(static_cast<const Typed::Operator_BDC&>(op));
            break;
        case Typed::kEMC:
            mcStack_.EndMarkedContent();
            break;
        default:
            break;
        }
        if (AllFound())
            return;
    }
}

// Do needs its name only when there are resources to look it up in, since DrawXObject returns at
// once without them.
bool BasicContentAnalyzer::WantsOperands(std::string_view keyword)
{
    switch (Classify(keyword)) {
    case RawKind::kDo:
        return static_cast<bool>(resources_);
    case RawKind::kBMC:
    case RawKind::kTr:
        return true;
    case RawKind::kShow:
    case RawKind::kShowNext:
    case RawKind::kShowSpaced:
    case RawKind::kShowArray:
        return CountsText();
    default:
        return false;
    }
}

const Folian::DAL::KeywordFilter* BasicContentAnalyzer::SkimFilter()
{
    UpdateFilter();
    // The walk gets a pointer to the member, so what UpdateFilter changes later is seen without
    // passing it again.
    return &filter_;
}

// By the first bytes of the keywords Classify tells apart.
void BasicContentAnalyzer::UpdateFilter()
{
    // Bitmaps are left out because Do and inline images start with bytes that pass in any case.
    // The initial 0xFF of filterFor_ matches no value of open, so the first call builds the
    // filter.
    const auto open = static_cast<std::uint8_t>(~info_ & (kText | kVG));
    if (open == filterFor_)
        return;
    filterFor_ = open;
    filter_ = {};
    const auto pass = [this](std::string_view bytes) {
        for (const char c : bytes)
            filter_.passes[static_cast<unsigned char>(c)] = true;
    };
    pass("BED");
    // Clip operators can be dropped along with painting: clipPending_ matters only while kVG is
    // unset.
    if (open & kVG)
        pass("SsfFBbnW");
    if (open & kText)
        pass("T'\"");
}

// Returning false ends the walk. Operands come straight from the file, so their count and types
// are checked before use, and an operator of the wrong shape changes nothing.
bool BasicContentAnalyzer::Consume(const RawOperator& op)
{
    const auto& operands = op.Operands;
    switch (op.IsInlineImage() ? RawKind::kInlineImage : Classify(op.Keyword)) {
    case RawKind::kInlineImage:
        Image();
        break;
    case RawKind::kDo:
        if (resources_ && operands.size() == 1 && operands[0] && operands[0]->IsName())
            DrawXObject(operands[0]->Text);
        break;
    // BDC comes without requested operands, yet the stack must hear of it because it will also
    // hear of the matching EMC.
    case RawKind::kBMC:
    case RawKind::kBDC:
        mcStack_.BeginContentOperator(op);
        break;
    case RawKind::kEMC:
        mcStack_.EndMarkedContent();
        break;
    case RawKind::kPaint:
        Paint();
        break;
    case RawKind::kEndPath:
        clipPending_ = false;
        break;
    case RawKind::kClip:
        clipPending_ = true;
        break;
    case RawKind::kTr: {
        // A rendering mode outside 0..7, or not a number, is passed over.
        std::int64_t mode = 0;
        // TryToInt has to run before the range tests, as it fills mode. After "8 Tr" the previous
        // mode stays in force.
        if (operands.size() == 1 && operands[0] && operands[0]->IsNumber() && operands[0]->TryToInt(mode) &&
            mode >= 0 && mode <= 7)
            renderMode_ = static_cast<int>(mode);
        break;
    }
    case RawKind::kShow:
    case RawKind::kShowNext:
        if (CountsText() && operands.size() == 1 && IsString(op, 0))
            ShowText(operands[0]->Text);
        break;
    case RawKind::kShowSpaced:
        // The double quote operator takes word spacing, character spacing and then the string,
        // hence index 2.
        if (CountsText() && operands.size() == 3 && IsString(op, 2))
            ShowText(operands[2]->Text);
        break;
    case RawKind::kShowArray:
        if (CountsText() && operands.size() == 1 && operands[0] && operands[0]->IsArray()) {
            for (const auto& element : operands[0]->Elements) {
                if (element && element->IsString())
                    ShowText(element->Text);
            }
        }
        break;
    default:
        break;
    }
    // Any operator, a whole form included, may have added bits; when none changed, this is one
    // comparison.
    UpdateFilter();
    return !AllFound();
}

} // namespace Zorvane::Vexel::PDF
