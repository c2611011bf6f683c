/*
 * Checks the mapping of a colour space to its working kind and the lookup of the default spaces.
 * The kind table works on spaces built in memory. The default lookups run on small documents that
 * OpenSpaces writes as PDF text, and Source turns the space found into a word that a table row can
 * state. Some cases make loading one object evict another, so the helpers take copies of handles
 * and maps before they load anything through them.
 */
#include "folian/dal/paint/ColorSpaceHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folian/adp/graphics/Stream_ICC_Profile.h"
#include "folian/adp/structure/Dictionary_Catalog.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/cos/File.h"
#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/dal/colors/testing/ColorFixtures.h"
#include "folian/dal/document/Document.h"
#include "quelm/Limits.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL {
namespace {

using ADP::ColorSpace;
using Testing::IndexedSpace;
using Testing::Space;

TEST(BestCSMatch, KindsByFamily)
{
    const ColorSpacePtr gray = Space(ColorSpace::DeviceGray), cmyk = Space(ColorSpace::DeviceCMYK);
    // `exact` is the expected return value. An Indexed row expects what its base gives: over
    // DeviceCMYK 6 and true, over Lab 3 and false.
    const struct {
        const char* name;
        ColorSpacePtr space;
        ColorSpaceKind kind;
        bool exact;
    } cases[] = {
        {"DeviceGray", gray, 1, true},
        {"DeviceRGB", Space(ColorSpace::DeviceRGB), 3, true},
        {"DeviceCMYK", cmyk, 6, true},
        {"CalGray", Space(ColorSpace::CalGray), 1, false},
        {"CalRGB", Space(ColorSpace::CalRGB), 3, false},
        {"Lab", Space(ColorSpace::Lab), 3, false},
        // Whatever their components or alternates.
        {"ICCBased 4", Testing::IccSpace(4, "", {}, cmyk), 3, false},
        {"ICCBased 1", Testing::IccSpace(1, "", {}, gray), 3, false},
        {"Separation", Testing::SeparationSpace("Spot", cmyk, {}), 3, false},
        {"DeviceN", Testing::DeviceNSpace({"A"}, gray, {}), 3, false},
        {"Indexed CMYK", IndexedSpace(cmyk, 0, "\1\2\3\4"), 6, true},
        {"Indexed Gray", IndexedSpace(gray, 1, "\x10\x20"), 1, true},
        {"Indexed Lab", IndexedSpace(Space(ColorSpace::Lab), 0, "\1\2\3"), 3, false},
        {"Indexed CalGray", IndexedSpace(Space(ColorSpace::CalGray), 0, "\1"), 1, false},
    };
    for (const auto& k : cases) {
        // No row expects -1, so a call that returned without writing the kind would fail the check
        // of `kind`.
        ColorSpaceKind kind = -1;
        EXPECT_EQ(GetBestCSMatch(k.space, kind), k.exact) << k.name;
        EXPECT_EQ(kind, k.kind) << k.name;
        // Pairs kind 1 with model 20 and 3 with 30; of the kinds in the table only 6 is left for
        // 40.
        EXPECT_EQ(GetColorModel(kind), kind == 1 ? 20 : kind == 3 ? 30 : 40);
    }
}

using COS::Testing::MakeStream;
using COS::Testing::PdfText;

// A one-page document: object 1 the catalog with the entries, 3 the page
// with the resources' colour-space map, 4 on the objects given.
std::unique_ptr<Document> OpenSpaces(const std::string& catalogEntries, const std::string& colorSpaces,
                                     const std::vector<std::string>& objects = {})
{
    PdfText pdf;
    // The entries are spliced in as raw PDF syntax; an empty string leaves the key out altogether.
    pdf.Obj(1, "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>");
    pdf.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources << /ColorSpace << " + colorSpaces +
                   " >> >> >>");
    // Element i becomes object i + 4. The prefix "stream:" is 7 characters long and what follows
    // it goes into the stream's dictionary, so "stream:/N 3" in first place makes object 4 a
    // stream with /N 3.
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i].rfind("stream:", 0) == 0)
            pdf.Stream(static_cast<std::int64_t>(i + 4), objects[i].substr(7), "profile");
        else
            pdf.Obj(static_cast<std::int64_t>(i + 4), objects[i]);
    // /Size is the highest object number plus one: with two extra objects the numbers run to 5 and
    // the size is 6.
    pdf.XRef().Trailer("/Size " + std::to_string(objects.size() + 4) + " /Root 1 0 R").StartXRef();
    return std::make_unique<Document>(MakeStream(pdf.Text()), nullptr, DocumentSettings{});
}

ADP::SwapablePtr<ADP::Dictionary_Resource> Resources(const Document& document)
{
    // The handle is returned by value, so a caller holds it apart from the page it was read from.
    return document.GetCore()->GetPages().at(0)->Resources;
}

// One space: one record, or the same written form (a holder evicted and
// read again gives its direct values new records).
bool SameSpace(const ColorSpacePtr& a, const ColorSpacePtr& b)
{
    // Comparing the handles first also makes two unset ones equal. A set and an unset one differ,
    // as the written forms are compared only when both are set.
    return a == b ||
           (a && b && COS::Testing::Dump(a->SaveSerialize()) == COS::Testing::Dump(b->SaveSerialize()));
}

// Where the default came from: "resources", "catalog", or the new device
// space's family.
std::string Source(const ColorSpacePtr& found, const Document& document, const char* name,
                   const ColorSpacePtr ADP::Dictionary_Catalog::*entry)
{
    EXPECT_TRUE(found.IsSet());
    const auto resources = Resources(document);
    // A copy of the map: the comparison below loads spaces, which may evict the resources while
    // `named` still points into the map.
    const auto spaces = resources->ColorSpace.entries;
    const auto named = spaces.find(name);
    if (named != spaces.end() && SameSpace(named->second, found))
        return "resources";
    // The resources are tried first, so a space written alike in both places would count as
    // "resources". The table rows therefore write different spaces in the two.
    ADP::SwapablePtr<ADP::Dictionary_Catalog> catalog = document.GetCore()->GetCatalog();
    const ColorSpacePtr fromCatalog = catalog ? (*catalog.operator->()).*entry : ColorSpacePtr();
    if (SameSpace(fromCatalog, found))
        return "catalog";
    // A fallback space is made in memory and so has no object of its own in the file. The number
    // after "new" is the family's value, 0 for DeviceGray, 1 for DeviceRGB and 2 for DeviceCMYK.
    EXPECT_FALSE(found.IsIndirect());
    return "new " + std::to_string(found->family);
}

// A stored regression input, opened as the library opens files.
std::unique_ptr<Document> OpenRegression(const std::string& name)
{
    Quelm::WString path;
    Quelm::U8ToU16(std::string(PLOTMERE_SOURCE_DIR) + "/folian/regressions/document_open/" + name, path);
    return std::make_unique<Document>(std::make_shared<IO::File>(path), nullptr, DocumentSettings{});
}

// An indirect Indexed space padded past the object budget over an indirect
// CalRGB base: loading the base evicts the space that holds the handle.
TEST(BestCSMatch, AnIndexedSpaceEvictedByItsBaseStillMatches)
{
    const auto document = OpenRegression("indexed-base-evicts-holder.pdf");
    // Only the space's handle is kept; the resources' handle is gone at the end of the statement.
    const ColorSpacePtr space = Resources(*document)->ColorSpace.entries.at("CS0");
    ColorSpaceKind kind = -1;
    EXPECT_FALSE(GetBestCSMatch(space, kind));
    EXPECT_EQ(kind, 3);
    // Reading the family through the same handle shows that it still works after the eviction.
    EXPECT_EQ(space->family, ColorSpace::Indexed);
}

TEST(DefaultSpaces, ResourcesThenCatalogThenDevice)
{
    // The streams differ in /N alone: 1, 3 and 4 are counts an ICC profile may have in PDF, 7 is
    // not.
    const std::string icc3 = "stream:/N 3", icc4 = "stream:/N 4", icc1 = "stream:/N 1", icc7 = "stream:/N 7";
    const std::string calRgb = "[/CalRGB << /WhitePoint [0.95 1 1.09] >>]";
    // The last three fields are the words Source must give. In "Lab and Indexed passed over" the
    // component counts would fit, 3 for Lab and 1 for Indexed, so only the check of the family
    // refuses them. In "each from its place" the DeviceN space has four colorants and so serves as
    // DefaultCMYK ahead of the catalog's entry.
    const struct {
        const char* name;
        std::string catalog, resources;
        std::vector<std::string> objects; // from 4
        std::string gray, rgb, cmyk;
    } cases[] = {
        {"none", "", "", {}, "new 0", "new 1", "new 2"},
        {"ICCBased with 3 components", "", "/DefaultRGB [/ICCBased 4 0 R]", {icc3}, "new 0", "resources", "new 2"},
        {"4 components: the catalog's", "/DefaultRGB " + calRgb, "/DefaultRGB [/ICCBased 4 0 R]", {icc4}, "new 0",
         "catalog", "new 2"},
        {"4 components, no catalog entry", "", "/DefaultRGB [/ICCBased 4 0 R]", {icc4}, "new 0", "new 1", "new 2"},
        {"the catalog's unfit too", "/DefaultRGB 5 0 R", "/DefaultRGB [/ICCBased 4 0 R]", {icc4, "/DeviceGray"},
         "new 0", "new 1", "new 2"},
        {"Lab and Indexed passed over", "/DefaultGray [/Indexed /DeviceRGB 0 <010203>]",
         "/DefaultRGB [/Lab << /WhitePoint [0.95 1 1.09] >>] /DefaultGray [/Indexed /DeviceGray 1 <00FF>]", {},
         "new 0", "new 1", "new 2"},
        {"each from its place", "/DefaultGray [/CalGray << /WhitePoint [0.95 1 1.09] >>] /DefaultCMYK /DeviceCMYK",
         "/DefaultGray [/ICCBased 4 0 R] /DefaultCMYK [/DeviceN [/C /M /Y /K] /DeviceCMYK 5 0 R]",
         {icc1, "<< /FunctionType 2 /Domain [0 1 0 1 0 1 0 1] /C0 [0 0 0 0] /C1 [1 1 1 1] /N 1 >>"}, "resources",
         "new 1", "resources"},
        {"a damaged ICCBased N", "/DefaultRGB " + calRgb, "/DefaultRGB [/ICCBased 4 0 R]", {icc7}, "new 0",
         "catalog", "new 2"},
        {"a missing object", "/DefaultRGB " + calRgb, "/DefaultRGB 9 0 R", {}, "new 0", "catalog", "new 2"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto document = OpenSpaces(k.catalog, k.resources, k.objects);
        const Core& core = *document->GetCore();
        const auto resources = Resources(*document);
        // Each row asks for all three defaults, so an entry for one family is also shown not to
        // leak into the others.
        EXPECT_EQ(Source(GetDefaultGray(resources, core), *document, "DefaultGray",
                         &ADP::Dictionary_Catalog::DefaultGray),
                  k.gray);
        EXPECT_EQ(Source(GetDefaultRGB(resources, core), *document, "DefaultRGB", &ADP::Dictionary_Catalog::DefaultRGB),
                  k.rgb);
        EXPECT_EQ(Source(GetDefaultCMYK(resources, core), *document, "DefaultCMYK",
                         &ADP::Dictionary_Catalog::DefaultCMYK),
                  k.cmyk);
    }
}

// A default held by reference is checked by loading it, which may evict the
// resources or the catalog that named it: every load here evicts all that
// is not locked.
TEST(DefaultSpaces, ASpaceThatEvictsItsHolderIsStillFound)
{
    // Object 4 is the space and object 5 its profile stream, so checking the component count can
    // load a second object after the first.
    const std::vector<std::string> objects = {"[/ICCBased 5 0 R]", "stream:/N 3"};
    Quelm::Limits limits = Quelm::GetLimits();
    // No loaded object fits into a budget of one byte. The limit must be in force while the
    // document is opened and searched, hence the scope around the loop.
    limits.loadedObjectBytes = 1;
    Quelm::ScopedLimits scoped(limits);
    // The reference stands in one place per round and the other is left empty, so Source has only
    // one right answer.
    for (const bool fromCatalog : {false, true}) {
        SCOPED_TRACE(fromCatalog ? "catalog" : "resources");
        const auto document =
            OpenSpaces(fromCatalog ? "/DefaultRGB 4 0 R" : "", fromCatalog ? "" : "/DefaultRGB 4 0 R", objects);
        const ColorSpacePtr rgb = GetDefaultRGB(Resources(*document), *document->GetCore());
        EXPECT_EQ(rgb->family, ColorSpace::ICCBased);
        EXPECT_EQ(Source(rgb, *document, "DefaultRGB", &ADP::Dictionary_Catalog::DefaultRGB),
                  fromCatalog ? "catalog" : "resources");
    }
}

TEST(DefaultSpaces, WithoutResourcesTheCatalogDecides)
{
    // The page's own DefaultRGB has 3 components and would be taken if it were looked at; getting
    // CalRGB shows that an empty resources handle skips it.
    const auto document =
        OpenSpaces("/DefaultRGB [/CalRGB << /WhitePoint [0.95 1 1.09] >>]", "/DefaultRGB /DeviceGray");
    const Core& core = *document->GetCore();
    const ColorSpacePtr rgb = GetDefaultRGB({}, core);
    EXPECT_EQ(rgb->family, ColorSpace::CalRGB);
    // Compares handles, not written forms: the lookup hands back the catalog's own entry.
    EXPECT_TRUE(rgb == core.GetCatalog()->DefaultRGB);
    // Each call without a default makes a space of its own.
    const ColorSpacePtr a = GetDefaultCMYK({}, core), b = GetDefaultCMYK({}, core);
    EXPECT_EQ(a->family, ColorSpace::DeviceCMYK);
    EXPECT_FALSE(a == b);
}

} // namespace
} // namespace Zorvane::Folian::DAL
