// The text of the Type 0 fonts of the corpus's CJK files, decoded through
// the CMap engine, against pdftotext's text of the same page, as multisets
// of characters (white space left out: the two place it differently). The
// fixture cmaps_cjk_oracle lists the strings each page shows with a Type 0
// font (cjk_text_oracle.py); on a page that also shows text in other fonts,
// the Type 0 text must be part of pdftotext's.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/fonts/Dictionary_Font.h"
#include "folian/adp/core/Document.h"
#include "folian/cos/File.h"
#include "folian/cos/Object.h"
#include "folian/dal/cmaps/CMaps.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL::Helpers {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
        fields.push_back(field);
    return fields;
}

std::string Unhex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// White space of either side. Adobe-GB1-UCS2 gives the proportional space
// of GBK-EUC-H (code <20>, CID 7716) as U+2002, the destination stored in
// the CMap, which the engine returns unchanged; pdftotext writes every such
// space as U+0020.
bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t' || c == u'\f' || c == 0 || (c >= 0x2000 && c <= 0x200A);
}

// The font's maps, as the composite font uses them.
struct FontMaps {
    std::shared_ptr<EncodingCMap> encoding;
    std::shared_ptr<ToUnicodeCMap> toUnicode;
    std::shared_ptr<CIDToUnicodeCMap> cidToUnicode;
    std::string failure;
};

// The text of a shown string: the code length from the encoding CMap, the
// text from the ToUnicode CMap, else through the CID; a code without text
// adds nothing (pdftotext writes nothing usable for it either).
std::u16string Decode(const FontMaps& maps, const std::string& bytes)
{
    std::u16string text;
    for (std::size_t position = 0; position < bytes.size();) {
        const std::string_view rest(bytes.data() + position, bytes.size() - position);
        std::size_t length = 0;
        std::uint32_t cid = 0;
        bool haveCID = true;
        try {
            maps.encoding->CharCode2CID(rest, length, cid);
        } catch (const Quelm::Errors&) {
            haveCID = false;
        }
        if (length == 0)
            length = 1;
        std::u16string unicode;
        bool done = false;
        if (maps.toUnicode) {
            try {
                std::size_t used = 0;
                maps.toUnicode->CharCode2Unicode(rest.substr(0, length), used, unicode);
                done = true;
            } catch (const Quelm::Errors&) {
            }
        }
        if (!done && haveCID && maps.cidToUnicode) {
            try {
                maps.cidToUnicode->CID2Unicode(cid, unicode);
            } catch (const Quelm::Errors&) {
                unicode.clear();
            }
        }
        text += unicode;
        position += length;
    }
    return text;
}

std::map<char16_t, int> Multiset(const std::u16string& text)
{
    std::map<char16_t, int> counts;
    for (char16_t c : text)
        if (!IsSpace(c))
            ++counts[c];
    return counts;
}

std::string Show(char16_t c)
{
    std::string utf8;
    Quelm::U16ToU8(std::u16string(1, c), utf8);
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    return std::string(code) + " '" + utf8 + "'";
}

TEST(CJKCorpusText, Type0TextMatchesPdftotext)
{
    const fs::path oracle(CMAPS_CJK_ORACLE_DIR);
    std::ifstream index(oracle / "index.tsv");
    ASSERT_TRUE(index) << "run the fixture cmaps_cjk_oracle first";
    int files = 0, comparedPages = 0;
    long characters = 0;
    int n = 0;
    for (std::string line; std::getline(index, line); ++n) {
        const std::vector<std::string> entry = Fields(line);
        // A file whose pages pikepdf cannot list shows nothing to compare.
        if (entry.size() < 2 || entry[1] == "0")
            continue;
        SCOPED_TRACE(entry[0]);
        ++files;
        const char* corpus = std::getenv("PLOTMERE_CORPUS_DIR");
        const fs::path path =
            (corpus && *corpus ? fs::path(corpus) : fs::path(PLOTMERE_SOURCE_DIR) / ".." / "shared" / "corpus") /
            entry[0];
        Quelm::WString widePath;
        Quelm::U8ToU16(path.string(), widePath);
        std::unique_ptr<ADP::Document> document;
        try {
            document = std::make_unique<ADP::Document>(std::make_shared<IO::File>(widePath),
                                                       std::make_shared<COS::StandardSecurityHandler>(""), nullptr);
        } catch (const Quelm::Errors& e) {
            ADD_FAILURE() << "does not open: " << e.back().Code;
            continue;
        }
        CMaps cmaps;
        std::map<std::pair<std::int64_t, int>, FontMaps> fonts;
        std::map<int, std::u16string> decoded;
        std::map<int, bool> mixed;
        std::ifstream strings(oracle / (std::to_string(n) + ".tsv"));
        for (std::string row; std::getline(strings, row);) {
            const std::vector<std::string> f = Fields(row);
            if (f.size() == 3 && f[0] == "page") {
                mixed[std::stoi(f[1])] = f[2] == "1";
                decoded[std::stoi(f[1])];
                continue;
            }
            if (f.size() != 5 || f[0] != "s")
                continue;
            const auto key = std::make_pair(std::stoll(f[2]), std::stoi(f[3]));
            auto it = fonts.find(key);
            if (it == fonts.end()) {
                FontMaps maps;
                try {
                    ADP::SwapablePtr<ADP::Dictionary_Font> font(
                        document.get(), COS::MakeReference(COS::ObjID(key.first, static_cast<std::uint16_t>(key.second))),
                        true);
                    maps.toUnicode = cmaps.CreateToUnicodeCMaps(font);
                    maps.encoding = cmaps.CreateEncodingCMaps(font);
                    maps.cidToUnicode = cmaps.CreateCIDToUnicodeCMaps(font, maps.encoding);
                } catch (const Quelm::Errors& e) {
                    maps.failure = e.back().Code + " " + e.back().Function;
                }
                it = fonts.emplace(key, maps).first;
            }
            ASSERT_TRUE(it->second.failure.empty()) << "font " << key.first << ": " << it->second.failure;
            decoded[std::stoi(f[1])] += Decode(it->second, Unhex(f[4]));
        }
        for (const auto& [page, ours] : decoded) {
            SCOPED_TRACE("page " + std::to_string(page));
            std::ifstream in(oracle / (std::to_string(n) + "." + std::to_string(page) + ".txt"), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            Quelm::WString theirs;
            Quelm::U8ToU16(text.str(), theirs);
            const std::map<char16_t, int> a = Multiset(ours), b = Multiset(theirs);
            ++comparedPages;
            for (const auto& [c, count] : a) {
                characters += count;
                const auto found = b.find(c);
                const int other = found == b.end() ? 0 : found->second;
                if (mixed[page] ? count > other : count != other)
                    ADD_FAILURE() << Show(c) << ": decoded " << count << " times, pdftotext " << other;
            }
            if (!mixed[page]) {
                for (const auto& [c, count] : b)
                    if (!a.count(c))
                        ADD_FAILURE() << Show(c) << ": pdftotext " << count << " times, not decoded";
            }
        }
    }
    std::cout << "CJK text: " << files << " files, " << comparedPages << " pages, " << characters
              << " characters of Type 0 fonts\n";
    EXPECT_GT(characters, 0);
}

} // namespace
} // namespace Zorvane::Folian::DAL::Helpers
