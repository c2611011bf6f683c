/*
 * Tests the standard font table, and with it the blend-mode names and the module locks. Lookups
 * are tried with valid short names and with near misses that must give the default result. A walk
 * over the rows then confirms that ids, positions and lookups agree.
 */
#include "StandardFonts.h"

#include "BlendModes.h"
#include "ModuleLocks.h"

#include <gtest/gtest.h>

#include <string>

namespace Zorvane::Folian::DAL {
namespace {

TEST(StandardFonts, ByShortNameOnly)
{
    const StandardFont zapf = FindStandardFont("ZaDb");
    EXPECT_EQ(zapf.id, 13);
    EXPECT_EQ(zapf.baseFont, "ZapfDingbats");
    EXPECT_EQ(zapf.shortName, "ZaDb");
    EXPECT_EQ(zapf.encoding, "");

    const StandardFont times = FindStandardFont("TiRo");
    EXPECT_EQ(times.id, 0);
    EXPECT_EQ(times.baseFont, "Times-Roman");
    EXPECT_EQ(times.encoding, "WinAnsiEncoding");

    const StandardFont heBO = FindStandardFont("HeBO");
    EXPECT_EQ(heBO.id, 7);
    EXPECT_EQ(heBO.baseFont, "Helvetica-BoldOblique");

    // Full names, other case, a prefix and the empty name are not short names.
    for (const char* name : {"Helvetica", "helv", "Hel", "", "HeBo "}) {
        const StandardFont none = FindStandardFont(name);
        EXPECT_EQ(none.id, 0) << name;
        EXPECT_EQ(none.baseFont, "") << name;
        EXPECT_EQ(none.shortName, "") << name;
        EXPECT_EQ(none.encoding, "") << name;
    }
    // The length of 5 keeps the trailing zero byte in the string, so it differs from "Symb".
    EXPECT_EQ(FindStandardFont(std::string("Symb\0", 5)).baseFont, "");
}

TEST(StandardFonts, FourteenRowsThenTheEnd)
{
    int rows = 0;
    for (const StandardFontRow* row = kStandardFonts; row->baseFont; ++row) {
        // Holds each id to its row position, counted from 0.
        EXPECT_EQ(row->id, rows);
        EXPECT_EQ(std::string(row->encoding).empty(), rows >= 12) << row->baseFont;
        EXPECT_EQ(FindStandardFont(row->shortName).id, row->id);
        ++rows;
    }
    EXPECT_EQ(rows, 14);
}

TEST(StandardFonts, BlendModeNamesAndLocks)
{
    EXPECT_EQ(kBlendModeNames[0], "Normal");
    EXPECT_EQ(kBlendModeNames[kSeparableBlendModes - 1], "Exclusion");
    EXPECT_EQ(kBlendModeNames[12], "Hue");
    EXPECT_EQ(kBlendModeNames[16], "Compatible");
    // Distinct locks, each usable on its own.
    EXPECT_NE(&AccessLayerLock(), &FontCollectorLock());
    // Held until the test ends, so the attempt below shows that one lock does not block the other.
    std::lock_guard<std::mutex> a(AccessLayerLock());
    EXPECT_TRUE(FontCollectorLock().try_lock());
    // No guard owns the mutex taken by try_lock, so it is released by hand.
    FontCollectorLock().unlock();
}

} // namespace
} // namespace Zorvane::Folian::DAL
