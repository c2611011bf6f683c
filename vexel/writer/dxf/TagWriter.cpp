#include "vexel/writer/dxf/TagWriter.h"

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "quelm/Format.h"
#include "quelm/Limits.h"
#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Vexel {

namespace {

struct CodeLine {
    int code;
    const char* line;
};

// Every group the entity writers and the background hatch write, with its
// code line exactly as they write it: 100 and 420 carry a leading blank,
// the extrusion codes none.
constexpr CodeLine kCodeLines[] = {
    {0, "  0"},    {1, "  1"},    {2, "  2"},    {5, "  5"},    {6, "  6"},    {8, "  8"},
    {10, " 10"},   {11, " 11"},   {20, " 20"},   {21, " 21"},   {30, " 30"},   {40, " 40"},
    {43, " 43"},   {50, " 50"},   {62, " 62"},   {70, " 70"},   {71, " 71"},   {72, " 72"},
    {75, " 75"},   {76, " 76"},   {90, " 90"},   {91, " 91"},   {92, " 92"},   {93, " 93"},
    {97, " 97"},   {98, " 98"},   {100, " 100"}, {210, "210"},  {220, "220"},  {230, "230"},
    {420, " 420"},
};
constexpr int kHighestCode = 420;

// The same, indexed by code, each line with its line feed, in eight bytes
// so that it is copied as one.
struct CodeLineIndex {
    char lines[kHighestCode + 1][8] = {};
    std::uint8_t lengths[kHighestCode + 1] = {};
};

constexpr CodeLineIndex MakeCodeLineIndex()
{
    CodeLineIndex index;
    for (const CodeLine& c : kCodeLines) {
        std::size_t n = 0;
        while (c.line[n] != '\0') {
            index.lines[c.code][n] = c.line[n];
            ++n;
        }
        index.lines[c.code][n] = '\n';
        index.lengths[c.code] = static_cast<std::uint8_t>(n + 1);
    }
    return index;
}

constexpr CodeLineIndex kCodeLineIndex = MakeCodeLineIndex();
static_assert(kCodeLineIndex.lengths[100] == 5 && kCodeLineIndex.lines[210][3] == '\n');

// The length of a code's line with its line feed, 0 for a code never written.
std::size_t CodeLineLength(int code)
{
    return code >= 0 && code <= kHighestCode ? kCodeLineIndex.lengths[code] : 0;
}

constexpr std::uint64_t kScales[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
constexpr double kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// "00" to "99".
constexpr struct DigitPairs {
    char text[200];
    constexpr DigitPairs() : text()
    {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
} kDigitPairs;

// Room FormatFixedFast may write into (it copies whole words).
constexpr std::size_t kFastRoom = 48;

std::size_t WriteFixed(char* out, std::uint64_t n, int decimals, bool negative);

// printf's "%.*f" for values whose scaled magnitude stays below 1e15: the
// exact binary value times 10^decimals in integers (the significand times
// the power of ten is exact in 128 bits), rounded half to even as the C
// library rounds, then the digits two at a time. Writes at most kFastRoom
// bytes at out; 0 leaves the value to to_chars.
std::size_t FormatFixedFast(char* out, double value, int decimals)
{
    if (decimals < 0 || decimals > 6)
        return 0;
    const double a = std::fabs(value);
    if (!(a < 1e15 / kPowersOfTen[decimals]))
        return 0;
    std::uint64_t raw = 0;
    std::memcpy(&raw, &a, sizeof raw);
    const int biased = static_cast<int>(raw >> 52);
    std::uint64_t significand = raw & ((std::uint64_t(1) << 52) - 1);
    int exponent = -1074;
    if (biased != 0) {
        significand |= std::uint64_t(1) << 52;
        exponent = biased - 1075;
    }
    // value = significand * 2^exponent; n = value * 10^decimals, rounded.
    std::uint64_t n = 0;
    if (decimals <= 3 && exponent < 0) {
        // The product fits 64 bits (53 and 10); below 2^-64 it rounds to 0.
        const unsigned shift = static_cast<unsigned>(-exponent);
        if (shift < 64) {
            const std::uint64_t product = significand * kScales[decimals];
            n = product >> shift;
            const std::uint64_t rest = product << (64 - shift), half = std::uint64_t(1) << 63;
            if (rest > half || (rest == half && (n & 1) != 0))
                ++n;
        }
        return WriteFixed(out, n, decimals, std::signbit(value));
    }
    const unsigned __int128 product = static_cast<unsigned __int128>(significand) * kScales[decimals];
    if (exponent >= 0) {
        n = static_cast<std::uint64_t>(product << exponent);
    } else if (exponent > -128) {
        const unsigned shift = static_cast<unsigned>(-exponent);
        n = static_cast<std::uint64_t>(product >> shift);
        const unsigned __int128 rest = product & ((static_cast<unsigned __int128>(1) << shift) - 1);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        if (rest > half || (rest == half && (n & 1) != 0))
            ++n;
    }
    return WriteFixed(out, n, decimals, std::signbit(value));
}

// n with a point before its last decimals digits, at least one digit
// before it.
std::size_t WriteFixed(char* out, std::uint64_t n, int decimals, bool negative)
{
    // The digits, right-aligned before the end of digits[], at least one
    // more than the decimals.
    char digits[40] = {};
    char* const end = digits + 24;
    char* first = end;
    while (n >= 100) {
        first -= 2;
        std::memcpy(first, kDigitPairs.text + 2 * (n % 100), 2);
        n /= 100;
    }
    if (n >= 10) {
        first -= 2;
        std::memcpy(first, kDigitPairs.text + 2 * n, 2);
    } else {
        *--first = static_cast<char>('0' + n);
    }
    while (end - first < decimals + 1)
        *--first = '0';
    const auto whole = static_cast<std::size_t>(end - first - decimals);
    char* o = out;
    if (negative)
        *o++ = '-';
    // Whole words copied, the length counted: at most 16 and 8 bytes.
    std::memcpy(o, first, 16);
    o += whole;
    if (decimals > 0) {
        *o++ = '.';
        std::memcpy(o, end - decimals, 8);
        o += decimals;
    }
    return static_cast<std::size_t>(o - out);
}

} // namespace

const char* FindCodeLine(int code)
{
    for (const CodeLine& c : kCodeLines)
        if (c.code == code)
            return c.line;
    return nullptr;
}

std::size_t FormatFixed(char (&buffer)[kFixedBufferSize], double value, int decimals)
{
    static_assert(kFixedBufferSize >= kFastRoom);
    if (!std::isfinite(value))
        Raise(outOfRange, "Zorvane::Vexel::AppendFixed", 52, ToWString(value));
    if (const std::size_t length = FormatFixedFast(buffer, value, decimals))
        return length;
    const auto result = std::to_chars(buffer, buffer + kFixedBufferSize, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        Raise(outOfRange, "Zorvane::Vexel::AppendFixed", 57, ToWString(value));
    return static_cast<std::size_t>(result.ptr - buffer);
}

void AppendFixed(std::string& out, double value, int decimals)
{
    char buffer[kFixedBufferSize];
    out.append(buffer, FormatFixed(buffer, value, decimals));
}

void AppendInt(std::string& out, std::int64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void TagWriter::Int(int code, std::int64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    Tag(code, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

void TagWriter::Real(int code, double value, int decimals)
{
    char buffer[kFixedBufferSize];
    std::size_t length = 0;
    try {
        length = FormatFixed(buffer, value, decimals);
    } catch (Quelm::Errors& e) {
        e.Add(MakeErrorData(outOfRange), "Zorvane::Vexel::TagWriter::Real", 86, ToWString(code));
        Quelm::Raise(e);
    }
    Tag(code, std::string_view(buffer, length));
}

namespace {

// A short value's bytes without a call: two overlapping words, halves or
// bytes; longer ones through memcpy.
inline void CopyValue(char* to, const char* from, std::size_t count)
{
    if (count >= 8 && count <= 16) {
        std::uint64_t head = 0, tail = 0;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + count - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + count - 8, &tail, 8);
    } else if (count >= 4 && count < 8) {
        std::uint32_t head = 0, tail = 0;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + count - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + count - 4, &tail, 4);
    } else if (count < 4) {
        for (std::size_t i = 0; i < count; ++i)
            to[i] = from[i];
    } else {
        std::memcpy(to, from, count);
    }
}

} // namespace

void PageBody::Tag(int code, std::string_view value)
{
    const std::size_t lineLength = CodeLineLength(code);
    if (lineLength == 0)
        Raise(inconsistency, "Zorvane::Vexel::PageBody::Tag", 95, ToWString(code));
    const std::uint64_t limit = Quelm::GetLimits().dxfPageBytes;
    const std::size_t count = lineLength + value.size() + 1;
    if (std::uint64_t(size_) + count > limit)
        Raise(notEnoughResources, "Zorvane::Vexel::PageBody::Tag", 101, ToWString(limit));
    // The code line goes in as one word when the block has room past it.
    if (static_cast<std::size_t>(end_ - at_) >= count + 8) {
        std::memcpy(at_, kCodeLineIndex.lines[code], 8);
        CopyValue(at_ + lineLength, value.data(), value.size());
        at_[lineLength + value.size()] = '\n';
        at_ += count;
        size_ += count;
        return;
    }
    Append(kCodeLineIndex.lines[code], lineLength);
    Append(value.data(), value.size());
    Append("\n", 1);
}

// Numbers are formatted straight into the block when it has the room;
// otherwise, and for what the fast formatting leaves out (and for what is
// refused), as any tag writer does, with the same bytes and failures.
void PageBody::Real(int code, double value, int decimals)
{
    const std::size_t lineLength = CodeLineLength(code);
    if (lineLength != 0 && std::isfinite(value) &&
        static_cast<std::size_t>(end_ - at_) >= lineLength + kFastRoom + 8) {
        std::memcpy(at_, kCodeLineIndex.lines[code], 8);
        const std::size_t length = FormatFixedFast(at_ + lineLength, value, decimals);
        if (length != 0) {
            Commit(lineLength + length + 1);
            return;
        }
    }
    TagWriter::Real(code, value, decimals);
}

void PageBody::Int(int code, std::int64_t value)
{
    const std::size_t lineLength = CodeLineLength(code);
    constexpr std::size_t kRoom = 24;
    if (lineLength != 0 && static_cast<std::size_t>(end_ - at_) >= lineLength + kRoom + 8) {
        std::memcpy(at_, kCodeLineIndex.lines[code], 8);
        const auto result = std::to_chars(at_ + lineLength, at_ + lineLength + kRoom, value);
        Commit(static_cast<std::size_t>(result.ptr - at_) + 1);
        return;
    }
    TagWriter::Int(code, value);
}

// Takes in the group just written at at_: count bytes, the last of them
// its line feed (put in here), unless the page would pass its limit.
void PageBody::Commit(std::size_t count)
{
    const std::uint64_t limit = Quelm::GetLimits().dxfPageBytes;
    if (std::uint64_t(size_) + count > limit)
        Raise(notEnoughResources, "Zorvane::Vexel::PageBody::Tag", 101, ToWString(limit));
    at_[count - 1] = '\n';
    at_ += count;
    size_ += count;
}

namespace {

// A block on a boundary of its size, asked to be backed by one large page:
// here each 4 KiB page's first touch costs tens of microseconds, so a body
// of 150 MB spent more time in them than in its writing. Without large
// pages the advice changes nothing.
char* NewBlock(std::size_t bytes)
{
    void* block = std::aligned_alloc(bytes, bytes);
    if (!block)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(block, bytes, MADV_HUGEPAGE);
#endif
    return static_cast<char*>(block);
}

} // namespace

void PageBody::BlockFree::operator()(char* block) const { std::free(block); }

void PageBody::Append(const char* bytes, std::size_t count)
{
    while (count > 0) {
        if (at_ == end_) {
            // The first block, or the next one (kept from an earlier page
            // or made now, left unwritten until it is used).
            const std::size_t next = at_ ? current_ + 1 : 0;
            if (next == blocks_.size()) {
                std::unique_ptr<char, BlockFree> block(NewBlock(kBlockBytes));
                blocks_.push_back(std::move(block));
            }
            current_ = next;
            at_ = blocks_[next].get();
            end_ = at_ + kBlockBytes;
        }
        const std::size_t n = std::min(count, static_cast<std::size_t>(end_ - at_));
        std::memcpy(at_, bytes, n);
        at_ += n;
        bytes += n;
        count -= n;
        size_ += n;
    }
}

std::vector<std::string_view> PageBody::Parts() const
{
    std::vector<std::string_view> parts;
    std::size_t left = size_;
    for (std::size_t i = 0; left > 0; ++i) {
        const std::size_t n = std::min(left, kBlockBytes);
        parts.emplace_back(blocks_[i].get(), n);
        left -= n;
    }
    return parts;
}

std::string PageBody::Text() const
{
    std::string text;
    text.reserve(size_);
    for (const std::string_view part : Parts())
        text.append(part);
    return text;
}

void PageBody::Clear()
{
    current_ = 0;
    at_ = end_ = nullptr;
    size_ = 0;
}

} // namespace Zorvane::Vexel
