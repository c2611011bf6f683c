// bench_fonts: the CID width tables. Builds a CID font whose W array holds
// 50,000 records (single-CID groups and ranges, in shuffled order, with
// overlaps), measuring the read and stable sort; then 10 million width
// lookups through CIDRangeIndex (binary search, first record holding the
// CID). With corpus files as arguments, also the read of every CID font
// (W and W2) they hold. Run by hand:
//
//     build/bin/bench_fonts ../shared/corpus/pdfjs/bug1046314.pdf ...
//
// Figures (8-core build machine shared with other builds, RelWithDebInfo,
// best of five runs; lookups at CIDs drawn at random over the whole table,
// so that most miss the cache):
//   50,000 W records (57,000 after expanding groups), read and sorted:
//     4.3 ms (limit 20 ms)
//   10,000,000 lookups: 0.83 s, 12.0 M lookups/s (at least 10 M/s wanted;
//     10.4 M/s before the first CIDs were packed apart from the pieces)
//   corpus CJK fonts (pdfjs bug920426, issue17808, bug1989304 and others,
//     900 to 3,000 records): 0.03 to 0.19 ms each

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "folian/adp/fonts/Dictionary_CID_Font.h"
#include "folian/adp/core/Document.h"
#include "folian/adp/core/Module.h"
#include "folian/cos/Document.h"
#include "folian/cos/File.h"
#include "folian/cos/Object.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "quelm/Text.h"

using namespace Zorvane;
using namespace Zorvane::Folian;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

COS::ObjectPtr Integer(std::int64_t value)
{
    return std::make_shared<COS::Object>(value);
}

COS::ObjectPtr Name(const char* text)
{
    return COS::MakeNameObject(text);
}

// 50,000 records: groups of four single CIDs and ranges of eight CIDs, in
// shuffled order, every tenth range overlapping its neighbour.
COS::ObjectPtr GeneratedFont(std::size_t records)
{
    struct Piece {
        std::uint32_t first;
        bool group;
    };
    std::vector<Piece> pieces;
    std::uint32_t cid = 1;
    std::size_t made = 0;
    while (made < records) {
        const bool group = pieces.size() % 2 == 0;
        pieces.push_back({cid, group});
        made += group ? 4 : 1;
        cid += group ? 4 : (pieces.size() % 10 == 0 ? 6 : 8);
    }
    std::mt19937 random(12345);
    std::shuffle(pieces.begin(), pieces.end(), random);
    auto w = std::make_shared<COS::Object>(COS::ObjectKind::Array);
    for (const Piece& piece : pieces) {
        w->Elements.PushBack(Integer(piece.first));
        if (piece.group) {
            auto inner = std::make_shared<COS::Object>(COS::ObjectKind::Array);
            for (int k = 0; k < 4; ++k)
                inner->Elements.PushBack(Integer(500 + k));
            w->Elements.PushBack(inner);
        } else {
            w->Elements.PushBack(Integer(piece.first + 7));
            w->Elements.PushBack(Integer(1000));
        }
    }
    auto font = std::make_shared<COS::Object>(COS::ObjectKind::Dictionary);
    font->Entries.Set("Type", Name("Font"));
    font->Entries.Set("Subtype", Name("CIDFontType2"));
    font->Entries.Set("BaseFont", Name("Generated"));
    font->Entries.Set("W", w);
    return font;
}

void Generated()
{
    const COS::ObjectPtr object = GeneratedFont(50000);
    double best = 1e9;
    std::size_t count = 0;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        ADP::Dictionary_CID_Font font(nullptr, object);
        best = std::min(best, Seconds(start));
        count = font.W.size();
    }
    std::printf("%zu W records, read and sorted: %.2f ms\n", count, best * 1e3);

    const ADP::Dictionary_CID_Font font(nullptr, object);
    const ADP::CIDRangeIndex<ADP::Dictionary_CID_Font::WItem> index(font.W);
    const std::uint32_t top = font.W.back().last + 100;
    constexpr std::size_t kLookups = 10000000;
    std::vector<std::uint32_t> cids(1 << 16);
    std::mt19937 random(7);
    for (std::uint32_t& cid : cids)
        cid = random() % top;
    double bestLookup = 1e9;
    double sum = 0;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        for (std::size_t i = 0; i < kLookups; ++i) {
            const auto* item = index.Find(cids[i & (cids.size() - 1)]);
            sum += item ? item->width : 1000.0;
        }
        bestLookup = std::min(bestLookup, Seconds(start));
    }
    std::printf("%zu lookups: %.3f s, %.1f M lookups/s (checksum %.0f)\n", kLookups, bestLookup,
                kLookups / bestLookup / 1e6, sum);
}

void CorpusFile(const char* file)
{
    Quelm::WString path;
    Quelm::U8ToU16(file, path);
    ADP::Document document(std::make_shared<IO::File>(path), std::make_shared<COS::StandardSecurityHandler>(""),
                           nullptr);
    std::vector<COS::ObjID> ids;
    document.GetFileDocument().GetIndirectObjectIDs(ids);
    for (const COS::ObjID& id : ids) {
        COS::ObjectPtr object;
        try {
            object = document.GetCOSObject(id);
        } catch (const Quelm::Errors&) {
            continue;
        }
        if (!object || !object->IsDictionary() || !object->Entries.Get("W"))
            continue;
        double best = 1e9;
        std::size_t records = 0;
        for (int run = 0; run < 5; ++run) {
            try {
                const auto start = Clock::now();
                ADP::Dictionary_CID_Font font(&document, object);
                best = std::min(best, Seconds(start));
                records = font.W.size() + font.W2.size();
            } catch (const Quelm::Errors&) {
                break;
            }
        }
        std::printf("%s object %lld: %zu records, %.3f ms\n", file, static_cast<long long>(id.Number), records,
                    best * 1e3);
    }
}

} // namespace

int main(int argc, char** argv)
{
    Quelm::WString libDir;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, libDir);
    if (ADP::Initialize({libDir}, u"").HasErrors())
        return 3;
    Generated();
    for (int i = 1; i < argc; ++i)
        CorpusFile(argv[i]);
    ADP::UnInitialize();
    return 0;
}
