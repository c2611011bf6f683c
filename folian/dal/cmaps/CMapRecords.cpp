/*
 * Validates and stores the entries of a CMap and does the byte arithmetic between codes, CIDs and
 * UTF-16 units. The constructors raise on bad input, so the mapping methods rely on non-empty
 * codes, range ends of equal length and a non-empty destination. They do not test that a code lies
 * in the range, so that has to be settled with Contains beforehand. Forward mapping adds a code's
 * offset to a base; the reverse mapping of BFRange goes through ReverseStep and Adjust.
 */
#include "folian/dal/cmaps/CMapRecords.h"

#include <utility>

#include "folian/ErrorCodes.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::DAL::Helpers {

Quelm::WString DestinationUnits(std::string_view bytes)
{
    Quelm::WString units;
    // Rounding up leaves room for an odd last byte: 3 bytes make 2 units.
    units.reserve((bytes.size() + 1) / 2);
    std::size_t i = 0;
    // Testing i + 1 instead of size - 1 keeps empty input from wrapping the unsigned size. The
    // casts stop bytes from 0x80 up from being sign-extended into the high half.
    for (; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                              static_cast<unsigned char>(bytes[i + 1])));
    if (i < bytes.size())
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i])));
    return units;
}

void Adjust(std::string& code, std::uint64_t amount)
{
    // Eight bytes are all that the 64-bit value holds; a longer code would lose its leading bytes.
    if (code.size() > 8)
        Raise(ERR_NOT_IMPLEMENTED, "Zorvane::Folian::DAL::Helpers::`anonymous namespace'::Adjust", 26,
              ToWString(static_cast<unsigned long long>(code.size())));
    std::uint64_t value = 0;
    for (unsigned char byte : code)
        value = (value << 8) | byte;
    value += amount;
    // Filled from the last byte, so a carry out of the first byte stays in value and is lost:
    // <FFFF> + 2 is 0x10001 and is stored as <0001>.
    for (std::size_t i = code.size(); i-- > 0;) {
        code[i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
}

CSChar::CSChar(std::string code) : code_(std::move(code))
{
    if (code_.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::CSChar::CSChar", 41);
}

// The base is built first, so an empty code raises from CSChar before the destination is looked
// at.
BFChar::BFChar(std::string code, std::string_view destination) : CSChar(std::move(code))
{
    if (destination.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::BFChar::BFChar", 47);
    destination_ = DestinationUnits(destination);
}

CIDChar::CIDChar(std::string code, std::uint32_t cid) : CSChar(std::move(code)), cid_(cid)
{
    if (cid_ == 0)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::CIDChar::CIDChar", 54);
}

CSRange::CSRange(std::string low, std::string high) : low_(std::move(low)), high_(std::move(high))
{
    // The lengths are checked first because IsReversed compares only the positions both codes
    // have.
    if (low_.empty() || high_.empty() || low_.size() != high_.size())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::CSRange::CSRange", 60);
    if (IsReversed(low_, high_))
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::DAL::Helpers::CSRange::CSRange", 62);
}

// One falling position is enough, whatever the numeric order: <0180> to <0210> rises as a number
// but is reversed, since 0x10 is below 0x80.
bool CSRange::IsReversed(std::string_view low, std::string_view high)
{
    const std::size_t n = low.size() < high.size() ? low.size() : high.size();
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(high[i]) < static_cast<unsigned char>(low[i]))
            return true;
    return false;
}

bool CSRange::Contains(std::string_view code) const
{
    return Contains(reinterpret_cast<const unsigned char*>(code.data()), code.size());
}

bool CSRange::Contains(const unsigned char* code, std::size_t size) const
{
    const std::size_t n = low_.size();
    if (size < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (code[i] < static_cast<unsigned char>(low_[i]) || code[i] > static_cast<unsigned char>(high_[i]))
            return false;
    return true;
}

std::uint64_t CSRange::Offset(const unsigned char* code) const
{
    // Each position weighs a full 256 even when its column is narrower: from low <8140>, code
    // <817E> has offset 62 and <8240> has 256. A byte below its low byte would wrap to a huge
    // unsigned value.
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < low_.size(); ++i)
        offset = (offset << 8) + static_cast<std::uint64_t>(code[i] - static_cast<unsigned char>(low_[i]));
    return offset;
}

BFRange::BFRange(std::string low, std::string high, std::string_view destination)
    : CSRange(std::move(low), std::move(high))
{
    if (destination.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::BFRange::BFRange", 102);
    destination_ = DestinationUnits(destination);
}

void BFRange::CharCode2Unicode(std::string_view code, Quelm::WString& result) const
{
    CharCode2Unicode(reinterpret_cast<const unsigned char*>(code.data()), result);
}

void BFRange::CharCode2Unicode(const unsigned char* code, Quelm::WString& result) const
{
    // With 16 bits kept, only the last two byte differences count in longer codes.
    std::uint16_t accumulator = 0;
    for (std::size_t i = 0; i < low_.size(); ++i)
        accumulator = static_cast<std::uint16_t>(accumulator * 256u + (code[i] - static_cast<unsigned char>(low_[i])));
    result = destination_;
    result.back() = static_cast<char16_t>(result.back() + accumulator);
}

int BFRange::ReverseStep(std::u16string_view text) const
{
    const std::size_t n = destination_.size();
    if (text.size() < n)
        return -1;
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (text[i] != destination_[i])
            return -1;
    const char16_t unit = text[n - 1];
    const char16_t base = destination_[n - 1];
    // A forward result that crossed into the next high byte is not found again: base 0x00F0 raised
    // by 0x20 is 0x0110, and 0x01 differs from 0x00.
    if ((unit >> 8) != (base >> 8))
        return -1;
    const unsigned d = static_cast<unsigned>((unit & 0xFF) - (base & 0xFF)) & 0xFF;
    const unsigned s = static_cast<unsigned>(static_cast<unsigned char>(high_.back()) -
                                             static_cast<unsigned char>(low_.back())) & 0xFF;
    return d <= s ? static_cast<int>(d) : -1;
}

bool BFRange::ContainsUnicode(std::u16string_view text) const { return ReverseStep(text) >= 0; }

void BFRange::Unicode2CharCode(std::u16string_view text, std::string& code) const
{
    const int d = ReverseStep(text);
    if (d < 0)
        Raise(ERR_OUT_OF_RANGE, "Zorvane::Folian::DAL::Helpers::BFRange::Unicode2CharCode", 144);
    // d is at most the span of the last byte, so adding it cannot carry into the earlier bytes of
    // the low code. The output is left untouched when the text is out of range.
    code = low_;
    Adjust(code, static_cast<std::uint64_t>(d));
}

CIDRange::CIDRange(std::string low, std::string high, std::uint32_t firstCID)
    : CSRange(std::move(low), std::move(high)), firstCID_(firstCID)
{
    // Reads the member, as the parameter has been moved from. For <8140> to <817E> from CID 633
    // this is 633 + 62 = 695.
    lastCID_ = CharCode2CID(reinterpret_cast<const unsigned char*>(high_.data()));
}

void CIDRange::CharCode2CID(std::string_view code, std::uint32_t& cid) const
{
    cid = CharCode2CID(reinterpret_cast<const unsigned char*>(code.data()));
}

} // namespace Zorvane::Folian::DAL::Helpers
