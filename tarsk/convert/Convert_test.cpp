/*
 * Tests the steps of a conversion in the order data takes them: reading the options, choosing the
 * document class from the file name, and handing the document to the AutoCAD converter. Failures
 * are captured as error lists, and the last frame is compared by code, function and, where given,
 * its data. The input files are fixtures on disk, while the output calls are recorded by a double,
 * so the converter test checks which calls were made and with what paths.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "quelm/Errors.h"
#include "quelm/Files.h"
#include "quelm/testing/ScratchFolder.h"
#include "tarsk/convert/Converter.h"
#include "tarsk/convert/InputDocument.h"
#include "tarsk/convert/LoadOptions.h"
#include "tarsk/testing/ConversionDouble.h"
#include "tarsk/testing/TarskTesting.h"
#include "vexel/core/document/Document.h"
#include "vexel/options/Options.h"
#include "vexel/options/Template.h"
#include "vexel/options/testing/Fields.h"

namespace Zorvane::Tarsk {
namespace {

using Testing::Fixture;
using Testing::Wide;

// Turns a throw into a value the test can inspect. An empty result means that nothing was raised;
// an exception of another type is not caught here and fails the test through the framework.
Quelm::Errors Caught(const std::function<void()>& work)
{
    try {
        work();
    } catch (const Quelm::Errors& e) {
        return e;
    }
    return {};
}

// The last frame: code name, function, Data1.
void ExpectLast(const Quelm::Errors& e, const std::string& code, const std::string& function,
                const std::u16string& data1 = u"\x1")
{
    // The fatal form is needed because back() on an empty list is undefined. It leaves only this
    // helper, so the calling test carries on with its next check.
    ASSERT_FALSE(e.empty()) << "nothing raised, expected " << code;
    EXPECT_EQ(e.back().Code, code);
    EXPECT_STREQ(e.back().Function, function.c_str());
    // The one-character default stands for "do not compare", which keeps an empty string usable as
    // a real expectation for Data1.
    if (data1 != u"\x1") {
        EXPECT_EQ(e.back().Data1, data1);
    }
}

// Checks the file in two stages: first parsed directly, so a wrong file is told apart from wrong
// lookup code, then through LoadOptions with an empty path.
TEST(LoadOptions, TheDefaultFileIsTheRecordsDefaults)
{
    const Testing::LibraryScope library;
    const Quelm::WString folder = GetLibraryFolder();
    // The trailing slash matters, as the file name is appended to this folder without adding a
    // separator.
    EXPECT_EQ(folder, Wide(std::string(PLOTMERE_LIB_DIR) + "/"));
    // Read on its own, the written file holds exactly one set, the defaults.
    Vexel::Template written;
    written.Load(folder + u"Options.vxlt");
    // Fatal because the next line indexes the first set.
    ASSERT_EQ(written.GetOptionSets().size(), 1u);
    EXPECT_EQ(written.GetOptionSets()[0]->GetName(), u"");
    // Comparing field names instead of whole records makes a failure list the fields that differ.
    EXPECT_EQ(Vexel::Testing::DifferentFields(written.GetOptions(u""), Vexel::Options()), std::vector<std::string>{});
    EXPECT_EQ(*LoadOptions(u""), Vexel::Options());
}

// Covers a given path, which is read afresh on each call and does not go through the kept
// defaults.
TEST(LoadOptions, WhichFileAndWhichSet)
{
    const Testing::LibraryScope library;
    // A value unlike the default proves that the file's content reached the result; equality with
    // the defaults alone could not show that.
    EXPECT_EQ(LoadOptions(Wide(Fixture("underscore.vxlt")))->GetMultOutputFileNameDelim(), u"_");
    // Only the set named "" is used; a file without one gives the defaults.
    EXPECT_EQ(*LoadOptions(Wide(Fixture("named-only.vxlt"))), Vexel::Options());

    const Quelm::WString missing = Wide(Fixture("missing.vxlt"));
    ExpectLast(Caught([&] { LoadOptions(missing); }), "Tarsk::ErrorCode::wrongParam", "Zorvane::Tarsk::LoadOptions",
               u"Template file not found: \"" + missing + u"\"");
    // A folder passes the existence test and fails in the reader.
    const Quelm::Errors folder = Caught([&] { LoadOptions(Wide(Fixture("a-folder.vxlt"))); });
    ASSERT_FALSE(folder.empty());
    // rfind with position 0 is a prefix test. Only the vocabulary is fixed here, since the exact
    // code for a folder is left to the reader.
    EXPECT_EQ(folder.back().Code.rfind("Vexel::", 0), 0u) << folder.back().Code;
    for (const char* broken : {"broken-version.vxlt", "broken-value.vxlt", "broken-xml.vxlt"}) {
        SCOPED_TRACE(broken);
        // These files exist, so LoadOptions passes its own check and adds no frame; the reader's
        // code stays last.
        const Quelm::Errors e = Caught([&] { LoadOptions(Wide(Fixture(broken))); });
        ASSERT_FALSE(e.empty());
        EXPECT_EQ(e.back().Code, "Vexel::wrongFormat");
    }
    // An unpaired surrogate cannot name a file.
    ExpectLast(Caught([&] { LoadOptions(std::u16string(u"a\xD800.vxlt")); }), "Quelm::wrongFormat",
               "Zorvane::Quelm::ToSystemPath");
}

// Rows cover a path equal to the suffix, one shorter than it, an empty one, and non-ASCII letters
// that full Unicode case folding or normalisation might treat as a match.
TEST(InputDocument, TheSuffixFoldsAsciiCaseOnly)
{
    const struct {
        const char16_t* path;
        const char16_t* suffix;
        bool expected;
    } cases[] = {
        {u"a.pdf", u".pdf", true},
        {u"a.PDF", u".pdf", true},
        {u"a.Pdf", u".pdf", true},
        {u".pdf", u".pdf", true},
        {u"a.TXT", u".txt", true},
        {u"a.pdf.bak", u".pdf", false},
        {u"apdf", u".pdf", false},
        {u"a.doc", u".pdf", false},
        {u"pdf", u".pdf", false},
        {u"", u".pdf", false},
        {u"a.p\u0307df", u".pdf", false},
        {u"a.\u1E56DF", u".pdf", false}, // a non-ASCII P is no P
        {u"a.txt\u0130", u".txt", false},
    };
    for (const auto& c : cases) {
        // Each UTF-16 unit is narrowed to a char, so U+1E56 appears as "V". That is good enough
        // for a label and plays no part in the comparison.
        SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
        EXPECT_EQ(EndsWithIgnoringAsciiCase(c.path, c.suffix), c.expected);
    }
}

TEST(InputDocument, TheNameChoosesTheDocument)
{
    const Testing::LibraryScope library;
    const Vexel::Options options;
    const struct {
        const char* name;
        std::uint32_t pages; // 0: refused as an unknown file type
    } cases[] = {
        {"three.pdf", 3}, {"upper.PDF", 3}, {"mixed.Pdf", 3}, {"text.txt", 1}, {"upper.TXT", 1},
        {"just.pdf.bak", 0}, {"nodot-pdf", 0}, {"word.doc", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Quelm::WString path = Wide(Fixture(c.name));
        // Zero pages doubles as the marker for a refusal, so a row needs no separate flag.
        if (c.pages) {
            // A text input ignores the password.
            const auto document = CreateInputDocument(options, path, "", InputCaller::Open);
            EXPECT_EQ(document->GetPageCount(), c.pages);
        } else {
            ExpectLast(Caught([&] { CreateInputDocument(options, path, "", InputCaller::Open); }),
                       "Tarsk::ErrorCode::unrecognizedFileType", "Zorvane::Tarsk::Open",
                       u"Unrecognized input file format: \"" + path + u"\"");
            // The same refusal for the other caller differs in function and data: here Data1 is
            // the bare path, above it is a full sentence. The non-empty password must make no
            // difference.
            ExpectLast(Caught([&] { CreateInputDocument(options, path, "x", InputCaller::Convert); }),
                       "Tarsk::ErrorCode::unrecognizedFileType", "Zorvane::Tarsk::Convert", path);
        }
    }
    EXPECT_EQ(CreateInputDocument(options, Wide(Fixture("text.txt")), "ignored", InputCaller::Open)->GetPageCount(), 1u);
    // Exactly ".pdf" is taken as a PDF and then opened as one: the file
    // there is a real three-page PDF.
    EXPECT_EQ(CreateInputDocument(options, Wide(Fixture(".pdf")), "", InputCaller::Open)->GetPageCount(), 3u);
}

TEST(ConverterAutoCAD, ArgumentsTypesAndTheDocument)
{
    const Testing::LibraryScope library;
    ExpectLast(Caught([] { ConverterAutoCAD(nullptr, u"a.dxf", 1); }), "Tarsk::ErrorCode::wrongParam",
               "Zorvane::Tarsk::ConverterAutoCAD::ConverterAutoCAD");
    // The empty folder is valid, so the error can only come from the null name.
    ExpectLast(Caught([] { ConverterAutoCAD(u"", nullptr, 1); }), "Tarsk::ErrorCode::wrongParam",
               "Zorvane::Tarsk::ConverterAutoCAD::ConverterAutoCAD");

    const Quelm::Testing::ScratchFolder scratch;
    const Quelm::WString folder = Wide(scratch.Path());
    auto document = CreateInputDocument(Vexel::Options(), Wide(Fixture("three.pdf")), "", InputCaller::Open);
    // 0 and 3 sit directly beside the valid types 1 and 2, and 255 is the largest value the
    // parameter can hold.
    for (std::uint8_t type : {0, 3, 6, 255}) {
        SCOPED_TRACE(int(type));
        // Construction has to succeed with a bad type; the refusal is expected only from Convert.
        auto converter = std::make_shared<ConverterAutoCAD>(folder.c_str(), u"t.dxf", type);
        ExpectLast(Caught([&] { converter->Convert(document); }), "Tarsk::ErrorCode::wrongParam",
                   "Zorvane::Tarsk::ConverterAutoCAD::Convert", Wide(std::to_string(type)));
    }
    EXPECT_TRUE(Testing::ConversionDouble::GetCalls().empty()) << "a bad type wrote something";

    std::make_shared<ConverterAutoCAD>(folder.c_str(), u"t.dxf", 1)->Convert(document);
    // The full path travels in the name argument, paired with an empty folder.
    std::make_shared<ConverterAutoCAD>(u"", (folder + u"/w.dwg").c_str(), 2)->Convert(document);
    const auto calls = Testing::ConversionDouble::GetCalls();
    // Fatal because both entries are indexed below. The double's kind is 6 for the DXF call and 7
    // for the DWG call.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, 6);
    EXPECT_EQ(calls[0].path, folder + u"/t.dxf");
    EXPECT_EQ(calls[1].kind, 7);
    // An empty folder: the name alone is the path.
    EXPECT_EQ(calls[1].path, folder + u"/w.dwg");
    // Page numbers start at 1 and cover the whole three-page fixture.
    EXPECT_EQ(calls[0].pages, (std::vector<std::uint32_t>{1, 2, 3}));
    // The converter keeps no reference once Convert returned.
    EXPECT_EQ(document.use_count(), 1);
}

} // namespace
} // namespace Zorvane::Tarsk
