/*
 * Builds the names of a conversion's output files: the path is split into folder, stem and
 * extension, and the number goes between the last two. Padding to the width of the count makes the
 * names sort in page order.
 */
#include "vexel/writer/files/NumberedFileName.h"

#include "quelm/Files.h"
#include "quelm/Format.h"
#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Vexel {

Quelm::WString GenerateNumberedFileName(const Quelm::WString& stem, const Quelm::WString& delimiter,
                                        std::uint64_t number, std::uint64_t count,
                                        const Quelm::WString& extension)
{
    const char* const kFunction = "Zorvane::Vexel::GenerateNumberedFileName";
    if (stem.empty())
        Raise(wrongParam, kFunction, 722);
    if (count == 0)
        Raise(wrongParam, kFunction, 726);
    if (number == 0 || number > count)
        Raise(wrongParam, kFunction, 730, ToWString(number));
    if (count == 1)
        return stem + extension;
    const Quelm::WString digits = ToWString(number);
    const std::size_t width = ToWString(count).size();
    Quelm::WString name = stem + delimiter;
    // The check above keeps number within count, so the subtraction can't wrap. For 7 of 100 the
    // width is 3 and one digit is there, so two zeros give plan-007.dxf.
    name.append(width - digits.size(), u'0');
    return name + digits + extension;
}

Quelm::WString GetNumberedOutputPath(const Quelm::WString& outputPath, const Quelm::WString& delimiter,
                                     std::uint64_t number, std::uint64_t count)
{
    return Quelm::GetParentDirPath(outputPath) +
           GenerateNumberedFileName(Quelm::GetFileDirStemName(outputPath), delimiter, number, count,
                                    Quelm::GetFileDirExt(outputPath));
}

} // namespace Zorvane::Vexel
