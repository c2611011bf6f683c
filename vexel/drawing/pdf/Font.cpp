/*
 * Builds the drawing engine's picture of one PDF font: the constructor reads the font dictionary
 * and its descriptor for style flags, takes the name from the library font, then looks for
 * installed fonts to stand for it. The later queries pass a character code to the library font and
 * turn its errors into fallback values, so one bad glyph does not stop the drawing. The bounding
 * box is kept after it is first computed and recomputed when another source is asked for.
 */
#include "vexel/drawing/pdf/Font.h"

#include "folian/adp/fonts/Dictionary_CID_Font.h"
#include "folian/adp/fonts/Dictionary_Font.h"
#include "folian/adp/fonts/Dictionary_FontDescriptor.h"
#include "folian/dal/fonts/objects/BasicFont.h"
#include "quelm/Errors.h"
#include "quelm/Text.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/fonts/FontMatching.h"
#include "vexel/options/Options.h"

namespace Zorvane::Vexel::PDF {

namespace {

using Folian::ADP::Dictionary_Font;

bool Has(const Quelm::WString& text, const char16_t* word)
{
    return text.find(word) != Quelm::WString::npos;
}

} // namespace

Font::Font(Document* document, const DictionaryHandle& dictionary,
           std::shared_ptr<Folian::DAL::Helpers::BasicFont> library, const Options& options)
    : document_(document), dictionary_(dictionary), library_(std::move(library))
{
    // The members are tested, not the parameters, because library has already been moved from.
    if (!dictionary_ || !library_)
        Raise(wrongParam, "Vexel::PDF::Font::Font", 37);
    Folian::ADP::SwapablePtr<Folian::ADP::Dictionary_FontDescriptor> descriptor;
    {
        const Folian::ADP::Memory::AutoLockPtr lock(dictionary_);
        const Dictionary_Font& font = *dictionary_.operator->();
        descriptor = font.FontDescriptor;
        if (font.subtype == Dictionary_Font::Subtype::Type3)
            fontKind = false;
        else if (font.subtype == Dictionary_Font::Subtype::Type0) {
            // A composite font is described through its descendant, so the descriptor comes from
            // the first one; with no descendant it stays empty and the style flags keep their
            // defaults.
            descriptor = {};
            if (!font.DescendantFonts.empty() && font.DescendantFonts.front())
                descriptor = font.DescendantFonts.front()->FontDescriptor;
        }
        type1_ = font.subtype == Dictionary_Font::Subtype::Type1 || font.subtype == Dictionary_Font::Subtype::MMType1;
    }
    name = Quelm::StrToWStr(library_->GetName(), u'?');
    if (name.empty())
        name = u"Times New Roman";
    if (descriptor) {
        const std::uint32_t flags = descriptor->Flags;
        fixedPitch = (flags & 1u) != 0;
        serif = (flags & 2u) != 0;
        symbolic = (flags & 32u) == 0;
        script = (flags & 8u) != 0;
        italic = (flags & 64u) != 0;
    }
    keepOrigFontNames_ = options.GetKeepOrigFontNames();
    // Name and descriptor flags are set before this point because the best match is handed this
    // font; the search by name goes first and the best match runs only if it fails.
    if (!FontEnum_GetMatch(name, keepOrigFontNames_, primary.name, primary.face, primary.third))
        FontEnum_GetBestMatch(this, false, primary.name, primary.face, primary.third);
    FontEnum_GetBestMatch(this, true, alternative.name, alternative.face, alternative.third);
    if (Has(name, u"ZapfDingbats"))
        symbolic = true;
    // Bold is set when the name asks for weight the matched font lacks: "Foo-Bold" matched to
    // "Foo" gives true, matched to "Foo-Bold" leaves the flag alone. The search is case-sensitive,
    // so "Semibold" needs its own test.
    if (Has(name, u"Bold") && !Has(primary.name, u"Bold"))
        bold = true;
    else if (Has(name, u"Semibold") && !Has(primary.name, u"Bold"))
        bold = true;
    else if (Has(name, u"Black") && !Has(primary.name, u"Black"))
        bold = true;
    // Decided once here so that GetUnicodeValue looks up glyph names only for the fonts concerned.
    glyphFixes_ = type1_ && (name == u"DENBOP+Calibri" || Has(name, u"MathematicalPi-One"));
}

Font::~Font() = default;

bool Font::MadeFor(const Options& options) const { return options.GetKeepOrigFontNames() == keepOrigFontNames_; }

std::size_t Font::GetCharCodeSize(std::string_view code) const
{
    if (code.empty())
        Raise(wrongParam, "Vexel::PDF::Font::GetCharCodeSize", 115);
    try {
        return library_->GetCharCodeSize(code);
    } catch (const Quelm::Errors&) {
        // Zero means no code could be read, so a caller stepping through a string must not advance
        // by it alone.
        return 0;
    }
}

double Font::GetCharWidth_(std::string_view code) const
{
    if (code.empty())
        Raise(wrongParam, "Vexel::PDF::Font::GetCharWidth_", 140);
    try {
        return library_->GetWidth(code);
    } catch (const Quelm::Errors&) {
        return 1.0;
    }
}

Quelm::WString Font::GetUnicodeValue(std::string_view code) const
{
    if (code.empty())
        Raise(wrongParam, "Vexel::PDF::Font::GetUnicodeValue", 165);
    Quelm::WString text;
    try {
        library_->GetU16Code(code, text);
    } catch (const Quelm::Errors&) {
        return {};
    }
    if (!glyphFixes_)
        return text;
    // Two glyphs whose fonts map them to the wrong character.
    std::string glyph;
    try {
        glyph = library_->GetCharName(code);
    } catch (const Quelm::Errors&) {
        // Without a glyph name no correction can be chosen, so the library's text stands.
        return text;
    }
    if (name == u"DENBOP+Calibri" && glyph == "g882")
        return u"-";
    if (Has(name, u"MathematicalPi-One") && glyph == "H11004")
        return u"\u00F7";
    return text;
}

FontBox Font::Box(int source, bool keepInaccurate)
{
    if (source == boxSource_)
        return box_;
    // Recorded before the library is called, so a failure is remembered as an empty box and not
    // tried again for the same source.
    boxSource_ = source;
    try {
        Quelm::Box<Folian::GlyphSpace> box;
        const bool accurate = library_->GetBoundingBox(box);
        box_ = {box.x1, box.y1, box.x2, box.y2};
        if (!accurate && !keepInaccurate)
            box_ = {};
    } catch (...) {
        box_ = {};
    }
    return box_;
}

FontBox Font::GetBoundingBox(const Options& options)
{
    const int source = static_cast<int>(options.GetGlyphMetricsSource4TokenInfo());
    // Zero is also the starting value of boxSource_, meaning nothing computed yet, so it must not
    // reach Box.
    if (source == 0)
        Raise(wrongParam, "Vexel::PDF::Font::GetBoundingBox", 209);
    return Box(source, source == 2);
}

FontBox Font::GetBoundingBoxAny() { return Box(2, true); }

bool Font::IsHorizontal() const
{
    try {
        return library_->IsHorizontal();
    } catch (const Quelm::Errors&) {
        return true;
    }
}

} // namespace Zorvane::Vexel::PDF
