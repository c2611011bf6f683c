#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "quelm/Types.h"

namespace Zorvane::Quelm {

// Whole-text number parsing in the classic locale. The testing forms return
// false unless every character was consumed; an empty text raises
// "Quelm::wrongParam" in every form. Integers beyond the signed 32-bit range
// are held at the nearest limit (long is 64-bit here, so this is explicit).
// The index argument is accepted and ignored. The base library must be
// initialised ("Quelm::notInitialized" otherwise).
bool Str2Int(const std::string& text, std::size_t* index, int base, std::int32_t& result);
bool Str2Int(const WString& text, std::size_t* index, int base, std::int32_t& result);
std::int32_t Str2Int(const std::string& text, std::size_t* index, int base);
std::int32_t Str2Int(const WString& text);

bool Str2Double(const std::string& text, std::size_t* index, double& result);
bool Str2Double(const WString& text, std::size_t* index, double& result);
double Str2Double(const std::string& text);
double Str2Double(const WString& text);

// Samples per inch; never 0.
class SPI {
public:
    explicit SPI(std::uint32_t value);
    std::uint32_t Value() const { return value_; }

private:
    std::uint32_t value_;
};

// Samples per PDF point; greater than 0 (a NaN is let through).
class SPP {
public:
    explicit SPP(double value);
    static SPP FromSPI(SPI spi);
    double Value() const { return value_; }
    // Rounded half away from zero.
    std::int64_t ToSamples(double points) const;

private:
    struct Unchecked {};
    SPP(double value, Unchecked) : value_(value) {}
    double value_;
};

} // namespace Zorvane::Quelm
