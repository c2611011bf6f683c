#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "quelm/Types.h"

namespace Zorvane::Folian::DAL::Helpers {

// The records of CMap text. Codes are byte strings compared as unsigned
// bytes and keep the length they have in the text; destinations are UTF-16.
// A range is a box, not an interval: a code lies in it when it has at least
// as many bytes as the range's codes and each of its first n bytes lies
// between the low and the high byte at that position.

// The UTF-16 units of destination bytes: big-endian pairs, a single byte
// left at the end is a unit of its own value.
Quelm::WString DestinationUnits(std::string_view bytes);

// Adds the amount to a code read as a big-endian number, in place, keeping
// its length (higher bytes are dropped: <FF> + 1 is <00>). A code longer
// than 8 bytes raises "Folian::ERR_NOT_IMPLEMENTED" with its length in
// Data1.
void Adjust(std::string& code, std::uint64_t amount);

class CSChar {
public:
    // An empty code raises "Folian::ERR_WRONG_PARAM".
    explicit CSChar(std::string code);
    virtual ~CSChar() = default;
    CSChar(const CSChar&) = default;
    CSChar& operator=(const CSChar&) = default;
    CSChar(CSChar&&) = default;
    CSChar& operator=(CSChar&&) = default;

    const std::string& GetCode() const { return code_; }

protected:
    std::string code_;
};

class BFChar : public CSChar {
public:
    // An empty destination raises "Folian::ERR_WRONG_PARAM".
    BFChar(std::string code, std::string_view destination);

    const Quelm::WString& GetDestination() const { return destination_; }

private:
    Quelm::WString destination_;
};

class CIDChar : public CSChar {
public:
    // CID 0 raises "Folian::ERR_WRONG_PARAM".
    CIDChar(std::string code, std::uint32_t cid);

    std::uint32_t GetCID() const { return cid_; }

private:
    std::uint32_t cid_;
};

class CSRange {
public:
    // Empty codes or codes of different lengths raise
    // "Folian::ERR_WRONG_PARAM"; a high byte below the low byte at the same
    // position raises "Folian::ERR_PDF_SYNTAX".
    CSRange(std::string low, std::string high);
    virtual ~CSRange() = default;
    CSRange(const CSRange&) = default;
    CSRange& operator=(const CSRange&) = default;
    CSRange(CSRange&&) = default;
    CSRange& operator=(CSRange&&) = default;

    // True when some high byte lies below the low byte at its position, so
    // that the constructor would raise "Folian::ERR_PDF_SYNTAX".
    static bool IsReversed(std::string_view low, std::string_view high);

    // The box rule.
    bool Contains(std::string_view code) const;
    bool Contains(const unsigned char* code, std::size_t size) const;
    std::size_t GetCodeSize() const { return low_.size(); }
    const std::string& GetLow() const { return low_; }
    const std::string& GetHigh() const { return high_; }
    // The offset of a code that lies in the range: the sum of (code byte -
    // low byte) * 256^(n-1-i), in 64 bits.
    std::uint64_t Offset(const unsigned char* code) const;

protected:
    std::string low_;
    std::string high_;
};

class BFRange : public CSRange {
public:
    // An empty destination raises "Folian::ERR_WRONG_PARAM".
    BFRange(std::string low, std::string high, std::string_view destination);

    // The forward mapping of a code inside the range: the base with its last
    // unit raised by a 16-bit accumulator of the byte differences, no carry.
    void CharCode2Unicode(std::string_view code, Quelm::WString& result) const;
    void CharCode2Unicode(const unsigned char* code, Quelm::WString& result) const;
    // The reverse mapping varies only the low byte of the last unit, within
    // the span of the last code byte.
    bool ContainsUnicode(std::u16string_view text) const;
    // Raises "Folian::ERR_OUT_OF_RANGE" when ContainsUnicode is false.
    void Unicode2CharCode(std::u16string_view text, std::string& code) const;

    const Quelm::WString& GetDestination() const { return destination_; }

private:
    // The difference d of the reverse rule, or -1 when the text is not in the
    // range.
    int ReverseStep(std::u16string_view text) const;

    Quelm::WString destination_;
};

class CIDRange : public CSRange {
public:
    CIDRange(std::string low, std::string high, std::uint32_t firstCID);

    // The first CID plus the code's offset, in 32 bits.
    std::uint32_t CharCode2CID(const unsigned char* code) const
    {
        return static_cast<std::uint32_t>(firstCID_ + Offset(code));
    }
    void CharCode2CID(std::string_view code, std::uint32_t& cid) const;

    std::uint32_t GetFirstCID() const { return firstCID_; }
    std::uint32_t GetLastCID() const { return lastCID_; }

private:
    std::uint32_t firstCID_;
    std::uint32_t lastCID_;
};

} // namespace Zorvane::Folian::DAL::Helpers
