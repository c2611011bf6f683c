/*
 * Tests the folder list and the resource lookup of DataDirsHandle. The creation tests look only at
 * how the list is normalised or refused, without touching the disk. The lookup tests share a
 * fixture that builds two folders in a scratch area, with some names in both and some in one, plus
 * a file beside them that must stay out of reach.
 */
#include "quelm/DataDirsHandle.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quelm/Errors.h"
#include "quelm/testing/ScratchFolder.h"

namespace Zorvane::Quelm {
namespace {

using Testing::ScratchFolder;

// Lets unique_ptr dispose of the handle through Release, the way the interface asks for, also when
// an assertion leaves the test early.
struct DirsReleaser {
    void operator()(DataDirsHandle* handle) const { handle->Release(); }
};
using DirsHandlePtr = std::unique_ptr<DataDirsHandle, DirsReleaser>;

// Keeps the low byte of each UTF-16 unit, which is enough for the ASCII names traced here.
std::string DirsNarrow(const WString& text) { return std::string(text.begin(), text.end()); }

// Only the missing separator is added: "C:\a" gains "/", while "d\" keeps its own backslash.
TEST(DataDirsHandleTest, CreateDropsEmptyEntriesAndAppendsSeparators)
{
    DirsHandlePtr handle(DataDirsHandle::Create({u"", u"C:\\a", u"C:\\b/", u"/c", u"d\\"}));
    EXPECT_EQ(handle->GetDirs(), (std::vector<WString>{u"C:\\a/", u"C:\\b/", u"/c/", u"d\\"}));
}

// A list of only empty entries must fail like an empty list, because the check comes after they
// are dropped.
TEST(DataDirsHandleTest, CreateWithoutAFolderIsRefused)
{
    for (const std::vector<WString>& dirs : {std::vector<WString>{}, std::vector<WString>{u"", u""}}) {
        SCOPED_TRACE(dirs.size());
        try {
            DirsHandlePtr handle(DataDirsHandle::Create(dirs));
            ADD_FAILURE() << "accepted";
        } catch (const Errors& errors) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].Code, "Quelm::wrongParam");
            EXPECT_STREQ(errors[0].Function, "Zorvane::Quelm::DataDirsHandle::Create");
            EXPECT_EQ(errors[0].Line, 52);
            EXPECT_TRUE(errors[0].Data1.empty());
        }
    }
}

class DataDirsLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch_.Valid());
        for (const char* dir : {"first/ICCs", "second/ICCs", "second/Fonts"})
            std::filesystem::create_directories(scratch_.Path(dir));
        // The temporary stream closes at the end of the statement, so each file exists before the
        // lookup. "secret" lies beside the two data folders, where "../secret" would find it.
        for (const char* file : {"second/ICCs/x.icc", "second/Fonts/a..b.ttf", "second/...", "secret"})
            std::ofstream(scratch_.Path(file)) << "x";
        handle_.reset(DataDirsHandle::Create({scratch_.Wide("first"), scratch_.Wide("second")}));
    }

    ScratchFolder scratch_;
    DirsHandlePtr handle_;
};

// "ICCs" exists in both folders and the first wins; "ICCs/x.icc" is only in the second, so the
// search must go on. Dots inside a longer name, or three alone, are ordinary names.
TEST_F(DataDirsLookupTest, FindsTheFirstFolderThatHoldsTheResource)
{
    struct Case {
        const char16_t* relative;
        const char* expected;
    };
    const Case cases[] = {
        {u"ICCs/x.icc", "second/ICCs/x.icc"},
        {u"ICCs\\x.icc", "second/ICCs/x.icc"}, // joined again with "/"
        {u"ICCs", "first/ICCs"},
        {u"Fonts", "second/Fonts"},
        {u"Fonts/a..b.ttf", "second/Fonts/a..b.ttf"},
        {u"...", "second/..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(DirsNarrow(c.relative));
        EXPECT_EQ(handle_->GetResourceFullPath(c.relative), scratch_.Wide(c.expected));
    }
}

TEST_F(DataDirsLookupTest, MissingResource)
{
    try {
        handle_->GetResourceFullPath(u"CMaps/Identity-H");
        ADD_FAILURE() << "found";
    } catch (const Errors& errors) {
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].Code, "Quelm::externalResourceNotFound");
        EXPECT_STREQ(errors[0].Function, "Zorvane::Quelm::DataDirsHandleImpl::GetResourceFullPath");
        EXPECT_EQ(errors[0].Line, 78);
        EXPECT_EQ(errors[0].Data1, u"CMaps/Identity-H");
    }
}

// A resource name can come from a document; none of these may reach a file
// outside the data folders, even when one exists there ("../secret").
TEST_F(DataDirsLookupTest, PathsThatCouldLeaveTheFolderAreRefused)
{
    // "ICCs/.." would lead only to the data folder itself but is refused all the same. The last
    // case gives its length, 7, because the constructor would otherwise stop at the NUL.
    const WString cases[] = {
        u"",           u"/ICCs/x.icc",  u"\\ICCs",         u"ICCs/",    u"ICCs\\",
        u".",          u"..",           u"../secret",      u"..\\secret", u"ICCs/../../secret",
        u"ICCs//x.icc", u"ICCs\\\\x.icc", u"./ICCs",       u"ICCs/./x.icc", u"ICCs/..",
        u"C:\\secret", u"c:secret",     WString(u"ICCs\0/x", 7),
    };
    for (const WString& relative : cases) {
        SCOPED_TRACE(DirsNarrow(relative));
        try {
            const WString found = handle_->GetResourceFullPath(relative);
            ADD_FAILURE() << "gave " << DirsNarrow(found);
        } catch (const Errors& errors) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].Code, "Quelm::wrongParam");
            EXPECT_STREQ(errors[0].Function, "Zorvane::Quelm::DataDirsHandleImpl::GetResourceFullPath");
            EXPECT_EQ(errors[0].Line, 71);
            // The path comes back unchanged, not in its joined form.
            EXPECT_EQ(errors[0].Data1, relative);
        }
    }
}

} // namespace
} // namespace Zorvane::Quelm
