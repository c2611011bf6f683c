#include "vexel/writer/dxf/TagWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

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

// The same, indexed by code, each line with its line feed.
struct CodeLineIndex {
    CodeLineIndex()
    {
        for (const CodeLine& c : kCodeLines) {
            const std::size_t n = std::char_traits<char>::length(c.line);
            std::memcpy(lines[c.code], c.line, n);
            lines[c.code][n] = '\n';
            lengths[c.code] = static_cast<std::uint8_t>(n + 1);
        }
    }
    char lines[kHighestCode + 1][6] = {};
    std::uint8_t lengths[kHighestCode + 1] = {};
};

const CodeLineIndex& GetCodeLineIndex()
{
    static const CodeLineIndex index;
    return index;
}

constexpr double kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// printf's "%.*f" for values whose scaled magnitude stays below 2^52: the
// exact binary value rounded half to even, decided with fused multiply-adds
// (exact), so that the bytes are the C library's. False leaves the rest to
// to_chars.
bool FormatFixedFast(char* buffer, std::size_t& length, double value, int decimals)
{
    if (decimals < 0 || decimals > 6)
        return false;
    const double a = std::fabs(value);
    const double scale = kPowersOfTen[decimals];
    if (!(a < 1e15 / scale))
        return false;
    double n = std::floor(a * scale);
    while (n > 0 && std::fma(a, scale, -n) < 0)
        n -= 1;
    while (std::fma(a, scale, -(n + 1)) >= 0)
        n += 1;
    const double above = std::fma(a, scale, -(n + 0.5));
    if (above > 0 || (above == 0 && std::fmod(n, 2) != 0))
        n += 1;
    std::uint64_t digits = static_cast<std::uint64_t>(n);
    char reversed[32];
    int count = 0;
    for (int i = 0; i < decimals; ++i) {
        reversed[count++] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    if (decimals > 0)
        reversed[count++] = '.';
    do {
        reversed[count++] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    } while (digits > 0);
    length = 0;
    if (std::signbit(value))
        buffer[length++] = '-';
    while (count > 0)
        buffer[length++] = reversed[--count];
    return true;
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
    if (!std::isfinite(value))
        Raise(outOfRange, "Zorvane::Vexel::AppendFixed", 52, ToWString(value));
    std::size_t length = 0;
    if (FormatFixedFast(buffer, length, value, decimals))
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

void PageBody::Tag(int code, std::string_view value)
{
    const CodeLineIndex& index = GetCodeLineIndex();
    if (code < 0 || code > kHighestCode || index.lengths[code] == 0)
        Raise(inconsistency, "Zorvane::Vexel::PageBody::Tag", 95, ToWString(code));
    const std::size_t lineLength = index.lengths[code];
    const std::uint64_t limit = Quelm::GetLimits().dxfPageBytes;
    const std::size_t count = lineLength + value.size() + 1;
    if (std::uint64_t(size_) + count > limit)
        Raise(notEnoughResources, "Zorvane::Vexel::PageBody::Tag", 101, ToWString(limit));
    if (static_cast<std::size_t>(end_ - at_) >= count) {
        std::memcpy(at_, index.lines[code], lineLength);
        if (!value.empty())
            std::memcpy(at_ + lineLength, value.data(), value.size());
        at_[lineLength + value.size()] = '\n';
        at_ += count;
        size_ += count;
        return;
    }
    Append(index.lines[code], lineLength);
    Append(value.data(), value.size());
    Append("\n", 1);
}

void PageBody::Append(const char* bytes, std::size_t count)
{
    while (count > 0) {
        if (at_ == end_) {
            // The first block, or the next one (kept from an earlier page
            // or made now, left unwritten until it is used).
            const std::size_t next = at_ ? current_ + 1 : 0;
            if (next == blocks_.size())
                blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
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
