#pragma once

#include <cstdint>

namespace Zorvane::Vexel {

// What a page draws, one byte of flags; 0 until computed.
class ContentInfo {
public:
    enum : std::uint8_t {
        kValid = 0x01,
        kText = 0x02,
        kBitmap = 0x04,
        kVG = 0x08,
        kPattern = 0x10,
        kForm = 0x20,
    };

    ContentInfo() = default;
    explicit ContentInfo(std::uint8_t value) : info_(value) {}

    std::uint8_t GetValue() const { return info_; }

    // False for 0, true with bit 0; any other byte raises
    // "Vexel::inconsistency" (Data1 the byte).
    bool IsValid() const;
    // Each raises "Vexel::notInitialized" when the byte is not valid.
    bool HasText() const;
    bool HasBitmap() const;
    bool HasVG() const;
    bool HasForm() const;
    // Vector graphics that are not a pattern (bit 4 clear), or raster
    // images, on a page without text and form fields.
    bool HasVGPattern() const;
    bool IsBitmapOnly() const;

    // The union of two valid bytes; an invalid operand raises
    // "Vexel::notInitialized".
    friend ContentInfo operator|(const ContentInfo& left, const ContentInfo& right);

    bool operator==(const ContentInfo&) const = default;

protected:
    std::uint8_t info_ = 0;
};

} // namespace Zorvane::Vexel
