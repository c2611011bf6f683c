#include "folian/ErrorCodes.h"

#include <gtest/gtest.h>

namespace Zorvane::Folian {
namespace {

TEST(ErrorCodes, NamesCoverOneToFortyFive)
{
    EXPECT_STREQ(ErrorCodeName(0), "");
    EXPECT_STREQ(ErrorCodeName(1), "Folian::ERR_UNKNOWN");
    EXPECT_STREQ(ErrorCodeName(19), "Folian::ERR_PDF_SYNTAX");
    EXPECT_STREQ(ErrorCodeName(44), "Folian::ERR_MM_INCONSISTENCY");
    EXPECT_STREQ(ErrorCodeName(45), "Folian::ERR_FORM_NO_DATA");
    EXPECT_STREQ(ErrorCodeName(46), "");
    EXPECT_STREQ(ErrorCodeName(0xFFFFFFFFu), "");
}

TEST(ErrorCodes, LastErrorIsNotLooksAtTheOutermostFrameOnly)
{
    EXPECT_TRUE(LastErrorIsNot(Quelm::Errors(), ERR_OBJECT_NOT_FOUND));

    Quelm::Errors errors(MakeErrorData(ERR_WRONG_PARAM), "inner", 1);
    errors.Add(MakeErrorData(ERR_OBJECT_NOT_FOUND), "outer", 2);
    EXPECT_FALSE(LastErrorIsNot(errors, ERR_OBJECT_NOT_FOUND));
    EXPECT_TRUE(LastErrorIsNot(errors, ERR_WRONG_PARAM));

    // A code outside the table names nothing, so no frame carries it.
    EXPECT_TRUE(LastErrorIsNot(errors, 0));
    EXPECT_TRUE(LastErrorIsNot(errors, 46));
}

} // namespace
} // namespace Zorvane::Folian
