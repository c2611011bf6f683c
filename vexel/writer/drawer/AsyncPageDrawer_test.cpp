/*
 * Checks the page drawer with and without its worker, on scripted documents built in memory. The
 * first test covers constructor arguments that must be refused, the second the hand-over of pages
 * in list order and the refusal of pages asked for wrongly. Failures are matched by error code,
 * function and the line number passed to Raise, so those numbers must change together with the
 * drawer's.
 */
#include "vexel/writer/drawer/AsyncPageDrawer.h"

#include <gtest/gtest.h>

#include "quelm/testing/ErrorAssert.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"
#include "vexel/writer/testing/ScriptedPage.h"

namespace Zorvane::Vexel {
namespace {

using Quelm::Testing::CatchErrors;
using Quelm::Testing::IsFrame;

constexpr const char* kConstructor = "Zorvane::Vexel::AsyncPageDrawer::AsyncPageDrawer";

std::shared_ptr<Testing::ScriptedDocument> AsyncPageDrawerDocument(int pages)
{
    std::string script;
    for (int i = 1; i <= pages; ++i)
        script += "page " + std::to_string(i) + " 612 792\nfont 1 10 000000 0 Liberation Sans\n"
                  "text 1 72 90 84 102 100 0 41,42 1,1 72,78\n";
    return std::make_shared<Testing::ScriptedDocument>(Options(), Testing::ReadPageScripts(script));
}

Options Threads(bool on)
{
    Options o;
    o.SetMultithreadedConversion(on);
    return o;
}

TEST(AsyncPageDrawer, RefusesBeforeAnyThread)
{
    auto document = AsyncPageDrawerDocument(2);
    const auto fonts = std::make_shared<FontTrackers>();
    auto pages = document->GetPagesToConvert(document->GetSelection());
    // Both checks come before the threading option is read, so the same lines are expected in
    // either mode.
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded);
        EXPECT_TRUE(IsFrame(CatchErrors([&] { AsyncPageDrawer({Threads(threaded)}, {}, fonts, {}); }),
                            "Vexel::wrongParam", kConstructor, 61));
        EXPECT_TRUE(IsFrame(CatchErrors([&] { AsyncPageDrawer(Threads(threaded), {}, nullptr, pages); }),
                            "Vexel::wrongParam", kConstructor, 65));
    }
    // The first record keeps its page, so the constructor's loop has to get past it to reach the
    // hole in the second.
    auto holed = pages;
    holed[1].page = nullptr;
    EXPECT_TRUE(IsFrame(CatchErrors([&] { AsyncPageDrawer(Threads(true), {}, fonts, holed); }), "Vexel::wrongParam",
                        kConstructor, 74));
    // Without a worker the list is not read page by page.
    AsyncPageDrawer plain(Threads(false), {}, fonts, holed);
    EXPECT_FALSE(plain.IsThreaded());
}

TEST(AsyncPageDrawer, EachPageOnceInOrder)
{
    auto document = AsyncPageDrawerDocument(3);
    auto other = AsyncPageDrawerDocument(1);
    const auto fonts = std::make_shared<FontTrackers>();
    const auto pages = document->GetPagesToConvert(document->GetSelection());
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded);
        AsyncPageDrawer drawer(Threads(threaded), ConversionSwitches{}, fonts, pages);
        EXPECT_EQ(drawer.IsThreaded(), threaded);
        std::shared_ptr<Tokenizer> tokenizer;
        std::shared_ptr<Draw> draw;
        // Only the threaded path looks a page up in the list; the direct one draws whatever page
        // it is given.
        if (threaded) {
            // A page of another document, or one out of turn, fails at once.
            const Quelm::Errors foreign = CatchErrors([&] { drawer.Draw(other->GetPage(1), tokenizer, draw); });
            // The foreign page is number 1 in its own document, yet its pointer is not in the
            // list, so the search runs off the end.
            EXPECT_TRUE(IsFrame(foreign, "Vexel::inconsistency", "Zorvane::Vexel::AsyncPageDrawer::Draw", 122));
            EXPECT_EQ(foreign.back().Data1, u"1");
            const Quelm::Errors early = CatchErrors([&] { drawer.Draw(pages[2].page, tokenizer, draw); });
            // Index 2 is asked for while 0 is next. The refusal comes before any wait and leaves
            // the position alone, so the loop below can still start at the first page.
            EXPECT_TRUE(IsFrame(early, "Vexel::inconsistency", "Zorvane::Vexel::AsyncPageDrawer::Draw", 126));
            EXPECT_EQ(early.back().Data1, u"3");
        }
        for (const auto& entry : pages) {
            drawer.Draw(entry.page, tokenizer, draw);
            ASSERT_TRUE(tokenizer);
            ASSERT_TRUE(draw);
            EXPECT_EQ(tokenizer->GetPage().get(), entry.page.get());
            EXPECT_EQ(draw->FindTokenizer(), tokenizer);
            ASSERT_NE(tokenizer->GetChainHead(), nullptr);
        }
    }
}

} // namespace
} // namespace Zorvane::Vexel
