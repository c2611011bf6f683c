/*
 * Checks the error name tables of four libraries in one shared loop, then how their codes behave
 * inside a Quelm::Errors list. One test lets a list grow by a frame from each vocabulary and asks
 * IsLast after every step. The last test calls the raise helpers and looks at what they throw.
 */
#include "tarsk/ErrorCodes.h"

#include <gtest/gtest.h>

#include <string>

#include "folian/ErrorCodes.h"
#include "vexel/core/ErrorCodes.h"

namespace Zorvane {
namespace {

// Every vocabulary gives "" outside its codes, never null, and every name
// carries its library's prefix.
TEST(Vocabularies, NameTablesAndTheirHoles)
{
    // The holes are codes between first and last that have no name. A table with one hole repeats
    // it, and a table with none gives a number the loop doesn't reach: 99 for Quelm, 0 for Folian,
    // which starts at 1.
    struct Case {
        const char* (*name)(std::uint32_t);
        const char* prefix;
        std::uint32_t first, last;
        std::uint32_t holes[2];
    } cases[] = {
        {Quelm::ErrorCodeName, "Quelm::", 0, 14, {99, 99}},
        {Folian::ErrorCodeName, "Folian::ERR_", 1, 45, {0, 0}},
        {Vexel::ErrorCodeName, "Vexel::", 0, 38, {26, 26}},
        {Tarsk::ErrorCodeName, "Tarsk::ErrorCode::", 0, 8, {3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        for (std::uint32_t code = c.first; code <= c.last; ++code) {
            const std::string name = c.name(code);
            if (code == c.holes[0] || code == c.holes[1])
                EXPECT_EQ(name, "") << code;
            else
                EXPECT_EQ(name.rfind(c.prefix, 0), 0u) << code << " " << name;
        }
        ASSERT_NE(c.name(c.last + 1), nullptr);
        EXPECT_STREQ(c.name(c.last + 1), "");
        // The cast gives 4294967295, the largest code, so the range test must hold far beyond the
        // table as well as one past its end.
        EXPECT_STREQ(c.name(static_cast<std::uint32_t>(-1)), "");
    }
    EXPECT_STREQ(Folian::ErrorCodeName(Folian::ERR_OBJECT_BUSY), "Folian::ERR_OBJECT_BUSY");
    EXPECT_STREQ(Folian::ErrorCodeName(Folian::ERR_FORM_NO_DATA), "Folian::ERR_FORM_NO_DATA");
    EXPECT_STREQ(Vexel::ErrorCodeName(Vexel::ocrEngineLoad), "Vexel::ocrEngineLoad");
    EXPECT_STREQ(Vexel::ErrorCodeName(Vexel::obsoleteFeature), "Vexel::obsoleteFeature");
    EXPECT_STREQ(Tarsk::ErrorCodeName(8), "Tarsk::ErrorCode::busy");
}

// Each Add makes a new last frame, so the code that matched a moment ago must stop matching,
// though its frame is still in the list.
TEST(Vocabularies, IsLastComparesTheLastFrameInEachVocabulary)
{
    Quelm::Errors e(Folian::MakeErrorData(Folian::ERR_PDF_SYNTAX), "Zorvane::Folian::COS::Reader::Read", 1);
    EXPECT_TRUE(e.IsLast(Folian::ERR_PDF_SYNTAX));
    EXPECT_FALSE(e.IsLast(Folian::ERR_PDF_STRUCTURE));

    e.Add(Vexel::MakeErrorData(Vexel::pdfSyntax), "Zorvane::Vexel::PDF::Document::Open", 2);
    EXPECT_TRUE(e.IsLast(Vexel::pdfSyntax));
    EXPECT_FALSE(e.IsLast(Folian::ERR_PDF_SYNTAX));

    e.Add(Tarsk::MakeErrorData(Tarsk::ErrorCode::busy), "Zorvane::Tarsk::Converter::Convert", 3);
    EXPECT_TRUE(e.IsLast(Tarsk::ErrorCode::busy));
    EXPECT_FALSE(e.IsLast(Vexel::pdfSyntax));

    e.Add(Quelm::aborted, "Zorvane::Quelm::ProgressReporter::SetProgress", 74);
    EXPECT_TRUE(e.IsLast(Quelm::aborted));
    EXPECT_FALSE(e.IsLast(Tarsk::ErrorCode::busy));

    // Unused numbers have the empty name; they match only an empty code.
    EXPECT_FALSE(e.IsLast(static_cast<Vexel::ErrorCode>(26)));
    const Quelm::Errors anonymous(Quelm::ErrorData(""), "F", 1);
    // Tarsk's 3 and Folian's 0 both have the name "", which equals this frame's code.
    EXPECT_TRUE(anonymous.IsLast(static_cast<Tarsk::ErrorCode>(3)));
    EXPECT_TRUE(anonymous.IsLast(static_cast<Folian::ErrorCode>(0)));
}

TEST(Vocabularies, RaiseHelpersCarryTheirVocabulary)
{
    try {
        Folian::Raise(Folian::ERR_PDF_WRONG_PASSWORD, "Zorvane::Folian::COS::StandardSecurityHandler::OnDocumentOpen", 5,
                      u"detail");
        // Without this, a Raise that returned would skip the catch block and the test would pass
        // with nothing checked.
        FAIL();
    } catch (const Quelm::Errors& e) {
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e.back().Code, "Folian::ERR_PDF_WRONG_PASSWORD");
        EXPECT_EQ(e.back().Line, 5);
        EXPECT_EQ(e.back().Data1, u"detail");
    }
    // Only the thrown type is checked here: every library raises the same Quelm::Errors, so one
    // catch clause serves them all.
    EXPECT_THROW(Vexel::Raise(Vexel::wrongParam, "Zorvane::Vexel::Options::SetX", 9), Quelm::Errors);
    EXPECT_THROW(Tarsk::Raise(Tarsk::ErrorCode::wrongParam, "Zorvane::Tarsk::Open", 9), Quelm::Errors);
}

} // namespace
} // namespace Zorvane
