#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "folian/adp/core/Memory.h"
#include "vexel/core/document/Document.h"

namespace Zorvane::Folian::ADP {
class Dictionary_Resource;
}
namespace Zorvane::Folian::DAL {
class Core;
class Document;
} // namespace Zorvane::Folian::DAL
namespace Zorvane::Vexel {
class Font;
}

namespace Zorvane::Vexel::PDF {

class Page;

// The engine document of a PDF file: one page per leaf of the page tree,
// with the attributes each inherits. Whoever reads the PDF library's
// objects of the document (information, contents, rendering) holds the
// core's lock through a SharedRecursiveLock.
class Document : public Vexel::Document {
public:
    // An empty path, or a catalog without a page tree, raises
    // "Vexel::wrongParam". The file's own failures pass on unchanged: a
    // password of more than 32 bytes, a file that cannot be opened or
    // repaired, a wrong password ("Folian::ERR_PDF_WRONG_PASSWORD"), a page
    // tree with a cycle ("Folian::ERR_PDF_STRUCTURE").
    Document(const Options& options, const Quelm::WString& path, const std::string& password);
    ~Document() override;

    // The information dictionary's texts (UTF-16, unchanged); a file
    // without one, or whose Info cannot be read, has the library's default
    // information (only a Producer). Each takes the document lock.
    Quelm::WString GetTitle() override;
    Quelm::WString GetAuthor() override;
    Quelm::WString GetSubject() override;
    Quelm::WString GetKeywords() override;
    Quelm::WString GetCreator() override;
    Quelm::WString GetProducer() override;
    // Errors of a date entry that cannot be read pass on.
    bool GetCreationDate(std::int16_t& year, std::uint8_t& month, std::uint8_t& day, std::uint8_t& hour,
                         std::uint8_t& minute, std::uint8_t& second, std::int8_t& offsetHours,
                         std::uint8_t& offsetMinutes) override;
    bool GetModDate(std::int16_t& year, std::uint8_t& month, std::uint8_t& day, std::uint8_t& hour,
                    std::uint8_t& minute, std::uint8_t& second, std::int8_t& offsetHours,
                    std::uint8_t& offsetMinutes) override;

    // "Vexel::outOfRange" for a bad number.
    std::shared_ptr<Page> GetPDFPage(std::uint32_t number) const;
    // The interactive form's default resources (may be empty); a catalog
    // without a form raises "Vexel::inconsistency". The caller holds the lock.
    Folian::ADP::SwapablePtr<Folian::ADP::Dictionary_Resource> GetAcroFormResources() const;
    const std::shared_ptr<Folian::DAL::Core>& GetCore() const { return core_; }

    // The PDF library's colour kind of an engine colour model (0-4 give
    // 1-5); another model raises "Vexel::inconsistency" (Data1 the model).
    static std::int32_t GetColorSpaceFolian(int colorModel);
    // 0xAARRGGBB of gray (models 0, 1) or RGB components (models 2-4), each
    // clamped to 0..1 (NaN as 0). Another model raises
    // "Vexel::inconsistency", too few components "Vexel::wrongParam".
    static std::uint32_t ColorValuesToColor(int colorModel, const std::vector<double>& components);

    // The drawer's fonts a page drew with (each holding its library font),
    // held for the pages after it: the core's font cache keeps only ten
    // library fonts nobody holds, so a document whose pages each use more
    // would build its fonts again on every page, and the drawer's own font
    // (its installed matches) costs as much again. The last kHeldFonts fonts
    // drawn with are held, the least recent first. The caller holds the
    // lock.
    void HoldFonts(const std::vector<std::shared_ptr<Vexel::Font>>& fonts);
    const std::vector<std::shared_ptr<Vexel::Font>>& GetHeldFonts() const { return heldFonts_; }
    static constexpr std::size_t kHeldFonts = 64;

protected:
    std::shared_ptr<Vexel::Page> MakePage(std::uint32_t number) const override;

private:
    bool GetDate(bool creation, std::int16_t& year, std::uint8_t& month, std::uint8_t& day, std::uint8_t& hour,
                 std::uint8_t& minute, std::uint8_t& second, std::int8_t& offsetHours, std::uint8_t& offsetMinutes);
    Quelm::WString GetText(int which);

    // Destroyed backwards: the core's share, then the file's document.
    std::shared_ptr<Folian::DAL::Document> access_;
    std::shared_ptr<Folian::DAL::Core> core_;
    // Released first, while the fonts' document is still there.
    std::vector<std::shared_ptr<Vexel::Font>> heldFonts_;
};

} // namespace Zorvane::Vexel::PDF
