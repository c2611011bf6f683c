/*
 * Builds the state that font objects share from a PDF font dictionary: the descriptor, a FreeType
 * face, a name and a ToUnicode map. The constructor follows a fixed order, since later steps read
 * what earlier ones set: descriptor, embedded program, substitute file if that gave no face, then
 * the name, which may come from the embedded face. Later calls read this state, and some also
 * advance the shared clock and keep its value as the font's last-use stamp.
 */
#include "folian/dal/fonts/objects/BasicFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <utility>

#include "folian/ErrorCodes.h"
#include "folian/cos/File.h"
#include "folian/dal/cmaps/CMaps.h"
#include "folian/dal/fonts/faces/Face.h"

namespace Zorvane::Folian::DAL::Helpers {

namespace {

using FontSubtype = ADP::Dictionary_Font::Subtype;

constexpr const char* kConstructor = "Zorvane::Folian::DAL::Helpers::BasicFont::BasicFont";
constexpr const char* kBoundingBox = "Zorvane::Folian::DAL::Helpers::BasicFont::GetBoundingBox";

// A sequence has room for three units and the terminating zero from which UnicodeMultipleToSingle
// finds its length.
struct Ligature {
    char16_t unit;
    char16_t sequence[4];
};

// A row whose unit is 0 ends the table.
constexpr Ligature kLigatures[] = {
    {0xFB00, u"ff"}, {0xFB01, u"fi"}, {0xFB02, u"fl"}, {0xFB03, u"ffi"}, {0xFB04, u"ffl"}, {0xFB06, u"st"}, {0, u""},
};

// The descendant CIDFont of a Type 0 font, which must be the only one.
ADP::SwapablePtr<ADP::Dictionary_CID_Font> OnlyDescendant(const ADP::Dictionary_Font& font)
{
    // Stricter than GetBaseFontName, which accepts several descendants and reads the first.
    if (font.DescendantFonts.size() != 1 || !font.DescendantFonts.front())
        Raise(ERR_PDF_RESOURCE_DAMAGED, kConstructor, 37);
    return font.DescendantFonts.front();
}

} // namespace

BasicFont::BasicFont(UseClock clock, CMaps& cmaps, ADP::SwapablePtr<ADP::Dictionary_Font> font,
                     std::shared_ptr<FreeType::Library> library, std::string substituteName,
                     Quelm::WString substitutePath)
    : font_(std::move(font)), clock_(std::move(clock)), library_(std::move(library)),
      substituteName_(std::move(substituteName)), substitutePath_(std::move(substitutePath)), cmaps_(&cmaps)
{
    // The members are tested, not the parameters, which have been moved from by now.
    if (!clock_ || !font_ || !library_)
        Raise(ERR_WRONG_PARAM, kConstructor, 50);
    Stamp();
    ADP::Memory::AutoLockPtr pin(font_);
    const ADP::Dictionary_Font& dictionary = *font_.operator->();
    if (dictionary.subtype == FontSubtype::Type0) {
        const ADP::SwapablePtr<ADP::Dictionary_CID_Font> cidFont = OnlyDescendant(dictionary);
        descriptor_ = cidFont->FontDescriptor;
    } else {
        descriptor_ = dictionary.FontDescriptor;
    }

    faceFromEmbedded_ = OpenEmbedded();
    // A Type 3 font keeps a null face_ from here on, so code that uses the face has to test for
    // it.
    if (dictionary.subtype != FontSubtype::Type3 && !face_)
        OpenSubstitute();

    baseFontName_ = GetBaseFontName(font_);
    // A substitute's PostScript name is not taken, because it names the installed file and not the
    // document's font. The flag also guarantees that face_ is set.
    if (baseFontName_.empty() && faceFromEmbedded_) {
        if (const char* name = FT_Get_Postscript_Name(face_->GetHandle()))
            baseFontName_ = name;
    }
    // After this the stored name is never empty, even if the face reports an empty one.
    if (baseFontName_.empty())
        baseFontName_ = "Times-Roman";

    toUnicode_ = cmaps.CreateToUnicodeCMaps(font_);
}

// Members are destroyed in reverse order of declaration, so face_ gives up its share before
// program_, the bytes it was opened on, is freed.
BasicFont::~BasicFont() = default;

// True means that face_ was opened from the document. After false face_ is null, and the
// constructor decides whether a substitute is due.
bool BasicFont::OpenEmbedded()
{
    if (!descriptor_)
        return false;
    ADP::Memory::AutoLockPtr pinDescriptor(descriptor_);
    const ADP::Dictionary_FontDescriptor& descriptor = *descriptor_.operator->();
    ADP::SwapablePtr<ADP::Stream_FontFile> program;
    switch (font_->subtype) {
    case FontSubtype::Type1:
    case FontSubtype::MMType1:
        // FontFile2 is not consulted for these kinds, so a Type 1 font that has nothing else
        // counts as not embedded.
        program = descriptor.FontFile ? descriptor.FontFile : descriptor.FontFile3;
        break;
    case FontSubtype::TrueType:
    case FontSubtype::Type0:
        program = descriptor.FontFile2 ? descriptor.FontFile2 : descriptor.FontFile3;
        break;
    case FontSubtype::Type3:
        break;
    }
    if (!program)
        return false;
    try {
        ADP::Memory::AutoLockPtr pin(program);
        // The pointer given to Face refers into program_, a member that outlasts this block and
        // the pin. Changing program_ while face_ lives could pull bytes away from under the face.
        program_ = program->data;
        face_ = std::make_shared<FreeType::Face>(library_, program_.data(), program_.size());
        return true;
    } catch (const Quelm::Errors& errors) {
        // A program that cannot be decoded or that FreeType refuses is
        // drawn with the substitute; running out of memory is not damage.
        if (!IsDamagedInput(errors))
            throw;
        face_.reset();
        // Swapping with a temporary releases the buffer, where clear() could keep its capacity.
        std::string().swap(program_);
        return false;
    }
}

void BasicFont::OpenSubstitute()
{
    IO::File file(substitutePath_);
    program_.clear();
    file.GetChars(0, file.GetSize(), program_);
    face_ = std::make_shared<FreeType::Face>(library_, program_.data(), program_.size());
    // A face with no Unicode charmap takes whichever it has. The second result is ignored, so a
    // face without a charmap is still accepted.
    if (!face_->SetCharmap(FreeType::kCharmapUnicode))
        face_->SetCharmap(FreeType::kCharmapAny);
}

void BasicFont::Stamp()
{
    // Incrementing before storing gives each stamping its own value: with the clock at 7, both the
    // clock and the stamp become 8.
    lastUse_ = ++*clock_;
}

bool BasicFont::GetBoundingBox(Quelm::Box<GlyphSpace>& box)
{
    if (face_) {
        const FT_Face face = face_->GetHandle();
        // Held as a double so that the divisions keep fractions: 1024 of 2048 units is 0.5, not 0.
        const double em = face->units_per_EM;
        box = Quelm::Box<GlyphSpace>::FromCoordinates(face->bbox.xMin / em, face->bbox.yMin / em,
                                                      face->bbox.xMax / em, face->bbox.yMax / em);
        // A face box without area is no error yet; the descriptor's box is tried next and
        // overwrites it.
        if (box.x1 < box.x2 && box.y1 < box.y2)
            return true;
    }
    if (!descriptor_ || !descriptor_->FontBBox)
        Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, kBoundingBox, 141);
    // FontBBox is in thousandths of an em, and its corners may come in either order: [900 800 -100
    // -200] gives (-0.1, -0.2) to (0.9, 0.8).
    const ADP::Rectangle& r = *descriptor_->FontBBox.operator->();
    box = Quelm::Box<GlyphSpace>::FromCoordinates(r.llx.AsReal() / 1000, r.lly.AsReal() / 1000,
                                                  r.urx.AsReal() / 1000, r.ury.AsReal() / 1000);
    if (box.x1 < box.x2 && box.y1 < box.y2)
        return false;
    Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, kBoundingBox, 147);
}

void BasicFont::GetFontFile(std::string& name, Quelm::WString& path)
{
    // The substitute is reported as it was passed in, even when the embedded program is in use.
    Stamp();
    name = substituteName_;
    path = substitutePath_;
}

std::string BasicFont::GetCharName(std::string_view)
{
    Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Zorvane::Folian::DAL::Helpers::BasicFont::GetCharName", 159);
}

std::shared_ptr<ADP::Content::Operators> BasicFont::GetCharProc(std::string_view)
{
    Raise(ERR_OBJ_NOT_SUPPORTED_OPERATION, "Zorvane::Folian::DAL::Helpers::BasicFont::GetCharProc", 164);
}

std::string BasicFont::GetBaseFontName(const ADP::SwapablePtr<ADP::Dictionary_Font>& font)
{
    if (!font)
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::BasicFont::GetBaseFontName", 170);
    ADP::Memory::AutoLockPtr pin(font);
    const ADP::Dictionary_Font& dictionary = *font.operator->();
    if (dictionary.subtype == FontSubtype::Type0) {
        if (dictionary.DescendantFonts.empty() || !dictionary.DescendantFonts.front())
            Raise(ERR_PDF_RESOURCE_DAMAGED, "Zorvane::Folian::DAL::Helpers::BasicFont::GetBaseFontName", 175);
        const ADP::SwapablePtr<ADP::Dictionary_CID_Font> cidFont = dictionary.DescendantFonts.front();
        std::string name = cidFont->BaseFont;
        if (name.empty() && cidFont->FontDescriptor)
            name = cidFont->FontDescriptor->FontName;
        return name.empty() ? dictionary.BaseFont : name;
    }
    if (!dictionary.BaseFont.empty() || !dictionary.FontDescriptor)
        return dictionary.BaseFont;
    return dictionary.FontDescriptor->FontName;
}

bool BasicFont::UnicodeMultipleToSingle(std::u16string_view text, Quelm::WChar& unit)
{
    if (text.empty())
        Raise(ERR_WRONG_PARAM, "Zorvane::Folian::DAL::Helpers::BasicFont::UnicodeMultipleToSingle", 190);
    // Cleared first, so a text without a match leaves 0. The whole text has to match: "ffii" does
    // not yield the ligature for "ffi".
    unit = 0;
    for (const Ligature* row = kLigatures; row->unit != 0; ++row) {
        if (text == std::u16string_view(row->sequence)) {
            unit = row->unit;
            return true;
        }
    }
    return false;
}

bool BasicFont::IsSymbolicFont()
{
    Stamp();
    // A substring match, so "ABCDEF+ZapfDingbats" and "Symbol,Bold" count too; case matters.
    if (baseFontName_.find("ZapfDingbats") != std::string::npos || baseFontName_.find("Symbol") != std::string::npos)
        return true;
    constexpr std::uint32_t kNonsymbolic = 32;
    // Without a descriptor the answer is false. Flags 34 (32 + 2) has the bit and is not symbolic,
    // Flags 0 is.
    return descriptor_ && (descriptor_->Flags & kNonsymbolic) == 0;
}

std::string BasicFont::GetName()
{
    Stamp();
    return baseFontName_;
}

ADP::SwapablePtr<ADP::Dictionary_Font> BasicFont::GetFontDictionary()
{
    Stamp();
    return font_;
}

} // namespace Zorvane::Folian::DAL::Helpers
