#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vexel/core/pdf/Document.h"
#include "vexel/core/pdf/Page.h"
#include "vexel/core/pdf/SharedRecursiveLock.h"
#include "vexel/core/pdf/testing/EngineTesting.h"
#include "vexel/options/Options.h"

// One document on two threads: the analyses, the information and the lock
// taken again by its holder, and the last reference dropped by one thread
// while the other holds the lock through its guard.

namespace Zorvane::Vexel::PDF {
namespace {

std::shared_ptr<Document> DocumentThreadsOpen(const char* name)
{
    return std::make_shared<Document>(Options(), Testing::WidePath(Testing::FixturePath(name)), "");
}

TEST(PdfDocumentThreads, TwoThreadsShareOneDocument)
{
    const Testing::EngineScope engine;
    const auto document = DocumentThreadsOpen("contents.pdf");
    std::atomic<int> failures{0};
    auto work = [&](bool backwards) {
        for (int round = 0; round < 3; ++round) {
            for (std::uint32_t i = 1; i <= document->GetPageCount(); ++i) {
                const std::uint32_t n = backwards ? document->GetPageCount() + 1 - i : i;
                try {
                    const SharedRecursiveLock outer(document->GetCore());
                    // The holder takes the lock again, as the drawer does.
                    const std::uint8_t flags = document->GetPage(n)->GetContentInfo().GetValue();
                    if (flags == 0)
                        ++failures;
                    if (document->GetDocInfo().Producer.empty())
                        ++failures;
                } catch (...) {
                    ++failures;
                }
            }
        }
    };
    std::thread a(work, false), b(work, true);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(PdfDocumentThreads, LastReferenceDroppedUnderTheOtherThreadsGuard)
{
    const Testing::EngineScope engine;
    auto document = DocumentThreadsOpen("inherited.pdf");
    std::atomic<bool> locked{false}, dropped{false};
    std::thread holder([core = document->GetCore(), &locked, &dropped]() mutable {
        const SharedRecursiveLock guard(std::move(core));
        locked = true;
        while (!dropped)
            std::this_thread::yield();
        // The document is gone; the guard's share keeps the lock alive.
    });
    while (!locked)
        std::this_thread::yield();
    std::thread dropper([&] {
        document.reset();
        dropped = true;
    });
    dropper.join();
    holder.join();
    EXPECT_FALSE(document);
}

} // namespace
} // namespace Zorvane::Vexel::PDF
