#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Zorvane::Vexel {

// What the entity writers write to: one group at a time, the group code and
// its value line. Tests collect the pairs; PageBody makes the file's text.
class TagWriter {
public:
    virtual ~TagWriter() = default;

    // code is one of the group codes the entity writers use (GetCodeLine);
    // the value is written as given, without its line end.
    virtual void Tag(int code, std::string_view value) = 0;

    // Plain decimal, no padding.
    virtual void Int(int code, std::int64_t value);
    // Fixed notation with this many decimals, '.' as the separator whatever
    // the locale. A value that is not finite raises "Vexel::outOfRange"
    // (Data1 the code): "inf" in a drawing would end its reading.
    virtual void Real(int code, double value, int decimals);
};

// The exact code line of a group code as the entity writers give it
// ("  0", " 100", "210", " 420"); null for a code they never write.
const char* FindCodeLine(int code);

// Room for any value FormatFixed writes (within 1e300 and 6 decimals).
inline constexpr std::size_t kFixedBufferSize = 400;
// Writes value in fixed notation into buffer and returns its length; the
// same bytes and check as AppendFixed.
std::size_t FormatFixed(char (&buffer)[kFixedBufferSize], double value, int decimals);

// Appends value in fixed notation with decimals digits after the point
// (the bytes of printf's "%.*f" in the "C" locale); the same check as Real.
void AppendFixed(std::string& out, double value, int decimals);
void AppendInt(std::string& out, std::int64_t value);

// The page's entity text: every line ends with one line feed. The text
// stays within Limits::dxfPageBytes; a group that would pass it raises
// "Vexel::notEnoughResources" (Data1 the limit) and is not written. It is
// kept in fixed blocks, never moved once written: a growing string would
// copy and touch its memory again at each doubling, and hold up to twice
// the text. Clear keeps the blocks for the next page. A block is one
// large page where the system has them: first touches of small pages cost
// a large body more than its writing.
class PageBody : public TagWriter {
public:
    void Tag(int code, std::string_view value) override;
    // The same bytes as TagWriter's, formatted in place.
    void Int(int code, std::int64_t value) override;
    void Real(int code, double value, int decimals) override;

    // The text in order, block by block (valid until the next change).
    std::vector<std::string_view> Parts() const;
    // The whole text in one string (a copy).
    std::string Text() const;
    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    void Clear();

private:
    // The size of a large page, and the blocks' alignment.
    static constexpr std::size_t kBlockBytes = std::size_t(1) << 21;
    struct BlockFree {
        void operator()(char* block) const;
    };

    void Append(const char* bytes, std::size_t count);
    void Commit(std::size_t count);

    std::vector<std::unique_ptr<char, BlockFree>> blocks_;
    // The block being written (an index into blocks_) and its free room.
    std::size_t current_ = 0;
    char* at_ = nullptr;
    char* end_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace Zorvane::Vexel
