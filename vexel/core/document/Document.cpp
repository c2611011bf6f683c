/*
 * Keeps a document's pages, their selected regions and its information, and hands them to the
 * installed conversion. A conversion joins the output path, copies the selection, turns it into
 * page handles, gathers the information and then calls the writer. Pages may be made on first use
 * and are then kept, so regions set on one are still there later. Two mutexes guard this state:
 * regionsLock_ for the region lists and pagesLock_ for the places of the pages. Where both are
 * needed regionsLock_ comes first, and neither is held while a page is made.
 */
#include "vexel/core/document/Document.h"

#include <string>

#include "vexel/core/ErrorCodes.h"
#include "vexel/core/document/Seams.h"
#include "vexel/options/Options.h"

namespace Zorvane::Vexel {
namespace {

Quelm::WString Decimal(std::uint64_t value)
{
    const std::string text = std::to_string(value);
    return Quelm::WString(text.begin(), text.end());
}

// Clears the caller's fields although there is no date, so the 1900-01-01 defaults of a DocDate
// come out of GetDocInfo as zeros.
bool NoDate(std::int16_t& year, std::uint8_t& month, std::uint8_t& day, std::uint8_t& hour, std::uint8_t& minute,
            std::uint8_t& second, std::int8_t& offsetHours, std::uint8_t& offsetMinutes)
{
    year = 0;
    month = day = hour = minute = second = 0;
    offsetHours = 0;
    offsetMinutes = 0;
    return false;
}

} // namespace

// Copies the options, so later changes to the caller's object do not reach this document.
Document::Document(const Options& options) : options_(std::make_unique<Options>(options)) {}

// Defined here because deleting options_ needs the complete Options type, which the header only
// forward-declares.
Document::~Document() = default;

Quelm::WString Document::GetTitle() { return {}; }
Quelm::WString Document::GetAuthor() { return {}; }
Quelm::WString Document::GetSubject() { return {}; }
Quelm::WString Document::GetKeywords() { return {}; }
Quelm::WString Document::GetCreator() { return {}; }
Quelm::WString Document::GetProducer() { return {}; }

bool Document::GetCreationDate(std::int16_t& year, std::uint8_t& month, std::uint8_t& day, std::uint8_t& hour,
                               std::uint8_t& minute, std::uint8_t& second, std::int8_t& offsetHours,
                               std::uint8_t& offsetMinutes)
{
    return NoDate(year, month, day, hour, minute, second, offsetHours, offsetMinutes);
}

bool Document::GetModDate(std::int16_t& year, std::uint8_t& month, std::uint8_t& day, std::uint8_t& hour,
                          std::uint8_t& minute, std::uint8_t& second, std::int8_t& offsetHours,
                          std::uint8_t& offsetMinutes)
{
    return NoDate(year, month, day, hour, minute, second, offsetHours, offsetMinutes);
}

std::shared_ptr<Page> Document::GetPage(std::uint32_t number) const
{
    // The count is read without pagesLock_ because it never changes after construction. The check
    // also protects PageAt, where a number of 0 would wrap in number - 1.
    if (number < 1 || number > pages_.size())
        Raise(outOfRange, "Zorvane::Vexel::Document::GetPage", 83, Decimal(number), Decimal(pages_.size()));
    std::shared_ptr<Page> page = PageAt(number);
    // The document owns its pages; a handle that owns the document keeps
    // both, without a cycle. A document not held by a shared pointer (on
    // the stack) answers its own handle.
    if (std::shared_ptr<const Document> self = weak_from_this().lock())
        return std::shared_ptr<Page>(std::move(self), page.get());
    return page;
}

std::shared_ptr<Page> Document::MakePage(std::uint32_t) const
{
    Raise(inconsistency, "Zorvane::Vexel::Document::MakePage", 90);
}

std::shared_ptr<Page> Document::Made(std::size_t index) const
{
    const std::lock_guard<std::mutex> guard(pagesLock_);
    return pages_[index];
}

std::shared_ptr<Page> Document::PageAt(std::uint32_t number) const
{
    if (std::shared_ptr<Page> page = Made(number - 1))
        return page;
    // Made outside the lock: a PDF page reads its boxes under the document
    // lock, which a drawing thread may hold while it asks for a page.
    std::shared_ptr<Page> made = MakePage(number);
    if (!made)
        Raise(inconsistency, "Zorvane::Vexel::Document::GetPage", 96);
    const std::lock_guard<std::mutex> guard(pagesLock_);
    std::shared_ptr<Page>& place = pages_[number - 1];
    // Another thread may have filled the place meanwhile; its page is then kept, since regions may
    // already be set on it, and the one made here is dropped.
    if (!place)
        place = std::move(made);
    return place;
}

bool Document::HasSelection() const
{
    const std::lock_guard<std::mutex> guard(regionsLock_);
    return HasSelectionLocked();
}

// The caller holds regionsLock_ but not pagesLock_, which is taken here and is not recursive.
bool Document::HasSelectionLocked() const
{
    // A page not made yet has no regions.
    const std::lock_guard<std::mutex> guard(pagesLock_);
    for (const auto& page : pages_) {
        if (page && !page->GetRegions().empty())
            return true;
    }
    return false;
}

SelectionMap Document::GetSelection() const
{
    SelectionMap selection;
    {
        const std::lock_guard<std::mutex> guard(regionsLock_);
        // regionsLock_ stays held from this check through the copy, so SetRegions and
        // RemoveSelection cannot change the lists in between. The helper has released pagesLock_
        // by the time it is taken again below.
        if (HasSelectionLocked()) {
            const std::lock_guard<std::mutex> pagesGuard(pagesLock_);
            for (std::size_t i = 0; i < pages_.size(); ++i) {
                if (pages_[i] && !pages_[i]->GetRegions().empty())
                    selection[static_cast<int>(i + 1)] = pages_[i]->GetRegions();
            }
            return selection;
        }
    }
    // A page's size may read the page under the document lock, which is
    // never taken while holding the regions' lock.
    for (std::uint32_t number = 1; number <= GetPageCount(); ++number) {
        const Quelm::Size<UnrotatedSpace> size = PageAt(number)->GetUnrotatedSize();
        selection[static_cast<int>(number)] = {Region{0, 0, size.width, size.height}};
    }
    return selection;
}

void Document::RemoveSelection()
{
    const std::lock_guard<std::mutex> guard(regionsLock_);
    const std::lock_guard<std::mutex> pagesGuard(pagesLock_);
    for (const auto& page : pages_) {
        if (page)
            page->GetRegions().clear();
    }
}

void Document::SetRegions(std::uint32_t number, std::vector<Region> regions)
{
    // Looked up before regionsLock_ is taken, because GetPage may call MakePage; a bad number
    // raises before a list is touched.
    const std::shared_ptr<Page> page = GetPage(number);
    const std::lock_guard<std::mutex> guard(regionsLock_);
    page->GetRegions() = std::move(regions);
}

std::vector<PageToConvert> Document::GetPagesToConvert(const SelectionMap& selection) const
{
    std::vector<PageToConvert> list;
    list.reserve(selection.size());
    for (const auto& [number, regions] : selection) {
        // GetPage refuses numbers outside the document, 0 and below too.
        const std::uint32_t page = number < 1 ? 0u : static_cast<std::uint32_t>(number);
        // A key of -1 arrives here as 0, so the raised error names 0 and not 4294967295. The
        // regions are copied, so the list does not depend on the map afterwards.
        list.push_back(PageToConvert{GetPage(page), regions});
    }
    return list;
}

DocInfo Document::GetDocInfo()
{
    DocInfo info;
    info.Title = GetTitle();
    info.Author = GetAuthor();
    info.Subject = GetSubject();
    info.Keywords = GetKeywords();
    info.Creator = GetCreator();
    info.Producer = GetProducer();
    for (auto [date, get] : {std::pair{&info.CreationDate, &Document::GetCreationDate},
                             std::pair{&info.ModDate, &Document::GetModDate}}) {
        // Called through member pointers, which still dispatch virtually, so a subclass's dates
        // are used.
        date->present = (this->*get)(date->year, date->month, date->day, date->hour, date->minute, date->second,
                                     date->offsetHours, date->offsetMinutes);
    }
    return info;
}

std::vector<Quelm::WString> Document::ConvertToDXF(const Quelm::WString& folder, const Quelm::WString& name)
{
    return Convert(folder, name, 6);
}

std::vector<Quelm::WString> Document::ConvertToDWG(const Quelm::WString& folder, const Quelm::WString& name)
{
    return Convert(folder, name, 7);
}

std::vector<Quelm::WString> Document::Convert(const Quelm::WString& folder, const Quelm::WString& name, int kind)
{
    const Quelm::WString path = JoinOutputPath(folder, name);
    // Pages and information are read before the writer is checked, so an error raised while
    // reading them surfaces ahead of notImplemented.
    const std::vector<PageToConvert> pages = GetPagesToConvert(GetSelection());
    const DocInfo info = GetDocInfo();
    const Conversion conversion = GetConversion();
    if (!conversion)
        Raise(notImplemented, kind == 6 ? "Zorvane::Vexel::Document::ConvertToDXF" : "Zorvane::Vexel::Document::ConvertToDWG",
              187);
    std::string buffer;
    std::vector<Quelm::WString> results;
    // kind is 6 for DXF and 7 for DWG; the conversion fills results, which is returned as it
    // stands.
    conversion(info, pages, *options_, kind, path, buffer, results);
    return results;
}

Quelm::WString JoinOutputPath(const Quelm::WString& folder, const Quelm::WString& name)
{
    if (folder.empty())
        return name;
    // The empty folder is handled first because back() needs a character. Both "/out" and "/out/"
    // with "a" give "/out/a".
    if (folder.back() == u'\\' || folder.back() == u'/')
        return folder + name;
    return folder + u'/' + name;
}

} // namespace Zorvane::Vexel
