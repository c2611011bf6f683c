#pragma once

#include <cstdint>

// Unit and colour-word conversions of the page drawers and the tokenizer.
// Pure; any thread may call them.
namespace Zorvane::Vexel {

// points x 20, rounded to the nearest integer with halves away from zero
// (the exact product is rounded, not its nearest double); beyond int32 the
// nearest bound, NaN 0.
std::int32_t PointsToTwips(double points);

// degrees x 3.14159265358979 / 180, multiplied first: this pi, not the
// full-precision one, so that angles match the drawers' other arithmetic.
double DegToRad(double degrees);

// Stores opaque black (0xFF000000) into color and returns it.
std::uint32_t GetOpaqueBlack(std::uint32_t& color);

// 0xAARRGGBB to 0x00BBGGRR and back: red and blue exchanged, alpha dropped.
std::uint32_t SwapRedBlue(std::uint32_t color);

} // namespace Zorvane::Vexel
