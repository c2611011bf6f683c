/*
 * Turns a recorded stream of pages and glyphs into ReplayPage records and replays them through a
 * Draw, so that a Tokenizer works on recorded input. ParseReplayStream reads one JSON object a
 * line: a page line opens a page and a glyph line joins the page opened last. ReplayFonts builds a
 * Font for a name on first use and matches it against the installed fonts, so the registry must be
 * up by then. DrawThePage finds or makes the tokenizer, fills the character list or paints the
 * raster, and completes the page.
 */
#include "vexel/drawing/base/testing/ReplayDraw.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "quelm/Format.h"
#include "quelm/Numbers.h"
#include "quelm/Text.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/bitmap/Bitmap.h"
#include "vexel/core/document/Page.h"
#include "vexel/core/fonts/Font.h"
#include "vexel/core/fonts/FontMatching.h"
#include "vexel/core/fonts/FontRegistry.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel::Testing {

namespace {

// The little JSON the streams hold: objects of numbers, strings, booleans
// and arrays of numbers.
struct Value {
    // kNull is never the result of a parse. It marks the Value that o["q"] creates for an absent
    // key, whose empty array and text then act as defaults.
    enum Kind { kNumber, kString, kBool, kArray, kNull } kind = kNull;
    double number = 0;
    std::string text;
    bool flag = false;
    std::vector<double> array;
};

// Recursive descent over one line. i_ is the next unread character, and a failed call leaves it
// where it stopped, so a parser serves for a single Object call.
class LineParser {
public:
    explicit LineParser(const std::string& s) : s_(s) {}

    bool Object(std::map<std::string, Value>& out)
    {
        Skip();
        if (!Eat('{'))
            return false;
        Skip();
        if (Eat('}'))
            return true;
        do {
            Skip();
            std::string key;
            if (!String(key))
                return false;
            Skip();
            if (!Eat(':'))
                return false;
            Value v;
            if (!Parse(v))
                return false;
            // A key given twice keeps its last value.
            out[key] = std::move(v);
            Skip();
        } while (Eat(','));
        return Eat('}');
    }

private:
    bool Parse(Value& v)
    {
        Skip();
        if (i_ >= s_.size())
            return false;
        const char c = s_[i_];
        if (c == '"') {
            v.kind = Value::kString;
            return String(v.text);
        }
        if (c == '[') {
            ++i_;
            v.kind = Value::kArray;
            Skip();
            if (Eat(']'))
                return true;
            do {
                double d = 0;
                Skip();
                if (!Number(d))
                    return false;
                v.array.push_back(d);
                Skip();
            } while (Eat(','));
            return Eat(']');
        }
        if (s_.compare(i_, 4, "true") == 0 || s_.compare(i_, 5, "false") == 0) {
            v.kind = Value::kBool;
            v.flag = s_[i_] == 't';
            i_ += v.flag ? 4 : 5;
            return true;
        }
        // Whatever is left has to be a number. On a null, for instance, strtod takes nothing and
        // the line is refused.
        v.kind = Value::kNumber;
        return Number(v.number);
    }
    bool Number(double& d)
    {
        const char* start = s_.c_str() + i_;
        char* end = nullptr;
        d = std::strtod(start, &end);
        if (end == start)
            return false;
        i_ += static_cast<std::size_t>(end - start);
        return true;
    }
    bool String(std::string& out)
    {
        if (!Eat('"'))
            return false;
        while (i_ < s_.size() && s_[i_] != '"') {
            if (s_[i_] == '\\' && i_ + 1 < s_.size()) {
                const char e = s_[++i_];
                if (e == 'u' && i_ + 4 < s_.size()) {
                    const unsigned code = static_cast<unsigned>(std::stoul(s_.substr(i_ + 1, 4), nullptr, 16));
                    i_ += 4;
                    out += code < 0x80 ? static_cast<char>(code) : '?';
                } else {
                    out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                }
                ++i_;
                continue;
            }
            out += s_[i_++];
        }
        return Eat('"');
    }
    void Skip()
    {
        // The cast matters: isspace is undefined for the negative values a plain char can give for
        // bytes above 127.
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_])))
            ++i_;
    }
    bool Eat(char c)
    {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }

    // Held by reference, so the line must outlive the parser.
    const std::string& s_;
    std::size_t i_ = 0;
};

// A key that holds a string, boolean or array counts as absent and gives the fallback.
double Number(const std::map<std::string, Value>& o, const char* key, double fallback = 0)
{
    const auto it = o.find(key);
    return it != o.end() && it->second.kind == Value::kNumber ? it->second.number : fallback;
}

// "ABCDEF+Name" names the embedded subset of Name.
std::string BaseName(const std::string& name)
{
    // At least one character must follow the plus, so "ABCDEF+" stays whole instead of becoming
    // empty.
    if (name.size() > 7 && name[6] == '+')
        return name.substr(7);
    return name;
}

bool Has(const std::string& s, const char* word) { return s.find(word) != std::string::npos; }

} // namespace

std::vector<ReplayPage> ParseReplayStream(const std::string& text)
{
    std::vector<ReplayPage> pages;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and # lines count too, so the number raised is the line's place in the stream.
        ++number;
        // line[0] is read only once the line is known to hold something. The \r lets the empty
        // lines of a CRLF file pass as blank.
        if (line.find_first_not_of(" \t\r") == std::string::npos || line[0] == '#')
            continue;
        std::map<std::string, Value> o;
        if (!LineParser(line).Object(o))
            Raise(wrongFormat, "Vexel::Testing::ParseReplayStream", 1, ToWString(number));
        if (o.count("page")) {
            ReplayPage p;
            p.number = static_cast<std::int32_t>(Number(o, "page"));
            p.width = Number(o, "width", 612);
            p.height = Number(o, "height", 792);
            // Only a JSON true sets this; a number leaves flag false.
            p.upright = o.count("upright") && o["upright"].flag;
            pages.push_back(std::move(p));
            continue;
        }
        // The second argument tells the causes apart: 1 for a line that does not parse, 2 for a
        // glyph before any page or without "u".
        if (pages.empty() || !o.count("u"))
            Raise(wrongFormat, "Vexel::Testing::ParseReplayStream", 2, ToWString(number));
        ReplayGlyph g;
        for (double u : o["u"].array)
            g.units.push_back(static_cast<std::uint16_t>(u));
        g.x = Number(o, "x");
        g.y = Number(o, "y");
        g.w = Number(o, "w");
        g.h = Number(o, "h");
        g.rotation = static_cast<std::int32_t>(Number(o, "r"));
        // Without six numbers the quad comes from the box: x 10, y 20, w 5, h 8 give 10,12, 15,12,
        // 10,20, so y is the bottom edge.
        const std::vector<double>& q = o["q"].array;
        if (q.size() == 6)
            g.quad = {q[0], q[1], q[2], q[3], q[4], q[5]};
        else
            g.quad = {g.x, g.y - g.h, g.x + g.w, g.y - g.h, g.x, g.y};
        g.drawOrder = static_cast<std::int32_t>(Number(o, "o"));
        // The fallback is 0xFF000000, the field's own default. A double holds every 32-bit value
        // exactly.
        g.color = static_cast<std::uint32_t>(Number(o, "c", 4278190080.0));
        g.font = o["f"].text;
        g.advance = Number(o, "v");
        g.glyphName = o["n"].text;
        g.annotation = Number(o, "a") != 0;
        pages.back().glyphs.push_back(std::move(g));
    }
    return pages;
}

std::vector<ReplayPage> ReadReplayStream(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Raise(fileOpen, "Vexel::Testing::ReadReplayStream", 1);
    std::stringstream text;
    text << in.rdbuf();
    return ParseReplayStream(text.str());
}

FontEnumScope::FontEnumScope() { FontEnum_Init(); }
FontEnumScope::~FontEnumScope() { FontEnum_UnInit(); }

std::shared_ptr<const Font> ReplayFonts::Get(const std::string& name)
{
    // The key is the full name, so "ABCDEF+Name" and "Name" get separate fonts matched by the same
    // base name. A font given through Put is returned here unmatched.
    auto& slot = fonts_[name];
    if (slot)
        return slot;
    auto font = std::make_shared<Font>();
    const std::string base = BaseName(name);
    // Name and style flags are filled in before matching because FontEnum_GetBestMatch is handed
    // the whole font. "Name-BoldOblique" sets both bold and italic.
    font->name = Quelm::StrToWStr(base);
    font->bold = Has(base, "Bold") || Has(base, "bold") || Has(base, "Black");
    font->italic = Has(base, "Italic") || Has(base, "Oblique") || Has(base, "italic");
    font->fixedPitch = Has(base, "Courier") || Has(base, "Mono");
    font->serif = Has(base, "Times") || Has(base, "Serif") || Has(base, "Roman");
    if (!FontEnum_GetMatch(font->name, false, font->primary.name, font->primary.face, font->primary.third))
        FontEnum_GetBestMatch(font.get(), false, font->primary.name, font->primary.face, font->primary.third);
    FontEnum_GetBestMatch(font.get(), true, font->alternative.name, font->alternative.face, font->alternative.third);
    // Stored last, so if a match raises, the slot stays null and the next Get tries again.
    slot = std::move(font);
    return slot;
}

// Both pointers are borrowed and must outlive the drawer's walks. Null glyphs add no characters;
// null fonts leave each character with a null font.
ReplayDraw::ReplayDraw(Document* document, std::shared_ptr<Page> page, const ReplayPage* glyphs, ReplayFonts* fonts)
    : Draw(document, std::move(page)), glyphs_(glyphs), fonts_(fonts)
{
}

Bitmap& ReplayDraw::DrawThePage(Bitmap& out, int mode, const Options* options, std::shared_ptr<FontTrackers> fonts,
                                const ConversionSwitches* switches, const DrawPageFlags* flags,
                                Quelm::ProgressSink* /*sink*/)
{
    ++walks;
    lastMode = mode;
    for (std::size_t i = 0; i < 16; ++i)
        lastSwitches[i] = switches->bytes[i];
    out = Bitmap();
    SetDrawMode(mode);
    SetFlags(*flags);
    // A tokenizer that is already there is reused with its own switches. Those decide rotation and
    // text below, while the ones passed in are then only recorded.
    if (!FindTokenizer())
        SetTokenizer(std::make_shared<Tokenizer>(0, GetPage(), *options, fonts, *switches));
    Tokenizer& tokenizer = *FindTokenizer();
    tokenizer.SetChainWalk(walk);
    // Assignment replaces the records, so a repeated walk does not double them, and a completed
    // tokenizer is left as it is.
    if (vectors && !tokenizer.IsTokenizationComplete()) {
        tokenizer.horLines = vectors->horLines;
        tokenizer.horLinesCompanion = vectors->horLinesCompanion;
        tokenizer.vertLines = vectors->vertLines;
        tokenizer.vertLinesCompanion = vectors->vertLinesCompanion;
        tokenizer.filledRects = vectors->filledRects;
        tokenizer.hidingAreas = vectors->hidingAreas;
        tokenizer.hidingAreaBound = vectors->hidingAreaBound;
        tokenizer.hidingPolygons = vectors->hidingPolygons;
    }
    const bool pageRotation = tokenizer.GetSwitches().IsSet(ConversionSwitches::kPageRotation);
    const auto size = GetPage()->GetSize(pageRotation);
    if (!tokenizer.IsTokenizationComplete())
        NewCharList();
    if (mode == kDrawModeRaster) {
        const Quelm::SPP scale = Quelm::SPP::FromSPI(Quelm::SPI(options->GetImageSPI()));
        const auto w = static_cast<std::uint32_t>(scale.ToSamples(size.width));
        const auto h = static_cast<std::uint32_t>(scale.ToSamples(size.height));
        // The row stride equals the width, which is why y * w + x finds a pixel. At (5, 90) the
        // value is 275 mod 251, or 24.
        out = Bitmap(w, w, h, 0, false);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                out.GetPixels()[std::size_t(y) * w + x] = Pixel(x, y);
    } else if (PageCharList* list = FindCharList();
               list && glyphs_ && tokenizer.GetSwitches().IsSet(ConversionSwitches::kTextDrawn)) {
        // Glyphs come in runs of one font: the lookup is made once a run.
        const std::string* lastName = nullptr;
        std::shared_ptr<const Font> font;
        for (const ReplayGlyph& g : glyphs_->glyphs) {
            // Names are compared by text, so glyphs with equal names continue a run. lastName
            // points into the recorded page, which the loop does not change.
            if (fonts_ && (!lastName || *lastName != g.font)) {
                font = fonts_->Get(g.font);
                lastName = &g.font;
            }
            // Two units in a glyph 12 wide at x 100 get boxes at 100 and 106, each 6 wide, but
            // both carry the whole glyph's quad. The zero avoids dividing by an empty list.
            const double share = g.units.empty() ? 0 : g.w / static_cast<double>(g.units.size());
            for (std::size_t i = 0; i < g.units.size(); ++i) {
                const CharRect rect{g.x + share * static_cast<double>(i), g.y, share, g.h};
                list->AddChar(g.units[i], rect, &g.rotation, g.quad, g.drawOrder, g.color, font);
            }
        }
    }
    // Reached in raster mode too, so each walk sets the size before completing the page.
    tokenizer.SetPageSize(size);
    CompletePageTokenizationProcess(mode);
    return out;
}

} // namespace Zorvane::Vexel::Testing
