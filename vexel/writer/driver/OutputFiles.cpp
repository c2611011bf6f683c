/*
 * Writes each page of a conversion to its own numbered file and records the path once that file is
 * complete. DXF parts go straight into the output file; for DWG they go through a scratch DXF that
 * Teigha::Do converts. The recorded paths live in the caller's list, held by reference, so the
 * list must outlive this object, and RollBack works from it alone.
 */
#include "vexel/writer/driver/OutputFiles.h"

#include <sys/stat.h>

#include "quelm/Files.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/teigha/Teigha.h"
#include "vexel/writer/dwg/DwgStep.h"
#include "vexel/writer/files/File.h"
#include "vexel/writer/files/NumberedFileName.h"
#include "vexel/writer/files/TempFile.h"

namespace Zorvane::Vexel {
namespace {

constexpr const char* kFunction = "Zorvane::Vexel::QuirelDocument::QuirelDocument";

} // namespace

OutputFiles::OutputFiles(const Quelm::WString& outputPath, const Quelm::WString& delimiter, std::uint64_t count,
                         bool dwg, bool colored, std::vector<Quelm::WString>& results)
    : outputPath_(outputPath), delimiter_(delimiter), count_(count), dwg_(dwg), colored_(colored),
      results_(results)
{
    if (dwg_)
        Dwg::InstallDwgStep();
}

void OutputFiles::Write(std::uint64_t position, const std::string& header, const std::vector<std::string_view>& body,
                        const std::string& footer, const Quelm::WString& pageNumber)
{
    // The number is padded to the width of the count: position 9 of 13 with delimiter "_" turns
    // plan.dwg into plan_09.dwg.
    const Quelm::WString path = GetNumberedOutputPath(outputPath_, delimiter_, position, count_);
    if (!dwg_) {
        File file(path, true);
        file.Write(header.data(), header.size());
        for (const std::string_view part : body)
            file.Write(part.data(), part.size());
        file.Write(footer.data(), footer.size());
        file.Close();
        // Reached only after Close returns, so a file whose writing failed is never listed.
        results_.push_back(path);
        return;
    }
    // Refused before anything is written, as File refuses it; the module
    // itself never replaces what appears there later.
    struct stat existing {};
    // lstat does not follow links, so even a dangling symbolic link counts as something at the
    // name.
    if (::lstat(Quelm::ToSystemPath(path).c_str(), &existing) == 0)
        Raise(fileCreate, "Zorvane::Vexel::File::File", 40);
    TempFile scratch(u"tmp", u"dxf", true);
    scratch.Write(header.data(), header.size());
    for (const std::string_view part : body)
        scratch.Write(part.data(), part.size());
    scratch.Write(footer.data(), footer.size());
    // Closed first, so that the module reads the whole DXF.
    scratch.Close();
    try {
        Teigha::Do(scratch.GetPath(), path, colored_);
    } catch (Quelm::Errors& e) {
        e.Add(MakeErrorData(unknown), kFunction, 9034, pageNumber);
        // Rethrows the same object, which was caught by reference, so the added frame travels with
        // it.
        throw;
    } catch (...) {
        Raise(unknown, kFunction, 9038, pageNumber);
    }
    results_.push_back(path);
}

void OutputFiles::RollBack() noexcept
{
    while (!results_.empty()) {
        try {
            Quelm::FileRemove(results_.back());
        } catch (...) {
        }
        // Outside the try, so a path whose deletion failed is dropped too and the loop ends.
        results_.pop_back();
    }
}

} // namespace Zorvane::Vexel
