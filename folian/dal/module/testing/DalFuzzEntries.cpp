/*
 * Feeds raw bytes to three parsers of the access layer: character maps, font programs and
 * calculator functions. In each entry the first byte picks a variant and the rest is the content
 * to parse, after which the parsed object is queried so that the lookup code runs too.
 * Quelm::Errors is an accepted outcome and is swallowed; other exceptions pass through to the
 * caller. The entries are offered by name as a range, and the typed object model has to be started
 * before they run.
 */
#include "folian/dal/module/testing/DalFuzzEntries.h"

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "folian/adp/core/Document.h"
#include "folian/adp/core/Base.h"
#include "folian/adp/core/Module.h"
#include "folian/cos/Document.h"
#include "folian/cos/MemBuffer.h"
#include "folian/cos/Object.h"
#include "folian/cos/testing/CosFuzzEntries.h"
#include "folian/dal/cmaps/EncodingCMap.h"
#include "folian/dal/cmaps/ToUnicodeCMap.h"
#include "folian/dal/document/Core.h"
#include "folian/dal/document/Document.h"
#include "folian/dal/fonts/cache/Fonts.h"
#include "folian/dal/fonts/objects/testing/FontFixtures.h"
#include "folian/filters/StandardSecurityHandler.h"
#include "folian/dal/functions/Functions.h"
#include "quelm/Errors.h"
#include "folian/testing/FuzzLimits.h"
#include "quelm/Limits.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL::Testing {

namespace {

using COS::Testing::kFuzzInputCap;

using Folian::Testing::FuzzLimits;

IO::StreamPtr Bytes(const std::uint8_t* data, std::size_t size)
{
    return std::make_shared<IO::ConstMemBuffer>(data, static_cast<std::int64_t>(size));
}

// Codes taken from the input itself: its first bytes, one to four at a time.
template <class Lookup>
void LookUpCodes(const std::uint8_t* data, std::size_t size, Lookup lookup)
{
    // The cap bounds the work: 64 bytes give 64 + 32 + 21 + 16 = 133 lookups at most. A tail too
    // short for a whole code is skipped.
    const std::string bytes(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 64));
    for (std::size_t length = 1; length <= 4; ++length)
        for (std::size_t at = 0; at + length <= bytes.size(); at += length) {
            // Caught for each code, so one rejected code does not end the lookups after it.
            try {
                lookup(std::string_view(bytes).substr(at, length));
            } catch (const Quelm::Errors&) {
            }
        }
}

const FuzzEntry kEntries[] = {
    {"cmap", FuzzCMap},
    {"font_program", FuzzFontProgram},
    {"ps_calculator", FuzzCalculator},
};

} // namespace

void InitializeDalForFuzzing()
{
    // Starts the typed model alone, not the counted start of the access layer, so the image
    // library is not brought up.
    Quelm::WString folder;
    Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
    ADP::Initialize({folder}, u"");
}

void FuzzCMap(const std::uint8_t* data, std::size_t size)
{
    // An empty input has no first byte to pick the variant with, and one above the cap is ignored.
    if (size == 0 || size > kFuzzInputCap)
        return;
    FuzzLimits limits;
    // A first byte of 4 loads the rest as an encoding map, 5 as a ToUnicode map.
    const bool encoding = data[0] % 2 == 0;
    try {
        if (encoding) {
            Helpers::EncodingCMap cmap;
            cmap.Load(Bytes(data + 1, size - 1));
            LookUpCodes(data + 1, size - 1, [&](std::string_view code) {
                std::size_t length = 0;
                // Starts at 0 so that the way back below has a defined value even if the lookup
                // does not set it.
                std::uint32_t cid = 0;
                cmap.GetCharCodeSize(code);
                cmap.CharCode2CID(code, length, cid);
                std::string back;
                cmap.CID2CharCode(cid, back);
            });
        } else {
            Helpers::ToUnicodeCMap cmap;
            cmap.Load(Bytes(data + 1, size - 1));
            LookUpCodes(data + 1, size - 1, [&](std::string_view code) {
                std::size_t length = 0;
                Quelm::WString text;
                cmap.CharCode2Unicode(code, length, text);
                std::size_t units = 0;
                std::string back;
                // The reverse lookup is tried only with text the map itself produced.
                if (!text.empty())
                    cmap.Unicode2CharCode(text, units, back);
            });
        }
    } catch (const Quelm::Errors&) {
    }
}

// Wraps the input as the embedded font program of a small document, loads the font through the
// cache and asks it about many codes. Everything around the program is fixed and well formed, so
// that the bytes under test reach the font code instead of failing earlier.
void FuzzFontProgram(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > kFuzzInputCap)
        return;
    FuzzLimits limits;
    struct Kind {
        const char* subtype;     // of the font dictionary
        const char* fileKey;     // in the descriptor
        const char* fileEntries; // of the program's stream
        bool composite;
    };
    static const Kind kKinds[] = {
        {"/Type1", "/FontFile", "/Length1 0 /Length2 0 /Length3 0", false},
        {"/TrueType", "/FontFile2", "", false},
        {"/Type1", "/FontFile3", "/Subtype /Type1C", false},
        {"/CIDFontType0", "/FontFile3", "/Subtype /CIDFontType0C", true},
        {"/CIDFontType2", "/FontFile2", "", true},
        {"/TrueType", "/FontFile3", "/Subtype /OpenType", false},
    };
    // A first byte of 9 gives 9 % 6 = 3, the composite CIDFontType0. Reordering the table changes
    // what stored inputs test.
    const Kind& kind = kKinds[data[0] % std::size(kKinds)];
    const std::string program(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string descriptor =
        "<< /Type /FontDescriptor /FontName /F /Flags 32 /FontBBox [0 0 1000 1000] " + std::string(kind.fileKey) +
        " 5 0 R >>";
    // The numbers are tied to the references in the strings: 3 is the font, 4 its descriptor, 5
    // the program and 6 the descendant of a composite font.
    std::vector<std::pair<std::int64_t, std::string>> objects = {
        {4, descriptor},
        {5, Helpers::Testing::StreamBody(program, kind.fileEntries)},
    };
    if (kind.composite) {
        objects.push_back({3, "<< /Type /Font /Subtype /Type0 /BaseFont /F /Encoding /Identity-H "
                              "/DescendantFonts [6 0 R] >>"});
        // The descriptor hangs on the descendant here, not on the font itself. In /W, CIDs 0 and 1
        // are 500 and 600 wide and CIDs 10 to 20 are 700.
        objects.push_back({6, std::string("<< /Type /Font /Subtype ") + kind.subtype +
                                  " /BaseFont /F /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                                  "/Supplement 0 >> /FontDescriptor 4 0 R /W [0 [500 600] 10 20 700] >>"});
    } else {
        // The four widths cover codes 0 to 3 only, so most of the codes asked about below lie
        // outside them.
        objects.push_back({3, std::string("<< /Type /Font /Subtype ") + kind.subtype +
                                  " /BaseFont /F /FirstChar 0 /LastChar 3 /Widths [250 500 750 1000] "
                                  "/FontDescriptor 4 0 R >>"});
    }
    try {
        Helpers::Testing::FontDocument document(objects);
        // Any substitute is named as one fixed file, so a run does not depend on the fonts
        // installed.
        Helpers::Fonts fonts([](const ADP::SwapablePtr<ADP::Dictionary_Font>&, std::string& name,
                                Quelm::WString& path) {
            name = "Substitute";
            path = Helpers::Testing::kLiberationSans;
        });
        const std::shared_ptr<Helpers::BasicFont> font = fonts.CacheFont(document.Font(3));
        // Has its own catch, so a code that raises an error does not keep the remaining ones from
        // being asked.
        const auto ask = [&](std::string_view code) {
            try {
                Quelm::WString text;
                font->GetCharCodeSize(code);
                font->GetU16Code(code, text);
                font->GetWidth(code);
                font->GetGID(code);
                std::string back;
                if (!text.empty())
                    font->GetCharCode(text, back);
            } catch (const Quelm::Errors&) {
            }
        };
        for (int c = 0; c < 256; ++c)
            ask(std::string(1, static_cast<char>(c)));
        // Two-byte codes, as Identity-H uses: 10 gives the bytes 1 and 10, and 63 gives 7 and 63.
        // The braces matter, since parentheses would mean a count and a character.
        for (int c = 0; c < 64; ++c)
            ask(std::string{static_cast<char>(c / 8), static_cast<char>(c)});
        Quelm::Box<GlyphSpace> box;
        font->GetBoundingBox(box);
    } catch (const Quelm::Errors&) {
    }
}

// Runs the input as the program of a type 4 function on four tuples in one call.
void FuzzCalculator(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > kFuzzInputCap)
        return;
    FuzzLimits limits;
    // Only the low four bits count: a first byte of 13 gives m = 1 + 1 = 2 inputs and n = 1 + 3 =
    // 4 outputs.
    const std::uint64_t m = 1 + data[0] % 4, n = 1 + data[0] / 4 % 4;
    auto* f = new ADP::Function();
    f->FunctionType = 4;
    for (std::uint64_t i = 0; i < m; ++i)
        f->Domain.insert(f->Domain.end(), {-1, 1});
    for (std::uint64_t j = 0; j < n; ++j)
        f->Range.insert(f->Range.end(), {-10, 10});
    f->data.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    const FunctionPtr function(f);
    std::vector<double> inputs;
    // The tuples start at -1, -0.4, 0.2 and 0.8, and each further input adds 0.1. With four inputs
    // the last value is 1.1, just outside the domain, so that case is covered as well.
    for (int t = 0; t < 4; ++t)
        for (std::uint64_t i = 0; i < m; ++i)
            inputs.push_back(-1 + 0.6 * t + 0.1 * static_cast<double>(i));
    // Room for n outputs for each of the four tuples; it must change together with the loop above.
    std::vector<double> outputs(4 * n);
    try {
        Functions().Execute(function, inputs.data(), inputs.size(), outputs.data(), outputs.size());
    } catch (const Quelm::Errors&) {
    }
}

const FuzzEntry* DalFuzzEntriesBegin() { return std::begin(kEntries); }
const FuzzEntry* DalFuzzEntriesEnd() { return std::end(kEntries); }

} // namespace Zorvane::Folian::DAL::Testing
