#include "tarsk/testing/TarskTesting.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "tarsk/include/plotmere/Plotmere.h"
#include "tarsk/testing/ConversionDouble.h"

namespace Zorvane::Tarsk::Testing {

std::string Fixture(const std::string& name) { return std::string(TARSK_FIXTURES_DIR) + "/" + name; }

std::u16string Wide(const std::string& text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp = c;
        int extra = 0;
        if (c >= 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        }
        ++i;
        for (int k = 0; k < extra && i < text.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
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
    for (int i = 0; i < 100 && PlotmereUnInitialize() == 0; ++i) {
    }
}

LibraryScope::LibraryScope()
{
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
    EXPECT_EQ(PlotmereOpen(path.c_str(), &id, nullptr, password), 0) << name;
    return id;
}

} // namespace Zorvane::Tarsk::Testing
