#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
    void Int(int code, std::int64_t value);
    // Fixed notation with this many decimals, '.' as the separator whatever
    // the locale. A value that is not finite raises "Vexel::outOfRange"
    // (Data1 the code): "inf" in a drawing would end its reading.
    void Real(int code, double value, int decimals);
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
// "Vexel::notEnoughResources" (Data1 the limit) and is not written.
class PageBody : public TagWriter {
public:
    void Tag(int code, std::string_view value) override;

    const std::string& Text() const { return text_; }
    bool Empty() const { return text_.empty(); }
    void Clear() { text_.clear(); }

private:
    std::string text_;
};

} // namespace Zorvane::Vexel
