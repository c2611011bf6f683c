#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "vexel/util/testing/Oracle.h"
#include "vexel/writer/testing/Drawings.h"

namespace Zorvane::Vexel::Testing {

// Where scripts/install-deps put the independent DWG reader.
inline std::string DwgOracleDir() { return std::string(PLOTMERE_BINARY_DIR) + "/dwg-oracle"; }

// Runs the independent reader over each (our DXF, its DWG) pair and
// compares entity for entity (dwg_check.py). Returns its status: 0 all
// matched, 1 a fault, 2 the reader could not run (a failure too).
inline int CheckDwgs(const std::string& workDir, const std::vector<std::pair<std::string, std::string>>& pairs,
                     std::string* printed)
{
    std::string arguments = "'" + DwgOracleDir() + "' '" + workDir + "'";
    for (const auto& [dxf, dwg] : pairs)
        arguments += " '" + dxf + "' '" + dwg + "'";
    return RunOracle("vexel/writer/dwg/testing/dwg_check.py", arguments, printed);
}

} // namespace Zorvane::Vexel::Testing
