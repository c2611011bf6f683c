#include "folian/filters/Jbig2Codec.h"

#include <gtest/gtest.h>



#include "folian/cos/testing/CpuTime.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/testing/InputMutator.h"
#include "folian/filters/testing/Jbig2Fixtures.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::COS::Filter {
namespace {

using Folian::Testing::RaisesFrame;
using namespace Testing;

constexpr const char* kGetProperties = "Zorvane::Folian::COS::Filter::Jbig2Stream::GetProperties";

std::string Jbig2Decode(const std::string& segments, std::size_t globalsLength = 0, std::uint32_t width = 0,
                        std::uint32_t height = 0)
{
    HeapOutput out;
    const std::size_t n = DecodeJbig2(reinterpret_cast<const unsigned char*>(segments.data()), segments.size(),
                                      globalsLength, out, width, height);
    return out.Copy(n);
}

// With the image's size as the bound, as the filter decodes them.
std::string DecodeOrReport(const std::string& segments, std::size_t globalsLength, std::uint32_t width,
                           std::uint32_t height)
{
    try {
        return Jbig2Decode(segments, globalsLength, width, height);
    } catch (const Quelm::Errors& errors) {
        ADD_FAILURE() << "raised " << errors.back().Code << " from " << errors.back().Function << ":"
                      << errors.back().Line;
        return {};
    }
}

// The oracle's rows (1 = black) inverted, with the bits past the width
// cleared as the decoder clears them before inverting.
std::string Jbig2CodecInverted(const Pnm& image)
{
    std::string rows = image.Samples;
    const std::size_t rowBytes = (image.Width + 7) / 8;
    const unsigned char keep = image.Width % 8 ? static_cast<unsigned char>(0xFF << (8 - image.Width % 8)) : 0xFF;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(rows[i]);
        if (i % rowBytes == rowBytes - 1)
            byte &= keep;
        rows[i] = static_cast<char>(~byte);
    }
    return rows;
}

TEST(Jbig2CodecCorpusTest, ImagesEqualJbig2decInverted)
{
    const std::vector<ListedImage> images = CorpusImages("jbig2");
    ASSERT_GE(images.size(), 20u);
    int withGlobals = 0;
    for (const ListedImage& listed : images) {
        SCOPED_TRACE(listed.File + " #" + std::to_string(listed.Number));
        std::string page, globals;
        ASSERT_TRUE(ExtractCorpusJbig2(listed, page, globals));
        const std::string name = "corpus-" + std::to_string(&listed - images.data());
        Pnm oracle;
        ASSERT_TRUE(Jbig2Oracle(name, page, globals, oracle));
        ASSERT_TRUE(oracle.Bitmap);
        EXPECT_EQ(oracle.Width, listed.Width);
        EXPECT_EQ(oracle.Height, listed.Height);
        EXPECT_TRUE(DecodeOrReport(globals + page, globals.size(), listed.Width, listed.Height) == Jbig2CodecInverted(oracle))
            << "rows differ";
        // The same page with its dictionaries moved to global segments, the
        // way multi-page scans share them.
        std::string shared, rest;
        if (globals.empty() && SplitGlobals(page, shared, rest)) {
            ++withGlobals;
            Pnm split;
            ASSERT_TRUE(Jbig2Oracle(name + "-split", rest, shared, split));
            EXPECT_TRUE(split.Samples == oracle.Samples);
            EXPECT_TRUE(DecodeOrReport(shared + rest, shared.size(), listed.Width, listed.Height) == Jbig2CodecInverted(split))
                << "rows differ with global segments";
        }
    }
    EXPECT_GT(withGlobals, 5);
}

TEST(Jbig2CodecTest, HandMadePages)
{
    struct Case {
        const char* name;
        std::string segments;
        std::string rows;
    };
    const Case cases[] = {
        // Ten pixels: two bytes a row, the bits past the width white.
        {"white 10 x 3", BlankPage(0, 1, 10, 3, false), std::string(6, '\xFF')},
        {"black 10 x 2", BlankPage(0, 1, 10, 2, true), std::string("\x00\x3F\x00\x3F", 4)},
        {"no end of page", BlankPage(0, 1, 16, 1, true, false), std::string(2, '\0')},
        {"followed by an end of file", BlankPage(0, 1, 8, 2, true) + Jbig2Segment(2, 51, 0, ""), std::string(2, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Jbig2Decode(c.segments), c.rows);
        Pnm oracle;
        ASSERT_TRUE(Jbig2Oracle("hand-made", c.segments, "", oracle));
        EXPECT_EQ(Jbig2Decode(c.segments), Jbig2CodecInverted(oracle));
    }
}

TEST(Jbig2CodecTest, ExactlyOnePage)
{
    struct Case {
        const char* name;
        std::string segments;
        const char16_t* count;
    };
    const Case cases[] = {
        {"two pages", BlankPage(0, 1, 8, 8, false) + BlankPage(2, 2, 8, 8, true), u"2"},
        {"no page", Jbig2Segment(0, 51, 0, ""), u"0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quelm::Errors raised;
        EXPECT_TRUE(RaisesFrame([&] { Jbig2Decode(c.segments); }, "Folian::ERR_PDF_UNSUPPORTED_FEATURE", kGetProperties,
                                649, &raised));
        EXPECT_TRUE(raised.back().Data1 == u"0 or more than one page");
        EXPECT_TRUE(raised.back().Data2 == c.count);
    }
}

// A few bytes claiming hundreds of millions of symbols or grid cells made
// jbig2dec loop for half a minute; such claims are refused before it runs.
TEST(Jbig2CodecTest, ClaimsBeyondTheRegionAreRefused)
{
    const auto big32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // An 8 x 8 region at the page's origin.
    const std::string region = big32(8) + big32(8) + big32(0) + big32(0) + std::string(1, '\0');
    struct Case {
        const char* name;
        std::uint8_t type;
        std::string data;
        bool refused;
    };
    const Case cases[] = {
        {"text region, 386 million symbols", 6, region + std::string(2, '\0') + big32(386121983), true},
        {"text region, 64 symbols", 6, region + std::string(2, '\0') + big32(64), false},
        {"halftone region, 2^32 cells", 22,
         region + std::string(1, '\0') + big32(65536) + big32(65536) + std::string(12, '\0'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string segments = Jbig2Segment(0, 48, 1, PageInformation(16, 16)) +
                                     Jbig2Segment(1, c.type, 1, c.data) + Jbig2Segment(2, 49, 1, "");
        Quelm::Errors raised;
        bool refused = false;
        try {
            Jbig2Decode(segments);
        } catch (const Quelm::Errors& errors) {
            raised = errors;
            refused = errors.back().Line == 644 && errors.back().Data1 == u"-2007";
        }
        EXPECT_EQ(refused, c.refused);
    }
}

// Streams that once hung the decoder, each a corpus page with the edits
// that the mutation test found (kept as edits: the fixtures stay out of the
// repository). jbig2dec's own tool still loops on them.
TEST(Jbig2CodecCorpusTest, FormerHangsEndByTheWorkBudget)
{
    struct Case {
        const char* name;
        const char* file;
        std::size_t flip;   // byte whose bit 1 is flipped
        std::size_t insert; // where four 0xDD bytes go in
        std::size_t cut;    // length kept
        int line;
    };
    const Case cases[] = {
        // A symbol dictionary whose height classes never end.
        {"endless height classes", "bitmap-symbol-symbolrefineone-customat.pdf", 111, 241, 306, 644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string page, globals;
        bool found = false;
        for (const ListedImage& listed : CorpusImages("jbig2"))
            found =
                found || (listed.File.find(c.file) != std::string::npos && ExtractCorpusJbig2(listed, page, globals));
        ASSERT_TRUE(found);
        ASSERT_GT(page.size(), c.cut);
        page[c.flip] = static_cast<char>(page[c.flip] ^ 0x02);
        page.insert(c.insert, 4, '\xDD');
        page.resize(c.cut);
        const double start = Folian::Testing::ThreadCpuSeconds();
        Quelm::Errors raised;
        EXPECT_TRUE(Folian::Testing::RaisesFrame([&] { Jbig2Decode(page); }, "Folian::ERR_UNKNOWN", kGetProperties,
                                                 c.line, &raised));
        EXPECT_TRUE(raised.empty() || raised.back().Data1 == u"-2008");
        EXPECT_LT(Folian::Testing::ThreadCpuSeconds() - start, 10.0);
    }
}

TEST(Jbig2CodecTest, EmptyDataIsRefused)
{
    Quelm::Errors raised;
    EXPECT_TRUE(RaisesFrame([&] { Jbig2Decode(""); }, "Folian::ERR_WRONG_PARAM",
                            "Zorvane::Folian::COS::Filter::Jbig2Stream::Jbig2Stream", 118, &raised));
    EXPECT_TRUE(raised.back().Data1 == u"0");
}

TEST(Jbig2CodecTest, PagesBeyondTheLimitsAreRefused)
{
    // jbig2dec allocates the page when it reads its size, so a claimed giant
    // page is stopped by the kit's ceiling, not by the machine.
    Quelm::Limits limits = Quelm::GetLimits();
    limits.scratchBufferCeiling = 1 << 20;
    Quelm::ScopedLimits scoped(limits);
    EXPECT_TRUE(RaisesFrame([&] { Jbig2Decode(BlankPage(0, 1, 60000, 60000, false)); }, "Folian::ERR_NOT_ENOUGH_MEMORY",
                            "Zorvane::Folian::COS::Filter::Jbig2Stream::GetProperties", 644));
    // Within the kit's ceiling but beyond one stream's decoded size.
    limits.scratchBufferCeiling = 64 << 20;
    limits.streamDecodedSize = 1000;
    Quelm::ScopedLimits lower(limits);
    EXPECT_TRUE(RaisesFrame([&] { Jbig2Decode(BlankPage(0, 1, 800, 800, false)); }, "Folian::ERR_NOT_ENOUGH_MEMORY",
                            "Zorvane::Folian::COS::Filter::DecodeJbig2", 30));
}

// The image dictionary's size bounds the page and every region: beyond it
// the stream is refused before jbig2dec allocates anything for it.
TEST(Jbig2CodecTest, PagesAndRegionsBeyondTheImageAreRefused)
{
    const std::uint32_t width = 64, height = 32;
    const std::string end = Jbig2Segment(9, 49, 1, "");
    // A striped page of unknown height, stripes of at most 16 rows.
    auto striped = [&](std::uint32_t endRow) {
        std::string info = PageInformation(width, 0xFFFFFFFF, 0);
        info[info.size() - 2] = '\x80';
        info[info.size() - 1] = 16;
        std::string row(4, '\0');
        for (int i = 0; i < 4; ++i)
            row[i] = static_cast<char>(endRow >> (24 - 8 * i));
        return Jbig2Segment(0, 48, 1, info) + Jbig2Segment(1, 50, 1, row) + end;
    };
    // An immediate generic region (MMR, no data) of the given size.
    auto region = [&](std::uint32_t w, std::uint32_t h) {
        std::string info;
        for (const std::uint32_t v : {w, h, 0u, 0u})
            for (int i = 0; i < 4; ++i)
                info += static_cast<char>(v >> (24 - 8 * i));
        info += '\0';      // combination operator
        info += '\x01';    // MMR
        info += std::string(4, '\0');
        return Jbig2Segment(0, 48, 1, PageInformation(width, height, 0)) + Jbig2Segment(1, 38, 1, info) + end;
    };
    struct Case {
        const char* name;
        std::string segments;
        bool refused;
    };
    const Case cases[] = {
        {"page of the image's size", BlankPage(0, 1, width, height, false), false},
        {"smaller page", BlankPage(0, 1, width - 1, height - 1, false), false},
        {"huge page", BlankPage(0, 1, 60000, 60000, false), true},
        {"one column more", BlankPage(0, 1, width + 1, height, false), true},
        {"one row more", BlankPage(0, 1, width, height + 1, false), true},
        {"stripe within", striped(height - 1), false},
        {"stripe beyond", striped(4000000), true},
        {"region within", region(width, height), false},
        {"region too wide", region(1u << 30, 1), true},
        {"region too high", region(1, 1u << 30), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refused) {
            EXPECT_TRUE(RaisesFrame([&] { Jbig2Decode(c.segments, 0, width, height); },
                                    "Folian::ERR_PDF_OBJECT_DAMAGED", kGetProperties, 644));
        } else {
            EXPECT_NO_THROW(Jbig2Decode(c.segments, 0, width, height));
        }
    }
    // The image itself beyond one stream's decoded size: refused before
    // decoding.
    EXPECT_TRUE(RaisesFrame([&] { Jbig2Decode(BlankPage(0, 1, 8, 8, false), 0, 1u << 31, 1u << 31); },
                            "Folian::ERR_NOT_ENOUGH_MEMORY", "Zorvane::Folian::COS::Filter::DecodeJbig2", 30));
}

// Every bitmap jbig2dec makes counts against the image's pixel budget: a
// blank 64 x 32 page is one bitmap of exactly its image's pixels.
TEST(Jbig2CodecTest, BitmapsCountAgainstTheImagesPixels)
{
    const std::uint32_t width = 64, height = 32, pixels = width * height;
    const struct {
        std::uint32_t multiple;
        std::uint64_t allowance;
        bool refused;
    } cases[] = {
        {1, 0, false},
        {0, pixels, false},
        {0, pixels - 1, true},
        {16, std::uint64_t(1) << 25, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.multiple) + " x, " + std::to_string(c.allowance));
        Quelm::Limits limits = Quelm::GetLimits();
        limits.jbig2PixelsPerImagePixel = c.multiple;
        limits.jbig2PixelAllowance = c.allowance;
        Quelm::ScopedLimits scoped(limits);
        const std::string page = BlankPage(0, 1, width, height, false);
        if (c.refused) {
            Quelm::Errors raised;
            EXPECT_TRUE(RaisesFrame([&] { Jbig2Decode(page, 0, width, height); }, "Folian::ERR_PDF_OBJECT_DAMAGED",
                                    kGetProperties, 644, &raised));
            EXPECT_TRUE(raised.empty() || raised.back().Data1 == u"-2010");
        } else {
            EXPECT_EQ(Jbig2Decode(page, 0, width, height).size(), pixels / 8);
        }
        // Without the image's size there is no budget.
        EXPECT_EQ(Jbig2Decode(page).size(), pixels / 8);
    }
}

// The data offset of the first segment of the type in embedded segments,
// or npos.
std::size_t SegmentDataAt(const std::string& segments, int type)
{
    for (std::size_t pos = 0; pos + 11 <= segments.size();) {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(segments[at]); };
        const std::uint32_t number = (std::uint32_t(byte(pos)) << 24) | (std::uint32_t(byte(pos + 1)) << 16) |
                                     (std::uint32_t(byte(pos + 2)) << 8) | byte(pos + 3);
        const unsigned char flags = byte(pos + 4);
        const std::uint32_t referred = byte(pos + 5) >> 5;
        if (referred == 7)
            return std::string::npos;
        std::size_t at = pos + 6 + referred * (number <= 256 ? 1 : number <= 65536 ? 2 : 4);
        at += (flags & 0x40) ? 4 : 1;
        if (at + 4 > segments.size())
            return std::string::npos;
        const std::uint32_t length = (std::uint32_t(byte(at)) << 24) | (std::uint32_t(byte(at + 1)) << 16) |
                                     (std::uint32_t(byte(at + 2)) << 8) | byte(at + 3);
        at += 4;
        if ((flags & 0x3F) == type)
            return at;
        if (length == 0xFFFFFFFF)
            return std::string::npos;
        pos = at + length;
    }
    return std::string::npos;
}

void PutBig32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// Corpus pages whose segment headers claim far more than the image needs:
// each is decoded with the image's size as the bound, in a child process
// whose peak memory and time are measured. Before the bound, the page claim
// made jbig2dec allocate and clear about 1 GB (1.9 GB peak, 2.9 s), and the
// symbol count (as a 1-byte insertion into pdfjs's
// bitmap-symbol-texthuffrefine.pdf made it) 530 MB of symbol lists.
TEST(Jbig2CodecCorpusTest, HugeClaimsCostNeitherMemoryNorTime)
{
    struct Case {
        const char* name;
        int segmentType;
        const char* code;
    };
    const Case cases[] = {
        {"page information claiming about 1 GB", 48, "Folian::ERR_PDF_OBJECT_DAMAGED"},
        {"symbol dictionary claiming 67 million new symbols", 0, "Folian::ERR_NOT_ENOUGH_MEMORY"},
        // As many instances as the region has pixels passes the claims
        // check, but each draws a symbol: they count against the pixels.
        {"text region claiming an instance for every pixel of its region", 6, "Folian::ERR_PDF_OBJECT_DAMAGED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string page, globals;
        ListedImage image;
        for (const ListedImage& listed : CorpusImages("jbig2")) {
            if (ExtractCorpusJbig2(listed, page, globals) && SegmentDataAt(page, c.segmentType) != std::string::npos &&
                listed.Width >= 100) {
                image = listed;
                break;
            }
        }
        ASSERT_GE(image.Width, 100) << "no corpus page to mutate";
        const std::size_t at = SegmentDataAt(page, c.segmentType);
        if (c.segmentType == 48) {
            PutBig32(page, at + 4,
                     static_cast<std::uint32_t>(std::min<std::uint64_t>(8000000000ull / image.Width, 0x7FFFFFFF)));
        } else if (c.segmentType == 6) {
            // Past the region information, the flags, the Huffman table
            // selection and the refinement AT pixels the flags ask for.
            const std::size_t flagsAt = at + 17;
            const unsigned flags =
                (static_cast<unsigned char>(page[flagsAt]) << 8) | static_cast<unsigned char>(page[flagsAt + 1]);
            std::size_t count = flagsAt + 2 + ((flags & 1) ? 2 : 0) + ((flags & 2) && !(flags & 0x8000) ? 4 : 0);
            const auto big32 = [&](std::size_t i) {
                return (std::uint32_t(static_cast<unsigned char>(page[i])) << 24) |
                       (std::uint32_t(static_cast<unsigned char>(page[i + 1])) << 16) |
                       (std::uint32_t(static_cast<unsigned char>(page[i + 2])) << 8) |
                       static_cast<unsigned char>(page[i + 3]);
            };
            PutBig32(page, count, big32(at) * big32(at + 4));
        } else {
            // Past the flags and the AT pixels the flags ask for: the
            // exported and the new symbol counts.
            const unsigned flags = (static_cast<unsigned char>(page[at]) << 8) | static_cast<unsigned char>(page[at + 1]);
            std::size_t counts = at + 2;
            if (!(flags & 1))
                counts += ((flags >> 10) & 3) == 0 ? 8 : 2;
            if ((flags & 2) && !(flags & 0x1000))
                counts += 4;
            PutBig32(page, counts + 4, 0x04000000);
        }
        const std::string segments = globals + page;

        const Folian::Testing::ChildEnd child = Folian::Testing::RunInChild([&] {
            try {
                Jbig2Decode(segments, globals.size(), image.Width, image.Height);
                return 0;
            } catch (const Quelm::Errors& errors) {
                return errors.back().Code == c.code ? 1 : 3;
            }
        });
        EXPECT_TRUE(child.Exited && child.Code == 1) << "refused with " << c.code;
        EXPECT_LT(child.PeakKiBAboveParent(), 96 * 1024)
            << "peak above the parent " << child.PeakKiBAboveParent() << " KiB";
        EXPECT_LT(child.CpuSeconds, 2.0);
    }
}

// Hostile variants of real streams, with and without global segments:
// every one ends in rows or a frame, within the limits.
TEST(Jbig2CodecCorpusTest, MutatedInputsEndWithinTheLimits)
{
    std::vector<std::pair<std::string, std::string>> seeds; // globals, page
    for (const ListedImage& listed : CorpusImages("jbig2")) {
        std::string page, globals, shared, rest;
        if (!ExtractCorpusJbig2(listed, page, globals))
            continue;
        seeds.push_back({globals, page});
        if (globals.empty() && SplitGlobals(page, shared, rest))
            seeds.push_back({shared, rest});
    }
    seeds.push_back({"", BlankPage(0, 1, 10, 3, true)});
    ASSERT_GT(seeds.size(), 20u);
    Quelm::Limits limits = Quelm::GetLimits();
    limits.streamDecodedSize = 4 << 20;
    limits.scratchBufferCeiling = 8 << 20;
    Quelm::ScopedLimits scoped(limits);
    InputMutator mutator(7051);
    MutationOutcomes outcomes;
    for (const auto& [globals, page] : seeds) {
        for (int round = 0; round < 25; ++round) {
            std::string shared = globals, own = page;
            if (shared.empty() || mutator.Next() % 2)
                own = mutator.Mutate(own, 6);
            else
                shared = mutator.Mutate(shared, 6);
            try {
                Jbig2Decode(shared + own, shared.size());
                ++outcomes.Decoded;
            } catch (const Quelm::Errors&) {
                ++outcomes.Refused;
            }
        }
    }
    ExpectDecodedAndRefused("JBIG2", outcomes);
}

} // namespace
} // namespace Zorvane::Folian::COS::Filter
