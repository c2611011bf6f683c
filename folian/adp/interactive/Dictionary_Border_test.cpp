/*
 * Compares how the two border dictionaries treat bad input, by reading them from text and checking
 * either the written result or the error raised. From names the reading function that an error
 * should come from, and Own names the class itself together with the offending name.
 */
#include "folian/adp/interactive/Dictionary_Border.h"

#include <gtest/gtest.h>

#include "folian/adp/testing/AdpFixtures.h"
#include "folian/adp/testing/TableCases.h"

namespace Zorvane::Folian::ADP {
namespace {

using Testing::ExpectCases;
using Testing::From;
using Testing::Own;

TEST(Border, StyleToleratesEffectRefuses)
{
    auto doc = Testing::OpenWith({{4, "<< /W 2 >>"}});
    // Explicit defaults (W 1, S /S, D [3]) vanish on writing, while W 0 is kept because it differs
    // from the default 1. The one thing the style refuses is a wrong Type.
    ExpectCases<Dictionary_BorderStyle>(doc.get(), {
        {"<< >>", "<< /Type /Border >>"},
        {"<< /W 1 /S /S /D [3] >>", "<< /Type /Border >>"},
        {"<< /W 0 /S /D /D [3 2] >>", "<< /Type /Border /W 0 /S /D /D [3 2] >>"},
        {"<< /D [3 2] /S /U /W 0.5 >>", "<< /Type /Border /W 0.5 /S /U /D [3 2] >>"},
        {"<< /S /Q >>", "<< /Type /Border >>"},
        {"<< /S (D) >>", "<< /Type /Border >>"},
        {"<< /D 3 >>", "<< /Type /Border >>"},
        {"<< /D [4 (x) 2] >>", "<< /Type /Border /D [4] >>"},
        {"<< /W /thick >>", "<< /Type /Border >>"},
        {"<< /Type /Border /W 3 >>", "<< /Type /Border /W 3 >>"},
        {"<< /Type /Foo >>", From("ERR_PDF_SYNTAX", "CheckDictionaryNameValue")},
    });
    // /Q is a name outside the map, so the class raises; (C) is no name at all, so GetName raises
    // first.
    ExpectCases<Dictionary_BorderEffect>(doc.get(), {
        {"<< >>", "<< >>"},
        {"<< /Type /Foo >>", "<< >>"},
        {"<< /S /C /I 5 >>", "<< /S /C /I 5 >>"},
        {"<< /S /S /I 0 >>", "<< >>"},
        {"<< /I (x) /S /C >>", "<< /S /C >>"},
        {"<< /S /Q >>", Own("ERR_PDF_SYNTAX", "Dictionary_BorderEffect", "Q")},
        {"<< /S (C) >>", From("ERR_PDF_SYNTAX", "GetName")},
    });
    EXPECT_TRUE(SwapablePtr<Dictionary_BorderStyle>(doc.get(), Testing::Ref(4)).IsSet());
    // A direct array is refused at once, whereas a reference is taken without a look at its
    // target.
    EXPECT_FALSE(SwapablePtr<Dictionary_BorderStyle>(doc.get(), Testing::Parse("[1]")).IsSet());
}

} // namespace
} // namespace Zorvane::Folian::ADP
