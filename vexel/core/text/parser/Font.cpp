/*
 * Turns a requested font name into an installed font file, loads that file whole and answers
 * metrics from it in em units. The constructor asks GetFontMapping for a path, reads the bytes,
 * opens a FreeType face over them and selects a Unicode character map. GetFontMapping first
 * rewrites the name, then tries the collector's scored match, its standard faces by style and
 * finally its first face. Advances are computed on demand and kept in a table that is not locked.
 */
#include "vexel/core/text/parser/Font.h"

#include <cmath>
#include <limits>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include "vexel/core/ErrorCodes.h"
#include "vexel/core/text/parser/FontCollector.h"

namespace Zorvane::Vexel::Text::Parser {

namespace {

constexpr const char* kFont = "Zorvane::Vexel::Text::Parser::Font::Font";

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The renames of well-known PostScript and Windows names, in order, each on
// the result of the one before.
std::string NormalizeRequest(std::string s)
{
    // ScoreFace looks for a face's words inside the request, so blanking this word keeps it from
    // counting for a face that has it.
    if (Contains(s, "Extra") && !Contains(s, "MT"))
        s.replace(s.find("Extra"), 5, "     ");
    static const std::pair<const char*, const char*> kTimes[] = {
        {"Times-Roman", "Times New Roman"},
        {"Times-Bold", "Times New Roman Bold"},
        {"Times-Italic", "Times New Roman Italic"},
        {"Times-BoldItalic", "Times New Roman Bold Italic"},
    };
    // These are whole-name matches, and no result is itself a name on the left, so at most one row
    // applies.
    for (const auto& [from, to] : kTimes) {
        if (s == from)
            s = to;
    }
    // The whole name is replaced and just its width and style survive:
    // "Some-Condensed-BoldOblique" becomes "Arial Narrow Bold Italic".
    if (Contains(s, "Condensed") || Contains(s, "Narrow")) {
        std::string arial = "Arial";
        if (Contains(s, "Condensed"))
            arial += " Narrow";
        if (Contains(s, "Bold"))
            arial += " Bold";
        if (Contains(s, "Oblique"))
            arial += " Italic";
        s = arial;
    }
    static const std::pair<const char*, const char*> kCourier[] = {
        {"Courier", "Courier New"},
        {"Courier-Bold", "Courier New Bold"},
        {"Courier-Oblique", "Courier New Italic"},
        {"Courier-BoldOblique", "Courier New Bold Italic"},
    };
    for (const auto& [from, to] : kCourier) {
        if (s == from)
            s = to;
    }
    // A subset font carries a tag before a plus sign, as in "ABCDEF+Symbol". The test after this
    // one takes names that begin with the word, such as "SymbolMT".
    if (Contains(s, "+Symbol"))
        s = "Symbol";
    if (s.rfind("Symbol", 0) == 0)
        s = "Symbol";
    // Remembers that a number was recognized. "Wingdings 3" still contains "Wingdings", and
    // without the flag the last test would cut the number off again.
    bool numbered = false;
    if (Contains(s, "Wingdings3") || Contains(s, "Wingdings.3")) {
        s = "Wingdings 3";
        numbered = true;
    }
    if (Contains(s, "Wingdings2") || Contains(s, "Wingdings.2")) {
        s = "Wingdings 2";
        numbered = true;
    }
    if (Contains(s, "Wingdings") && !numbered)
        s = "Wingdings";
    return s;
}

} // namespace

Font::Font(const std::string& name, double size) : Font(name, size, nullptr) {}

Font::Font(const std::string& name, double size, std::shared_ptr<const FontCollector> collector)
    : name_(name), size_(size)
{
    if (name_.empty() || size_ < 0)
        Raise(wrongParam, kFont, 2010);
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        Raise(unknown, kFont, 2014);
    // The member owns the library from here on, so a later Raise releases it: members are
    // destroyed even when the constructor does not finish.
    library_.reset(library);
    collector_ = collector ? std::move(collector) : FontCollector::GetInstance();
    GetFontMapping(*collector_, name_, family_, path_);
    if (path_.empty())
        Raise(unknown, kFont, 2022);
    FileGetContent(path_, fileBytes_);
    FT_Face face = nullptr;
    // FreeType reads from this buffer without copying it, so fileBytes_ must not change or move
    // while the face lives. Index 0 takes the first face of a collection file.
    if (FT_New_Memory_Face(library, fileBytes_.data(), static_cast<FT_Long>(fileBytes_.size()), 0, &face) != 0)
        Raise(unknown, kFont, 2027);
    face_.reset(face);
    if (!FontCollector::TryToSetUnicodeCharMap(face))
        Raise(inconsistency, kFont, 2031);
    // Every metric is divided by it.
    if (face->units_per_EM == 0)
        Raise(inconsistency, kFont, 2034);
    unitsPerEm_ = face->units_per_EM;
}

Font::~Font() = default;

void FreeTypeRelease::operator()(FT_LibraryRec_* library) const { FT_Done_FreeType(library); }
void FreeTypeRelease::operator()(FT_FaceRec_* face) const { FT_Done_Face(face); }

double Font::GetCharAdvance(Quelm::WChar code) const
{
    // One slot for each of the 65536 UTF-16 codes, so any code is a valid index. NaN marks a slot
    // not yet filled, as 0 is a possible advance. Each half of a surrogate pair is looked up by
    // itself.
    if (advances_.empty())
        advances_.assign(65536, std::numeric_limits<double>::quiet_NaN());
    double& advance = advances_[code];
    if (!std::isnan(advance))
        return advance;
    const FT_UInt glyph = FT_Get_Char_Index(face_.get(), code);
    FT_Fixed units = 0;
    // Glyph 0 means that the character map has no entry. Unscaled advances come in font units:
    // 1229 units at 2048 per em give 0.60009765625.
    if (glyph != 0 && FT_Get_Advance(face_.get(), glyph, FT_LOAD_NO_SCALE, &units) == 0)
        advance = static_cast<double>(units) / unitsPerEm_;
    else
        advance = static_cast<double>(face_->max_advance_width) / unitsPerEm_;
    return advance;
}

Box Font::GetBoundingBox() const
{
    const FT_BBox& b = face_->bbox;
    // unitsPerEm_ is a double, so these divisions keep their fractions although the box is stored
    // in integers.
    const Box box = Box::FromCoordinates(b.xMin / unitsPerEm_, b.yMin / unitsPerEm_, b.xMax / unitsPerEm_,
                                         b.yMax / unitsPerEm_);
    if (box.IsEmpty())
        Raise(operationNotAvailable, "Zorvane::Vexel::Text::Parser::Font::GetBoundingBox", 2080);
    return box;
}

void Font::GetFontMapping(const FontCollector& collector, const std::string& name, std::string& family,
                          Quelm::WString& path)
{
    path.clear();
    const std::string s = NormalizeRequest(name);
    if (FontCollector::FindBestFace(collector.GetFaces(), s, family, path))
        return;

    const bool bold = Contains(s, "Bold") || Contains(s, "Black");
    const bool italic = Contains(s, "Italic");
    const bool sans = Contains(s, "Sans") || Contains(s, "Arial");
    // The keys go from the closest style to the plainest. A bold italic request without "Sans" or
    // "Arial" tries Times New Roman Bold Italic, then Italic, then Bold, then the upright face,
    // and takes the first one installed.
    std::vector<const char*> keys;
    if (bold && italic)
        keys.push_back(sans ? "Arial Bold Italic" : "Times New Roman Bold Italic");
    if (italic)
        keys.push_back(sans ? "Arial Italic" : "Times New Roman Italic");
    if (bold)
        keys.push_back(sans ? "Arial Bold" : "Times New Roman Bold");
    keys.push_back(sans ? "Arial" : "Times New Roman");
    for (const char* key : keys) {
        if (const FontCollector::InstalledFace* face = collector.FindStandardFace(key)) {
            family = face->name;
            path = face->path;
            return;
        }
    }
    // Any face is better than none at this point. With an empty list the path stays empty, and the
    // constructor turns that into an error.
    if (!collector.GetFaces().empty()) {
        family = collector.GetFaces().front().name;
        path = collector.GetFaces().front().path;
    }
}

} // namespace Zorvane::Vexel::Text::Parser
