/*
 * Opens a PDF file through the access layer and presents it as an engine document. The constructor
 * turns a missing page tree into wrongParam and reserves one empty place per page leaf; MakePage
 * later builds a page from its leaf. Titles, dates and the like are read from the information
 * dictionary anew on each call, under the core's lock. The document also keeps recently used fonts
 * alive between pages, and its static helpers translate engine colour models and component values.
 */
#include "vexel/core/pdf/Document.h"

#include <algorithm>
#include <cmath>

#include "folian/adp/document/Dictionary_DocumentInformation.h"
#include "folian/adp/structure/Dictionary_Catalog.h"
#include "folian/adp/structure/Dictionary_InteractiveForm.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
#include "folian/adp/values/Date.h"
#include "folian/dal/colors/Profiles.h"
#include "folian/dal/document/Document.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/pdf/Page.h"
#include "vexel/core/pdf/SharedRecursiveLock.h"

namespace Zorvane::Vexel::PDF {
namespace {

namespace ADP = Folian::ADP;
using Information = ADP::Dictionary_DocumentInformation;

// Copying char by char is enough here, as the text holds only ASCII digits and perhaps a minus
// sign.
Quelm::WString Decimal(std::int64_t value)
{
    const std::string text = std::to_string(value);
    return Quelm::WString(text.begin(), text.end());
}

// The open's progress: no sink, no flag, a fifth of the range.
Folian::DAL::DocumentSettings OpenSettings()
{
    Folian::DAL::DocumentSettings settings;
    settings.UndoSteps = 0;
    settings.SecondValue = 0;
    settings.ThirdValue = 0.2;
    return settings;
}

std::uint32_t Channel(double value)
{
    // NaN and values outside 0..1 would otherwise wrap in the cast.
    const double clamped = std::isnan(value) ? 0.0 : std::fmin(1.0, std::fmax(0.0, value));
    // The cast truncates: 0.5 gives 127.5 and so 127, 0.999 gives 254, and 1.0 gives 255.
    return static_cast<std::uint32_t>(clamped * 255.0) & 0xFF;
}

// The access layer's open reads the page tree's Count first: a catalog
// without a usable tree fails there with the empty page-tree handle's
// error, the one frame it raises for that alone.
bool NoPageTree(const Quelm::Errors& errors)
{
    // Built once, on the first call. It has to equal the function name in the access layer's error
    // exactly, or a missing tree is no longer recognised and the raw error passes through.
    static const std::string function = ADP::Detail::MemberName(
        "Zorvane::Folian::ADP::Memory::SwapablePtr", {ADP::Dictionary_PageTreeNode::TypeName()}, "operator ->");
    // HasErrors comes first so that back() is not called on an empty list.
    return errors.HasErrors() && errors.back().Code == "Folian::ERR_MM_GENERAL_FAILURE" &&
           function == errors.back().Function;
}

} // namespace

Document::Document(const Options& options, const Quelm::WString& path, const std::string& password)
    : Vexel::Document(options)
{
    constexpr const char* kFunction = "Zorvane::Vexel::PDF::Document::Document";
    if (path.empty())
        Raise(wrongParam, kFunction, 79);
    try {
        access_ = Folian::DAL::Document::OpenFile(path, password, OpenSettings());
    } catch (const Quelm::Errors& errors) {
        // Only the missing page tree is translated; a wrong password or a damaged file keeps its
        // own error for the caller.
        if (NoPageTree(errors))
            Raise(wrongParam, kFunction, 93);
        throw;
    }
    core_ = access_->GetCore();
    const ADP::SwapablePtr<ADP::Dictionary_Catalog>& catalog = core_->GetCatalog();
    bool hasRoot = false;
    if (catalog) {
        try {
            ADP::SwapablePtr<ADP::Dictionary_Catalog> held = catalog;
            hasRoot = static_cast<bool>(held->Pages);
        } catch (const Quelm::Errors&) {
            // The access layer found the tree past a damaged catalog entry.
            hasRoot = true;
        }
    }
    // Also covers a null catalog, and raises the same error as a tree found missing during the
    // open, so callers have one case to handle.
    if (!hasRoot)
        Raise(wrongParam, kFunction, 93);
    // The access layer walked the tree once, carrying each page's nearest
    // boxes and Rotate; each engine page is made from that list when first
    // asked for.
    pages_.resize(core_->GetPageLeaves().size());
}

std::shared_ptr<Vexel::Page> Document::MakePage(std::uint32_t number) const
{
    // The boxes and Rotate load through their handles.
    const SharedRecursiveLock lock(core_);
    // Page numbers start at 1, so page 1 is leaf 0. The number is not checked here: 0 or one past
    // the last page must be turned away before this call.
    const ADP::PageTreeLeaf& leaf = core_->GetPageLeaves()[number - 1];
    return std::make_shared<Page>(core_, leaf.page, leaf.MediaBox, leaf.CropBox, leaf.Rotate,
                                  const_cast<Document*>(this), number);
}

Document::~Document() = default;

// Keeps the list ordered by last use, with each font in it once. Holding A, B, C, a page that used
// A and D leaves B, C, A, D. Fonts are matched by object identity, and null ones are skipped.
void Document::HoldFonts(const std::vector<std::shared_ptr<Vexel::Font>>& fonts)
{
    // The page's fonts go to the back, so the front holds the least recent.
    for (const auto& font : fonts) {
        if (!font)
            continue;
        const auto found = std::find(heldFonts_.begin(), heldFonts_.end(), font);
        if (found != heldFonts_.end())
            heldFonts_.erase(found);
        heldFonts_.push_back(font);
    }
    // Trimmed once, after the whole page is added: 67 fonts lose the first 3. A page bringing more
    // than 64 fonts of its own loses its earliest ones too.
    if (heldFonts_.size() > kHeldFonts)
        heldFonts_.erase(heldFonts_.begin(),
                         heldFonts_.begin() + static_cast<std::ptrdiff_t>(heldFonts_.size() - kHeldFonts));
}

// The index must be 0 to 5 and is not checked; the order of the table has to match the numbers
// passed by the six getters below.
Quelm::WString Document::GetText(int which)
{
    const SharedRecursiveLock lock(core_);
    const Information information = Information::Read(core_->GetDocument(), core_->GetInformation());
    const ADP::TextString* texts[] = {&information.Title,   &information.Author,  &information.Subject,
                                      &information.Keywords, &information.Creator, &information.Producer};
    return texts[which]->text;
}

Quelm::WString Document::GetTitle() { return GetText(0); }
Quelm::WString Document::GetAuthor() { return GetText(1); }
Quelm::WString Document::GetSubject() { return GetText(2); }
Quelm::WString Document::GetKeywords() { return GetText(3); }
Quelm::WString Document::GetCreator() { return GetText(4); }
Quelm::WString Document::GetProducer() { return GetText(5); }

// Every output is written on both normal exits. Without the entry they are all 0, which is no real
// date, so callers should go by the return value.
bool Document::GetDate(bool creation, std::int16_t& year, std::uint8_t& month, std::uint8_t& day,
                       std::uint8_t& hour, std::uint8_t& minute, std::uint8_t& second, std::int8_t& offsetHours,
                       std::uint8_t& offsetMinutes)
{
    const SharedRecursiveLock lock(core_);
    const Information information = Information::Read(core_->GetDocument(), core_->GetInformation());
    // Refers into the local information, which therefore has to outlive the reading of the date
    // below.
    const ADP::SwapablePtr<ADP::Date>& handle = creation ? information.CreationDate : information.ModDate;
    if (!handle) {
        year = 0;
        month = day = hour = minute = second = 0;
        offsetHours = 0;
        offsetMinutes = 0;
        return false;
    }
    const Folian::DAL::Date date(handle);
    year = date.GetYear();
    month = date.GetMonth();
    day = date.GetDay();
    hour = date.GetHour();
    minute = date.GetMinute();
    second = date.GetSecond();
    offsetHours = date.GetOffsetHours();
    offsetMinutes = date.GetOffsetMinutes();
    return true;
}

bool Document::GetCreationDate(std::int16_t& year, std::uint8_t& month, std::uint8_t& day, std::uint8_t& hour,
                               std::uint8_t& minute, std::uint8_t& second, std::int8_t& offsetHours,
                               std::uint8_t& offsetMinutes)
{
    return GetDate(true, year, month, day, hour, minute, second, offsetHours, offsetMinutes);
}

bool Document::GetModDate(std::int16_t& year, std::uint8_t& month, std::uint8_t& day, std::uint8_t& hour,
                          std::uint8_t& minute, std::uint8_t& second, std::int8_t& offsetHours,
                          std::uint8_t& offsetMinutes)
{
    return GetDate(false, year, month, day, hour, minute, second, offsetHours, offsetMinutes);
}

std::shared_ptr<Page> Document::GetPDFPage(std::uint32_t number) const
{
    // MakePage builds PDF pages only, so a failed cast means the page list no longer holds what
    // this class put there.
    std::shared_ptr<Page> page = std::dynamic_pointer_cast<Page>(GetPage(number));
    if (!page)
        Raise(inconsistency, "Zorvane::Vexel::PDF::Document::GetPDFPage", 211);
    return page;
}

Folian::ADP::SwapablePtr<Folian::ADP::Dictionary_Resource> Document::GetAcroFormResources() const
{
    ADP::SwapablePtr<ADP::Dictionary_Catalog> catalog = core_->GetCatalog();
    ADP::SwapablePtr<ADP::Dictionary_InteractiveForm> form;
    if (catalog)
        form = catalog->AcroForm;
    // A missing catalog and a catalog without a form end in the same error, whereas a form without
    // DR returns an empty handle.
    if (!form)
        Raise(inconsistency, "Zorvane::Vexel::PDF::Document::GetAcroFormResources", 226);
    return form->DR;
}

std::int32_t Document::GetColorSpaceFolian(int colorModel)
{
    if (colorModel < 0 || colorModel > 4)
        Raise(inconsistency, "Zorvane::Vexel::PDF::Document::GetColorSpaceFolian", 236, Decimal(colorModel));
    // Relies on the library numbering its kinds consecutively from Gray18 in the order of the
    // engine's models: model 0 gives Gray18 itself, model 4 gives Gray18 + 4.
    return colorModel + Folian::DAL::Gray18;
}

std::uint32_t Document::ColorValuesToColor(int colorModel, const std::vector<double>& components)
{
    constexpr const char* kFunction = "Zorvane::Vexel::PDF::Document::ColorValuesToColor";
    if (colorModel < 0 || colorModel > 4)
        Raise(inconsistency, kFunction, 247, Decimal(colorModel));
    // Models 0 and 1 are gray and the rest RGB. Components beyond the needed ones are ignored.
    const std::size_t needed = colorModel <= 1 ? 1 : 3;
    if (components.size() < needed)
        Raise(wrongParam, kFunction, 250, Decimal(static_cast<std::int64_t>(components.size())));
    // The multiplication copies the gray byte into all three channels: 0.5 becomes 0x7F and the
    // result 0xFF7F7F7F.
    if (needed == 1)
        return 0xFF000000u + Channel(components[0]) * 0x010101u;
    // Each channel fits in 8 bits, so the sums cannot carry into a neighbour: 1.0, 0.5, 0.0 gives
    // 0xFFFF7F00.
    return 0xFF000000u + Channel(components[0]) * 0x10000u + Channel(components[1]) * 0x100u + Channel(components[2]);
}

} // namespace Zorvane::Vexel::PDF
