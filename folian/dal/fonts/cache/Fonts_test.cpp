/*
 * Tests the font cache on small PDFs, most of them built from object lists and two read from disk.
 * Most tests give Fonts a mapping of their own, so a fixed face stands in and the number of calls
 * tells a hit from a miss; the others use the installed collector. Eviction is observed through
 * weak pointers and the cached count, since a shared pointer in the test would itself keep a font
 * from being dropped. The last test restarts the library on another resource folder and puts the
 * old one back, because that state is shared by the whole process.
 */
#include "folian/dal/fonts/cache/Fonts.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/core/Module.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/structure/Dictionary_Resource.h"
#include "folian/cos/Document.h"
#include "folian/cos/File.h"
#include "folian/dal/document/Document.h"
#include "folian/dal/fonts/collector/FontCollector.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/dal/fonts/faces/Face.h"
#include "folian/dal/fonts/objects/FontTrueType.h"
#include "folian/dal/fonts/objects/FontType0.h"
#include "folian/dal/fonts/objects/FontType1.h"
#include "folian/dal/fonts/objects/FontType3.h"
#include "folian/dal/fonts/objects/testing/FontFixtures.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL::Helpers {
namespace {

using Folian::Testing::RaisesFrame;
using namespace Testing;

// Every font maps to Liberation Sans; the calls are counted.
struct CountingMapping {
    int calls = 0;
    Fonts::Mapping Get()
    {
        // Captures this, so the struct must outlive the Fonts that holds the mapping; the tests
        // declare it before their Fonts.
        return [this](const FontPtr&, std::string& name, Quelm::WString& path) {
            ++calls;
            name = "Liberation Sans";
            path = kLiberationSans;
        };
    }
};

// Object numbers start at 3, so a count of 2 gives fonts 3 and 4 with the base fonts F0 and F1.
std::vector<std::pair<std::int64_t, std::string>> TrueTypeFonts(int count)
{
    std::vector<std::pair<std::int64_t, std::string>> objects;
    for (int i = 0; i < count; ++i)
        objects.push_back({3 + i, "<< /Type /Font /Subtype /TrueType /BaseFont /F" + std::to_string(i) + " >>"});
    return objects;
}

// A non-embedded Adobe-Japan1 font showing CID 30000, beyond the
// collection: through the cache its code answers every call.
TEST(Fonts, CIDBeyondTheCollectionAnswers)
{
    Quelm::WString path;
    Quelm::U8ToU16(std::string(PLOTMERE_SOURCE_DIR) + "/folian/dal/fonts/objects/testing/cid-beyond-collection.pdf",
                   path);
    ADP::Document document(std::make_shared<IO::File>(path), std::make_shared<COS::StandardSecurityHandler>(""),
                           nullptr);
    std::vector<COS::ObjID> ids;
    document.GetFileDocument().GetIndirectObjectIDs(ids);
    FontPtr type0;
    // The font's object number is not fixed here: the indirect objects are scanned for a
    // dictionary whose Subtype is Type0. A CIDFont has another Subtype, so the descendant is not
    // picked up by mistake.
    for (const COS::ObjID& id : ids) {
        const COS::ObjectPtr object = document.GetFileDocument().ReadIndirectObjectByID(id);
        const COS::ObjectPtr subtype = object->IsDictionary() ? object->Entries.Get("Subtype") : nullptr;
        if (subtype && subtype->IsName() && subtype->Text == "Type0")
            type0 = FontPtr(&document, COS::MakeReference(id), true);
    }
    ASSERT_TRUE(type0);
    CountingMapping mapping;
    Fonts fonts(mapping.Get());
    const auto font = fonts.CacheFont(type0);
    // The two bytes form the code 0x7530, which is 30000 in decimal and so the CID under test; the
    // same number read as Unicode is the character expected below.
    const std::string code("\x75\x30", 2);
    Quelm::WString text;
    EXPECT_EQ(font->GetU16Code(code, text), 2u);
    EXPECT_EQ(text, u"\u7530");
    EXPECT_NO_THROW(font->GetWidth(code));
    // The expected glyph comes from a separate face on the same file, so the check does not rest
    // on the font object's own lookup.
    FreeType::Face liberation(std::make_shared<FreeType::Library>(), kLiberationSans);
    ASSERT_TRUE(liberation.SetCharmap(FreeType::kCharmapUnicode));
    EXPECT_EQ(font->GetGID(code), liberation.GetCharIndex(0x7530));
}

TEST(Fonts, OneObjectPerDictionary)
{
    auto objects = TrueTypeFonts(2);
    // Font 5 has the contents of font 3 under another number.
    objects.push_back({5, "<< /Type /Font /Subtype /TrueType /BaseFont /F0 >>"});
    FontDocument doc(objects);
    CountingMapping mapping;
    Fonts fonts(mapping.Get());

    const auto first = fonts.CacheFont(doc.Font(3));
    ASSERT_TRUE(first);
    // Read before the repeated request, so that a hit which touched the font would show as a
    // changed stamp.
    const std::uint64_t stamp = first->GetLastUse();
    // Another handle to the same object: the same font, nothing mapped or
    // stamped.
    EXPECT_EQ(fonts.CacheFont(doc.Font(3)), first);
    EXPECT_EQ(mapping.calls, 1);
    EXPECT_EQ(first->GetLastUse(), stamp);
    EXPECT_NE(fonts.CacheFont(doc.Font(5)), first);
    // Font 4 is never requested, and only dictionaries that were asked for take a place.
    EXPECT_EQ(fonts.GetCachedCount(), 2u);
    EXPECT_EQ(mapping.calls, 2);
}

// A Type 0 font padded past the object budget over a CIDFont whose
// BaseFont is empty: the base-font name of the cache miss loads the CIDFont
// and its descriptor, which evicts the font and its descendant list.
TEST(Fonts, AFontEvictedByItsDescendantStillMaps)
{
    Quelm::WString path;
    Quelm::U8ToU16(std::string(PLOTMERE_SOURCE_DIR) + "/folian/regressions/document_open/font-descendant-evicts-holder.pdf",
                   path);
    const Document document(std::make_shared<IO::File>(path), nullptr, DocumentSettings{});
    const auto& core = document.GetCore();
    const ADP::SwapablePtr<ADP::Dictionary_Font> font = core->GetPages().at(0)->Resources->Font.entries.at("F1");
    std::string mapped;
    // The mapping runs in the middle of CacheFont, after the search and before the Subtype is
    // read. Calling BaseFontName here puts the eviction exactly there, so the handle has to stay
    // usable afterwards.
    Fonts fonts([&mapped](const FontPtr& handle, std::string& name, Quelm::WString& face) {
        mapped = BaseFontName(handle);
        name = "Liberation Sans";
        face = kLiberationSans;
    });
    ASSERT_TRUE(fonts.CacheFont(font));
    // The descendant's descriptor names it.
    EXPECT_EQ(mapped, "Inner");
    // And the cache of the document, with the collector's own mapping.
    EXPECT_TRUE(core->GetFonts().CacheFont(font));
}

TEST(Fonts, DropsTheOldestUnheldFont)
{
    FontDocument doc(TrueTypeFonts(12));
    CountingMapping mapping;
    Fonts fonts(mapping.Get());
    // Weak pointers leave the cache as the sole owner; with shared ones use_count would be 2 and
    // MakeRoom would pass these fonts over.
    std::vector<std::weak_ptr<BasicFont>> made;
    for (int i = 0; i < 10; ++i)
        made.push_back(fonts.CacheFont(doc.Font(3 + i)));
    // Use all but the third again, so its creation is the oldest use.
    for (int i = 0; i < 10; ++i)
        if (i != 2)
            made[i].lock()->GetName();
    ASSERT_EQ(fonts.GetCachedCount(), 10u);

    // Object 13 is the eleventh font, so this miss finds the cache full and has to drop one. Index
    // 2, which is object 5, carries the oldest stamp.
    fonts.CacheFont(doc.Font(13));
    EXPECT_EQ(fonts.GetCachedCount(), 10u);
    EXPECT_TRUE(made[2].expired());
    for (int i = 0; i < 10; ++i)
        if (i != 2) {
            EXPECT_FALSE(made[i].expired()) << i;
        }
    // The dropped font comes back as a new object on its next request.
    fonts.CacheFont(doc.Font(5));
    // Ten first requests, one for font 13 and a second one for font 5 make twelve.
    EXPECT_EQ(mapping.calls, 12);
}

TEST(Fonts, HeldFontsStay)
{
    FontDocument doc(TrueTypeFonts(11));
    CountingMapping mapping;
    Fonts fonts(mapping.Get());
    std::vector<std::shared_ptr<BasicFont>> held;
    for (int i = 0; i < 11; ++i)
        held.push_back(fonts.CacheFont(doc.Font(3 + i)));
    // The last request met ten fonts, all of them held, so MakeRoom dropped none and the count
    // passed its usual limit of ten.
    EXPECT_EQ(fonts.GetCachedCount(), 11u);
    // Let one go: the next miss drops it, whatever its stamp.
    held[7]->GetName();
    const std::weak_ptr<BasicFont> released = held[7];
    held[7].reset();
    FontDocument other(TrueTypeFonts(1));
    // Object 3 of another document is a different dictionary object, hence a miss although the
    // number was seen before. One font leaves and one enters, which keeps the count at 11.
    fonts.CacheFont(other.Font(3));
    EXPECT_TRUE(released.expired());
    EXPECT_EQ(fonts.GetCachedCount(), 11u);
}

TEST(Fonts, ClassBySubtype)
{
    // Objects 10, 20 and 21 only support the fonts: the glyph procedure of the Type 3 font, then
    // the descendant of the Type 0 font and its system info. They are not requested from the cache
    // themselves.
    FontDocument doc({
        {3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {4, "<< /Type /Font /Subtype /MMType1 /BaseFont /Helvetica >>"},
        {5, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>"},
        {6, "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /a 10 0 R >> "
            "/Encoding << /Differences [65 /a] >> /FirstChar 65 /LastChar 65 /Widths [500] >>"},
        {10, "stream:0 0 m 1 1 l f"},
        {7, "<< /Type /Font /Subtype /Type0 /BaseFont /F /Encoding /Identity-H /DescendantFonts [20 0 R] >>"},
        {20, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /F /CIDSystemInfo 21 0 R >>"},
        {21, "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"},
    });
    CountingMapping mapping;
    Fonts fonts(mapping.Get());
    // The cast gives null for an unrelated class, so these checks show which branch CacheFont's
    // switch took. Type1 and MMType1 share one class.
    EXPECT_TRUE(std::dynamic_pointer_cast<FontType1>(fonts.CacheFont(doc.Font(3))));
    EXPECT_TRUE(std::dynamic_pointer_cast<FontType1>(fonts.CacheFont(doc.Font(4))));
    EXPECT_TRUE(std::dynamic_pointer_cast<FontTrueType>(fonts.CacheFont(doc.Font(5))));
    // Type 3 fonts are mapped too, though they never use the result.
    const auto type3 = fonts.CacheFont(doc.Font(6));
    EXPECT_TRUE(std::dynamic_pointer_cast<FontType3>(type3));
    std::string name;
    Quelm::WString path;
    type3->GetFontFile(name, path);
    EXPECT_EQ(path, kLiberationSans);
    EXPECT_TRUE(std::dynamic_pointer_cast<FontType0>(fonts.CacheFont(doc.Font(7))));
    EXPECT_EQ(mapping.calls, 5);
}

TEST(Fonts, FailuresAddNothing)
{
    // The first third of this font becomes the damaged FontFile2 of font 4.
    const std::string plain = FixtureBytes("Plain.ttf");
    FontDocument doc({
        {3, "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << >> >>"},
        // A damaged FontFile2: the substitute face instead, no error.
        {4, "<< /Type /Font /Subtype /TrueType /BaseFont /F /FontDescriptor 10 0 R >>"},
        {10, "<< /Type /FontDescriptor /FontName /F /Flags 32 /FontFile2 11 0 R >>"},
        {11, StreamBody(plain.substr(0, plain.size() / 3))},
        // A ToUnicode map without "endcmap": a font without one.
        {5, "<< /Type /Font /Subtype /TrueType /BaseFont /F /ToUnicode 12 0 R >>"},
        {12, "stream:/CIDInit /ProcSet findresource begin begincmap 1 begincodespacerange <00> <FF> "
             "endcodespacerange 1 beginbfchar <41> <0062> endbfchar"},
    });
    CountingMapping mapping;
    Fonts fonts(mapping.Get());
    // The failure comes from the FontType3 constructor, after the mapping has run and before the
    // font is stored. That is why the count stays zero and a second request maps again.
    EXPECT_TRUE(RaisesFrame([&] { fonts.CacheFont(doc.Font(3)); }, "Folian::ERR_PDF_RESOURCE_DAMAGED",
                            "Zorvane::Folian::DAL::Helpers::FontType3::FontType3", 0));
    EXPECT_EQ(fonts.GetCachedCount(), 0u);
    // Asked again, it is tried again.
    EXPECT_THROW(fonts.CacheFont(doc.Font(3)), Quelm::Errors);
    EXPECT_EQ(mapping.calls, 2);

    const auto damaged = fonts.CacheFont(doc.Font(4));
    EXPECT_FALSE(damaged->IsFaceFromEmbedded());
    // A glyph for "A" shows that the substitute is a face with usable characters, not just a
    // non-null pointer.
    EXPECT_NE(damaged->GetFace()->GetCharIndex('A'), 0u);

    const auto noMap = fonts.CacheFont(doc.Font(5));
    Quelm::WString text;
    noMap->GetU16Code("A", text);
    // The glyph list's text, not the damaged map's "b".
    EXPECT_EQ(text, u"A");

    // Here the mapping itself fails, before a font object is built. Font 4 was built above with
    // the counting mapping, so its dictionary is not the cause.
    Fonts failing([](const FontPtr&, std::string&, Quelm::WString&) {
        Raise(ERR_OBJECT_NOT_FOUND, "mapping", 1);
    });
    EXPECT_TRUE(RaisesFrame([&] { failing.CacheFont(doc.Font(4)); }, "Folian::ERR_OBJECT_NOT_FOUND", "mapping", 1));
    EXPECT_EQ(failing.GetCachedCount(), 0u);
}

TEST(Fonts, InstalledSubstitutes)
{
    FontDocument doc({
        {3, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"},
        {4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>"},
    });
    Fonts fonts;
    std::string name;
    Quelm::WString path;
    const auto dingbats = fonts.CacheFont(doc.Font(3));
    dingbats->GetFontFile(name, path);
    EXPECT_EQ(name, "ZapfDingbats");
    // Only the last 18 characters, the length of "Fonts/ZAPFDING.TTF", are compared, because the
    // folder in front depends on the build.
    EXPECT_EQ(path.substr(path.size() - 18), u"Fonts/ZAPFDING.TTF");
    Quelm::WString text;
    dingbats->GetU16Code("!", text);
    // Code 0x21 is an exclamation mark in Latin encodings, but in the ZapfDingbats encoding it
    // stands for U+2701.
    EXPECT_EQ(text, u"\u2701");
    EXPECT_NE(dingbats->GetGID("!"), 0u);

    // A standard font on an installed face of its metrics.
    const auto bold = fonts.CacheFont(doc.Font(4));
    bold->GetFontFile(name, path);
    EXPECT_FALSE(path.empty());
    EXPECT_NE(bold->GetGID("A"), 0u);
    // Widths are fractions of the em: the "A" of Helvetica-Bold is 722 thousandths wide, and the
    // tolerance accepts 0.720 to 0.724.
    EXPECT_NEAR(bold->GetWidth("A"), 0.722, 0.002);
}

// The library started on a data folder of its own for the test's length:
// a copy of the build's resources without Fonts/ZAPFDING.TTF.
class WithoutDingbatsResource {
public:
    WithoutDingbatsResource()
    {
        namespace fs = std::filesystem;
        // The process id keeps parallel test processes apart, and the removal clears what an
        // earlier process with the same id may have left.
        folder_ = fs::temp_directory_path() / ("plotmere-no-dingbats-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "Fonts");
        // These parts are linked from the build where they exist, while Fonts stays a real, empty
        // folder, so the font resources are what the library misses.
        for (const char* part : {"CMaps", "ICCs"})
            if (fs::exists(fs::path(PLOTMERE_LIB_DIR) / part))
                fs::create_directory_symlink(fs::path(PLOTMERE_LIB_DIR) / part, folder_ / part);
        // EXPECT is used because gtest's ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_FALSE(ADP::UnInitialize().HasErrors());
        Quelm::WString folder;
        Quelm::U8ToU16(folder_.string(), folder);
        EXPECT_FALSE(ADP::Initialize({folder}, u"").HasErrors());
    }
    ~WithoutDingbatsResource()
    {
        // Goes back to the build's folder before the temporary one is deleted, so later tests in
        // this process find their resources again. remove_all deletes the symbolic links and
        // leaves their targets alone.
        ADP::UnInitialize();
        Quelm::WString folder;
        Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
        ADP::Initialize({folder}, u"");
        std::filesystem::remove_all(folder_);
    }

private:
    std::filesystem::path folder_;
};

TEST(Fonts, MissingDingbatsResourceFailsOnlyZapfDingbats)
{
    // Declared first and so destroyed last: the document and the cache are gone before the library
    // is restarted.
    WithoutDingbatsResource resources;
    {
        FontDocument doc({
            {3, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"},
            {4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
            {5, "<< /Type /Font /Subtype /TrueType /BaseFont /ZapfDingbats,Bold >>"},
        });
        // Construction is expected to work without the file; the lack shows only when a font that
        // needs it is requested.
        Fonts fonts;
        // One plain name and one with a style suffix under another Subtype, both leading to the
        // missing file.
        for (const std::int64_t number : {3, 5}) {
            try {
                fonts.CacheFont(doc.Font(number));
                ADD_FAILURE() << "font " << number << " built without its resource file";
            } catch (const Quelm::Errors& errors) {
                // The resource error may sit anywhere in the raised list, so the whole list is
                // searched and not just its last entry.
                EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                                        [](const Quelm::Error& e) { return e.Code == "Quelm::externalResourceNotFound"; }))
                    << "font " << number << ": " << errors.back().Code;
            }
        }
        EXPECT_EQ(fonts.GetCachedCount(), 0u);
        // The two failures must leave the cache usable: Helvetica still gets a face, and its "A"
        // is 667 thousandths of the em wide.
        const auto helvetica = fonts.CacheFont(doc.Font(4));
        EXPECT_NE(helvetica->GetGID("A"), 0u);
        EXPECT_NEAR(helvetica->GetWidth("A"), 0.667, 0.002);
        EXPECT_EQ(fonts.GetCachedCount(), 1u);
    }
}

} // namespace
} // namespace Zorvane::Folian::DAL::Helpers
