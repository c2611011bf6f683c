// Hostile arguments, one table: every call answers a code and nothing
// crashes, leaks or loops (the sanitizer build runs the same table).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "quelm/testing/ScratchFolder.h"
#include "tarsk/include/plotmere/Plotmere.h"
#include "tarsk/testing/ConversionDouble.h"
#include "tarsk/testing/TarskTesting.h"

namespace Zorvane::Tarsk {
namespace {

using Testing::Fixture;
using Testing::Wide;

// Calls the exports with null pointers, unknown ids, impossible pages and types, broken UTF-16 and
// oversized strings, and compares each answer with a fixed code. The first test builds its
// arguments once, wraps the calls in a table of lambdas and runs them in order against one open
// document. The second gives a page range that ends far past the document and reads the resulting
// selection back from the call that the conversion double recorded.
TEST(Hostile, ArgumentsAnswerCodes)
{
    const Testing::LibraryScope library;
    const Quelm::Testing::ScratchFolder scratch;
    const std::u16string folder = Wide(scratch.Path());
    const std::u16string pdf = Wide(Fixture("three.pdf"));
    const std::u16string encrypted = Wide(Fixture("aes128.pdf"));
    const std::uint32_t id = Testing::OpenFixture("three.pdf");
    // The rows that pass id need a live document, so a failed open ends the test here. The
    // document lookup comes before the type check, so with a dead id the "type 0" row would answer
    // 6 instead of 2.
    ASSERT_EQ(id, 1u);
    std::uint32_t out = 0;
    // Three ways to break UTF-16: a high surrogate before a letter, the last high surrogate before
    // a dot, and a low surrogate with no high one ahead of it. A hex escape takes in all hex
    // digits that follow, so the next character must not be one: \xD800x ends at the x, while
    // \xD800a would be read as a single larger number.
    const std::u16string surrogateFolder = folder + u"/\xD800x";
    const std::u16string surrogateInput = Wide(scratch.Path()) + u"/in\xDBFF.pdf";
    const std::u16string surrogateName = u"a\xDFFF.dxf";
    const std::string longPassword(1000000, 'p');
    // 5000 units are more than Linux takes for a whole path (4096 bytes), and the name below is
    // more than the usual 255 bytes for one path component.
    const std::u16string longPath = folder + u"/" + std::u16string(5000, u'a') + u".pdf";
    const std::u16string longName = std::u16string(5000, u'n') + u".dxf";

    // The lambdas capture by reference and run in the loop below, so the strings above must
    // outlive the table. Neighbouring rows show which check wins: a range from page 0 answers 2 as
    // a bad argument although its end is past the document as well, while a range from 0xFFFFFFFF
    // answers 3004.
    const struct {
        const char* name;
        std::function<int()> call;
        int expected;
    } cases[] = {
        {"Open(null, id)", [&] { return PlotmereOpen(nullptr, &out, pdf.c_str(), "x"); }, 2},
        {"Open(input, null)", [&] { return PlotmereOpen(pdf.c_str(), nullptr, nullptr, nullptr); }, 2},
        {"Open null template and password", [&] { return PlotmereOpen(pdf.c_str(), &out, nullptr, nullptr); }, 0},
        {"GetPagesNum(null)", [&] { return PlotmereGetPagesNum(id, nullptr); }, 2},
        {"Convert null folder", [&] { return PlotmereConvert(id, nullptr, u"a.dxf", 1); }, 2},
        {"Convert null name", [&] { return PlotmereConvert(id, folder.c_str(), nullptr, 1); }, 2},
        {"Plotmere null input", [&] { return Plotmere(nullptr, folder.c_str(), u"a.dxf", 1, nullptr, nullptr); }, 2},
        {"Plotmere null folder", [&] { return Plotmere(pdf.c_str(), nullptr, u"a.dxf", 1, nullptr, nullptr); }, 2},
        {"Plotmere null name", [&] { return Plotmere(pdf.c_str(), folder.c_str(), nullptr, 1, nullptr, nullptr); }, 2},
        {"Plotmere null template and password",
         [&] { return Plotmere(pdf.c_str(), folder.c_str(), u"ok.dxf", 1, nullptr, nullptr); }, 0},
        {"id 0", [&] { return PlotmereGetPagesNum(0, &out); }, 6},
        {"id 0xFFFFFFFF", [&] { return PlotmereGetPagesNum(0xFFFFFFFFu, &out); }, 6},
        {"Close 0", [&] { return PlotmereClose(0); }, 6},
        {"SelectPage id 0xFFFFFFFF", [&] { return PlotmereSelectPage(0xFFFFFFFFu, 1); }, 6},
        {"RemoveSelection id 0", [&] { return PlotmereRemoveSelection(0); }, 6},
        {"Convert id 0xFFFFFFFF", [&] { return PlotmereConvert(0xFFFFFFFFu, folder.c_str(), u"a.dxf", 1); }, 6},
        {"page 0xFFFFFFFF", [&] { return PlotmereSelectPage(id, 0xFFFFFFFFu); }, 3004},
        {"range 0xFFFFFFFF..0xFFFFFFFF", [&] { return PlotmereSelectPageRange(id, 0xFFFFFFFFu, 0xFFFFFFFFu); }, 3004},
        {"range 0..0xFFFFFFFF", [&] { return PlotmereSelectPageRange(id, 0, 0xFFFFFFFFu); }, 2},
        {"type 0", [&] { return PlotmereConvert(id, folder.c_str(), u"t.dxf", 0); }, 2},
        {"type 3", [&] { return PlotmereConvert(id, folder.c_str(), u"t.dxf", 3); }, 2},
        {"type 255", [&] { return PlotmereConvert(id, folder.c_str(), u"t.dxf", 255); }, 2},
        {"one-shot type 255", [&] { return Plotmere(pdf.c_str(), folder.c_str(), u"t.dxf", 255, nullptr, nullptr); }, 2},
        {"surrogate in the template path",
         [&] { return PlotmereOpen(pdf.c_str(), &out, (folder + u"/\xD800.vxlt").c_str(), nullptr); }, 1006},
        {"surrogate in the output folder", [&] { return PlotmereConvert(id, surrogateFolder.c_str(), u"s.dxf", 1); }, 1006},
        {"surrogate in the output name", [&] { return PlotmereConvert(id, folder.c_str(), surrogateName.c_str(), 1); }, 1006},
        {"surrogate in the input path", [&] { return PlotmereOpen(surrogateInput.c_str(), &out, nullptr, nullptr); }, 1006},
        {"one-shot, surrogate in the input path",
         [&] { return Plotmere(surrogateInput.c_str(), folder.c_str(), u"s.dxf", 1, nullptr, nullptr); }, 1006},
        {"one-shot, surrogate in the output folder",
         [&] { return Plotmere(pdf.c_str(), surrogateFolder.c_str(), u"s.dxf", 1, nullptr, nullptr); }, 1006},
        {"one-shot, surrogate in the output name",
         [&] { return Plotmere(pdf.c_str(), folder.c_str(), surrogateName.c_str(), 1, nullptr, nullptr); }, 1006},
        {"one-shot, surrogate in the template path",
         [&] { return Plotmere(pdf.c_str(), folder.c_str(), u"s.dxf", 1, (folder + u"/\xD800.vxlt").c_str(), nullptr); },
         1006},
        // The security handler refuses a password beyond its limit, before
        // it knows whether the file is encrypted.
        {"a 10^6-byte password, encrypted file",
         [&] { return PlotmereOpen(encrypted.c_str(), &out, nullptr, longPassword.c_str()); }, 4008},
        {"a 10^6-byte password, plain file", [&] { return PlotmereOpen(pdf.c_str(), &out, nullptr, longPassword.c_str()); }, 4008},
        {"a 5000-unit input path", [&] { return PlotmereOpen(longPath.c_str(), &out, nullptr, nullptr); }, 5001},
        {"a 5000-unit template path", [&] { return PlotmereOpen(pdf.c_str(), &out, longPath.c_str(), nullptr); }, 5001},
        {"a 5000-unit output name", [&] { return PlotmereConvert(id, folder.c_str(), longName.c_str(), 1); }, 5001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Some rows write through &out, so it is reset to keep one row's result from reaching the
        // next.
        out = 77;
        // An EXPECT lets the remaining rows run after a mismatch, and the trace above names the
        // row that failed.
        EXPECT_EQ(c.call(), c.expected);
    }
}

// The range to the last id-sized number stops at the first page past the
// end, with the pages before it selected, at once.
TEST(Hostile, RangeToTheLargestPageStopsAfterTheLast)
{
    const Testing::LibraryScope library;
    const Quelm::Testing::ScratchFolder scratch;
    const std::uint32_t id = Testing::OpenFixture("five.pdf");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PlotmereSelectPageRange(id, 1, 0xFFFFFFFFu), 3004);
    // Pages 4 and 5 are already selected by the first range. Selecting them again must neither
    // fail early nor list them twice, which the page list at the end shows.
    EXPECT_EQ(PlotmereSelectPageRange(id, 4, 0xFFFFFFFFu), 3004);
    // Walking both ranges to their end would take over eight billion steps, so the time limit
    // tells an early stop from a full walk.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "the range went on past the end";
    const std::u16string folder = Wide(scratch.Path());
    // Must be an ASSERT: without a recorded conversion, back() below would be called on an empty
    // list.
    ASSERT_EQ(PlotmereConvert(id, folder.c_str(), u"r.dxf", 1), 0);
    // No export reads the selection back, so the pages handed to the conversion stand for it. The
    // failed ranges kept what they had selected before page 6.
    EXPECT_EQ(Testing::ConversionDouble::GetCalls().back().pages, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
}

} // namespace
} // namespace Zorvane::Tarsk
