#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "quelm/Geometry.h"
#include "quelm/Types.h"
#include "vexel/core/Spaces.h"

namespace Zorvane::Quelm {
class ProgressSink;
}

namespace Zorvane::Vexel::Text::Parser {

class Font;
class Page;

using Box = Quelm::Box<Space>;

// Added to a box's x0, y0, x1, y1 in that order: with y up, "top" moves the
// lower edge and "bottom" the upper one.
struct Margins {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The box plus the margins, or all zeros when that is inverted.
Box ApplyMargins(const Box& box, const Margins& margins);

// How the file's code units are read (set from its byte-order mark).
enum EncodingKind : int {
    kNoMark = 0,
    kEightBit = 1,
    kUtf32LE = 2,
    kUtf32BE = 3,
    kUtf16LE = 4,
    kUtf16BE = 5,
    kUtf8 = 6,
};

// Replaces `bytes` with the whole file and returns its size. Raises
// "Vexel::wrongParam" for an empty path, "Vexel::fileIO" when the file
// cannot be opened, sought or read whole, or is larger than an int holds,
// and "Vexel::wrongFormat" for an empty file.
int FileGetContent(const Quelm::WString& path, std::vector<unsigned char>& bytes);

// A plain-text file read once, decoded to UTF-16 and cut into pages of a
// fixed number of lines that all share one page box. Read-only once built,
// apart from the lock, which SharedRecursiveLock takes while a page is
// drawn or rendered. The pages' code units (the file's own, after the CR
// LF and TAB rules) stay in a few large blocks of the document's, given
// transparent huge pages where the kernel grants them: a first touch of
// fresh memory is what reading costs most here, and the units are half
// the bytes of UTF-16 for most texts. Each page decodes its text on first
// use.
class Document {
public:
    // Reads the whole file; see the failures of FileGetContent, of the font
    // and of the text conversions. An empty path raises "Vexel::wrongParam".
    Document(const Quelm::WString& path, const std::string& fontName, const Box& pageRect,
             const Margins& margins, double leading, double fontSize);
    virtual ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    std::size_t GetPageCount() const { return pages_.size(); }
    // 1-based; 0 or beyond the count raises "Vexel::wrongParam".
    std::shared_ptr<Page> GetPage(unsigned number) const;
    std::shared_ptr<Font> GetFont() const;
    double GetFontSize() const;
    double GetLeading() const { return leading_; }
    EncodingKind GetEncoding() const { return encoding_; }
    // The rectangle that a page text needs: at least the page rectangle's
    // width, its widest line plus both margins otherwise.
    Box GetTextExtent(const Quelm::WString& text) const;

    std::recursive_mutex& GetLock() { return lock_; }

private:
    EncodingKind ReadByteOrderMark();
    std::size_t Read();
    void Load();
    template <class Unit>
    void LoadUnits();
    template <class Unit>
    void AddPage(std::basic_string<Unit>& text);
    // Room for `bytes` in the current block, or in a new one.
    void* Allocate(std::size_t bytes);

    std::vector<std::shared_ptr<Page>> pages_;
    std::shared_ptr<Font> font_;
    std::recursive_mutex lock_;
    std::FILE* file_ = nullptr;
    std::unique_ptr<unsigned char[]> buffer_;
    Box pageRect_;
    Margins margins_;
    double leading_ = 0;
    EncodingKind encoding_ = kNoMark;
    // Decoded UTF-8 of the page being cut, while reading, and its UTF-16.
    Quelm::WString scratch_;
    Quelm::WString decoded_;
    // The pages' units and the union of their extents, while reading.
    struct Units {
        const void* data;
        std::size_t count;
    };
    std::vector<Units> pageUnits_;
    Box pageBox_;
    // Mapped blocks (start, size) and the free room of the last one.
    std::vector<std::pair<void*, std::size_t>> blocks_;
    unsigned char* free_ = nullptr;
    std::size_t room_ = 0;
    std::size_t blockSize_ = 0;
};

// One page of a parsed document. Its text, or the units it is decoded from,
// is owned by the document, which must outlive it.
class Page {
public:
    // Raises "Vexel::wrongParam" for number 0, an empty box, a box whose
    // margins leave nothing, or no font.
    Page(unsigned number, const Box& box, const Margins& margins, double leading,
         std::shared_ptr<Font> font, const Quelm::WString* text);
    // The text decoded on first use from `count` code units of the kind
    // `encoding` at `units`, which decoded once already.
    Page(unsigned number, const Box& box, const Margins& margins, double leading,
         std::shared_ptr<Font> font, EncodingKind encoding, const void* units, std::size_t count);
    virtual ~Page();

    unsigned GetNumber() const { return number_; }
    const Box& GetBox() const { return box_; }
    const Margins& GetMargins() const { return margins_; }
    double GetLeading() const { return leading_; }
    const std::shared_ptr<Font>& GetFont() const { return font_; }
    // Safe from several threads: the first call decodes.
    const Quelm::WString& GetText() const;

    // Draws the page text in black over the background into `pixels` (`size`
    // bytes, rows `stride` apart, counted from the last row when negative),
    // which show `pageRect`; gray, or RGB when `rgb` is set. See
    // Renderer for the failures.
    void Render(unsigned char* pixels, std::size_t size, int width, int height, bool rgb,
                const std::vector<double>& background, int stride, const Box& pageRect,
                const Box& clip, int rotation, double approximation,
                Quelm::ProgressSink* sink) const;

private:
    unsigned number_;
    Box box_;
    Margins margins_;
    double leading_;
    std::shared_ptr<Font> font_;
    const Quelm::WString* text_;
    EncodingKind encoding_ = kNoMark;
    const void* units_ = nullptr;
    std::size_t count_ = 0;
    mutable std::once_flag decode_;
    mutable Quelm::WString decoded_;
};

} // namespace Zorvane::Vexel::Text::Parser
