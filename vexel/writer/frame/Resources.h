#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Zorvane::Vexel {

// One built-in text of the library.
struct ResourceEntry {
    std::uint64_t length = 0;
    const char* data = nullptr;
    const char* name = nullptr; // NUL-terminated
};

// The table of built-in texts ("DXF/Header", "DXF/Header18", "DXF/Footer"):
// built once, on first use, and never changed; any thread may read it.
const std::vector<ResourceEntry>& GetResourceTable();

// A copy of the text whose name equals name byte for byte; none raises
// "Vexel::itemNotFound" (Data1 the name).
std::string GetResourceDataStr(const std::string& name);

} // namespace Zorvane::Vexel
