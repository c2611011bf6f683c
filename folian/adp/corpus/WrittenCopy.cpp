/*
 * Appends written objects to a copy of a PDF and judges the result with two outside programs,
 * collecting failures as text for the caller to report. The trailer's Info and a fitting Size are
 * settled first, since both go into the splice. qpdf then checks the copy, and its complaint about
 * the Size can cause a second splice. Last, a Python rule module compares original and copy object
 * by object, and its tab-separated lines become counts and failures. The copy has to be on disk
 * before either program reads it.
 */
#include "folian/adp/corpus/WrittenCopy.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

#include "folian/adp/corpus/Splice.h"
#include "folian/filters/corpus/CorpusTools.h"

namespace Zorvane::Folian::ADP::Testing {

namespace fs = std::filesystem;

namespace {

// The update's Size: the file's last "/Size" unless that is text far
// beyond every object (a stream's bytes), else one beyond the highest
// object the file layer lists; never below an object written.
std::int64_t UpdateSize(const std::string& original, COS::Document& file, const WrittenObjects& written)
{
    std::int64_t highest = 0;
    std::vector<COS::ObjID> ids;
    file.GetIndirectObjectIDs(ids);
    for (const COS::ObjID& id : ids)
        highest = std::max(highest, id.Number);
    std::int64_t size = highest + 1;
    // With 120 as the highest object, size starts at 121 and a stated Size is believed up to 4 *
    // 121 = 484: "/Size 130" gives 130, "/Size 90000" leaves 121. Where no number follows the key,
    // strtoll returns 0, which the lower bound turns away.
    if (const auto at = original.rfind("/Size"); at != std::string::npos) {
        const std::int64_t stated = std::strtoll(original.c_str() + at + 5, nullptr, 10);
        if (stated > 0 && stated <= 4 * (highest + 1))
            size = std::max(size, stated);
    }
    for (const auto& [id, object] : written)
        size = std::max(size, id.Number + 1);
    return size;
}

} // namespace

CopyComparison CheckWrittenCopy(const fs::path& original, const fs::path& copy, COS::Document& file,
                                const WrittenObjects& written, const std::string& rules, bool originalClean)
{
    CopyComparison result;
    if (written.empty()) {
        result.Failures.push_back("no written objects to compare");
        return result;
    }
    // The file's Info as qpdf reads the trailer (the file layer reserves a
    // number for one that is absent).
    COS::ObjID info(0, 0);
    const auto trailer =
        COS::Testing::RunCommand("qpdf --show-object=trailer " + COS::Testing::Quote(original.string()) + " 2>&1");
    // Status 3 is qpdf's exit code for warnings without errors, so the trailer was still printed
    // and can be used.
    if (trailer.Status != 0 && trailer.Status != 3) {
        result.Failures.push_back("qpdf --show-object=trailer: status " + std::to_string(trailer.Status) + "\n" +
                                  trailer.Output);
        return result;
    }
    if (const auto at = trailer.Output.find("/Info "); at != std::string::npos) {
        // From "/Info 12 0 R" this takes 12 and 0 and leaves the R unread. With no Info in the
        // trailer, the splice is given 0 0.
        std::istringstream in(trailer.Output.substr(at + 6));
        in >> info.Number >> info.Generation;
    }
    const std::string bytes = COS::Testing::ReadFileBytes(original);
    std::int64_t size = UpdateSize(bytes, file, written);
    COS::Testing::WriteFileBytes(copy, Spliced(bytes, file.GetRootID(), info, written, size));
    auto check = COS::Testing::RunCommand("qpdf --check " + COS::Testing::Quote(copy.string()) + " 2>&1");
    // Where the file layer lists objects qpdf does not see (free ones), the
    // update's Size is qpdf's count instead.
    const std::string highestText = "is not one plus the highest object number (";
    if (const auto at = check.Output.find(highestText); at != std::string::npos) {
        // If qpdf names 118 as the highest object, size becomes 119. The copy is rebuilt from the
        // original's bytes, not from the first copy, so it holds one update and not two, and the
        // second check replaces the first.
        size = std::strtoll(check.Output.c_str() + at + highestText.size(), nullptr, 10) + 1;
        COS::Testing::WriteFileBytes(copy, Spliced(bytes, file.GetRootID(), info, written, size));
        check = COS::Testing::RunCommand("qpdf --check " + COS::Testing::Quote(copy.string()) + " 2>&1");
    }
    // Clean where the original is; never an error where it has warnings only.
    const bool clean = check.Status == 0 &&
                       check.Output.find("No syntax or stream encoding errors found") != std::string::npos;
    // A failure here does not end the function: the comparison still runs, so one result can hold
    // both qpdf's complaints and the differing objects.
    if (originalClean ? !clean : check.Status == 2)
        result.Failures.push_back("qpdf --check of the copy: status " + std::to_string(check.Status) + "\n" +
                                  check.Output);

    std::string command = "/usr/bin/python3 " +
                          COS::Testing::Quote(std::string(PLOTMERE_SOURCE_DIR) + "/folian/adp/testing/" + rules) +
                          " " + COS::Testing::Quote(original.string()) + " " + COS::Testing::Quote(copy.string());
    std::set<std::int64_t> numbers;
    for (const auto& [id, object] : written) {
        // Entries that share a number but not a generation are passed once. The same set later
        // tells which numbers the rule module has to report.
        if (numbers.insert(id.Number).second)
            command += " " + std::to_string(id.Number);
    }
    const auto compared = COS::Testing::RunCommand(command + " 2>&1");
    if (compared.Status != 0) {
        result.Failures.push_back(rules + " failed: status " + std::to_string(compared.Status) + "\n" +
                                  compared.Output);
        return result;
    }
    std::set<std::int64_t> reported;
    std::istringstream lines(compared.Output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::stringstream in(line);
        for (std::string cell; std::getline(in, cell, '\t');)
            cells.push_back(cell);
        if (cells.size() < 2) {
            result.Failures.push_back("unexpected line from " + rules + ": " + line);
            continue;
        }
        const std::int64_t number = std::stoll(cells[0]);
        // Tested before the membership check below, because an unlisted object is by its nature
        // absent from numbers and would get the wrong message there.
        if (cells[1] == "unlisted") {
            result.Failures.push_back(cells[0] + " changed in the copy but was not written");
            continue;
        }
        if (!numbers.count(number)) {
            result.Failures.push_back("a report of an object not written: " + line);
            continue;
        }
        if (cells[1] == "diff") {
            result.Failures.push_back(line);
        } else if (cells[1] == "equal") {
            ++result.Equal;
        } else if (cells[1] == "ok" && cells.size() == 3) {
            // A line with the cells "12", "ok" and "a|b" adds one to ByRules and one to each of
            // the rules a and b, so the counts in Rules can add up to more than ByRules.
            ++result.ByRules;
            std::stringstream names(cells[2]);
            for (std::string name; std::getline(names, name, '|');)
                ++result.Rules[name];
        } else {
            result.Failures.push_back("unexpected line from " + rules + ": " + line);
            continue;
        }
        // Reached for "equal", "ok" and "diff" alike, so a differing object is not also called
        // unreported. A line rejected above skips this, and its object can then fail a second time
        // below.
        reported.insert(number);
    }
    for (const std::int64_t number : numbers) {
        if (!reported.count(number))
            result.Failures.push_back(std::to_string(number) + " written but not reported by " + rules);
    }
    return result;
}

} // namespace Zorvane::Folian::ADP::Testing
