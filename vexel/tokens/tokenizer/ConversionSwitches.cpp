/*
 * Fills the switch bytes from the options and stores the form method as four bytes, split by
 * shifts so that their order does not depend on the machine.
 */
#include "vexel/tokens/tokenizer/ConversionSwitches.h"

#include "vexel/options/Options.h"

namespace Zorvane::Vexel {

ConversionSwitches ConversionSwitches::FromOptions(const Options& options)
{
    ConversionSwitches s;
    s.Set(kLinesToRTF, options.GetLinesToRTF());
    s.Set(kShadingTiling, options.GetShadingTilingOn());
    return s;
}

std::int32_t ConversionSwitches::GetFormConversionMethod() const
{
    // Widened to unsigned first, as a byte of 128 or more shifted by 24 would not fit an int.
    const std::uint32_t v = std::uint32_t(bytes[4]) | std::uint32_t(bytes[5]) << 8 | std::uint32_t(bytes[6]) << 16 |
                            std::uint32_t(bytes[7]) << 24;
    return static_cast<std::int32_t>(v);
}

void ConversionSwitches::SetFormConversionMethod(std::int32_t method)
{
    const auto v = static_cast<std::uint32_t>(method);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace Zorvane::Vexel
