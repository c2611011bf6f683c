#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Zorvane::Vexel {

class Options;

// The sixteen drawing switches that the engine makes from the options and
// the output writer changes per pass. The drawers and the tokenizer read
// them; a tokenizer keeps the copy it received and a working copy.
struct ConversionSwitches {
    enum Byte : std::size_t {
        kTextDrawn = 0,
        kImagesDrawn = 1,
        kVectorGraphics = 2,
        kPathOperators = 3,
        // Bytes 4 to 7: the form conversion method, an int32 (0 ignore,
        // 1 as control, 2 as bitmap), low byte first.
        kFormMethod = 4,
        kHeaderFooterPass = 8,
        // Set for DXF and DWG output.
        kDrawingOutput = 9,
        // Set for spreadsheet output: repeated runs are dropped and the
        // per-column arrays are not made.
        kSpreadsheetOutput = 10,
        kPageRotation = 11,
        // Wider reach, rejoin bookkeeping and the vertical-line rule.
        kWideReach = 12,
        kLinesToRTF = 13,
        kShadingTiling = 14,
        kKeepGlyphGeometry = 15,
    };

    std::array<std::uint8_t, 16> bytes{1, 1, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};

    // The engine defaults with bytes 13 and 14 taken from LinesToRTF and
    // ShadingTilingOn.
    static ConversionSwitches FromOptions(const Options& options);

    bool IsSet(Byte b) const { return bytes[b] != 0; }
    void Set(Byte b, bool on) { bytes[b] = on ? 1 : 0; }
    std::int32_t GetFormConversionMethod() const;
    void SetFormConversionMethod(std::int32_t method);

    bool operator==(const ConversionSwitches&) const = default;
};

} // namespace Zorvane::Vexel
