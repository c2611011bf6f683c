/*
 * Checks that JBIG2Decode finds global segments through the document, joins them to the page and
 * raises the right error when they are unusable. The fixture splits a corpus page into globals and
 * page data and decodes the two joined with DecodeJbig2 directly; the tests then supply the halves
 * separately and expect the same bytes. Failures are matched by error name, function and line, and
 * the input data must come out unchanged. The last test opens a whole PDF and bounds the CPU time
 * of a refinement that has to be rejected.
 */
#include "folian/filters/JBIG2Filter.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <time.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "folian/cos/Document.h"
#include "folian/cos/MemBuffer.h"
#include "folian/cos/Object.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/filters/FilterChain.h"
#include "folian/filters/FilterOutput.h"
#include "folian/filters/Jbig2Codec.h"
#include "folian/filters/testing/FakeSource.h"
#include "folian/filters/testing/Jbig2Fixtures.h"

namespace Zorvane::Folian::COS::Filter {
namespace {

using Folian::Testing::RaisesFrame;
using namespace Testing;

constexpr const char* kJBIG2Decode = "Zorvane::Folian::COS::Filter::JBIG2Decode";

// The value is stored as given, so tests can also pass kinds that are not allowed there.
ObjectPtr GlobalsParams(ObjectPtr value)
{
    auto params = std::make_shared<Object>(ObjectKind::Dictionary);
    params->Entries.Set("JBIG2Globals", std::move(value));
    return params;
}

ObjectPtr StreamObject(std::string data)
{
    auto stream = std::make_shared<Object>(ObjectKind::Stream);
    // Length is set before the data is moved into Text, since the size is no longer reliable
    // afterwards.
    stream->Entries.Set("Length", std::make_shared<Object>(static_cast<long long>(data.size())));
    stream->Text = std::move(data);
    return stream;
}

std::string Deflated(const std::string& data)
{
    // compressBound gives the worst case to allocate. compress then overwrites size with the
    // length really used, and the resize cuts the rest off.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

// A corpus page whose dictionaries were moved to global segments.
class JBIG2FilterCorpusTest : public ::testing::Test {
protected:
    // Stops at the first matching page that can be extracted and split. The assertion on shared_
    // catches a corpus in which none could, before any test compares empty strings.
    void SetUp() override
    {
        for (const ListedImage& listed : CorpusImages("jbig2")) {
            std::string page, globals;
            if (listed.File.find("bitmap-symbol-texttopright") != std::string::npos &&
                ExtractCorpusJbig2(listed, page, globals) && SplitGlobals(page, shared_, page_))
                break;
        }
        ASSERT_FALSE(shared_.empty());
        HeapOutput out;
        const std::string joined = shared_ + page_;
        expected_ = out.Copy(
            DecodeJbig2(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), shared_.size(), out));
        // The page is 399 pixels wide at one bit each, so a row takes (399 + 7) / 8 = 50 bytes,
        // and there are 400 rows.
        ASSERT_EQ(expected_.size(), 400u * 50u);
    }

    std::string shared_, page_, expected_;
};

TEST_F(JBIG2FilterCorpusTest, GlobalsComeFromTheirStreamFirst)
{
    struct Case {
        const char* name;
        ObjectPtr globals;
    };
    ObjectPtr deflated = StreamObject(Deflated(shared_));
    deflated->Entries.Set("Filter", MakeNameObject("FlateDecode"));
    for (const Case& c : {Case{"plain", StreamObject(shared_)}, Case{"inflated first", deflated}}) {
        SCOPED_TRACE(c.name);
        FakeSource source;
        source.Put({12, 0}, c.globals);
        // Compared by value afterwards: decoding the source's object in place would replace its
        // Text and drop its Filter, which the deflated case would show.
        const Object before = *c.globals;
        std::string data = page_;
        JBIG2Decode(data, Object(ObjectKind::Stream), GlobalsParams(MakeReference({12, 0})), &source);
        EXPECT_TRUE(data == expected_);
        EXPECT_TRUE(*c.globals == before) << "the source's own object is left as it was";
    }
}

TEST_F(JBIG2FilterCorpusTest, GlobalsMustBeAnIndirectStream)
{
    FakeSource source;
    source.Put({3, 0}, std::make_shared<Object>(ObjectKind::Dictionary));
    // Its own globals are itself: decoding it would never end.
    ObjectPtr looping = StreamObject(shared_);
    // Reading object 4 as globals puts its ID on the visiting list; decoding it starts JBIG2Decode
    // again with the same globals, and the second guard finds the ID there and raises at 774.
    looping->Entries.Set("Filter", MakeNameObject("JBIG2Decode"));
    looping->Entries.Set("DecodeParms", GlobalsParams(MakeReference({4, 0})));
    source.Put({4, 0}, looping);
    struct Case {
        const char* name;
        ObjectPtr value;
        int line;
    };
    const Case cases[] = {
        {"a direct stream's dictionary", std::make_shared<Object>(ObjectKind::Dictionary), 770},
        {"a name", MakeNameObject("Globals"), 770},
        {"a reference to a dictionary", MakeReference({3, 0}), 777},
        {"a reference to nothing", MakeReference({99, 0}), 777},
        {"a stream whose globals are itself", MakeReference({4, 0}), 774},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data = page_;
        EXPECT_TRUE(RaisesFrame([&] { JBIG2Decode(data, Object(ObjectKind::Stream), GlobalsParams(c.value), &source); },
                                "Folian::ERR_PDF_STRUCTURE", kJBIG2Decode, c.line));
        // The data is assigned only after a successful decode, so a failure must leave the page as
        // it was.
        EXPECT_EQ(data, page_);
    }
    std::string data = page_;
    // With no document the error comes from DocPtr itself, not from the filter, hence the
    // different name and frame.
    EXPECT_TRUE(RaisesFrame(
        [&] {
            JBIG2Decode(data, Object(ObjectKind::Stream), GlobalsParams(MakeReference({12, 0})), nullptr);
        },
        "Folian::ERR_PDF_SYNTAX", "Zorvane::Folian::COS::Filter::DocPtr::operator ->", 36));
}

TEST_F(JBIG2FilterCorpusTest, NoGlobals)
{
    // Absent parameters, an empty dictionary and a null entry all count as no globals, so the
    // missing document is not asked for a stream.
    const std::string whole = BlankPage(0, 1, 10, 2, true);
    for (const ObjectPtr& params :
         {ObjectPtr(), std::make_shared<Object>(ObjectKind::Dictionary), GlobalsParams(MakeNull())}) {
        std::string data = whole;
        JBIG2Decode(data, Object(ObjectKind::Stream), params, nullptr);
        // Ten black pixels are ten 0 bits, and the six padding bits are 1, so each row is 00 3F.
        // The explicit length 4 is needed because the literal contains zero bytes.
        EXPECT_EQ(data, std::string("\x00\x3F\x00\x3F", 4));
    }
}

TEST_F(JBIG2FilterCorpusTest, DecodesThroughTheChain)
{
    FakeSource source;
    source.Put({12, 0}, StreamObject(shared_));
    Object image(ObjectKind::Stream);
    image.Entries.Set("Filter", MakeNameObject("JBIG2Decode"));
    image.Entries.Set("DecodeParms", GlobalsParams(MakeReference({12, 0})));
    image.Text = page_;
    EXPECT_TRUE(DecodeIndirectObject(image, &source));
    EXPECT_TRUE(image.Text == expected_);
    // The chain removes the filter entry once the stream is decoded.
    EXPECT_FALSE(image.Entries.Get("Filter"));
}

// CPU time of this thread only, so other load on the machine does not make the time limit fail.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A 1,137-byte file whose 399 x 400 image has a symbol refined over 470
// million pixels: 15 s of CPU in jbig2dec before its image's pixel budget,
// an error at once now.
TEST(JBIG2FilterTest, RefinementFarBeyondTheImageEndsAtOnce)
{
    const std::string path =
        std::string(PLOTMERE_SOURCE_DIR) + "/folian/regressions/document_open/jbig2-refinement-slow.pdf";
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Shows a missing or altered sample here, before it could fail the test in a less obvious way.
    ASSERT_EQ(bytes.size(), 1137u);
    Document document(std::make_shared<IO::ConstMemBuffer>(bytes.data(), static_cast<std::int64_t>(bytes.size())),
                      nullptr, nullptr, Document::Options{});
    std::vector<ObjID> ids;
    document.GetIndirectObjectIDs(ids);
    int images = 0;
    for (const ObjID& id : ids) {
        ObjectPtr object = document.ReadIndirectObjectByID(id);
        const ObjectPtr filter = object->IsStream() ? object->Entries.Get("Filter") : ObjectPtr();
        if (!filter || !filter->IsName() || filter->Text != "JBIG2Decode")
            continue;
        ++images;
        const double start = ThreadCpuSeconds();
        EXPECT_TRUE(RaisesFrame([&] { document.DecodeIndirectObject(*object); }, "Folian::ERR_PDF_OBJECT_DAMAGED",
                                "Zorvane::Folian::COS::Filter::Jbig2Stream::GetProperties", 644));
        EXPECT_LT(ThreadCpuSeconds() - start, 1.0);
    }
    // Without this count the test would pass even if the loop had met no JBIG2 image at all.
    EXPECT_EQ(images, 1);
}

} // namespace
} // namespace Zorvane::Folian::COS::Filter
