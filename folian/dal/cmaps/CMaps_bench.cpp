// Codes decoded per second through the CMap engine, run by hand:
//
//     cmake --build build --target bench_cmaps && build/bin/bench_cmaps
//
// Figures, codes per second (CPU time; g++ 12 -O2, one core of a shared
// 8-core machine under a load of 25, and of 40, so true figures lie higher):
//   IdentityH             104 M/s, 51 M/s   (goal 20 M/s)
//   UniJISToAdobeJapan1    18 M/s, 14 M/s   (goal 5 M/s; code to CID to Unicode)
//   EmbeddedToUnicode      97 M/s, 52 M/s   (10,000 bfchar entries)
// The lookups go through first-match indexes (CMapIndex.h); a walk of
// Adobe-Japan1-UCS2's lists per code would cost thousands of compares.
// A code that maps to nothing raises, which costs about a microsecond: the
// inputs hold only codes that the maps know, as real text does.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "folian/adp/core/Module.h"
#include "folian/cos/StringBuffer.h"
#include "folian/dal/cmaps/CIDToUnicodeCMap.h"
#include "folian/dal/cmaps/EncodingCMap.h"
#include "folian/dal/cmaps/ToUnicodeCMap.h"
#include "quelm/Text.h"

namespace {

using namespace Zorvane;
using namespace Zorvane::Folian::DAL::Helpers;

// Shown text of two-byte codes: a spread of the BMP's CJK block, as a page
// of Japanese text would show.
std::string ShownText(std::size_t codes, unsigned first, unsigned span)
{
    std::string text;
    text.reserve(codes * 2);
    unsigned value = 0;
    for (std::size_t i = 0; i < codes; ++i) {
        value = (value * 1103515245u + 12345u) & 0x7FFFFFFF;
        const unsigned code = first + (value >> 8) % span;
        text.push_back(static_cast<char>(code >> 8));
        text.push_back(static_cast<char>(code & 0xFF));
    }
    return text;
}

void Decode(benchmark::State& state, const EncodingCMap& encoding, const CIDToUnicodeCMap* cidToUnicode,
            const std::string& text)
{
    std::u16string unicode;
    for (auto _ : state) {
        std::size_t codes = 0;
        for (std::size_t position = 0; position < text.size();) {
            std::size_t length = 0;
            std::uint32_t cid = 0;
            const std::string_view rest(text.data() + position, text.size() - position);
            try {
                encoding.CharCode2CID(rest, length, cid);
                if (cidToUnicode)
                    cidToUnicode->CID2Unicode(cid, unicode);
            } catch (const Quelm::Errors&) {
                // Unmapped codes are skipped by their length, as a font does.
            }
            position += length ? length : 1;
            ++codes;
            benchmark::DoNotOptimize(cid);
        }
        state.SetItemsProcessed(state.items_processed() + static_cast<std::int64_t>(codes));
    }
}

void IdentityH(benchmark::State& state)
{
    EncodingCMap map;
    map.LoadStandard("Identity-H");
    Decode(state, map, nullptr, ShownText(100000, 0x0000, 0x10000));
}
BENCHMARK(IdentityH);

void UniJISToAdobeJapan1(benchmark::State& state)
{
    EncodingCMap encoding;
    encoding.LoadStandard("UniJIS-UCS2-H");
    CIDToUnicodeCMap cidToUnicode;
    cidToUnicode.LoadStandard("Adobe-Japan1-UCS2");
    // Kana, punctuation and the kanji of the collection: a third of the
    // CJK block has no CID in Japan1, and text shows none of those.
    const std::string candidates = ShownText(300000, 0x3000, 0x6E00);
    std::string text;
    for (std::size_t i = 0; i + 1 < candidates.size() && text.size() < 200000; i += 2) {
        std::size_t length = 0;
        std::uint32_t cid = 0;
        try {
            encoding.CharCode2CID(std::string_view(candidates.data() + i, 2), length, cid);
        } catch (const Quelm::Errors&) {
            continue;
        }
        text.append(candidates, i, 2);
    }
    Decode(state, encoding, &cidToUnicode, text);
}
BENCHMARK(UniJISToAdobeJapan1);

// An embedded ToUnicode of 10,000 bfchar entries, codes looked up in a
// scattered order.
void EmbeddedToUnicode(benchmark::State& state)
{
    std::string text = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                       "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
    char line[32];
    for (unsigned block = 0; block < 100; ++block) {
        text += "100 beginbfchar\n";
        for (unsigned i = 0; i < 100; ++i) {
            const unsigned code = 0x0100 + block * 100 + i;
            std::snprintf(line, sizeof line, "<%04X> <%04X>\n", code, 0x4E00 + code);
            text += line;
        }
        text += "endbfchar\n";
    }
    text += "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    ToUnicodeCMap map;
    map.Load(std::make_shared<Folian::IO::ConstStringBuffer>(&text));
    const std::string shown = ShownText(100000, 0x0100, 10000);
    std::u16string unicode;
    for (auto _ : state) {
        for (std::size_t position = 0; position + 1 < shown.size(); position += 2) {
            std::size_t length = 0;
            map.CharCode2Unicode(std::string_view(shown.data() + position, shown.size() - position), length, unicode);
            benchmark::DoNotOptimize(unicode.data());
        }
        state.SetItemsProcessed(state.items_processed() + static_cast<std::int64_t>(shown.size() / 2));
    }
}
BENCHMARK(EmbeddedToUnicode);

} // namespace

int main(int argc, char** argv)
{
    Quelm::WString folder;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
    if (Folian::ADP::Initialize({folder}, u"").HasErrors())
        return 3;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Folian::ADP::UnInitialize();
    return 0;
}
