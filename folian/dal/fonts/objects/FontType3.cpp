/*
 * Builds the per-code tables of a font whose glyphs are content-stream procedures rather than
 * outlines of a face. The constructor names each of the 256 codes with the steps of SimpleFont,
 * looks that name up in CharProcs, parses the stream found and fills in text and width.
 * GetCharProc afterwards only reads the finished table, while GetBoundingBox maps FontBBox afresh
 * on each call. Widths and the box go through FontMatrix by the same helper. Calls that need a
 * face or a glyph index raise.
 */
#include "folian/dal/fonts/objects/FontType3.h"

#include <algorithm>
#include <map>
#include <utility>

#include "folian/ErrorCodes.h"
#include "folian/adp/content/ContentStream.h"
#include "folian/cos/StringBuffer.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::DAL::Helpers {

namespace {

struct Mapped {
    double x0, y0, x1, y1;
};

// The bounding box of the points through [a b c d e f].
Mapped MapBox(const double (&m)[6], std::initializer_list<std::pair<double, double>> points)
{
    // The first point replaces this zero box. Merging it instead would pull the origin into the
    // result, so points from x 5 to 9 would give 0 to 9. An empty list leaves the box at zero.
    Mapped box{0, 0, 0, 0};
    bool first = true;
    for (const auto& [x, y] : points) {
        const double px = m[0] * x + m[2] * y + m[4];
        const double py = m[1] * x + m[3] * y + m[5];
        if (first) {
            box = {px, py, px, py};
            first = false;
        }
        box = {std::min(box.x0, px), std::min(box.y0, py), std::max(box.x1, px), std::max(box.y1, py)};
    }
    return box;
}

} // namespace

FontType3::FontType3(UseClock clock, CMaps& cmaps, ADP::SwapablePtr<ADP::Dictionary_Font> font,
                     std::shared_ptr<FreeType::Library> library, std::string substituteName,
                     Quelm::WString substitutePath)
    : SimpleFont(std::move(clock), cmaps, std::move(font), std::move(library), std::move(substituteName),
                 std::move(substitutePath))
{
    ADP::Memory::AutoLockPtr pin(font_);
    const ADP::Dictionary_Font& dictionary = *font_.operator->();
    if (dictionary.CharProcs.empty())
        Raise(ERR_PDF_RESOURCE_DAMAGED, "Zorvane::Folian::DAL::Helpers::FontType3::FontType3", 48);

    // Codes that name the same procedure stream share one parsed list.
    std::map<const ADP::Memory::ObjRep*, std::shared_ptr<ADP::Content::Operators>> parsed;
    // Without a TrueType font PDFDocEncoding yields no table, so such codes get a name from
    // Differences alone.
    const std::optional<GlyphTable> baseTable = BaseTable(false);
    for (int c = 0; c < 256; ++c) {
        const auto code = static_cast<std::uint8_t>(c);
        const std::string name = GlyphNameStep(code, baseTable);
        CodeEntry& entry = codes_[code];
        entry.text = UnicodeStep(code, name, false);

        if (!name.empty()) {
            const auto found = dictionary.CharProcs.find(name);
            if (found != dictionary.CharProcs.end() && found->second) {
                const ADP::SwapablePtr<ADP::Stream>& stream = found->second;
                // The entry goes in as a null pointer before the parse. If the parse fails the
                // null stays, and later codes with the same stream take it over without a second
                // attempt.
                const auto [at, first] = parsed.try_emplace(stream.GetRep());
                if (first) {
                    // A procedure that does not load or parse leaves its
                    // code without a glyph; the font and its text stay.
                    try {
                        auto operators = std::make_shared<ADP::Content::Operators>();
                        ADP::Memory::AutoLockPtr pinProcedure(stream);
                        const std::string& data = stream->data;
                        ADP::Content::ParseContentStream(std::make_shared<IO::ConstStringBuffer>(&data), 7,
                                                         *operators);
                        // Stored only once the whole stream is parsed, so an exception half way
                        // leaves null here and not a truncated list.
                        at->second = std::move(operators);
                    } catch (const Quelm::Errors& errors) {
                        // Only damaged input is absorbed; other errors leave the constructor and
                        // no font is made.
                        if (!IsDamagedInput(errors))
                            throw;
                    }
                }
                procedures_[code] = at->second;
            }
        }

        entry.glyph = 0;
        double width = 0;
        if (!dictionary.GetWidth(code, width)) {
            if (descriptor_ && descriptor_->MissingWidth)
                width = descriptor_->MissingWidth->AsReal();
        }
        // A negative width (a right-to-left font) gives the same box.
        const Mapped box = MapBox(dictionary.FontMatrix, {{0, 0}, {width, 0}, {width, 1}, {0, 1}});
        // Only the horizontal extent counts. With 0.001 as scale, width 500 spans 0 to 0.5 and
        // width -500 spans -0.5 to 0, both 0.5 wide. The corners at height 1 add a slant: scale
        // 0.01, slant 0.5 and width 50 reach x = 0.5 + 0.5 = 1.
        entry.width = box.x1 - box.x0;
    }
}

bool FontType3::GetBoundingBox(Quelm::Box<GlyphSpace>& box)
{
    const ADP::Dictionary_Font& dictionary = *font_.operator->();
    const double(&b)[4] = dictionary.FontBBox;
    const Mapped mapped = MapBox(dictionary.FontMatrix, {{b[0], b[1]}, {b[2], b[1]}, {b[2], b[3]}, {b[0], b[3]}});
    // Written before the area check, so the caller's box is changed even when the call raises. All
    // four corners were mapped because a rotation or slant can make each of them the outermost.
    box = {mapped.x0, mapped.y0, mapped.x1, mapped.y1};
    if (mapped.x0 < mapped.x1 && mapped.y0 < mapped.y1)
        return false;
    Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Zorvane::Folian::DAL::Helpers::FontType3::GetBoundingBox", 95);
}

std::shared_ptr<FreeType::Face> FontType3::GetFace()
{
    Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Zorvane::Folian::DAL::Helpers::FontType3::GetFace", 100);
}

std::uint32_t FontType3::GetGID(std::string_view)
{
    Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Zorvane::Folian::DAL::Helpers::FontType3::GetGID", 105);
}

std::shared_ptr<ADP::Content::Operators> FontType3::GetCharProc(std::string_view code)
{
    // Checked before Stamp and before code[0], which an empty view does not have.
    if (code.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::FontType3::GetCharProc", 111);
    Stamp();
    const auto byte = static_cast<std::uint8_t>(code[0]);
    // Null stands for a code without a name, a name without a procedure and a procedure that
    // failed to parse; the caller cannot tell them apart.
    if (!procedures_[byte])
        Raise(ERR_OBJECT_NOT_FOUND, "Zorvane::Folian::DAL::Helpers::FontType3::GetCharProc", 115, ToWString(byte));
    return procedures_[byte];
}

} // namespace Zorvane::Folian::DAL::Helpers
