#pragma once

#include <string_view>

namespace Zorvane::Folian::DAL {

// The blend-mode names in their fixed order; the renderer compares a
// graphics state's BM with the first twelve (the separable modes).
inline constexpr std::string_view kBlendModeNames[17] = {
    "Normal", "Multiply", "Screen", "Overlay", "Darken", "Lighten",
    "ColorDodge", "ColorBurn", "HardLight", "SoftLight", "Difference", "Exclusion",
    "Hue", "Saturation", "Color", "Luminosity", "Compatible",
};
inline constexpr int kSeparableBlendModes = 12;

} // namespace Zorvane::Folian::DAL
