/*
 * Checks the code names, the test for the outermost frame and the split between damaged input and
 * other failures. The lists of frames are built by hand, either from codes through MakeErrorData
 * or from plain strings through Frames, and no PDF is read.
 */
#include "folian/ErrorCodes.h"

#include <gtest/gtest.h>

namespace Zorvane::Folian {
namespace {

TEST(ErrorCodes, NamesCoverOneToFortyFive)
{
    // Both ends of the table are probed from either side: 0 and 46 are the nearest numbers without
    // a name, 1 and 45 the first and last with one.
    EXPECT_STREQ(ErrorCodeName(0), "");
    EXPECT_STREQ(ErrorCodeName(1), "Folian::ERR_UNKNOWN");
    EXPECT_STREQ(ErrorCodeName(19), "Folian::ERR_PDF_SYNTAX");
    EXPECT_STREQ(ErrorCodeName(44), "Folian::ERR_MM_INCONSISTENCY");
    EXPECT_STREQ(ErrorCodeName(45), "Folian::ERR_FORM_NO_DATA");
    EXPECT_STREQ(ErrorCodeName(46), "");
    // The largest 32-bit value shows that the bound holds far beyond the table too.
    EXPECT_STREQ(ErrorCodeName(0xFFFFFFFFu), "");
}

TEST(ErrorCodes, LastErrorIsNotLooksAtTheOutermostFrameOnly)
{
    EXPECT_TRUE(LastErrorIsNot(Quelm::Errors(), ERR_OBJECT_NOT_FOUND));

    // The constructor gives the first frame and Add puts the next one behind it, so "outer" is the
    // last. ERR_WRONG_PARAM is in the list, yet it does not count as the last error.
    Quelm::Errors errors(MakeErrorData(ERR_WRONG_PARAM), "inner", 1);
    errors.Add(MakeErrorData(ERR_OBJECT_NOT_FOUND), "outer", 2);
    EXPECT_FALSE(LastErrorIsNot(errors, ERR_OBJECT_NOT_FOUND));
    EXPECT_TRUE(LastErrorIsNot(errors, ERR_WRONG_PARAM));

    // A code outside the table names nothing, so no frame carries it.
    EXPECT_TRUE(LastErrorIsNot(errors, 0));
    EXPECT_TRUE(LastErrorIsNot(errors, 46));
}

// Takes names rather than codes, so that frames of the base library can be made as well and the
// spelling is checked apart from ErrorCodeName. The first string becomes the innermost frame.
Quelm::Errors Frames(std::initializer_list<const char*> codes)
{
    Quelm::Errors errors;
    for (const char* code : codes)
        errors.Add(Quelm::ErrorData(code), "f", 1);
    return errors;
}

TEST(IsDamagedInput, OnlyFailuresOfTheDataAreDamage)
{
    struct Case {
        const char* name;
        Quelm::Errors errors;
        bool damaged;
    };
    // The single-frame cases fix the answer for each kind of code. The two mixed cases hold the
    // same pair of frames in opposite orders, which shows that position does not matter.
    const Case cases[] = {
        {"syntax", Frames({"Folian::ERR_PDF_SYNTAX"}), true},
        {"structure", Frames({"Folian::ERR_PDF_STRUCTURE"}), true},
        {"stream corrupted", Frames({"Folian::ERR_PDF_STREAM_CORRUPTED"}), true},
        {"read past the end", Frames({"Folian::ERR_WRONG_PARAM"}), true},
        {"codec kit status", Frames({"Folian::ERR_UNKNOWN"}), true},
        {"base library format", Frames({"Quelm::wrongFormat"}), true},
        {"not enough memory", Frames({"Folian::ERR_NOT_ENOUGH_MEMORY"}), false},
        {"resources refused", Frames({"Folian::ERR_NOT_ENOUGH_RESOURCES"}), false},
        {"inconsistency", Frames({"Folian::ERR_INCONSISTENCY"}), false},
        {"memory manager inconsistency", Frames({"Folian::ERR_MM_INCONSISTENCY"}), false},
        {"not initialised", Frames({"Folian::ERR_NOT_INITIALIZED"}), false},
        {"file I/O", Frames({"Folian::ERR_FILE_IO"}), false},
        {"base library memory", Frames({"Quelm::notEnoughMemory"}), false},
        {"base library inconsistency", Frames({"Quelm::inconsistency"}), false},
        // A frame added on the way out does not hide the cause.
        {"memory under a syntax frame", Frames({"Folian::ERR_NOT_ENOUGH_MEMORY", "Folian::ERR_PDF_SYNTAX"}), false},
        {"memory over a syntax frame", Frames({"Folian::ERR_PDF_SYNTAX", "Folian::ERR_NOT_ENOUGH_MEMORY"}), false},
        {"empty", Quelm::Errors(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsDamagedInput(c.errors), c.damaged);
    }
}

} // namespace
} // namespace Zorvane::Folian
