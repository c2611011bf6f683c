// libFuzzer entry point: DXF text through the DWG module's reader and
// writer, in memory. A failure must be the module's code; anything else
// (a crash, a hang, another exception) is a finding. Built with
// PLOTMERE_FUZZ (see the README).
#include <cstddef>
#include <cstdint>
#include <string>

#include "vexel/core/teigha/Teigha.h"
#include "vexel/writer/dwg/reader/DxfReader.h"
#include "vexel/writer/dwg/sections/DwgFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Zorvane::Vexel;
    try {
        (void)Dwg::DwgOfDxf(std::string(reinterpret_cast<const char*>(data), size), true);
    } catch (const Teigha::Failure&) {
    }
    return 0;
}
