/*
 * Supplies paths, UTF-16 text and a started library to tests that call the exports.
 */
#include "tarsk/testing/TarskTesting.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "quelm/Text.h"
#include "tarsk/include/plotmere/Plotmere.h"
#include "tarsk/testing/ConversionDouble.h"

namespace Zorvane::Tarsk::Testing {

std::string Fixture(const std::string& name) { return std::string(TARSK_FIXTURES_DIR) + "/" + name; }

std::u16string Wide(const std::string& text)
{
    std::u16string out;
    Quelm::U8ToU16(text, out);
    return out;
}

std::string CorpusFolder()
{
    if (const char* dir = std::getenv("PLOTMERE_CORPUS_DIR"); dir && *dir)
        return dir;
    return std::string(PLOTMERE_SOURCE_DIR) + "/../shared/corpus";
}

void StopLibrary()
{
    // Ends at the first non-zero code; the bound of 100 keeps the loop finite.
    for (int i = 0; i < 100 && PlotmereUnInitialize() == 0; ++i) {
    }
}

LibraryScope::LibraryScope()
{
    // Starts are counted, so one left over from an earlier test would turn the start below into a
    // mere increment.
    StopLibrary();
    ConversionDouble::Install();
    init_ = PlotmereInitialize(nullptr);
    EXPECT_EQ(init_, 0);
}

LibraryScope::~LibraryScope() { StopLibrary(); }

std::uint32_t OpenFixture(const std::string& name, const char* password)
{
    std::uint32_t id = 0;
    const std::u16string path = Wide(Fixture(name));
    // EXPECT_EQ records the failure without ending the test, so the caller may go on with id 0.
    EXPECT_EQ(PlotmereOpen(path.c_str(), &id, nullptr, password), 0) << name;
    return id;
}

} // namespace Zorvane::Tarsk::Testing
