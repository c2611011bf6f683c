/*
 * Turns arbitrary bytes into work for the tokenizer and for link detection on text tokens, so that
 * a fuzzer can drive both through a table of named entries. The glyph stream reads two bytes of
 * settings, then records that feed glyphs, add other tokens, finish the page or delete its tokens,
 * all on one tokenizer whose state carries over from record to record. A damaged token chain
 * aborts the process, while a Quelm::Errors exception just ends the input. The text entry checks
 * no result: it only has to run through.
 */
#include "vexel/tokens/testing/TokensFuzzEntries.h"

#include <cstdlib>
#include <iterator>
#include <limits>

#include "quelm/Errors.h"
#include "vexel/tokens/testing/ChainCheck.h"
#include "vexel/tokens/testing/GlyphFeeder.h"
#include "vexel/tokens/token/BitmapToken.h"
#include "vexel/tokens/token/ControlToken.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/token/VGPictureToken.h"

namespace Zorvane::Vexel::Testing {

namespace {

// Far beyond a token (the tokenizer keeps them below 1000 characters).
constexpr std::size_t kMaxUnits = 1 << 16;

// Places the characters one unit apart from x = 0. A float holds whole numbers exactly well past
// kMaxUnits, so no two characters share a position.
std::unique_ptr<TextToken> MakeToken(const Quelm::WString& text, std::int32_t row)
{
    auto t = std::make_unique<TextToken>(0, 10, 100, 0, false);
    float x = 0;
    for (Quelm::WChar c : text) {
        t->AddCharBack(c, 2, x, {}, false);
        x += 1;
    }
    t->rowNumber = row;
    return t;
}

// Glyphs of one input at most; far beyond a page, short of a hang.
constexpr std::size_t kMaxSteps = 300000;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Beside NaN and the infinities, 3e9 does not fit a 32-bit integer, 1e300 does not fit a float,
// and 5e-324 is the smallest positive double, which becomes zero as a float.
constexpr double kSpecial[] = {kNaN, kInf, -kInf, 1e-6, 1e9, -1e9, 0, 1e38, -0.0, 5e-324, 1e300, 3e9};
constexpr double kSizes[] = {1e-6, 0.5, 1, 4, 8, 10, 12, 13, 24, 72, 1e3, 1e6, 1e9};
constexpr std::int32_t kRotations[] = {0, 0, 0, 0, 1, 2, 90, 180, 270, 359, 45, -30,
                                       std::numeric_limits<std::int32_t>::max(),
                                       std::numeric_limits<std::int32_t>::min()};
// Repeated entries are drawn more often. 0xD800 is half a surrogate pair and 0xFFFF is not a
// character.
constexpr char16_t kCodes[] = {u'a', u'b', u'e', u'E', u'i', u'l', u'I', u'1', u'2', u'9', u'0', u' ', u' ',
                               u'.', u'.', u'_', u'_', u'-', u'*', u'=', u'$', u'%', u')', u'(', u':', u',',
                               0x00B4, 0x0060, 0x005E, 0x02C6, 0x00A8, 0x00B7, 0x00AD, 0x2013, 0x00A4, 0x20AC,
                               0x00A0, 0, 9, 0xFB01, 0x0301, 0xD800, 0xFFFF};

// Low byte first, 0 to 65535; reads p[0] and p[1], so both must lie inside the record.
std::uint32_t Word(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}

// The index wraps, so any value is valid: 14 in the 14 entries of kRotations gives the first
// again.
template <class T, std::size_t N>
const T& Pick(const T (&table)[N], std::uint32_t i)
{
    return table[i % N];
}

} // namespace

void FuzzGlyphStream(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return;
    ConversionSwitches switches;
    const std::uint8_t s = data[0];
    switches.Set(ConversionSwitches::kDrawingOutput, s & 1);
    switches.Set(ConversionSwitches::kSpreadsheetOutput, s & 2);
    switches.Set(ConversionSwitches::kWideReach, s & 4);
    switches.Set(ConversionSwitches::kPageRotation, s & 8);
    switches.Set(ConversionSwitches::kKeepGlyphGeometry, s & 16);
    switches.Set(ConversionSwitches::kHeaderFooterPass, s & 32);
    Options options;
    const std::uint8_t o = data[1];
    options.SetKeepAllSpaces(o & 1);
    options.SetShowOverlappedSameSize(o & 2);
    // These two are inverted: a zero option byte turns them on and leaves the other six off.
    options.SetEliminateOverlappedLater(!(o & 4));
    options.SetDotsAfterToken(!(o & 8));
    options.SetEliminateRepeatedForExcelOnly(o & 16);
    options.SetRotTokensToExcel(o & 32);
    options.SetEuropNumbers(o & 64);
    options.SetSmallerSpaceGap(o & 128);
    try {
        GlyphFeeder feeder(switches, options, (s & 64) ? 1 : 0);
        Tokenizer& t = feeder.tokenizer();
        const auto courier = GlyphFeeder::MakeFont(u"Courier New");
        const auto times = GlyphFeeder::MakeFont(u"Times New Roman");
        std::size_t steps = 0;
        // An incomplete last record is dropped: 27 bytes give records at 2 and 14, and the byte at
        // 26 is ignored.
        for (std::size_t at = 2; at + 12 <= size && steps < kMaxSteps; at += 12, ++steps) {
            const std::uint8_t* r = data + at;
            // Bit field of r[4] chooses between a special value and a signed, scaled one. With
            // scale 0.25, raw 0xFFFC is -4 and gives -1.0; with the bit set, raw 0x0050 picks
            // entry 5, -1e9.
            auto value = [&](int field, std::uint32_t raw, double scale) {
                return (r[4] >> field) & 1 ? Pick(kSpecial, raw >> 4) : static_cast<double>(static_cast<std::int16_t>(raw)) * scale;
            };
            const std::uint8_t op = r[0] & 15;
            // Ten of the sixteen operation codes are glyphs, so that tokens build up between the
            // rarer operations.
            if (op < 10) {
                const double x = value(0, Word(r + 2), 0.25);
                const double y = value(1, Word(r + 5), 0.25);
                const double w = (r[4] >> 2) & 1 ? Pick(kSpecial, r[7]) : r[7] / 10.0;
                const double h = (r[4] >> 3) & 1 ? Pick(kSizes, r[8]) : r[8] / 8.0;
                // Remainders 0 and 3 both keep times, and 2 passes no font at all.
                std::shared_ptr<const Font> font = times;
                if (r[11] % 4 == 1)
                    font = courier;
                else if (r[11] % 4 == 2)
                    font = nullptr;
                const GlyphGeometry geometry{x, y - h, x + w, y - h, x, y};
                // Calls the tokenizer directly because GlyphFeeder::Glyph would replace a null
                // font with its own. r[10] serves three times: its low six bits are the drawing
                // order, bit 6 the covered flag and the whole byte the code after next.
                t.AddChar(Pick(kCodes, r[1]), GlyphBox{x, y, w, h}, Pick(kRotations, r[9]), geometry, r[10] & 63,
                          static_cast<std::int32_t>(0xff000000u), font, (r[10] & 64) != 0, Pick(kCodes, r[11] >> 2),
                          Pick(kCodes, r[10]));
            } else if (op == 10) {
                const TokenBox box = TokenBox::FromCoordinates(value(0, Word(r + 2), 0.25), value(1, Word(r + 5), 0.25),
                                                               r[7], r[8]);
                std::unique_ptr<Token> token;
                if (r[1] % 3 == 0) {
                    token = std::make_unique<BitmapToken>(box, r[10], Bitmap(), static_cast<std::int32_t>(r[9]) << 24,
                                                          (r[11] & 1) != 0, 0);
                    t.AddBitmapToken(token);
                } else if (r[1] % 3 == 1) {
                    token = std::make_unique<ControlToken>(box, r[10], r[9] % 3, r[9], 0, std::vector<Quelm::WString>{});
                    t.AddControlToken(token);
                } else {
                    // The constructor takes no box, so the edges are set by hand before the token
                    // is added, textRight along with right.
                    token = std::make_unique<VGPictureToken>(r[10]);
                    token->left = static_cast<float>(box.x1);
                    token->right = token->textRight = static_cast<float>(box.x2);
                    token->top = static_cast<float>(box.y1);
                    token->bottom = static_cast<float>(box.y2);
                    t.AddVGPictureToken(token);
                }
            } else if (op == 11) {
                VGLine line;
                line.position = value(0, Word(r + 2), 0.25);
                line.start = value(1, Word(r + 5), 0.25);
                // r[7] is not negative, so a finite line does not end before it starts; a NaN or
                // infinite start carries over to the end.
                line.end = line.start + r[7];
                t.vertLines.push_back(line);
            } else if (op == 12) {
                t.hidingImageBound = r[1];
                t.hidingAreaBound = r[2];
                FilledBox box{value(0, Word(r + 2), 0.25), value(1, Word(r + 5), 0.25), 0, 0, r[10]};
                box.right = box.left + r[7];
                box.bottom = box.top + r[8];
                t.hidingAreas.insert(t.hidingAreas.begin(), box);
                // The polygon is a triangle, the box without its bottom left corner, so box and
                // polygon cover different areas.
                t.hidingPolygons.push_back({r[10], {{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}}});
            } else if (op == 13) {
                // The stream goes on after this, so later records reach a page already marked
                // complete, and Finish runs again at the end.
                feeder.Finish();
            } else if (op == 14) {
                t.DeletePageTokens(true);
            } else if (r[1] & 1) {
                // What the overlap scan records: the current text token drawn
                // over a token further back on its anchor links, settled
                // when it closes.
                Token* c = t.GetCurrentToken();
                Token* target = c ? c->anchor : nullptr;
                // Takes up to seven more links beyond the first anchor: r[2] = 10 takes two. If
                // the links run out, target is null and nothing is recorded.
                for (int k = r[2] % 8; target && k > 0; --k)
                    target = target->anchor;
                if (c && target && c->type == Token::kText) {
                    c->overlapped = target;
                    c->overlapPending = true;
                }
            } else {
                t.MarkTokensInRegions({Quelm::Box<UnrotatedSpace>::FromCoordinates(r[2], r[3], r[5], r[6])});
            }
            // Runs after the first record and then every 1024th, since a check walks the whole
            // chain. An abort cannot be swallowed by the catch below, as an exception might be.
            if ((steps & 1023) == 0 && !CheckChain(t).empty())
                std::abort();
        }
        // Checked before Finish too, so that damage from the records is told apart from damage
        // done by finishing.
        if (!CheckChain(t).empty())
            std::abort();
        feeder.Finish();
        if (!CheckChain(t).empty())
            std::abort();
        t.DeletePageTokens(true);
        // After the deletion a consistent chain is not enough: it must also be empty.
        if (!CheckChain(t).empty() || t.GetChainHead())
            std::abort();
    } catch (const Quelm::Errors&) {
    }
}

namespace {

// FuzzTokenTexts is defined further down, so its declaration must come before this table. The end
// is taken from the array itself, so a new row needs no count changed.
const FuzzEntry kEntries[] = {
    {"token_texts", FuzzTokenTexts},
    {"glyph_stream", FuzzGlyphStream},
};

} // namespace

const FuzzEntry* TokensFuzzEntriesBegin() { return std::begin(kEntries); }
const FuzzEntry* TokensFuzzEntriesEnd() { return std::end(kEntries); }

// Two bytes make one unit, low byte first, and an odd last byte is dropped: 5 bytes give 2 units.
// Writing i + 1 < size keeps an empty input from wrapping around, as size - 1 would.
void FuzzTokenTexts(const std::uint8_t* data, std::size_t size)
{
    Quelm::WString text;
    for (std::size_t i = 0; i + 1 < size && text.size() < kMaxUnits; i += 2)
        text.push_back(static_cast<Quelm::WChar>(data[i] | (data[i + 1] << 8)));
    (void)IsURL(text);
    auto token = MakeToken(text, 1);
    // Gives the token a follower on the next row, holding the first half of the same text.
    auto next = MakeToken(text.substr(0, text.size() / 2), 2);
    token->next = next.get();
    token->DetectHyperlink();
    // The second call meets a token that has already been through detection, with whatever link
    // runs the first one left.
    token->DetectHyperlink();
    for (const LinkRun& run : token->linkRuns)
        (void)IsURL(run.target);
}

} // namespace Zorvane::Vexel::Testing
