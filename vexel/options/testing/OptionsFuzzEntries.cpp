#include "vexel/options/testing/OptionsFuzzEntries.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "quelm/Errors.h"
#include "quelm/Module.h"
#include "quelm/Text.h"
#include "vexel/options/Template.h"

namespace Zorvane::Vexel::Testing {

namespace {

// As the entries of the PDF layers: bigger inputs find nothing new.
constexpr std::size_t kInputCap = 1 << 20;

const FuzzEntry kEntries[] = {
    {"options_xml", FuzzOptionsXml},
};

} // namespace

void InitializeOptionsForFuzzing() { Quelm::Initialize(); }

void FuzzOptionsXml(const std::uint8_t* data, std::size_t size)
{
    if (size > kInputCap)
        return;
    // The reader takes a path: one file per process, written anew each run.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("plotmere-options-fuzz-" + std::to_string(::getpid()) + ".xml");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            return;
    }
    Quelm::WString wide;
    Quelm::U8ToU16(path.string(), wide);
    try {
        Template loaded;
        loaded.Load(wide);
    } catch (const Quelm::Errors&) {
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

const FuzzEntry* OptionsFuzzEntriesBegin() { return std::begin(kEntries); }
const FuzzEntry* OptionsFuzzEntriesEnd() { return std::end(kEntries); }

} // namespace Zorvane::Vexel::Testing
