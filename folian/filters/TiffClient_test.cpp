/*
 * Checks that the library's use of libtiff leaves the process-wide error and warning handlers of
 * the host alone. The test installs counting handlers, restarts the library, decodes a whole and a
 * cut fax image and encodes LZW data. It then takes its handlers out again and expects them to be
 * unchanged and never called.
 */
#include "folian/filters/TiffClient.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include "folian/cos/Document.h"
#include "folian/cos/Module.h"
#include "folian/cos/Object.h"
#include "folian/cos/StringBuffer.h"
#include "folian/filters/FilterChain.h"
#include "folian/filters/LZWFilter.h"
#include "folian/filters/testing/CcittFixtures.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::COS::Filter {
namespace {

using namespace Testing;

// Shared by both handler kinds, so a single zero at the end covers errors and warnings in the
// plain and the extended form.
int gHostCalls = 0;
void HostHandler(const char*, const char*, va_list) { ++gHostCalls; }
void HostHandlerExt(thandle_t, const char*, const char*, va_list) { ++gHostCalls; }

// A host that uses libtiff itself keeps its process-wide handlers: the
// library neither replaces them when it starts nor reaches them with the
// complaints of its own handles (cut fax data makes libtiff complain).
TEST(TiffClientTest, TheHostsHandlersSurvive)
{
    // Started again, so that the first Initialize runs with the host's
    // handlers in place.
    ASSERT_FALSE(Filter::UnInitialize().HasErrors());
    ASSERT_FALSE(COS::UnInitialize().HasErrors());
    // Each setter returns the handler it replaces. The four saved values are needed to put the
    // process back as it was for other tests.
    const TIFFErrorHandler savedError = TIFFSetErrorHandler(HostHandler);
    const TIFFErrorHandler savedWarning = TIFFSetWarningHandler(HostHandler);
    const TIFFErrorHandlerExt savedErrorExt = TIFFSetErrorHandlerExt(HostHandlerExt);
    const TIFFErrorHandlerExt savedWarningExt = TIFFSetWarningHandlerExt(HostHandlerExt);
    gHostCalls = 0;
    Quelm::WString folder;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
    ASSERT_FALSE(COS::Initialize({folder}, u"").HasErrors());
    ASSERT_FALSE(Filter::Initialize().HasErrors());

    const int width = 40, height = 30;
    const std::string strip = CodeWithTiffcp("host-handlers", width, height, BilevelPattern(width, height, 3), "g4");
    ASSERT_FALSE(strip.empty());
    // The second round drops the latter half of the strip, which gives libtiff reason to complain.
    for (const std::string& data : {strip, strip.substr(0, strip.size() / 2)}) {
        const std::string pdf = ImagePdf("/Width 40 /Height 30 /BitsPerComponent 1 /ColorSpace /DeviceGray "
                                         "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 40 >>",
                                         data);
        Document document(std::make_shared<IO::ConstStringBuffer>(&pdf), nullptr, nullptr, {});
        const ObjectPtr image = document.ReadIndirectObjectByID(ObjID(4, 0));
        ASSERT_TRUE(image && image->IsStream());
        EXPECT_TRUE(document.DecodeIndirectObject(*image));
        // A row of 40 one-bit pixels takes 5 bytes, so 30 rows make 150. The cut strip must fill
        // the full size too.
        EXPECT_EQ(image->Text.size(), 5u * height);
    }
    std::string lzw = "host handlers stay the host's";
    LZWEncode(lzw);
    EXPECT_FALSE(lzw.empty());

    // Restoring and checking are one step: the setter returns the handler that was in place until
    // now, which must still be the test's own.
    EXPECT_EQ(TIFFSetErrorHandler(savedError), HostHandler);
    EXPECT_EQ(TIFFSetWarningHandler(savedWarning), HostHandler);
    EXPECT_EQ(TIFFSetErrorHandlerExt(savedErrorExt), HostHandlerExt);
    EXPECT_EQ(TIFFSetWarningHandlerExt(savedWarningExt), HostHandlerExt);
    EXPECT_EQ(gHostCalls, 0);
}

} // namespace
} // namespace Zorvane::Folian::COS::Filter
