/*
 * Opens small files whose trailer points at an information object and checks what is read from it.
 * The helper builds the file and returns the information; the tests then look at the texts, the
 * dates and trapping state, the default used when nothing usable is there, and the entries written
 * back.
 */
#include "folian/adp/document/Dictionary_DocumentInformation.h"

#include <gtest/gtest.h>

#include "folian/adp/testing/AdpFixtures.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP {
namespace {

using Testing::OpenWith;
using Testing::Parse;

Dictionary_DocumentInformation ReadInformation(const std::string& info,
                                               std::vector<std::pair<std::int64_t, std::string>> more = {})
{
    // The information becomes object 3, which the trailer text names, so extra objects passed in
    // need other numbers.
    more.insert(more.begin(), {3, info});
    auto document = OpenWith(more, "/Info 3 0 R");
    return Dictionary_DocumentInformation::Read(*document, document->GetInformation());
}

TEST(DocumentInformation, Texts)
{
    struct Case {
        const char* name;
        std::string info;
        Quelm::WString title;
    };
    const Case cases[] = {
        {"PDFDocEncoding", "<< /Title (Plan A) >>", u"Plan A"},
        {"UTF-16", "<< /Title <FEFF00E9> >>", u"\u00e9"},
        {"odd UTF-16 bytes", "<< /Title <FEFF00E900> >>", u""},
        {"a name", "<< /Title /Plan >>", u""},
        {"a number", "<< /Title 5 >>", u""},
        {"a reference to nothing", "<< /Title 9 0 R >>", u""},
        {"an indirect string", "<< /Title 4 0 R >>", u"Far"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Object 4 is present in every case, but only the last one refers to it. Object 9 is not
        // defined, which makes 9 0 R the dangling reference.
        const auto info = ReadInformation(c.info, {{4, "(Far)"}});
        EXPECT_EQ(info.Title.text, c.title);
        EXPECT_TRUE(info.Author.text.empty());
    }
}

TEST(DocumentInformation, DatesAndTrapping)
{
    // The second date lacks the D: prefix and gives no handle, while the first and the lower-case
    // d: below do.
    const auto info = ReadInformation("<< /CreationDate (D:20010203040506Z) /ModDate (20010203) /Trapped /True >>");
    EXPECT_TRUE(info.CreationDate);
    EXPECT_FALSE(info.ModDate);
    EXPECT_EQ(info.Trapped, Dictionary_DocumentInformation::kTrapped);
    EXPECT_TRUE(ReadInformation("<< /CreationDate (d:2001) >>").CreationDate);
    struct Case {
        const char* trapped;
        std::uint8_t state;
    };
    // The numbers are the raw enum values, 1 for kNotTrapped and 2 for kTrappingUnknown. (True)
    // fails as a string, /true by its case.
    const Case cases[] = {{"/False", 1}, {"/Unknown", 2}, {"true", 2}, {"/true", 2}, {"(True)", 2}, {"9 0 R", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trapped);
        EXPECT_EQ(ReadInformation(std::string("<< /Trapped ") + c.trapped + " >>").Trapped, c.state);
    }
}

TEST(DocumentInformation, DefaultAndWriteBack)
{
    // An integer and an array are no dictionaries, so Read falls back to its default.
    for (const char* body : {"7", "[1 2]"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(ReadInformation(body).Producer.text, u"Zorvane Inc. PDF Library 3.0.18");
    }
    auto none = OpenWith({});
    EXPECT_EQ(Dictionary_DocumentInformation::Read(*none, none->GetInformation()).Producer.text,
              u"Zorvane Inc. PDF Library 3.0.18");

    const auto info = ReadInformation("<< /Title () /Author (Ann) /Custom (x) /Trapped /Unknown /ModDate (D:2001) >>");
    const COS::ObjectPtr saved = info.SaveSerialize();
    EXPECT_FALSE(saved->Entries.Get("Title"));
    EXPECT_TRUE(saved->Entries.Get("Author"));
    EXPECT_TRUE(saved->Entries.Get("ModDate"));
    EXPECT_FALSE(saved->Entries.Get("Custom"));
    EXPECT_FALSE(saved->Entries.Get("Trapped"));
    // The default Producer is set in Read, not by the constructor, so a default-constructed object
    // has nothing to write.
    EXPECT_EQ(Dictionary_DocumentInformation().SaveSerialize()->Entries.Count(), 0u);
}

} // namespace
} // namespace Zorvane::Folian::ADP
