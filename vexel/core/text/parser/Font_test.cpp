/*
 * Checks how installed fonts are listed, matched to a requested name and opened, from the pure
 * text rules up to real files. The early tests build faces from display names with made-up paths,
 * so word splitting, scoring and mapping run without opening a font. The metrics test then lets
 * Font open two Liberation faces. The fixture tests have a Python script write damaged and altered
 * fonts into a scratch folder, and hold the collector's answers against FreeType and fontconfig.
 * They need Python with fontTools, the fontconfig tools and a good number of installed fonts.
 */
#include "vexel/core/text/parser/Font.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "quelm/Files.h"
#include "quelm/FontFaces.h"
#include "quelm/RegistryTree.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/core/text/parser/FontCollector.h"
#include "vexel/core/text/parser/PlainType1.h"
#include "vexel/core/text/testing/TextFiles.h"

namespace Zorvane::Vexel::Text::Parser {
namespace {

using Collector = Font::FontCollector;
using Face = Collector::InstalledFace;
using Vexel::Testing::Frame;
using Vexel::Testing::HasFrames;
using Vexel::Testing::Raised;

// Both files must be installed at these paths. The expected advances below are these faces' own
// numbers, in 2048 units per em.
const Quelm::WString kMono = u"/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
const Quelm::WString kSans = u"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// The path is only stored, so tests of matching can tell faces apart by short made-up paths such
// as /b and /r. A test that builds a Font from the face must give a real file.
Face Named(const std::string& name, const Quelm::WString& path = u"/fonts/x.ttf")
{
    Face face;
    face.name = name;
    face.path = path;
    face.ParseName();
    return face;
}

// Leaves the display name empty, which makes ParseName split the PostScript name instead.
std::vector<std::string> Words(const std::string& postScriptName)
{
    Face face;
    face.postScriptName = postScriptName;
    face.ParseName();
    return face.words;
}

// The splitting rules show in the odd rows. In a run of capitals the last one starts the next
// word, so ABCdef gives AB and Cdef. A closing digit is split off in Wingdings3, but after a
// hyphen the rest stays whole, as in Black12.
TEST(TextParserFontCollector, WordsOfPostScriptNames)
{
    struct Case {
        const char* postScriptName;
        std::vector<std::string> words;
    } cases[] = {
        {"ArialMT", {"Arial", "MT"}},
        {"TimesNewRomanPS-BoldMT", {"Times", "New", "Roman", "PS", "Bold", "MT"}},
        {"Wingdings3", {"Wingdings", "3"}},
        {"LiberationMono", {"Liberation", "Mono"}},
        {"ABCdef", {"AB", "Cdef"}},
        {"Arial-Black12", {"Arial", "Black12"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.postScriptName);
        EXPECT_EQ(Words(c.postScriptName), c.words);
    }
    // With only a PostScript name given, ParseName also writes the display name, as the words
    // joined by single spaces.
    Face face;
    face.postScriptName = "TimesNewRomanPS-BoldMT";
    face.ParseName();
    EXPECT_EQ(face.name, "Times New Roman PS Bold MT");
    // Two spaces in a row must not leave an empty word between them.
    EXPECT_EQ(Named("Courier  New").words, (std::vector<std::string>{"Courier", "New"}));
}

TEST(TextParserFontCollector, ExactMatchesAndScores)
{
    // A given style may be present in the face name or absent from it, but another style word such
    // as Bold refuses the face. With a null style even Regular is one word too many, while MT is
    // still ignored.
    EXPECT_TRUE(Collector::IsExactMatch(Named("Arial"), "Arial", "Regular"));
    EXPECT_TRUE(Collector::IsExactMatch(Named("Arial Regular"), "Arial", "Regular"));
    EXPECT_TRUE(Collector::IsExactMatch(Named("Arial MT"), "Arial", nullptr));
    EXPECT_FALSE(Collector::IsExactMatch(Named("Arial Bold"), "Arial", "Regular"));
    EXPECT_FALSE(Collector::IsExactMatch(Named("Arial Regular"), "Arial", nullptr));

    // The score counts the words that face and request share, and the misses count the face's
    // words that the request lacks. ArialMT against Arial Rounded MT Bold shares Arial and MT for
    // a score of 2, and Rounded and Bold make 2 misses. A refused face has both numbers at zero,
    // so a partial count must not remain in it.
    struct Case {
        const char* name;
        std::string request;
        std::string face;
        int score, misses;
        bool candidate;
    } cases[] = {
        {"both words", "Courier New", "Courier New", 2, 0, true},
        {"one miss", "Courier New", "Courier New Bold", 2, 1, true},
        {"main word absent", "Arial", "Courier New", 0, 0, false},
        {"MS is passed over", "Gothic", "MS Gothic", 1, 0, true},
        {"MS UI is passed over", "Gothic", "MS UI Gothic", 1, 0, true},
        {"MT alone has no main word", "MT", "MT", 0, 0, false},
        {"Italic needs a space before it", "ArialItalic", "Italic Arial", 0, 0, false},
        {"RomanC refused for RomanCondensed", "RomanCondensed", "RomanC", 0, 0, false},
        {"Berlin refused for Berling", "Berling", "Berlin Sans", 0, 0, false},
        {"later words anywhere", "ArialMT", "Arial Rounded MT Bold", 2, 2, true},
        {"empty request", "", "Arial", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Collector::Score s = Collector::ScoreFace(c.request, Named(c.face));
        EXPECT_EQ(s.score, c.score);
        EXPECT_EQ(s.misses, c.misses);
        EXPECT_EQ(s.candidate, c.candidate);
    }
}

TEST(TextParserFontCollector, BestFaces)
{
    std::string family;
    Quelm::WString path;
    // The right face stands second on purpose, so taking the first match would fail. All three
    // score 2 for Courier New, with 1, 0 and 2 misses in list order.
    const std::vector<Face> courier = {Named("Courier New Bold", u"/b"), Named("Courier New", u"/r"),
                                       Named("Courier New Bold Italic", u"/bi")};
    ASSERT_TRUE(Collector::FindBestFace(courier, "Courier New", family, path));
    EXPECT_EQ(family, "Courier New");
    EXPECT_EQ(path, u"/r");

    // Being a candidate is not enough to be chosen: this same pair scores 1 with no misses in the
    // table above, and the search still gives no answer.
    EXPECT_FALSE(Collector::FindBestFace({Named("MS Gothic")}, "Gothic", family, path));
    // Equal scores: fewer misses wins, unless it is a Stout the request does
    // not ask for.
    ASSERT_TRUE(Collector::FindBestFace({Named("Goudy Heavy Bold Face", u"/1"), Named("Goudy Stout Bold", u"/2")},
                                        "Goudy Bold", family, path));
    // Both faces share Goudy and Bold with the request. The first misses on Heavy and Face, the
    // second only on Stout, yet the first wins because of that word.
    EXPECT_EQ(path, u"/1");
    ASSERT_TRUE(Collector::FindBestFace({Named("Goudy Heavy Bold Face", u"/1"), Named("Goudy Light Bold", u"/2")},
                                        "Goudy Bold", family, path));
    // The same contest with Light in place of Stout: now 1 miss beats 2 and the second face wins.
    EXPECT_EQ(path, u"/2");
    // Score 1 with more than one miss and the word "Old" is no answer.
    EXPECT_FALSE(Collector::FindBestFace({Named("Goudy Old Style")}, "Goudy", family, path));
    // Both faces contain Arial, and the extra word Bold is a miss for the second, so the plain
    // face is taken.
    ASSERT_TRUE(Collector::FindBestFace({Named("Arial", u"/a"), Named("Arial Bold", u"/b")}, "ArialMT", family, path));
    EXPECT_EQ(path, u"/a");
}

TEST(TextParserFont, MappingOfRequests)
{
    // Each face answers only the request that names it exactly.
    const Collector collector({Named("Times New Roman Bold", u"/tb"), Named("Courier New Bold Italic", u"/cbi"),
                               Named("Wingdings 3", u"/w3"), Named("Wingdings", u"/w"),
                               Named("Arial Narrow Bold", u"/anb"), Named("Arial", u"/a"),
                               Named("Arial Italic", u"/ai"), Named("Symbol", u"/s")});
    // The rows cover the rewriting of names before the lookup: Oblique finds Italic, Condensed
    // finds Narrow, and the ABCDEF+ subset tag is dropped. The rest cover the fallback. An unknown
    // family goes to Arial and keeps its italic, but the bold request ends at plain Arial because
    // the list has no Arial Bold. Adding a face to the collector can therefore change several
    // rows.
    struct Case {
        const char* request;
        Quelm::WString path;
    } cases[] = {
        {"Times-Bold", u"/tb"},
        {"Courier-BoldOblique", u"/cbi"},
        {"Wingdings3", u"/w3"},
        {"Wingdings.3", u"/w3"},
        {"Wingdings-Regular", u"/w"},
        {"Arial Condensed Bold", u"/anb"},
        {"Arial Narrow", u"/a"},
        {"ABCDEF+Symbol", u"/s"},
        {"SymbolMT", u"/s"},
        {"Frobnitz Sans Italic", u"/ai"},
        {"Frobnitz Sans", u"/a"},
        {"Frobnitz Sans Bold", u"/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // Declared inside the loop so that a path left by the previous row cannot satisfy this
        // one.
        std::string family;
        Quelm::WString path;
        Font::GetFontMapping(collector, c.request, family, path);
        EXPECT_EQ(path, c.path);
    }
    // Without standard faces the first face answers; without faces none.
    std::string family;
    Quelm::WString path;
    // Neither name resembles the request. Zeta comes first in the list but last in the alphabet,
    // so the result shows that list order decides.
    Font::GetFontMapping(Collector({Named("Zeta", u"/z"), Named("Eta", u"/e")}), "Frobnitz", family, path);
    EXPECT_EQ(path, u"/z");
    EXPECT_EQ(family, "Zeta");
    // The path still holds /z from the call before, so finding it empty shows that the mapping
    // clears its output. The vector type is spelled out because bare braces could also mean a
    // default-built Collector.
    Font::GetFontMapping(Collector(std::vector<Face>{}), "Frobnitz", family, path);
    EXPECT_TRUE(path.empty());
}

TEST(TextParserFont, MetricsOfTheChosenFace)
{
    const auto collector = std::make_shared<const Collector>(std::vector<Face>{Named("Courier New", kMono)});
    const Font font("Courier New", 10, collector);
    EXPECT_EQ(font.GetFamily(), "Courier New");
    // Advances are in ems and do not grow with the font size of 10: 1229 / 2048 is about 0.6, not
    // 6. Dividing by a power of two is exact in a double, so plain equality holds.
    EXPECT_EQ(font.GetCharAdvance(u'a'), 1229.0 / 2048);
    // No glyph: the face's maximum advance.
    EXPECT_EQ(font.GetCharAdvance(0xE000), 1229.0 / 2048);
    const Box box = font.GetBoundingBox();
    EXPECT_LT(box.y1, 0);
    EXPECT_GT(box.y2, 0.7);

    // In a monospaced face a glyph's advance and the maximum look alike. This proportional face
    // tells them apart, with i at about 0.22 em and W at about 0.94.
    const auto sans = std::make_shared<const Collector>(std::vector<Face>{Named("Arial", kSans)});
    const Font arial("Arial", 10, sans);
    EXPECT_EQ(arial.GetCharAdvance(u'i'), 455.0 / 2048);
    EXPECT_EQ(arial.GetCharAdvance(u'W'), 1933.0 / 2048);

    constexpr const char* kName = "Zorvane::Vexel::Text::Parser::Font::Font";
    EXPECT_TRUE(HasFrames(Raised([&] { Font("", 10, collector); }), {Frame{"Vexel::wrongParam", kName}}));
    EXPECT_TRUE(HasFrames(Raised([&] { Font("Courier New", -1, collector); }), {Frame{"Vexel::wrongParam", kName}}));
    // The arguments are valid this time, so having no face to choose must be reported as unknown
    // and not as wrongParam.
    const auto none = std::make_shared<const Collector>(std::vector<Face>{});
    EXPECT_TRUE(HasFrames(Raised([&] { Font("Courier New", 10, none); }), {Frame{"Vexel::unknown", kName}}));
}

// Fonts made at test time from Liberation Mono: one without a Unicode
// character map, one cut short.
class TextParserFontFiles : public ::testing::Test {
protected:
    // Runs anew before each test of the fixture. A fatal failure here keeps the test body from
    // running on files that were not made.
    void SetUp() override
    {
        ASSERT_TRUE(folder_.Valid());
        // The cuts give cut0 to cut3 for each of the four endings: 4 bytes, 300 bytes, half, and
        // all but the last byte. In crypt the running key always follows the encrypted byte, which
        // is the input when decrypting and the output when encrypting. Bytes forced through lead
        // therefore garble only their own positions, and what follows still decrypts. The edits
        // search for the exact text of the installed NimbusRoman-Regular, such as its glyph count
        // of 855, so they are tied to that file.
        const std::string script =
            "from fontTools.ttLib import TTFont\n"
            "f = TTFont('/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf')\n"
            "f['cmap'].tables = [t for t in f['cmap'].tables if not t.isUnicode()]\n"
            // Without glyph names FreeType cannot make a Unicode map up.
            "f['post'].formatType = 3.0\n"
            "f.save('" + folder_.Path("nounicode.ttf") + "')\n"
            "data = open('/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf', 'rb').read()\n"
            "open('" + folder_.Path("broken.ttf") + "', 'wb').write(data[:300])\n"
            // Installed files cut short in every format the collector takes.
            "import subprocess\n"
            "files = subprocess.run(['fc-list', '--format', '%{file}\\n'], capture_output=True, text=True,\n"
            "                       check=True).stdout.split()\n"
            "for ext in ('ttf', 'otf', 'pfb', 't1'):\n"
            "    data = open(sorted(f for f in files if f.endswith('.' + ext))[0], 'rb').read()\n"
            "    for n, cut in enumerate((4, 300, len(data) // 2, len(data) - 1)):\n"
            "        open('" + folder_.Path("cut") + "%d.%s' % (n, ext), 'wb').write(data[:cut])\n"
            "open('" + folder_.Path("empty.ttf") + "', 'wb').close()\n"
            // Type 1 fonts changed inside their encrypted part, each read
            // by FreeType and by the collector's own Type 1 reader.
            "def crypt(data, decrypt, lead=b''):\n"
            "    r, out = 55665, bytearray()\n"
            "    for i, b in enumerate(data):\n"
            "        c = lead[i] if i < len(lead) else b ^ (r >> 8)\n"
            "        out.append(c)\n"
            "        r = (((b if decrypt else c) + r) * 52845 + 22719) & 0xFFFF\n"
            "    return bytes(out)\n"
            "import re\n"
            "t1 = open(sorted(f for f in files if f.endswith('NimbusRoman-Regular.t1'))[0], 'rb').read()\n"
            "at = t1.index(b'eexec') + 6\n"
            "clear, plain = t1[:at], crypt(t1[at:], True)\n"
            "glyphs = plain.index(b'/CharStrings')\n"
            "variants = {\n"
            // No glyph name FreeType maps: no Unicode map, refused.
            "    'unnamed': (clear, plain[:glyphs] + re.sub(rb'\\n/([^ /]+) (\\d+) RD ', rb'\\n/zz\\1q \\2 RD ',\n"
            "                                             plain[glyphs:])),\n"
            // A name set in the private part wins over the clear one.
            "    'renamed': (clear, plain.replace(b'/BlueScale', b'/FontName /Renamed def /BlueScale', 1)),\n"
            "    'matrix': (clear.replace(b'[0.001 0.0 0.0 0.001 0.0 0.0]', b'[0.002 0 0 0.002 0 0]'), plain),\n"
            "    'more': (clear, plain.replace(b'/CharStrings 855', b'/CharStrings 856', 1)),\n"
            "    'fewer': (clear, plain.replace(b'/CharStrings 855', b'/CharStrings 854', 1)),\n"
            "    'longer': (clear, plain.replace(b'/A 116 RD', b'/A 99116 RD', 1)),\n"
            "    'glyphcut': (clear, plain[:glyphs + len(plain[glyphs:]) // 2]),\n"
            "    'trailer': (clear, plain[:len(plain) - 300]),\n"
            "}\n"
            "for name, (c, p) in variants.items():\n"
            "    open('" + folder_.Path("type1-") + "%s.t1' % name, 'wb').write(c + crypt(p, False))\n"
            // Binary whose first bytes read as hexadecimal digits: FreeType
            // takes the part for hexadecimal.
            "open('" + folder_.Path("type1-hexlike.t1") + "', 'wb').write(clear + crypt(plain, False, b'ABCD'))\n";
        Testing::WriteBytes(folder_.Path("make.py"), script);
        // Python exits with an error when an import, a file ending or a searched index is missing,
        // and that stops the test here.
        ASSERT_EQ(std::system((std::string(PLOTMERE_PYTHON) + " " + folder_.Path("make.py")).c_str()), 0);
    }
    Quelm::Testing::ScratchFolder folder_;
};

TEST_F(TextParserFontFiles, UnusableFacesAndNames)
{
    // The collector over a registry of these, beside good and odd values.
    auto tree = std::make_shared<Quelm::RegistryTree>();
    // Has to be the key the collector reads, spelled the same way.
    const Quelm::WString key = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
    const auto add = [&](const Quelm::WString& name, const Quelm::WString& data) {
        tree->AddValue(Quelm::HKEY_LOCAL_MACHINE, key, Quelm::RegistryValue::Text(name, data));
    };
    // Only three of these values may survive. The Cyrillic name points to the same good file as
    // Arial, so it is the name that rules it out. A kind in brackets is cut off only at the end of
    // a name, which is why the last value keeps its whole text.
    add(u"Courier New (TrueType)", kMono);
    add(u"No Unicode (TrueType)", folder_.Wide("nounicode.ttf"));
    add(u"Broken (TrueType)", folder_.Wide("broken.ttf"));
    add(u"\u0428\u0440\u0438\u0444\u0442 (TrueType)", kSans);
    add(u"Relative (TrueType)", u"fonts/LiberationSans-Regular.ttf");
    add(u"Collection (TrueType)", u"/usr/share/fonts/x.ttc");
    add(u"Missing (TrueType)", u"/nowhere/x.ttf");
    add(u"Arial (OpenType)", kSans);
    add(u"Arial Kind (TrueType) Extra", kSans);
    std::vector<Face> faces;
    {
        // The tree has to be in place while the collector is built, since the list is read then. A
        // collector of its own is used because GetInstance keeps one list for the whole process.
        // The faces are copied out before the block ends.
        Quelm::ScopedRegistryTree scope(tree);
        const Collector collector;
        faces = collector.GetFaces();
    }
    std::vector<std::string> names;
    for (const Face& face : faces)
        names.push_back(face.name);
    // The order is checked too: faces come in the order their values were added.
    EXPECT_EQ(names, (std::vector<std::string>{"Courier New", "Arial", "Arial Kind (TrueType) Extra"}));
    ASSERT_FALSE(faces.empty());
    // The PostScript name comes out of the file, not from the value name, which says Courier New
    // here.
    EXPECT_EQ(faces[0].postScriptName, "LiberationMono");
    EXPECT_EQ(faces[0].path, kMono);

    // As the document's font they fail.
    const auto noUnicode =
        std::make_shared<const Collector>(std::vector<Face>{Named("Courier New", folder_.Wide("nounicode.ttf"))});
    // A collector over given faces does not open them, so the unusable file gets as far as the
    // Font constructor. A readable face without a Unicode map is an inconsistency, while a file
    // FreeType cannot open is unknown.
    EXPECT_TRUE(HasFrames(Raised([&] { Font("Courier New", 10, noUnicode); }),
                          {Frame{"Vexel::inconsistency", "Zorvane::Vexel::Text::Parser::Font::Font"}}));
    const auto broken =
        std::make_shared<const Collector>(std::vector<Face>{Named("Courier New", folder_.Wide("broken.ttf"))});
    EXPECT_TRUE(HasFrames(Raised([&] { Font("Courier New", 10, broken); }),
                          {Frame{"Vexel::unknown", "Zorvane::Vexel::Text::Parser::Font::Font"}}));
    EXPECT_TRUE(HasFrames(
        Raised([] { Collector::TryToSetUnicodeCharMap(nullptr); }),
        {Frame{"Vexel::wrongParam", "Zorvane::Vexel::Text::Parser::Font::FontCollector::TryToSetUnicodeCharMap"}}));
}

// The collector reads a face through its own stream: the answers must be
// those of FreeType's own by-path open, for every installed font file and
// for files cut short.
TEST_F(TextParserFontFiles, FacesReadAsFreeTypeReadsThem)
{
    std::vector<std::string> paths;
    // A file can be listed once for each face in it, and sort -u leaves one line per path.
    FILE* pipe = ::popen("fc-list --format '%{file}\\n' | sort -u", "r");
    ASSERT_NE(pipe, nullptr);
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string path(line);
        // Cuts the newline. For a line holding nothing else the search gives npos, and npos + 1
        // wraps to 0, which empties the string.
        path.erase(path.find_last_not_of('\n') + 1);
        if (Quelm::IsFontFile(Quelm::WString(path.begin(), path.end())))
            paths.push_back(path);
    }
    // A shell pipe reports the status of its last command, here sort. A failing fc-list shows in
    // the number of paths instead.
    ASSERT_EQ(::pclose(pipe), 0);
    ASSERT_GE(paths.size(), 20u);
    for (const char* ext : {"ttf", "otf", "pfb", "t1"})
        for (int n = 0; n < 4; ++n)
            paths.push_back(folder_.Path("cut" + std::to_string(n) + "." + ext));
    for (const char* name : {"unnamed", "renamed", "matrix", "more", "fewer", "longer", "glyphcut", "trailer", "hexlike"})
        paths.push_back(folder_.Path(std::string("type1-") + name + ".t1"));
    for (const char* name : {"nounicode.ttf", "broken.ttf", "empty.ttf", "missing.ttf", ""})
        paths.push_back(folder_.Path(name)); // the last is the folder

    // A library of the test's own, so that the expected answers do not pass through the collector.
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    const auto collector = Collector::GetInstance();
    // The share of plain to type1 is checked at the end as at least six in ten. The made files add
    // 17 Type 1 paths, so with 66 of 70 installed ones answered the sum is at least 660 against 87
    // * 6 = 522.
    int usable = 0, refused = 0, type1 = 0, plain = 0;
    std::map<std::string, std::string> ownNames; // installed Type 1 files the reader answered
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        if (path.ends_with(".pfb") || path.ends_with(".t1")) {
            ++type1;
            std::ifstream in(path, std::ios::binary);
            // The extra brackets around the first iterator keep this from being parsed as a
            // function declaration.
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Called directly because ReadFaceFile gives the same answer whichever reader was
            // used. No value means the file is left to FreeType, not that it is refused.
            const std::optional<std::string> name = ReadPlainType1Name(bytes);
            plain += name.has_value();
            // The path is later put between single quotes in a shell command, so one containing a
            // quote is left out. The folder test keeps the made files away from the comparison
            // with fontconfig.
            if (name && path.find('\'') == std::string::npos && path.rfind("/usr/", 0) == 0)
                ownNames[path] = *name;
        }
        // Stays false when FreeType cannot open the file, which is the expected answer for such a
        // file.
        bool expected = false;
        std::string postScriptName;
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
            expected = Collector::TryToSetUnicodeCharMap(face) && face->units_per_EM != 0;
            // The name may be null and belongs to the face, so it is copied before the face is
            // released.
            if (const char* name = FT_Get_Postscript_Name(face))
                postScriptName = name;
            FT_Done_Face(face);
        }
        Face read;
        ASSERT_EQ(collector->ReadFaceFile(read, Quelm::WString(path.begin(), path.end())), expected);
        if (expected) {
            EXPECT_EQ(read.postScriptName, postScriptName);
            ++usable;
        } else {
            ++refused;
        }
    }
    // The built list's records, face by face: each names a file FreeType
    // reads, under FreeType's PostScript name.
    std::size_t type1Records = 0;
    for (const Face& record : collector->GetFaces()) {
        std::string path;
        // Records hold wide paths, while FreeType takes the system's narrow form.
        ASSERT_TRUE(Quelm::TryToSystemPath(record.path, path));
        SCOPED_TRACE(path);
        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
        EXPECT_TRUE(Collector::TryToSetUnicodeCharMap(face) && face->units_per_EM != 0);
        const char* name = FT_Get_Postscript_Name(face);
        // A face without a PostScript name must be recorded with an empty one.
        EXPECT_EQ(record.postScriptName, name ? name : "");
        type1Records += path.ends_with(".pfb") || path.ends_with(".t1");
        FT_Done_Face(face);
    }
    EXPECT_GE(collector->GetFaces().size(), 20u);
    EXPECT_GE(type1Records, 10u);
    // Comes after the last use of a face, since closing the library also ends the faces opened
    // with it.
    FT_Done_FreeType(library);
    // Both answers were met: the installed files read, the cut ones mostly not.
    EXPECT_GE(usable, 20);
    EXPECT_GE(refused, 10);
    // Most Type 1 files were answered by the collector's own reader, not
    // by FreeType behind it (66 of the 70 installed on Debian 12).
    EXPECT_GE(plain * 10, type1 * 6) << plain << " of " << type1;

    // And their names are those fontconfig's scan reads.
    std::string command = "fc-scan --format '%{file}\\t%{postscriptname}\\n'";
    // One fc-scan call takes all the files, which is why each row must carry its path in front of
    // the name.
    for (const auto& [path, name] : ownNames)
        command += " '" + path + "'";
    FILE* scan = ::popen(command.c_str(), "r");
    ASSERT_NE(scan, nullptr);
    std::size_t compared = 0;
    while (std::fgets(line, sizeof line, scan)) {
        std::string row(line);
        row.erase(row.find_last_not_of('\n') + 1);
        // The tab divides path from name. A row without one, or with a path that was not asked
        // for, is passed over.
        const std::size_t tab = row.find('\t');
        const auto own = tab == std::string::npos ? ownNames.end() : ownNames.find(row.substr(0, tab));
        if (own == ownNames.end())
            continue;
        EXPECT_EQ(own->second, row.substr(tab + 1)) << own->first;
        ++compared;
    }
    ASSERT_EQ(::pclose(scan), 0);
    // Shows that no requested file went without a row, which the loop alone would not notice. The
    // floor after it keeps two empty sets from counting as agreement.
    EXPECT_EQ(compared, ownNames.size());
    EXPECT_GE(compared, 20u);

    // A pipe is no font file; FreeType's open would wait for a writer.
    const std::string fifo = folder_.Path("pipe.ttf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Face read;
    // The name ends in .ttf, so only the kind of file can rule it out. If the check were lost,
    // this call would hang instead of failing.
    EXPECT_FALSE(collector->ReadFaceFile(read, Quelm::WString(fifo.begin(), fifo.end())));
}

} // namespace
} // namespace Zorvane::Vexel::Text::Parser
