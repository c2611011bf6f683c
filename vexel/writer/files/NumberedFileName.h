#pragma once

#include <cstdint>

#include "quelm/Types.h"

namespace Zorvane::Vexel {

// The name of the number-th of count files: with count 1 stem and
// extension; otherwise stem, delimiter, the number zero-padded to the digits
// of count, and extension (given with its dot, or empty). Raises
// "Vexel::wrongParam" for an empty stem, count 0, or a number outside
// 1..count (Data1 the number).
Quelm::WString GenerateNumberedFileName(const Quelm::WString& stem, const Quelm::WString& delimiter,
                                        std::uint64_t number, std::uint64_t count,
                                        const Quelm::WString& extension);

// The path of the number-th file of a conversion to outputPath: its folder
// (either separator), then the numbered name of its stem and extension.
Quelm::WString GetNumberedOutputPath(const Quelm::WString& outputPath, const Quelm::WString& delimiter,
                                     std::uint64_t number, std::uint64_t count);

} // namespace Zorvane::Vexel
