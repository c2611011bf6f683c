#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "folian/cos/testing/RaisesFrame.h"
#include "folian/dal/cmaps/CIDToUnicodeCMap.h"
#include "folian/dal/cmaps/CMapText.h"
#include "folian/dal/cmaps/EncodingCMap.h"
#include "folian/dal/cmaps/ToUnicodeCMap.h"
#include "folian/dal/cmaps/testing/CMapFixtures.h"
#include "quelm/Limits.h"
#include "quelm/testing/ScratchFolder.h"

namespace Zorvane::Folian::DAL::Helpers {
namespace {

using Folian::Testing::RaisesFrame;
using Testing::B;
using Testing::CMapText;
using Testing::ScopedLookupSpy;

constexpr const char* kPredefinedCMapsNS = "Zorvane::Folian::DAL::Helpers::";

// Every file of the resource folder loads with both readers of predefined
// CMaps: the encoding reader and the CID-to-Unicode reader (each passes
// over the other's sections).
TEST(PredefinedCMaps, EveryFileLoads)
{
    const std::filesystem::path folder = std::filesystem::path(PLOTMERE_LIB_DIR) / "CMaps";
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ++files;
        EncodingCMap encoding;
        EXPECT_NO_THROW(encoding.LoadStandard(name));
        CIDToUnicodeCMap cidToUnicode;
        EXPECT_NO_THROW(cidToUnicode.LoadStandard(name));
        if (name.rfind("Adobe-", 0) == 0 && name.size() > 5 && name.compare(name.size() - 5, 5, "-UCS2") == 0) {
            EXPECT_FALSE(cidToUnicode.GetCodeSpaceRanges().empty());
        }
    }
    EXPECT_GT(files, 200);
}

TEST(PredefinedCMaps, SpotChecks)
{
    EncodingCMap rksj;
    rksj.LoadStandard("90ms-RKSJ-H");
    std::size_t length = 0;
    std::uint32_t cid = 0;
    rksj.CharCode2CID(B({0x81, 0x40}), length, cid);
    EXPECT_EQ(cid, 633u);
    EXPECT_EQ(length, 2u);
    // Single-byte half of the same map.
    rksj.CharCode2CID("A", length, cid);
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(rksj.GetRegistry(), "Adobe");
    EXPECT_EQ(rksj.GetOrdering(), "Japan1");

    CIDToUnicodeCMap japan;
    japan.LoadStandard("Adobe-Japan1-UCS2");
    std::u16string text;
    japan.CID2Unicode(633, text);
    EXPECT_EQ(text, u"\u3000");

    // A chain of predefined maps: the vertical form uses the horizontal one.
    EncodingCMap vertical;
    vertical.LoadStandard("UniJIS-UCS2-V");
    EXPECT_FALSE(vertical.IsHorizontal());
    ASSERT_TRUE(vertical.GetUsedCMap());
    vertical.CharCode2CID(B({0x30, 0x00}), length, cid);
    EXPECT_EQ(cid, 633u);
}

// Names from a file never leave the resource folder: nothing outside
// "CMaps/" is asked for, whatever the name holds.
TEST(PredefinedCMaps, NamesStayInsideTheResourceFolder)
{
    const Quelm::Testing::ScratchFolder scratch;
    ASSERT_TRUE(scratch.Valid());
    std::filesystem::create_directories(scratch.Path("CMaps"));
    std::ofstream(scratch.Path("secret")) << CMapText("1 begincidrange <00> <FF> 1 endcidrange");
    std::ofstream(scratch.Path("CMaps/Sub-H")) << CMapText("1 begincidrange <00> <FF> 1 endcidrange");
    const ScopedLookupSpy spy(scratch.Path());

    const std::string names[] = {"../secret", "..#2Fsecret", "../../../../etc/passwd", "Sub-H/../../secret",
                                 "a/b", "..", "x\\..\\secret", std::string(128, 'A'), "Identity-H ",
                                 "%2F..%2Fsecret", std::string("Sub-H\0", 6)};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EncodingCMap map;
        EXPECT_TRUE(RaisesFrame([&] { map.LoadStandard(name); }, "Folian::ERR_OBJECT_NOT_FOUND",
                                std::string(kPredefinedCMapsNS) + "EncodingCMap::LoadStandard", 0));
    }
    // A usecmap whose name token decodes "#2F" to a slash.
    EncodingCMap used;
    EXPECT_TRUE(RaisesFrame([&] { used.Load(Testing::TextStream(CMapText("/..#2Fsecret usecmap"))); },
                            "Folian::ERR_PDF_RESOURCE_DAMAGED", std::string(kPredefinedCMapsNS) + "EncodingCMap::Load", 0));
    CIDToUnicodeCMap cid;
    EXPECT_THROW(cid.LoadStandard("..-..-UCS2"), Quelm::Errors);
    EXPECT_TRUE(spy.Asked().empty()) << "asked for " << spy.Asked().size() << " paths";

    // A plain name is asked for exactly inside the folder, twice when
    // missing.
    EncodingCMap missing;
    EXPECT_THROW(missing.LoadStandard("No-Such-H"), Quelm::Errors);
    ASSERT_EQ(spy.Asked().size(), 2u);
    EXPECT_EQ(spy.Asked()[0], u"CMaps/No-Such-H");
    EXPECT_EQ(spy.Asked()[1], u"CMaps/No-Such-H");
}

// usecmap chains of predefined maps end at a repetition or beyond the
// depth limit instead of looping.
TEST(PredefinedCMaps, UsedChainsAreBounded)
{
    const Quelm::Testing::ScratchFolder scratch;
    ASSERT_TRUE(scratch.Valid());
    std::filesystem::create_directories(scratch.Path("CMaps"));
    auto write = [&](const std::string& name, const std::string& body) {
        std::ofstream(scratch.Path("CMaps/" + name)) << CMapText(body);
    };
    const std::string space = " 1 beginbfchar <7F> <0041> endbfchar";
    write("Loop-A", "/Loop-B usecmap" + space);
    write("Loop-B", "/Loop-A usecmap" + space);
    write("Self", "/Self usecmap" + space);
    for (int i = 0; i < 20; ++i)
        write("Deep-" + std::to_string(i), "/Deep-" + std::to_string(i + 1) + " usecmap" + space);
    write("Deep-20", "1 begincidrange <00> <FF> 1 endcidrange");
    const ScopedLookupSpy spy(scratch.Path());

    for (const char* name : {"Loop-A", "Self", "Deep-0"}) {
        SCOPED_TRACE(name);
        EncodingCMap encoding;
        EXPECT_TRUE(RaisesFrame([&] { encoding.LoadStandard(name); }, "Folian::ERR_PDF_RESOURCE_DAMAGED",
                                std::string(kPredefinedCMapsNS) + "EncodingCMap::Load", 0));
        CIDToUnicodeCMap cid;
        EXPECT_TRUE(RaisesFrame([&] { cid.LoadStandard(name); }, "Folian::ERR_PDF_RESOURCE_DAMAGED",
                                std::string(kPredefinedCMapsNS) + "CIDToUnicodeCMap::Load", 0));
        // The ToUnicode reader's recovery ignores "usecmap": it ends with an
        // empty map instead.
        ToUnicodeCMap toUnicode;
        EXPECT_NO_THROW(toUnicode.LoadStandard(name));
    }
    // Within the limit the chain loads and the last map answers.
    EncodingCMap shallow;
    shallow.LoadStandard("Deep-5");
    std::size_t length = 0;
    std::uint32_t cid = 0;
    shallow.CharCode2CID("A", length, cid);
    EXPECT_EQ(cid, 66u);
    Quelm::Limits lower = Quelm::GetLimits();
    lower.cmapChainDepth = 14;
    const Quelm::ScopedLimits scoped(lower);
    EncodingCMap tooDeep;
    EXPECT_THROW(tooDeep.LoadStandard("Deep-5"), Quelm::Errors);
}

} // namespace
} // namespace Zorvane::Folian::DAL::Helpers
