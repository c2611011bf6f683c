#include "folian/adp/core/Module.h"

#include <gtest/gtest.h>

#include "folian/adp/core/Document.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/cos/Module.h"
#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/filters/FilterChain.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::ADP {
namespace {

using Folian::Testing::HasFrame;
using Folian::Testing::RaisesFrame;

Quelm::WString LibDir()
{
    Quelm::WString folder;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
    return folder;
}

// One stream in ASCIIHex: decoded "ABC" shows the filter chain at work.
std::string HexFile()
{
    COS::Testing::PdfText t("%PDF-1.4\n");
    t.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>").Obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    t.Stream(3, "/Filter /AHx", "414243>");
    t.XRef().Trailer("/Size 4 /Root 1 0 R").StartXRef();
    return t.Text();
}

// How many UnInitialize calls the low-level layer takes before it says it
// is not initialised; the count is put back afterwards.
int CosCount()
{
    int count = 0;
    while (!COS::UnInitialize().HasErrors())
        ++count;
    for (int i = 0; i < count; ++i)
        EXPECT_FALSE(COS::Initialize({LibDir()}, u"").HasErrors());
    return count;
}

// The tests need the first Initialize and the last UnInitialize, so they
// take down the count the test environment holds and restore it after.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(UnInitialize().HasErrors());
        ASSERT_TRUE(HasFrame(UnInitialize(), "Folian::ERR_NOT_INITIALIZED", "Zorvane::Folian::ADP::UnInitialize", 86));
        ASSERT_EQ(CosCount(), 0);
    }
    void TearDown() override
    {
        while (!UnInitialize().HasErrors()) {
        }
        ASSERT_FALSE(Initialize({LibDir()}, u"").HasErrors());
    }
};

TEST_F(ModuleTest, BalancedCallsLeaveTheLowerLayersAsTheyWere)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_FALSE(Initialize({LibDir()}, u"").HasErrors());
    EXPECT_EQ(CosCount(), 3);
    EXPECT_FALSE(UnInitialize().HasErrors());
    EXPECT_FALSE(UnInitialize().HasErrors());
    // Still initialised: documents register, and streams decode through the
    // filter chain.
    {
        auto doc = Testing::OpenTyped(HexFile());
        EXPECT_EQ(doc->GetCOSObject(COS::ObjID(3, 0))->Text, "ABC");
    }
    EXPECT_FALSE(UnInitialize().HasErrors());
    EXPECT_EQ(CosCount(), 0);
    EXPECT_TRUE(HasFrame(COS::Filter::UnInitialize(), "Folian::ERR_NOT_INITIALIZED",
                         "Zorvane::Folian::COS::Filter::UnInitialize", 168));
    EXPECT_TRUE(HasFrame(UnInitialize(), "Folian::ERR_NOT_INITIALIZED", "Zorvane::Folian::ADP::UnInitialize", 86));
}

TEST_F(ModuleTest, TheLastUnInitializeWaitsForTheDocuments)
{
    // With nothing started the swap store's temporary file already fails;
    // with the lower layers started by someone else, registration does.
    EXPECT_THROW(Testing::OpenTyped(Testing::StreamsFile(0)), Quelm::Errors);
    ASSERT_FALSE(COS::Initialize({LibDir()}, u"").HasErrors());
    EXPECT_TRUE(RaisesFrame([] { Testing::OpenTyped(Testing::StreamsFile(0)); }, "Folian::ERR_NOT_INITIALIZED",
                            "Zorvane::Folian::ADP::RegisterDocument", 131));
    ASSERT_FALSE(COS::UnInitialize().HasErrors());
    ASSERT_FALSE(Initialize({LibDir()}, u"").HasErrors());
    {
        auto doc = Testing::OpenTyped(Testing::StreamsFile(1));
        EXPECT_TRUE(HasFrame(UnInitialize(), "Folian::ERR_OBJECT_BUSY", "Zorvane::Folian::ADP::UnInitialize", 97));
        // Refused, the module stays usable.
        EXPECT_EQ(doc->GetCOSObject(COS::ObjID(3, 0))->Text, "data 3");
        ASSERT_FALSE(Initialize({LibDir()}, u"").HasErrors());
        EXPECT_FALSE(UnInitialize().HasErrors()); // above 1: documents are not asked
    }
    EXPECT_FALSE(UnInitialize().HasErrors());
    EXPECT_EQ(CosCount(), 0);
}

TEST_F(ModuleTest, AFailingLowerLayerLeavesTheCountAlone)
{
    // A temporary folder that cannot be made fails the low-level start.
    const Quelm::Errors errors = Initialize({LibDir()}, u"/proc/plotmere-no-such-folder/x");
    ASSERT_TRUE(errors.HasErrors());
    EXPECT_EQ(CosCount(), 0);
    EXPECT_TRUE(HasFrame(UnInitialize(), "Folian::ERR_NOT_INITIALIZED", "Zorvane::Folian::ADP::UnInitialize", 86));

    // The low-level layer refuses its last stop while a document of its own
    // is open: the typed layer then stays initialised too.
    ASSERT_FALSE(Initialize({LibDir()}, u"").HasErrors());
    const int id = COS::GetDocumentID();
    EXPECT_TRUE(HasFrame(UnInitialize(), "Folian::ERR_OBJECT_BUSY", "Zorvane::Folian::COS::UnInitialize", 0));
    auto doc = Testing::OpenTyped(HexFile());
    EXPECT_EQ(doc->GetCOSObject(COS::ObjID(3, 0))->Text, "ABC");
    doc.reset();
    COS::ReleaseDocumentID(id);
    EXPECT_FALSE(UnInitialize().HasErrors());
}

TEST_F(ModuleTest, UnregisteringNeedsTheModuleAndARegisteredDocument)
{
    EXPECT_TRUE(RaisesFrame([] { UnregisterDocument(); }, "Folian::ERR_NOT_INITIALIZED",
                            "Zorvane::Folian::ADP::UnregisterDocument", 144));
    ASSERT_FALSE(Initialize({LibDir()}, u"").HasErrors());
    EXPECT_TRUE(RaisesFrame([] { UnregisterDocument(); }, "Folian::ERR_OBJECT_NOT_FOUND",
                            "Zorvane::Folian::ADP::UnregisterDocument", 148));
    RegisterDocument();
    UnregisterDocument();
}

} // namespace
} // namespace Zorvane::Folian::ADP
