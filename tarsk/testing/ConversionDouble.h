#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "quelm/Types.h"

namespace Zorvane::Tarsk::Testing {

// A stand-in for the DXF writer behind the engine's conversion seam, so
// that the front end's whole path runs before the writer exists. It writes
// one small file per page (the numbered names of the real writer, with the
// options' delimiter), refuses a file that exists ("Vexel::fileCreate",
// removing what it wrote), or raises the code name it is told to.
struct ConversionDouble {
    struct Call {
        int kind = 0;
        Quelm::WString path;
        std::vector<std::uint32_t> pages;
        std::vector<std::size_t> regionCounts;
        // Of each page's first region (0 without one).
        std::vector<double> regionWidths, regionHeights;
    };

    // Installs the double (again) and forgets earlier calls and settings.
    static void Install();
    static void SetRaise(const std::string& codeName);
    // Milliseconds per page, slept in small steps.
    static void SetDelayPerPage(int milliseconds);
    static std::vector<Call> GetCalls();
    // Conversions running now.
    static int GetRunning();
};

} // namespace Zorvane::Tarsk::Testing
