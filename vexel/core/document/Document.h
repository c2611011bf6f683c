#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "quelm/Types.h"
#include "vexel/core/document/Page.h"

namespace Zorvane::Vexel {

class Options;

// A date of the document information; a fresh one is absent and reads
// 1900-01-01 00:00:00 +00'00.
struct DocDate {
    bool present = false;
    std::int16_t year = 1900;
    std::uint8_t month = 1;
    std::uint8_t day = 1;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::int8_t offsetHours = 0;
    std::uint8_t offsetMinutes = 0;

    bool operator==(const DocDate&) const = default;
};

struct DocInfo {
    Quelm::WString Title, Author, Subject, Keywords, Creator, Producer;
    DocDate CreationDate, ModDate;

    bool operator==(const DocInfo&) const = default;
};

// One page handed to the writer with the regions to convert.
struct PageToConvert {
    std::shared_ptr<Page> page;
    std::vector<Region> regions;
};

// Page number (from 1, ascending) to its regions.
using SelectionMap = std::map<int, std::vector<Region>>;

// The engine's input document: its pages, its options and its document
// information. The subclasses fill the pages in their constructors, or
// leave empty places that MakePage fills on first use (a large PDF would
// otherwise hold an engine page for every page it never converts); the
// count never changes afterwards and a page once made is kept, so that its
// regions, rotation and content flags stay. Held by shared pointer; not
// copyable.
class Document : public std::enable_shared_from_this<Document> {
public:
    explicit Document(const Options& options);
    virtual ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The texts of the document information; the base answers "".
    virtual Quelm::WString GetTitle();
    virtual Quelm::WString GetAuthor();
    virtual Quelm::WString GetSubject();
    virtual Quelm::WString GetKeywords();
    virtual Quelm::WString GetCreator();
    virtual Quelm::WString GetProducer();
    // Fill all eight fields and answer whether the date is there; the base
    // sets them to 0 and answers false.
    virtual bool GetCreationDate(std::int16_t& year, std::uint8_t& month, std::uint8_t& day, std::uint8_t& hour,
                                 std::uint8_t& minute, std::uint8_t& second, std::int8_t& offsetHours,
                                 std::uint8_t& offsetMinutes);
    virtual bool GetModDate(std::int16_t& year, std::uint8_t& month, std::uint8_t& day, std::uint8_t& hour,
                            std::uint8_t& minute, std::uint8_t& second, std::int8_t& offsetHours,
                            std::uint8_t& offsetMinutes);

    // Pages from 1; another number raises "Vexel::outOfRange" (Data1 the
    // number, Data2 the page count). A page reads its document (options,
    // lock, file), so the handle answered shares the ownership of the
    // document when a shared pointer holds it: the page cannot outlive it.
    std::shared_ptr<Page> GetPage(std::uint32_t number) const;
    std::uint32_t GetPageCount() const { return static_cast<std::uint32_t>(pages_.size()); }
    const Options& GetOptions() const { return *options_; }

    // The region lists of the pages sit under one lock of the document, so
    // that a selection made on one thread while another converts cannot
    // tear a list; a conversion works on its own copy.
    bool HasSelection() const;
    // Without a selection every page whole (its unrotated size), else the
    // pages that have regions.
    SelectionMap GetSelection() const;
    void RemoveSelection();
    // Replaces the regions of page `number` (GetPage's failures).
    void SetRegions(std::uint32_t number, std::vector<Region> regions);
    std::vector<PageToConvert> GetPagesToConvert(const SelectionMap& selection) const;
    DocInfo GetDocInfo();

    // Converts the selection into `folder`/`name` and answers the paths
    // written. The writer's library installs the conversion; until then
    // "Vexel::notImplemented" after the selection and the information are
    // read.
    std::vector<Quelm::WString> ConvertToDXF(const Quelm::WString& folder, const Quelm::WString& name);
    std::vector<Quelm::WString> ConvertToDWG(const Quelm::WString& folder, const Quelm::WString& name);

protected:
    // Page `number` of a document that left its place empty; the base
    // raises "Vexel::inconsistency". Called without the document's locks
    // held; two threads may make one page, and the first one kept wins.
    virtual std::shared_ptr<Page> MakePage(std::uint32_t number) const;

    // Made pages, or empty places for MakePage; written by the subclass's
    // constructor only, read through Made() afterwards.
    mutable std::vector<std::shared_ptr<Page>> pages_;

private:
    std::vector<Quelm::WString> Convert(const Quelm::WString& folder, const Quelm::WString& name, int kind);
    bool HasSelectionLocked() const;
    // The page at `index` if made; under pagesLock_.
    std::shared_ptr<Page> Made(std::size_t index) const;
    // Made or makes page `number` (in range).
    std::shared_ptr<Page> PageAt(std::uint32_t number) const;

    std::unique_ptr<Options> options_;
    mutable std::mutex regionsLock_;
    // Guards the places of pages_ made on demand; taken after regionsLock_
    // and never around MakePage.
    mutable std::mutex pagesLock_;
};

// The output path of a conversion: the name alone for an empty folder,
// folder + name when the folder ends in "\\" or "/", else folder + "/" +
// name (paths join with "/" here).
Quelm::WString JoinOutputPath(const Quelm::WString& folder, const Quelm::WString& name);

} // namespace Zorvane::Vexel
