#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/structure/Dictionary_Catalog.h"
#include "folian/adp/fonts/Dictionary_Font.h"
#include "folian/adp/graphics/Dictionary_GraphicsStateParameter.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/adp/core/Document.h"
#include "folian/adp/interactive/Dictionary_Action.h"
#include "folian/adp/interactive/Dictionary_Annotation.h"
#include "folian/adp/interactive/Dictionary_FileSpecification.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/values/NameTree.h"
#include "folian/adp/graphics/Stream_XObject_Image.h"
#include "folian/adp/testing/AdpFixtures.h"
#include "folian/cos/testing/DocumentFixtures.h"

// Documents are used by one thread at a time, but different documents on
// different threads at once. This walk is what the ThreadSanitizer run
// (scripts/tsan) checks: every name cache and guard the typed classes share
// across documents is touched by both threads from the first access on.

namespace Zorvane::Folian::ADP {
namespace {

using Memory::AutoLockPtr;
using Testing::OpenTyped;
using Testing::Ref;

using DestTree = Dictionary_NameTreeNode3<SwapablePtr<Destination>, SwapablePtr<Dictionary_Destination>,
                                          SwapablePtr<Dictionary_Action>>;
using FileTree = Dictionary_NameTreeNode<SwapablePtr<Dictionary_FileSpecification>>;

// A catalog with page labels and a name dictionary (a destinations tree, an
// embedded-files tree with one kid), and `pages` pages under one node whose
// resources they inherit: a font, an image with a soft mask, a graphics
// state and an indexed space. Every page after the first has a font of its
// own.
std::string WalkFile(int pages)
{
    COS::Testing::PdfText t("%PDF-1.7\n");
    t.Obj(1, "<< /Type /Catalog /Pages 2 0 R /PageLabels 3 0 R /Names 4 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(20 + i) + " 0 R ";
    t.Obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                 " /MediaBox [0 0 612 792] /Resources << /Font << /F1 10 0 R >> /XObject << /Im1 11 0 R >> "
                 "/ExtGState << /G1 << /Type /ExtGState /LW 2 /CA 0.5 >> >> "
                 "/ColorSpace << /CS1 [/Indexed /DeviceRGB 1 <000000FFFFFF>] >> >> >>");
    t.Obj(3, "<< /Nums [0 << /S /D >> 1 << /S /r /P (A-) /St 2 >>] >>");
    t.Obj(4, "<< /Dests 5 0 R /EmbeddedFiles 6 0 R >>");
    t.Obj(5, "<< /Names [(a) [20 0 R /Fit] (b) << /S /GoTo /D [20 0 R /XYZ 0 0 0] >>] >>");
    t.Obj(6, "<< /Kids [7 0 R] >>");
    t.Obj(7, "<< /Limits [(f) (g)] /Names [(f) << /Type /Filespec /F (f.txt) >> (g) << /Type /Filespec /F (g.txt) >>] "
             ">>");
    t.Obj(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 34 /Widths [278 278 355] "
              ">>");
    t.Stream(11, "/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /SMask 12 0 R", "x");
    t.Stream(12, "/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "y");
    t.Obj(13, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding << /Differences [65 /B /C] >> >>");
    for (int i = 0; i < pages; ++i)
        t.Obj(20 + i, "<< /Type /Page /Parent 2 0 R" +
                          std::string(i == 0 ? "" : " /Resources << /Font << /F2 13 0 R >> >>") + " >>");
    t.XRef().Trailer("/Size " + std::to_string(20 + pages) + " /Root 1 0 R").StartXRef();
    return t.Text();
}

struct Counts {
    int pages = 0, fonts = 0, widths = 0, images = 0, states = 0, spaces = 0, labels = 0, names = 0;
    bool operator==(const Counts&) const = default;
};

// Everything built through handles, and written back.
Counts Walk(Document& document)
{
    Counts c;
    const SwapablePtr<Dictionary_Catalog>& catalog = document.GetCatalog();
    for (const PageTreeLeaf& leaf : CollectPages(catalog->Pages)) {
        ++c.pages;
        (void)leaf.page->SaveSerialize();
        SwapablePtr<Dictionary_Resource> resources = leaf.Resources;
        // Held while its members are walked: their loads may evict it.
        AutoLockPtr lockResources(resources);
        for (auto& [key, font] : resources->Font.entries) {
            ++c.fonts;
            c.widths += static_cast<int>(font->Widths.size());
            (void)font->SaveSerialize();
        }
        for (auto& [key, image] : resources->XObject.firstEntries) {
            c.images += static_cast<int>(image->Width + image->SMask->Width);
            (void)image->SaveSerialize();
        }
        for (auto& [key, state] : resources->ExtGState.entries) {
            ++c.states;
            (void)state->SaveSerialize();
        }
        for (auto& [key, space] : resources->ColorSpace.entries) {
            ++c.spaces;
            (void)space->SaveSerialize();
        }
        (void)resources->SaveSerialize();
    }
    AutoLockPtr lockLabels(catalog->PageLabels);
    for (const auto& entry : catalog->PageLabels->Nums) {
        ++c.labels;
        (void)entry.value->SaveSerialize();
    }
    (void)catalog->PageLabels->SaveSerialize();
    SwapablePtr<DestTree> dests(&document, Ref(5));
    c.names += static_cast<int>(dests->names.size());
    (void)dests->SaveSerialize();
    SwapablePtr<FileTree> files(&document, Ref(6));
    AutoLockPtr lockFiles(files);
    for (const auto& kid : files->kids) {
        c.names += static_cast<int>(kid->names.size());
        (void)kid->SaveSerialize();
    }
    (void)files->SaveSerialize();
    (void)catalog->SaveSerialize();
    return c;
}

TEST(TypedThreads, TwoDocumentsWalkedOnTwoThreadsAtOnce)
{
    // Nothing is walked before both threads start: the first use of each
    // shared name is what the sanitizer has to see from two sides.
    const std::string files[2] = {WalkFile(2), WalkFile(5)};
    const Counts expected[2] = {{2, 2, 3, 2, 1, 1, 2, 4}, {5, 5, 3, 2, 1, 1, 2, 4}};
    constexpr int kRounds = 20;
    std::latch start(2);
    Counts seen[2][kRounds];
    std::string failures[2];
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            try {
                for (int round = 0; round < kRounds; ++round) {
                    auto document = OpenTyped(files[t]);
                    seen[t][round] = Walk(*document);
                }
            } catch (const Quelm::Errors& errors) {
                failures[t] = errors.back().Code + " from " + errors.back().Function + ":" +
                              std::to_string(errors.back().Line);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(failures[t], "");
        for (int round = 0; round < kRounds && failures[t].empty(); ++round)
            EXPECT_TRUE(seen[t][round] == expected[t]) << round;
    }
}

} // namespace
} // namespace Zorvane::Folian::ADP
