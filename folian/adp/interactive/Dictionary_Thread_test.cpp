/*
 * Checks how threads and beads are read and written back, and that links between beads are not
 * followed. The table cases compare the output with expected text; the last test counts the
 * records the document builds while a bead that links to itself is written.
 */
#include "folian/adp/interactive/Dictionary_Thread.h"

#include <gtest/gtest.h>

#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/TableCases.h"

namespace Zorvane::Folian::ADP {
namespace {

using Testing::ExpectCases;
using Testing::From;

TEST(Thread, Table)
{
    auto doc = Testing::OpenWith({{7, "<< /Type /Bead >>"}});
    // A wrong "Type" raises here because the constructor is called directly. An "I" that is no
    // dictionary is dropped, and a direct bead gains its "Type" and "R".
    ExpectCases<Dictionary_Thread>(doc.get(), {
        {"<< >>", "<< /Type /Thread >>"},
        {"<< /Type /Article >>", From("ERR_PDF_SYNTAX", "CheckDictionaryNameValue")},
        {"<< /I (info) /F 7 0 R >>", "<< /Type /Thread /F 7 0 R >>"},
        {"<< /I << /Title (T) /Trapped /Maybe >> /F << /R [1 2 3 4] >> >>",
         "<< /Type /Thread /F << /Type /Bead /R [1 2 3 4] >> /I << /Title (T) >> >>"},
    });
    // Three numbers fail the count and give all zeros, while [1 2 (x) 4] keeps 1 2 and stops, so
    // the 4 is lost too.
    ExpectCases<Dictionary_Bead>(doc.get(), {
        {"<< >>", "<< /Type /Bead /R [0 0 0 0] >>"},
        {"<< /R [10 20 300 400] >>", "<< /Type /Bead /R [10 20 300 400] >>"},
        {"<< /R [1 2 3] >>", "<< /Type /Bead /R [0 0 0 0] >>"},
        {"<< /R [1 2 (x) 4] >>", "<< /Type /Bead /R [1 2 0 0] >>"},
        {"<< /R [4 3 2 1] /P 2 0 R /V 7 0 R /N 7 0 R /T 9 0 R /Type /Bead >>",
         "<< /Type /Bead /T 9 0 R /N 7 0 R /V 7 0 R /P 2 0 R /R [4 3 2 1] >>"},
        // A direct page only when it is a page.
        {"<< /P << /Type /Font >> /T << /Type /Bead >> >>", "<< /Type /Bead /R [0 0 0 0] >>"},
    });
    // Through a handle the same wrong "Type" gives an unset handle instead of an error.
    EXPECT_FALSE(SwapablePtr<Dictionary_Thread>(doc.get(), Testing::Parse("<< /Type /Article >>"), false).IsSet());
    EXPECT_TRUE(SwapablePtr<Dictionary_Bead>(doc.get(), Testing::Ref(7), false).IsIndirect());
}

TEST(Bead, SelfLinksLoadNothing)
{
    auto doc = Testing::OpenWith({{7, "<< /Type /Bead /N 7 0 R /V 7 0 R /R [0 0 1 1] >>"}});
    SwapablePtr<Dictionary_Bead> bead(doc.get(), Testing::Ref(7), false);
    // Counted after the handle is made but before its first use, so the one record added below
    // comes from bead->.
    const std::size_t before = DocumentProbe::BuiltRecords(*doc);
    const COS::ObjectPtr written = bead->SaveSerialize();
    // Only the bead itself was built; its links stay references.
    EXPECT_EQ(DocumentProbe::BuiltRecords(*doc), before + 1);
    EXPECT_EQ(COS::Testing::Dump(written), Testing::Canon("<< /Type /Bead /N 7 0 R /V 7 0 R /R [0 0 1 1] >>"));
    // Writing must not have turned the link into a loaded record.
    EXPECT_TRUE(bead->next.IsIndirect());
}

} // namespace
} // namespace Zorvane::Folian::ADP
