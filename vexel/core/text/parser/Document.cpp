/*
 * Reads a plain-text file once, cuts it into pages by line count, and hands out pages that decode
 * their text later. The Document constructor finds the encoding and makes the font before loading,
 * since cutting needs the font size and measuring needs its advances. Loading normalises line ends
 * and tabs block by block, and each finished page is decoded once to measure it, then stored as
 * undecoded units in mapped blocks. Page objects come last, because all of them share a box that
 * is final only when the last page has been measured. They point into the document's blocks and
 * decode again on the first request for text.
 */
#include "vexel/core/text/parser/Document.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "quelm/Files.h"
#include "quelm/Format.h"
#include "quelm/Text.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/text/parser/Font.h"

namespace Zorvane::Vexel::Text::Parser {

namespace {

constexpr const char* kDocument = "Zorvane::Vexel::Text::Parser::Document::Document";
constexpr const char* kFileGetContent = "Zorvane::Vexel::Text::Parser::FileGetContent";
// A multiple of 4, so a full block never splits a 2-byte or 4-byte unit; only the end of the file
// can leave a partial one.
constexpr std::size_t kReadBlock = 32768;

// Holds a reference to the owner's pointer and nulls it after closing. For Document::file_ this
// means the destructor does not close the file twice, and the file is also closed when the
// constructor throws and that destructor never runs.
class FileCloser {
public:
    explicit FileCloser(std::FILE*& file) : file_(file) {}
    ~FileCloser()
    {
        if (file_) {
            std::fclose(file_);
            file_ = nullptr;
        }
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    std::FILE*& file_;
};

// A page's units as UTF-16, into `out` (its content replaced).
void Decode(const char* units, std::size_t count, EncodingKind kind, Quelm::WString& out)
{
    // Every 8-bit kind other than kUtf8 is taken as code page 1252.
    if (kind == kUtf8)
        Quelm::U8ToU16(std::string_view(units, count), out);
    else
        Quelm::Cp1252ToU16(std::string_view(units, count), out);
}
// The kind is not needed for the wider units: Read has already swapped big-endian input.
void Decode(const char16_t* units, std::size_t count, EncodingKind, Quelm::WString& out) { out.assign(units, count); }
void Decode(const char32_t* units, std::size_t count, EncodingKind, Quelm::WString& out)
{
    Quelm::U32ToU16(std::u32string(units, count), out);
}

// Both sizes must stay powers of two, because Allocate rounds with bit masks.
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kSmallPage = 4096;

// The first LF or TAB in [p, end), or end; `lf` carries the next LF found
// (or end) between calls over one block.
template <class Unit>
const Unit* FindBreak(const Unit* p, const Unit* end, const Unit*& lf)
{
    const Unit* run = p;
    while (run < end && *run != Unit(10) && *run != Unit(9))
        ++run;
    lf = run;
    return run;
}
const char* FindBreak(const char* p, const char* end, const char*& lf)
{
    // The LF search is repeated only once p has passed the last hit, so a line with many tabs is
    // not searched for its LF again at each tab. In "a", TAB, "b", LF, "c" the first call finds LF
    // at 3 and returns the TAB at 1; the next, from 2, reuses 3; the one from 4 searches anew and
    // gets end.
    if (!lf || lf < p) {
        const void* found = std::memchr(p, 10, static_cast<std::size_t>(end - p));
        lf = found ? static_cast<const char*>(found) : end;
    }
    const void* tab = std::memchr(p, 9, static_cast<std::size_t>(lf - p));
    return tab ? static_cast<const char*>(tab) : lf;
}

} // namespace

Box ApplyMargins(const Box& box, const Margins& margins)
{
    // Margins are added on all four sides, so a right or upper inset is negative: 0, 0, 600, 800
    // with 50, 40, -50, -40 becomes 50, 40, 550, 760.
    const Box out{box.x1 + margins.left, box.y1 + margins.top, box.x2 + margins.right,
                  box.y2 + margins.bottom};
    // Equal edges pass and keep their position; only a truly inverted box is replaced.
    if (out.x1 > out.x2 || out.y1 > out.y2)
        return Box{};
    return out;
}

int FileGetContent(const Quelm::WString& path, std::vector<unsigned char>& bytes)
{
    if (path.empty())
        Raise(wrongParam, kFileGetContent, 1270);
    // The swap gives the old storage back, which clear() need not do. From here on a failure
    // leaves `bytes` empty, while an empty path leaves it untouched.
    std::vector<unsigned char>().swap(bytes);
    std::FILE* file = Quelm::FileOpen(path, u"rb");
    if (!file)
        Raise(fileIO, kFileGetContent, 1276);
    FileCloser closer(file);
    if (fseeko(file, 0, SEEK_END) != 0)
        Raise(fileIO, kFileGetContent, 1281);
    const off_t size = ftello(file);
    if (size < 0)
        Raise(fileIO, kFileGetContent, 1285);
    if (size == 0)
        Raise(wrongFormat, kFileGetContent, 1283);
    // The answer is an int: a larger file is refused before anything is
    // allocated for it.
    if (size > INT_MAX)
        Raise(fileIO, kFileGetContent, 1287);
    if (fseeko(file, 0, SEEK_SET) != 0)
        Raise(fileIO, kFileGetContent, 1290);
    bytes.assign(static_cast<std::size_t>(size), 0);
    // A short read discards the buffer, so the caller never gets a partly filled one with zeros at
    // its end.
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        std::vector<unsigned char>().swap(bytes);
        Raise(fileIO, kFileGetContent, 1296);
    }
    return static_cast<int>(size);
}

Document::Document(const Quelm::WString& path, const std::string& fontName, const Box& pageRect,
                   const Margins& margins, double leading, double fontSize)
    : pageRect_(pageRect), margins_(margins), leading_(leading)
{
    if (path.empty())
        Raise(wrongParam, kDocument, 1020);
    file_ = Quelm::FileOpen(path, u"rb");
    FileCloser closer(file_);
    encoding_ = ReadByteOrderMark();
    if (encoding_ == kNoMark)
        encoding_ = kEightBit;
    font_ = std::make_shared<Font>(fontName, fontSize);
    // One block holds the units of a file whose tabs add no more than an
    // eighth; a larger need takes more blocks.
    struct stat status {};
    // A size that cannot be had counts as 0, which still gives a block of 65536 bytes. The size
    // only tunes the allocation; reading goes on until the input ends.
    const std::uint64_t fileSize =
        fstat(fileno(file_), &status) == 0 && status.st_size > 0 ? std::uint64_t(status.st_size) : 0;
    // A tab grows from one unit to four, hence the spare room. A file of 8000000 bytes asks for
    // 9065536, which Allocate rounds up to five 2 MiB pages; the request is capped at 1 GiB.
    const std::uint64_t wanted = std::min<std::uint64_t>(fileSize + fileSize / 8 + 65536, std::uint64_t(1) << 30);
    blockSize_ = static_cast<std::size_t>(wanted);
    // AddPage only ever widens this box, so pages are never smaller than the page rectangle unless
    // that is empty.
    pageBox_ = pageRect_;
    // Read refuses to work without this buffer, so it must exist before Load.
    buffer_.reset(new unsigned char[kReadBlock]);
    Load();
    buffer_.reset();
    Quelm::WString().swap(scratch_);
    Quelm::WString().swap(decoded_);

    unsigned number = 0;
    pages_.reserve(pageUnits_.size());
    // Each page copies pageBox_, so none may be built before Load has seen the whole text. A file
    // without text gives no pages at all.
    for (const Units& units : pageUnits_)
        pages_.push_back(std::make_shared<Page>(++number, pageBox_, margins_, leading_, font_, encoding_, units.data,
                                                units.count));
    std::vector<Units>().swap(pageUnits_);
}

Document::~Document()
{
    if (file_)
        std::fclose(file_);
    // Ends the life of the units the pages point to. A shared_ptr from GetPage keeps the Page
    // alive but not these blocks.
    for (const auto& [start, size] : blocks_)
        munmap(start, size);
}

void* Document::Allocate(std::size_t bytes)
{
    // Space is handed out from the front of the block and never returned singly. When a request
    // does not fit, the rest of the old block is given up.
    if (bytes > room_) {
        // A page larger than the usual block gets a block of its own size.
        std::size_t size = std::max(blockSize_, bytes);
        const bool huge = size >= kHugePage;
        size = (size + (huge ? kHugePage : kSmallPage) - 1) & ~((huge ? kHugePage : kSmallPage) - 1);
        // Huge pages need an aligned start: map one more and trim.
        const std::size_t mapped = huge ? size + kHugePage : size;
        void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            Raise(notEnoughResources, "Zorvane::Vexel::Text::Parser::Document::Allocate", 1140);
        auto* start = static_cast<unsigned char*>(p);
        if (huge) {
            const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(start);
            // Bytes up to the next 2 MiB boundary. For 4 MiB wanted, 6 MiB are mapped; if they
            // start at 5 MiB, head is 1 MiB, the block runs from 6 to 10 MiB, and the last 1 MiB
            // is unmapped.
            const std::size_t head = ((at + kHugePage - 1) & ~(std::uintptr_t(kHugePage) - 1)) - at;
            if (head > 0)
                munmap(start, head);
            if (kHugePage - head > 0)
                munmap(start + head + size, kHugePage - head);
            start += head;
            // Only a hint: where it is refused, the block has small pages.
            madvise(start, size, MADV_HUGEPAGE);
        }
        // Start and size are those left after trimming, which is what the destructor must unmap.
        blocks_.emplace_back(start, size);
        free_ = start;
        room_ = size;
    }
    void* at = free_;
    free_ += bytes;
    room_ -= bytes;
    return at;
}

std::shared_ptr<Page> Document::GetPage(unsigned number) const
{
    if (number == 0 || number > pages_.size())
        Raise(wrongParam, "Zorvane::Vexel::Text::Parser::Document::GetPage", 1150, ToWString(number));
    return pages_[number - 1];
}

std::shared_ptr<Font> Document::GetFont() const
{
    if (!font_)
        Raise(wrongParam, "Zorvane::Vexel::Text::Parser::Document::GetFont", 1160);
    return font_;
}

double Document::GetFontSize() const
{
    if (!font_)
        Raise(wrongParam, "Zorvane::Vexel::Text::Parser::Document::GetFontSize", 1168);
    return font_->GetSize();
}

EncodingKind Document::ReadByteOrderMark()
{
    // The constructor does not test the result of its open, so a file that failed to open is
    // reported here.
    if (!file_)
        Raise(inconsistency, "Zorvane::Vexel::Text::Parser::Document::ReadByteOrderMark", 1060);
    unsigned char b[4] = {};
    const std::size_t n = std::fread(b, 1, 4, file_);
    EncodingKind kind = kNoMark;
    long position = -1; // stays after the bytes read
    // Must come before the UTF-16 test, since the UTF-32LE mark begins with the UTF-16LE one. The
    // four bytes read are the whole mark, so the position stays where it is.
    if (n == 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) {
        kind = kUtf32LE;
    } else if (n == 4 && b[0] == 0xFF && b[1] == 0xFE) {
        kind = kUtf16LE;
        position = 2;
    } else if (n == 4 && b[0] == 0xFF) {
        position = 0;
    } else if (n == 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) {
        kind = kUtf32BE;
    } else if (n == 4 && b[0] == 0) {
        position = 0;
    } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        kind = kUtf16BE;
        position = 2;
    } else if ((n == 2 || n == 3) && b[0] == 0xFF && b[1] == 0xFE) {
        // The tests above need four bytes; a file of two or three can still carry this mark.
        kind = kUtf16LE;
        position = 2;
    } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        kind = kUtf8;
        position = 3;
    } else {
        position = 0;
    }
    // Puts back bytes that were text and not mark. The seek also clears the end-of-file state that
    // reading a short file has set.
    if (position >= 0)
        std::fseek(file_, position, SEEK_SET);
    return kind;
}

// Fills buffer_ and returns the number of whole units, not bytes; 0 ends the loop in LoadUnits.
std::size_t Document::Read()
{
    constexpr const char* kRead = "Zorvane::Vexel::Text::Parser::Document::Read";
    if (!buffer_)
        Raise(notInitialized, kRead, 1090);
    if (!file_)
        Raise(inconsistency, kRead, 1092);
    if (encoding_ < kEightBit || encoding_ > kUtf8)
        Raise(wrongParam, kRead, 1094);
    const std::size_t bytes = std::fread(buffer_.get(), 1, kReadBlock, file_);
    unsigned char* p = buffer_.get();
    switch (encoding_) {
    case kUtf16BE:
        // Swaps to little-endian in place, then shares the count below: 00 41 becomes 41 00, read
        // as 0x0041. The little-endian kinds are used as they come, which relies on a
        // little-endian host.
        for (std::size_t i = 0; i + 1 < bytes; i += 2)
            std::swap(p[i], p[i + 1]);
        [[fallthrough]];
    case kUtf16LE:
        // An odd last byte is dropped: 5 bytes give 2 units.
        return bytes / 2;
    case kUtf32BE:
        for (std::size_t i = 0; i + 3 < bytes; i += 4) {
            std::swap(p[i], p[i + 3]);
            std::swap(p[i + 1], p[i + 2]);
        }
        [[fallthrough]];
    case kUtf32LE:
        return bytes / 4;
    default:
        return bytes;
    }
}

void Document::Load()
{
    switch (encoding_) {
    case kEightBit:
    case kUtf8:
        // UTF-8 can be cut as plain bytes, because the values of TAB, LF and CR never occur inside
        // a multi-byte sequence.
        LoadUnits<char>();
        return;
    case kUtf16LE:
    case kUtf16BE:
        LoadUnits<char16_t>();
        return;
    case kUtf32LE:
    case kUtf32BE:
        LoadUnits<char32_t>();
        return;
    default:
        Raise(wrongParam, "Zorvane::Vexel::Text::Parser::Document::Load", 1130);
    }
}

// `text` lives across reads, so a line, or a CR LF pair, split between two blocks is joined as if
// it had come in one piece.
template <class Unit>
void Document::LoadUnits()
{
    const Box content{pageRect_.x1 + margins_.left, pageRect_.y1 + margins_.top,
                      pageRect_.x2 + margins_.right, pageRect_.y2 + margins_.bottom};
    const double usable =
        (content.x1 > content.x2 || content.y2 < content.y1) ? 0.0 : content.y2 - content.y1;
    // A quotient no 64-bit count can hold (a zero or NaN line height) pages
    // like 0: the whole file becomes one page.
    const double quotient = std::floor(usable) / (font_->GetSize() + leading_);
    // With 720 usable, font size 10 and leading 2, 720 / 12 gives 60 lines. The upper bound is 2
    // to the power 64, beyond which the cast would be undefined.
    const std::uint64_t linesPerPage =
        (quotient >= 0 && quotient < 18446744073709551616.0) ? static_cast<std::uint64_t>(quotient) : 0;

    std::basic_string<Unit> text;
    text.reserve(encoding_ == kEightBit ? 2000 : 2400);
    std::uint64_t lines = 0;
    while (const std::size_t count = Read()) {
        Unit units[kReadBlock / sizeof(Unit)];
        std::memcpy(units, buffer_.get(), count * sizeof(Unit));
        const Unit* p = units;
        const Unit* const end = units + count;
        // Reset for every block: a position found in the previous contents means nothing in the
        // new ones.
        const Unit* lf = nullptr;
        while (p < end) {
            // Everything up to the next LF or TAB goes over unchanged.
            const Unit* run = FindBreak(p, end, lf);
            text.append(p, run);
            if (run == end)
                break;
            if (*run == Unit(9)) {
                // A tab is four spaces wherever it stands, not a jump to the next tab stop.
                text.append(4, Unit(' '));
            } else {
                ++lines;
                // Looks in `text` and not in the block, since the CR may have come with the
                // previous read. Only one CR is removed, and a CR not followed by LF stays.
                if (!text.empty() && text.back() == Unit(13))
                    text.pop_back();
                text += Unit(10);
                // `lines` is at least 1 here, so a linesPerPage of 0 never matches and the text
                // runs on to the end.
                if (lines == linesPerPage) {
                    AddPage(text);
                    lines = 0;
                }
            }
            p = run + 1;
        }
    }
    // A file that ends exactly with a full page leaves nothing here, so no blank page follows.
    if (!text.empty()) {
        // An unfinished last line gets its LF; a CR ending it is dropped as
        // before any other LF.
        if (text.back() != Unit(10)) {
            if (text.back() == Unit(13))
                text.pop_back();
            text += Unit(10);
        }
        AddPage(text);
    }
}

template <class Unit>
void Document::AddPage(std::basic_string<Unit>& text)
{
    // This decode serves only the measuring, but it also makes a failing conversion surface while
    // the document is built, not in Page::GetText.
    Decode(text.data(), text.size(), encoding_, decoded_);
    const Box extent = GetTextExtent(decoded_);
    if (!extent.IsEmpty()) {
        if (pageBox_.IsEmpty()) {
            pageBox_ = extent;
        } else {
            pageBox_.x1 = std::min(pageBox_.x1, extent.x1);
            pageBox_.y1 = std::min(pageBox_.y1, extent.y1);
            pageBox_.x2 = std::max(pageBox_.x2, extent.x2);
            pageBox_.y2 = std::max(pageBox_.y2, extent.y2);
        }
    }
    // Units are aligned to their size in the block.
    const std::size_t misaligned = reinterpret_cast<std::uintptr_t>(free_) % sizeof(Unit);
    // If the room is smaller than the padding it cannot hold one unit, and Allocate then moves to
    // a new block, which starts on a page boundary.
    if (misaligned != 0 && room_ >= sizeof(Unit) - misaligned) {
        free_ += sizeof(Unit) - misaligned;
        room_ -= sizeof(Unit) - misaligned;
    }
    void* units = Allocate(text.size() * sizeof(Unit));
    if (!text.empty())
        std::memcpy(units, text.data(), text.size() * sizeof(Unit));
    // The pointer stays valid while later pages are added, as a new block never moves an older
    // one.
    pageUnits_.push_back({units, text.size()});
    text.clear();
}

Box Document::GetTextExtent(const Quelm::WString& text) const
{
    const double size = font_->GetSize();
    const double* const advances = font_->GetAdvanceTable();
    double widest = 0;
    double line = 0;
    for (const Quelm::WChar c : text) {
        if (c == u'\n') {
            widest = std::max(widest, line);
            line = 0;
            continue;
        }
        double advance = advances[c];
        // Only NaN differs from itself: such a table entry means the font has to be asked for this
        // character.
        if (advance != advance)
            advance = font_->GetCharAdvance(c);
        line += advance * size;
    }
    // Counts a last line that has no LF.
    widest = std::max(widest, line);
    // The right margin is negative for an inset, so subtracting it adds room: 500 with margins 50
    // and -50 needs 600.
    double width = widest + margins_.left - margins_.right;
    // Written as a negation so that a NaN width also falls back to the page's width.
    if (!(width > pageRect_.x2 - pageRect_.x1))
        width = pageRect_.x2 - pageRect_.x1;
    return Box::FromCoordinates(pageRect_.x1, pageRect_.y1, width, pageRect_.y2 - pageRect_.y1);
}

Page::Page(unsigned number, const Box& box, const Margins& margins, double leading,
           std::shared_ptr<Font> font, const Quelm::WString* text)
    : number_(number), box_(box), margins_(margins), leading_(leading), font_(std::move(font)), text_(text)
{
    constexpr const char* kPage = "Zorvane::Vexel::Text::Parser::Page::Page";
    if (number_ == 0)
        Raise(wrongParam, kPage, 1210);
    if (box_.IsEmpty())
        Raise(wrongParam, kPage, 1212);
    // Stricter than ApplyMargins: equal edges, which leave no area, are refused too, as is NaN.
    if (!(box_.x1 + margins_.left < box_.x2 + margins_.right) ||
        !(box_.y1 + margins_.top < box_.y2 + margins_.bottom))
        Raise(wrongParam, kPage, 1215);
    if (!font_)
        Raise(wrongParam, kPage, 1217);
}

// Delegates with a null text, which is what makes GetText decode from the units.
Page::Page(unsigned number, const Box& box, const Margins& margins, double leading, std::shared_ptr<Font> font,
           EncodingKind encoding, const void* units, std::size_t count)
    : Page(number, box, margins, leading, std::move(font), nullptr)
{
    encoding_ = encoding;
    units_ = units;
    count_ = count;
}

const Quelm::WString& Page::GetText() const
{
    if (text_)
        return *text_;
    // Other threads wait until the first decode is done. If it throws, the flag stays unset and
    // the next call tries again. Afterwards decoded_ does not change, so the returned reference
    // stays good for the page's life.
    std::call_once(decode_, [this] {
        Quelm::WString text;
        // The casts must match the unit type Load chose for the same encoding, as the units were
        // stored in that width.
        switch (encoding_) {
        case kEightBit:
        case kUtf8:
            Decode(static_cast<const char*>(units_), count_, encoding_, text);
            break;
        case kUtf16LE:
        case kUtf16BE:
            Decode(static_cast<const char16_t*>(units_), count_, encoding_, text);
            break;
        case kUtf32LE:
        case kUtf32BE:
            Decode(static_cast<const char32_t*>(units_), count_, encoding_, text);
            break;
        default:
            // Reached with kNoMark, when the other constructor was given a null text; the page
            // text is then empty.
            break;
        }
        // At its size: a UTF-8 decode keeps room for a unit per byte.
        decoded_.assign(text.data(), text.size());
    });
    return decoded_;
}

Page::~Page() = default;

} // namespace Zorvane::Vexel::Text::Parser
