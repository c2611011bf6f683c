/*
 * Reads a byte of content flags and joins two such bytes; the flag readers share one validity
 * check, so a byte still at 0 raises instead of reading as a blank page.
 */
#include "vexel/core/document/ContentInfo.h"

#include <string>

#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Vexel {
namespace {

bool Flag(const ContentInfo& info, std::uint8_t bit, const char* function, int line)
{
    // A nonzero byte without bit 0, such as 0x02, has already raised inconsistency inside IsValid,
    // so this raise is for 0.
    if (!info.IsValid())
        Raise(notInitialized, function, line);
    return (info.GetValue() & bit) != 0;
}

} // namespace

bool ContentInfo::IsValid() const
{
    if (info_ == 0)
        return false;
    if (info_ & kValid)
        return true;
    const std::string text = std::to_string(info_);
    Raise(inconsistency, "Zorvane::Vexel::ContentInfo::IsValid", 61, Quelm::WString(text.begin(), text.end()));
}

bool ContentInfo::HasText() const { return Flag(*this, kText, "Zorvane::Vexel::ContentInfo::HasText", 70); }

bool ContentInfo::HasBitmap() const { return Flag(*this, kBitmap, "Zorvane::Vexel::ContentInfo::HasBitmap", 79); }

bool ContentInfo::HasVG() const { return Flag(*this, kVG, "Zorvane::Vexel::ContentInfo::HasVG", 88); }

bool ContentInfo::HasForm() const { return Flag(*this, kForm, "Zorvane::Vexel::ContentInfo::HasForm", 97); }

bool ContentInfo::HasVGPattern() const
{
    if (HasText() || HasForm())
        return false;
    // Raster images win over the pattern bit: 0x15 answers true here, while 0x19, patterned vector
    // graphics alone, answers false below.
    if (HasBitmap())
        return true;
    if (HasVG())
        return (info_ & kPattern) == 0;
    return false;
}

bool ContentInfo::IsBitmapOnly() const { return HasBitmap() && !HasText() && !HasForm() && !HasVG(); }

ContentInfo operator|(const ContentInfo& left, const ContentInfo& right)
{
    if (!left.IsValid())
        Raise(notInitialized, "Zorvane::Vexel::ContentInfo::operator |", 198);
    if (!right.IsValid())
        Raise(notInitialized, "Zorvane::Vexel::ContentInfo::operator |", 202);
    // Both operands carry bit 0, so the union is valid too: 0x03 | 0x05 gives 0x07.
    return ContentInfo(static_cast<std::uint8_t>(left.info_ | right.info_));
}

} // namespace Zorvane::Vexel
