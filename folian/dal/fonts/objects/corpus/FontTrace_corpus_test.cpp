// The font objects of the corpus's embedded fonts against mutool: every
// glyph that `mutool trace` draws with a simple font, or a Type 0 font
// under Identity-H or Identity-V, must be the glyph of some code of our
// font object with mutool's advance. mutool's advance is the program's own
// (units over the em), ours the dictionary's width in thousandths, which
// producers round: they agree within kAdvanceTolerance. Unicode values are
// counted and reported: mutool fills unmapped codes by rules of its own.
// The oracle (testing/trace_glyphs_oracle.py) writes what mutool draws.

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
#include "folian/adp/core/Module.h"
#include "folian/cos/Document.h"
#include "folian/cos/File.h"
#include "folian/cos/Object.h"
#include "folian/dal/fonts/cache/Fonts.h"
#include "folian/dal/fonts/objects/SimpleFont.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL::Helpers {
namespace {

namespace fs = std::filesystem;

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Quelm::WString folder;
        Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
        ASSERT_FALSE(ADP::Initialize({folder}, u"").HasErrors());
    }
    void TearDown() override { ADP::UnInitialize(); }
};

const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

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

// Per glyph index, what the codes of one font give.
using GlyphTable = std::multimap<std::uint32_t, Drawn>;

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

void Tabulate(BasicFont& font, const std::string& code, GlyphTable& table)
{
    try {
        Drawn drawn;
        drawn.width = font.GetWidth(code);
        font.GetU16Code(code, drawn.text);
        table.emplace(font.GetGID(code), drawn);
    } catch (const Quelm::Errors&) {
        // A code outside the encoding draws nothing in either reader.
    }
}

// The embedded fonts of the document by name, with their tables.
std::map<std::string, std::vector<GlyphTable>> EmbeddedFonts(ADP::Document& document, Fonts& fonts,
                                                             long& failures)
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
                subtype->Text == "Type3" || subtype->Text == "CIDFontType0" || subtype->Text == "CIDFontType2")
                continue;
            handle = ADP::SwapablePtr<ADP::Dictionary_Font>(&document, COS::MakeReference(id), true);
            (void)handle->subtype;
        } catch (const Quelm::Errors&) {
            continue;
        }
        try {
            const std::shared_ptr<BasicFont> font = fonts.CacheFont(handle);
            if (!font->IsFaceFromEmbedded())
                continue;
            GlyphTable table;
            if (std::dynamic_pointer_cast<SimpleFont>(font)) {
                for (int c = 0; c < 256; ++c)
                    Tabulate(*font, std::string(1, static_cast<char>(c)), table);
            } else if (handle->Encoding == "Identity-H" || handle->Encoding == "Identity-V") {
                for (int c = 0; c < 0x10000; ++c)
                    Tabulate(*font, std::string{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)}, table);
            } else {
                continue;
            }
            result[font->GetName()].push_back(std::move(table));
        } catch (const Quelm::Errors& errors) {
            ++failures;
            std::cout << "  object " << id.Number << ": " << errors.back().Code << " " << errors.back().Function
                      << "\n";
        }
    }
    return result;
}

TEST(FontTrace, EmbeddedFontsDrawMutoolsGlyphs)
{
    const fs::path corpus = fs::path(PLOTMERE_SOURCE_DIR) / ".." / "shared" / "corpus";
    std::ifstream index(fs::path(FONT_TRACE_ORACLE_DIR) / "index.tsv");
    ASSERT_TRUE(index) << "no oracle index";
    long files = 0, glyphs = 0, glyphMisses = 0, widthMisses = 0, textMisses = 0, textExplainedMisses = 0,
         buildFailures = 0;
    std::vector<std::string> failures;
    std::string line;
    while (std::getline(index, line)) {
        const std::size_t tab = line.find('\t');
        const std::string relative = line.substr(0, tab);
        Quelm::WString path;
        Quelm::U8ToU16((corpus / relative).string(), path);
        std::unique_ptr<ADP::Document> document;
        try {
            document = std::make_unique<ADP::Document>(std::make_shared<IO::File>(path),
                                                       std::make_shared<COS::StandardSecurityHandler>(""), nullptr);
        } catch (const Quelm::Errors& errors) {
            // The document walk reports files the typed layer refuses.
            std::cout << "  " << relative << ": does not open (" << errors.back().Code << ")\n";
            continue;
        }
        ++files;
        Fonts fonts([](const ADP::SwapablePtr<ADP::Dictionary_Font>&, std::string& name, Quelm::WString& file) {
            name = "Liberation Sans";
            file = kSubstitute;
        });
        long built = 0;
        const auto tables = EmbeddedFonts(*document, fonts, built);
        buildFailures += built;
        std::ifstream rows(fs::path(FONT_TRACE_ORACLE_DIR) / (line.substr(tab + 1) + ".tsv"));
        std::string row;
        int shown = 0;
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
            ++glyphs;
            const std::uint32_t gid = static_cast<std::uint32_t>(std::stoul(glyph));
            const double adv = std::stod(advance);
            const std::u16string text = FromHex(points);
            bool glyphSeen = false, widthSeen = false, textSeen = false, textExplained = false;
            for (const GlyphTable& table : found->second) {
                const auto [first, last] = table.equal_range(gid);
                for (auto it = first; it != last; ++it) {
                    glyphSeen = true;
                    if (std::fabs(it->second.width - adv) <= kAdvanceTolerance) {
                        widthSeen = true;
                        textSeen = textSeen || it->second.text == text;
                        // mutool writes U+FFFD where it has no text, and
                        // only the first character of a ToUnicode
                        // destination of several (a ligature, a word).
                        const std::u16string& ours = it->second.text;
                        textExplained = textExplained || text == u"\uFFFD" ||
                                        (ours.size() > text.size() && ours.compare(0, text.size(), text) == 0);
                    }
                }
            }
            const char* miss = !glyphSeen                    ? "glyph"
                               : !widthSeen                  ? "advance"
                               : !textSeen && !textExplained ? "unicode"
                                                             : nullptr;
            if (miss && std::string(miss) == "advance" && KnownAdvance(relative))
                miss = nullptr;
            if (!glyphSeen)
                ++glyphMisses;
            else if (!widthSeen)
                ++widthMisses;
            else if (!textSeen && textExplained)
                ++textExplainedMisses;
            else if (!textSeen)
                ++textMisses;
            if (miss && ++shown <= 3) {
                std::cout << "  " << relative << ": " << font << " glyph " << glyph << " adv " << advance
                          << " unicode " << points << ": no code with that " << miss << "; ours:";
                for (const GlyphTable& table : found->second) {
                    const auto [first, last] = table.equal_range(gid);
                    for (auto it = first; it != last; ++it) {
                        std::cout << " " << it->second.width << " [";
                        for (char16_t c : it->second.text)
                            std::cout << std::hex << static_cast<unsigned>(c) << std::dec << " ";
                        std::cout << "]";
                    }
                }
                std::cout << "\n";
            }
            if (miss && shown <= 3)
                failures.push_back(relative + ": " + font + " glyph " + glyph + ": no code with that " + miss);
        }
    }
    std::cout << "font trace: " << files << " files, " << glyphs << " distinct glyphs of embedded fonts; "
              << glyphMisses << " without our glyph, " << widthMisses << " without the advance, " << textMisses
              << " with another Unicode text, " << textExplainedMisses
              << " where mutool has no text or the first of ours; " << buildFailures << " fonts fail to build"
              << std::endl;
    EXPECT_EQ(buildFailures, 0);
    for (const std::string& failure : failures)
        ADD_FAILURE() << failure;
}

} // namespace
} // namespace Zorvane::Folian::DAL::Helpers
