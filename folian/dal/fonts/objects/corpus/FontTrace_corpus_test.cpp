// The font objects of the corpus's embedded fonts against mutool: every
// glyph that `mutool trace` draws with a simple font, or a Type 0 font
// under Identity-H or Identity-V, must be the glyph of some code of our
// font object with mutool's advance. mutool's advance is the program's own
// (units over the em), ours the dictionary's width in thousandths, which
// producers round: they agree within kAdvanceTolerance. Unicode values are
// counted and reported: mutool fills unmapped codes by rules of its own.
// The oracle (testing/trace_glyphs_oracle.py) writes what mutool draws.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/core/Document.h"
#include "folian/cos/Document.h"
#include "folian/cos/File.h"
#include "folian/cos/Object.h"
#include "folian/dal/fonts/cache/Fonts.h"
#include "folian/dal/fonts/objects/FontType1.h"
#include "folian/dal/fonts/objects/SimpleFont.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "folian/filters/corpus/CorpusFiles.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL::Helpers {
namespace {

namespace fs = std::filesystem;

constexpr double kAdvanceTolerance = 0.001;

const Quelm::WString kSubstitute = u"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Files whose dictionary widths are not their programs' advances: the
// CIDFont's W gives 629 where the CFF program says 1289; W leaves CIDs to
// the DW of 556 where the program says 427 and others.
bool KnownAdvance(const std::string& file)
{
    return file == "pdfjs/text_clip_cff_cid.pdf" || file == "pdfjs/bug911034.pdf";
}

struct Drawn {
    std::u16string text;
    double width = 0;
};

// Per glyph index, what the codes of one font give, and per glyph name for
// the fonts that name their glyphs (a Type 3 font's table is by code:
// mutool's glyph index for it is the code).
struct GlyphTable {
    std::multimap<std::uint32_t, Drawn> byIndex;
    std::multimap<std::string, Drawn> byName;
};

std::u16string FromHex(const std::string& points)
{
    std::u16string text;
    std::stringstream in(points);
    std::string point;
    while (std::getline(in, point, '+')) {
        if (point.empty())
            continue;
        const unsigned long value = std::stoul(point, nullptr, 16);
        if (value > 0xFFFF) {
            text += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(value);
        }
    }
    return text;
}

void Tabulate(BasicFont& font, const std::string& code, bool type3, GlyphTable& table)
{
    try {
        Drawn drawn;
        drawn.width = font.GetWidth(code);
        font.GetU16Code(code, drawn.text);
        table.byIndex.emplace(type3 ? static_cast<unsigned char>(code[0]) : font.GetGID(code), drawn);
    } catch (const Quelm::Errors&) {
        // A code outside the encoding draws nothing in either reader.
        return;
    }
    // Type 1 fonts alone name their glyphs: the others raise for every
    // code, which, for the 65,536 codes of a composite font, was most of
    // this test's time.
    if (!dynamic_cast<FontType1*>(&font))
        return;
    try {
        Drawn drawn;
        drawn.width = font.GetWidth(code);
        font.GetU16Code(code, drawn.text);
        const std::string name = font.GetCharName(code);
        if (!name.empty())
            table.byName.emplace(name, drawn);
    } catch (const Quelm::Errors&) {
        // A code the font does not name.
    }
}

// The embedded fonts of the document by name, with their tables.
std::map<std::string, std::vector<GlyphTable>> EmbeddedFonts(ADP::Document& document, Fonts& fonts,
                                                             bool withType3, long& failures)
{
    std::map<std::string, std::vector<GlyphTable>> result;
    std::vector<COS::ObjID> ids;
    document.GetFileDocument().GetIndirectObjectIDs(ids);
    for (const COS::ObjID& id : ids) {
        ADP::SwapablePtr<ADP::Dictionary_Font> handle;
        try {
            const COS::ObjectPtr object = document.GetFileDocument().GetIndirectObject(id);
            if (!object || !object->IsDictionary())
                continue;
            const COS::ObjectPtr type = object->Entries.Get("Type");
            const COS::ObjectPtr subtype = object->Entries.Get("Subtype");
            if (!type || !type->IsName() || type->Text != "Font" || !subtype || !subtype->IsName() ||
                (subtype->Text == "Type3" && !withType3) || subtype->Text == "CIDFontType0" ||
                subtype->Text == "CIDFontType2")
                continue;
            handle = ADP::SwapablePtr<ADP::Dictionary_Font>(&document, COS::MakeReference(id), true);
            (void)handle->subtype;
        } catch (const Quelm::Errors&) {
            continue;
        }
        try {
            const std::shared_ptr<BasicFont> font = fonts.CacheFont(handle);
            const bool type3 = handle->subtype == ADP::Dictionary_Font::Subtype::Type3;
            if (!font->IsFaceFromEmbedded() && !type3)
                continue;
            GlyphTable table;
            if (std::dynamic_pointer_cast<SimpleFont>(font) || type3) {
                for (int c = 0; c < 256; ++c)
                    Tabulate(*font, std::string(1, static_cast<char>(c)), type3, table);
            } else if (handle->Encoding == "Identity-H" || handle->Encoding == "Identity-V") {
                for (int c = 0; c < 0x10000; ++c)
                    Tabulate(*font, std::string{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)}, false, table);
            } else {
                continue;
            }
            // mutool's name for a Type 3 font without BaseFont (ours
            // gives such a font a default name).
            const std::string name = type3 && handle->BaseFont.empty() ? "Unnamed-T3" : font->GetName();
            result[name].push_back(std::move(table));
        } catch (const Quelm::Errors& errors) {
            ++failures;
            std::cout << "  object " << id.Number << ": " << errors.back().Code << " " << errors.back().Function
                      << "\n";
        }
    }
    return result;
}

// How a run compares: the corpus allows the producers' rounded widths and
// mutool's own Unicode fills; the generated fixtures allow neither.
struct TraceRules {
    double advanceTolerance = kAdvanceTolerance;
    bool strictText = false;
    bool withType3 = false;
};

struct TraceCounts {
    long files = 0, glyphs = 0, glyphMisses = 0, widthMisses = 0, textMisses = 0, textExplainedMisses = 0,
         buildFailures = 0;
    std::vector<std::string> failures;
    // Files none of whose drawn glyphs came from a font we tabulated.
    std::vector<std::string> unmatched;
};

// The rows of the oracle in oracleDir against the font objects of its files
// (index paths relative to root, or absolute).
TraceCounts CompareWithTrace(const fs::path& root, const fs::path& oracleDir, const TraceRules& rules)
{
    TraceCounts counts;
    std::ifstream index(oracleDir / "index.tsv");
    EXPECT_TRUE(index) << "no oracle index in " << oracleDir;
    std::string line;
    while (std::getline(index, line)) {
        const std::size_t tab = line.find('\t');
        const std::string relative = line.substr(0, tab);
        Quelm::WString path;
        Quelm::U8ToU16((root / relative).string(), path);
        std::unique_ptr<ADP::Document> document;
        try {
            document = std::make_unique<ADP::Document>(std::make_shared<IO::File>(path),
                                                       std::make_shared<COS::StandardSecurityHandler>(""), nullptr);
        } catch (const Quelm::Errors& errors) {
            // The document walk reports files the typed layer refuses.
            std::cout << "  " << relative << ": does not open (" << errors.back().Code << ")\n";
            continue;
        }
        ++counts.files;
        Fonts fonts([](const ADP::SwapablePtr<ADP::Dictionary_Font>&, std::string& name, Quelm::WString& file) {
            name = "Liberation Sans";
            file = kSubstitute;
        });
        long built = 0;
        const auto tables = EmbeddedFonts(*document, fonts, rules.withType3, built);
        counts.buildFailures += built;
        std::ifstream rows(oracleDir / (line.substr(tab + 1) + ".tsv"));
        std::string row;
        int shown = 0;
        const long glyphsBefore = counts.glyphs;
        while (std::getline(rows, row)) {
            std::stringstream cells(row);
            std::string font, points, glyph, advance;
            std::getline(cells, font, '\t');
            std::getline(cells, points, '\t');
            std::getline(cells, glyph, '\t');
            std::getline(cells, advance, '\t');
            const auto found = tables.find(font);
            if (found == tables.end())
                continue;
            ++counts.glyphs;
            const bool named = glyph.empty() || !std::all_of(glyph.begin(), glyph.end(), ::isdigit);
            const std::uint32_t gid = named ? 0 : static_cast<std::uint32_t>(std::stoul(glyph));
            const double adv = std::stod(advance);
            const std::u16string text = FromHex(points);
            bool glyphSeen = false, widthSeen = false, textSeen = false, textExplained = false;
            std::vector<const Drawn*> candidates;
            for (const GlyphTable& table : found->second) {
                if (named) {
                    const auto [first, last] = table.byName.equal_range(glyph);
                    for (auto it = first; it != last; ++it)
                        candidates.push_back(&it->second);
                } else {
                    const auto [first, last] = table.byIndex.equal_range(gid);
                    for (auto it = first; it != last; ++it)
                        candidates.push_back(&it->second);
                }
            }
            for (const Drawn* drawn : candidates) {
                glyphSeen = true;
                if (std::fabs(drawn->width - adv) <= rules.advanceTolerance) {
                    widthSeen = true;
                    textSeen = textSeen || drawn->text == text;
                    // mutool writes U+FFFD where it has no text, and only
                    // the first character of a ToUnicode destination of
                    // several (a ligature, a word).
                    const std::u16string& ours = drawn->text;
                    textExplained = textExplained || (!rules.strictText && text == u"\uFFFD") ||
                                    (ours.size() > text.size() && ours.compare(0, text.size(), text) == 0);
                }
            }
            const char* miss = !glyphSeen                    ? "glyph"
                               : !widthSeen                  ? "advance"
                               : !textSeen && !textExplained ? "unicode"
                                                             : nullptr;
            if (miss && std::string(miss) == "advance" && KnownAdvance(relative))
                miss = nullptr;
            if (!glyphSeen)
                ++counts.glyphMisses;
            else if (!widthSeen)
                ++counts.widthMisses;
            else if (!textSeen && textExplained)
                ++counts.textExplainedMisses;
            else if (!textSeen)
                ++counts.textMisses;
            if (miss && ++shown <= 3) {
                std::cout << "  " << relative << ": " << font << " glyph " << glyph << " adv " << advance
                          << " unicode " << points << ": no code with that " << miss << "; ours:";
                for (const Drawn* drawn : candidates) {
                    std::cout << " " << drawn->width << " [";
                    for (char16_t c : drawn->text)
                        std::cout << std::hex << static_cast<unsigned>(c) << std::dec << " ";
                    std::cout << "]";
                }
                std::cout << "\n";
                counts.failures.push_back(relative + ": " + font + " glyph " + glyph + ": no code with that " + miss);
            }
        }
        if (counts.glyphs == glyphsBefore) {
            std::string names;
            for (const auto& [name, list] : tables)
                names += " '" + name + "'";
            counts.unmatched.push_back(relative + " (our fonts:" + names + ")");
        }
    }
    std::cout << "font trace: " << counts.files << " files, " << counts.glyphs << " distinct glyphs of embedded fonts; "
              << counts.glyphMisses << " without our glyph, " << counts.widthMisses << " without the advance, "
              << counts.textMisses << " with another Unicode text, " << counts.textExplainedMisses
              << " where mutool has no text or the first of ours; " << counts.buildFailures << " fonts fail to build"
              << std::endl;
    return counts;
}

TEST(FontTrace, EmbeddedFontsDrawMutoolsGlyphs)
{
    const TraceCounts counts =
        CompareWithTrace(COS::Testing::CorpusDir(), FONT_TRACE_ORACLE_DIR, {});
    EXPECT_EQ(counts.buildFailures, 0);
    for (const std::string& failure : counts.failures)
        ADD_FAILURE() << failure;
}

// The generated files (font_fixture_pdfs.py): cairo's TrueType subsets with
// and without ToUnicode, its CFF subsets (simple and CIDFontType0), its
// CIDFontType2, Ghostscript's Type 3 font. Every glyph mutool draws has our
// glyph, its advance and its text. cairo writes Widths and W truncated to
// whole thousandths (277 for Liberation's 569/2048 = 0.27783), and mutool
// gives the program's advance, so advances agree within that thousandth;
// the CFF and Type 3 fixtures, whose programs count 1000 units per em,
// agree to mutool's single precision.
TEST(FontTrace, GeneratedFixturesDrawMutoolsGlyphs)
{
    const fs::path oracle = FONT_FIXTURE_TRACE_DIR;
    std::ifstream index(oracle / "index.tsv");
    std::string first;
    if (!index || !std::getline(index, first))
        GTEST_SKIP() << "no fixture was made (cairo, pikepdf or Ghostscript missing)";
    TraceRules rules;
    rules.strictText = true;
    rules.withType3 = true;
    const TraceCounts counts = CompareWithTrace("/", oracle, rules);
    EXPECT_GT(counts.glyphs, 0);
    EXPECT_EQ(counts.buildFailures, 0);
    EXPECT_EQ(counts.glyphMisses + counts.widthMisses + counts.textMisses, 0);
    for (const std::string& file : counts.unmatched)
        ADD_FAILURE() << file << ": no glyph of its fonts compared";
    for (const std::string& failure : counts.failures)
        ADD_FAILURE() << failure;
}

} // namespace
} // namespace Zorvane::Folian::DAL::Helpers
