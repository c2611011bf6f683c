#pragma once

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "vexel/util/testing/Oracle.h"
#include "vexel/writer/dxf/TagWriter.h"
#include "vexel/writer/frame/HeaderPatches.h"
#include "vexel/writer/frame/Resources.h"

namespace Zorvane::Vexel::Testing {

// Collects what an entity writer writes, group by group.
class TagCollector : public TagWriter {
public:
    void Tag(int code, std::string_view value) override { tags.emplace_back(code, std::string(value)); }
    std::vector<std::pair<int, std::string>> tags;
};

// A whole drawing: the patched built-in header, the body, the footer.
inline std::string MakeDrawing(bool header18, const HeaderValues& values, const std::string& body)
{
    std::string header = GetResourceDataStr(header18 ? "DXF/Header18" : "DXF/Header");
    PatchHeader(header, header18, values);
    return header + body + GetResourceDataStr("DXF/Footer");
}

// What the independent readers found in one file (dxf_check.py).
struct ReaderFindings {
    std::string file;
    std::map<std::string, std::string> values; // "audit_errors" -> "0", ...
    std::vector<std::string> entities;          // "MTEXT 201 T"
    std::vector<std::string> notes;             // raw and audit faults
    long Number(const std::string& key) const
    {
        const auto it = values.find(key);
        return it == values.end() ? -1000 : std::stol(it->second);
    }
};

// Runs ezdxf (audit and doc.audit()), the raw-byte check and, unless told
// not to, LibreCAD's dxf2pdf with mutool trace of its PDF, over the files
// in order (handles must run on from file to file). The status is the
// script's: 2 when a reader could not be started.
inline int CheckWithReaders(const std::string& outDir, const std::vector<std::string>& files,
                            std::vector<ReaderFindings>& findings, std::string* printed = nullptr,
                            bool librecad = true)
{
    std::string arguments = librecad ? "" : "--no-librecad ";
    arguments += "'" + outDir + "'";
    for (const std::string& f : files)
        arguments += " '" + f + "'";
    std::string out;
    const int status = RunOracle("vexel/writer/testing/dxf_check.py", arguments, &out);
    if (printed)
        *printed = out;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "file") {
            findings.push_back({});
            findings.back().file = rest;
        } else if (findings.empty()) {
            continue;
        } else if (key == "entity") {
            findings.back().entities.push_back(rest);
        } else if (key == "raw" || key == "audit" || key == "handle") {
            findings.back().notes.push_back(line);
        } else {
            findings.back().values[key] = rest;
        }
    }
    return status;
}

} // namespace Zorvane::Vexel::Testing
