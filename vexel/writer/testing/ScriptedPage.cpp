/*
 * Turns a line-based script into pages that feed prepared characters and shapes to the tokenizer.
 * ReadPageScripts parses the records through Fields, ScriptedDocument wraps each resulting
 * PageScript in a ScriptedPage, and the page's CreateDraw makes a ScriptedDraw that replays the
 * script in DrawThePage. Characters go through Collect into a new character list before the
 * tokenization is completed, and shapes go straight to the tokenizer's shape list. The draw also
 * reports back to its page how often and on which thread the text was collected.
 */
#include "vexel/writer/testing/ScriptedPage.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>

#include "vexel/core/ErrorCodes.h"
#include "vexel/core/bitmap/Bitmap.h"
#include "vexel/core/fonts/Font.h"
#include "vexel/drawing/base/PageCharList.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

namespace Zorvane::Vexel::Testing {
namespace {

constexpr const char* kRead = "Zorvane::Vexel::Testing::ReadPageScripts";
constexpr const char* kDraw = "Zorvane::Vexel::Testing::ScriptedDraw::DrawThePage";

Quelm::WString Decimal(std::size_t v)
{
    // Decimal digits are ASCII, so widening them one by one is enough.
    const std::string s = std::to_string(v);
    return Quelm::WString(s.begin(), s.end());
}

// Reads the fields of one record; any field it cannot read raises with the
// line number.
class Fields {
public:
    Fields(const std::string& line, std::size_t number) : in_(line), number_(number) {}

    std::string Word()
    {
        std::string w;
        if (!(in_ >> w))
            Bad();
        return w;
    }
    double Real()
    {
        const std::string w = Word();
        try {
            std::size_t used = 0;
            const double v = std::stod(w, &used);
            // The whole word must be a number: "12x" stops after two characters and raises.
            if (used != w.size())
                Bad();
            return v;
        } catch (const std::logic_error&) {
            // stod refuses what underflows too; that is a tiny number.
            if (w.find_first_of("eE") != std::string::npos && w.find("e-") != std::string::npos)
                return 0;
            Bad();
        }
    }
    std::int64_t Integer(int base = 10)
    {
        const std::string w = Word();
        return Parse(w, base);
    }
    std::int32_t Int32()
    {
        const std::int64_t v = Integer();
        // Checked before the cast, so 4294967295 raises and does not turn into -1.
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            Bad();
        return static_cast<std::int32_t>(v);
    }
    // Comma-separated integers (or reals).
    std::vector<std::int64_t> Integers(int base = 10)
    {
        // The list is one word without blanks: "41,42" in base 16 gives 65 and 66. An empty item
        // between commas raises, but a comma at the end adds nothing.
        std::vector<std::int64_t> out;
        std::stringstream list(Word());
        for (std::string item; std::getline(list, item, ',');)
            out.push_back(Parse(item, base));
        return out;
    }
    std::vector<double> Reals()
    {
        std::vector<double> out;
        std::stringstream list(Word());
        for (std::string item; std::getline(list, item, ',');) {
            try {
                out.push_back(std::stod(item));
            } catch (const std::logic_error&) {
                Bad();
            }
        }
        return out;
    }
    std::string Rest()
    {
        // Skips the blanks before the text but keeps those inside it, as a font name may have
        // several words. With nothing left the result is empty and does not raise.
        std::string rest;
        std::getline(in_ >> std::ws, rest);
        return rest;
    }
    // Marked noreturn because Real and Parse end in it without returning a value.
    [[noreturn]] void Bad() const { Raise(wrongFormat, kRead, 60, Decimal(number_)); }

private:
    std::int64_t Parse(const std::string& w, int base) const
    {
        try {
            std::size_t used = 0;
            const long long v = std::stoll(w, &used, base);
            if (used != w.size())
                Bad();
            return v;
        } catch (const std::logic_error&) {
            Bad();
        }
    }

    std::istringstream in_;
    std::size_t number_;
};

// The drawer of a scripted page.
class ScriptedDraw : public Vexel::Draw {
public:
    ScriptedDraw(Document* document, std::shared_ptr<Page> page, ScriptedPage& scripted)
        : Draw(document, std::move(page)), scripted_(scripted)
    {
    }

    Bitmap& DrawThePage(Bitmap& out, int mode, const Options* options, std::shared_ptr<FontTrackers> fonts,
                        const ConversionSwitches* switches, const DrawPageFlags* flags,
                        Quelm::ProgressSink* sink) override
    {
        (void)sink;
        SetDrawMode(mode);
        if (flags)
            SetFlags(*flags);
        // A tokenizer already set is kept, and then options and fonts are not looked at. When one
        // is made here, options must not be null.
        if (!FindTokenizer())
            SetTokenizer(std::make_shared<Tokenizer>(0, GetPage(), *options, fonts, *switches));
        Tokenizer& tokenizer = *FindTokenizer();
        const PageScript& script = scripted_.GetScript();
        // Raster mode leaves the bitmap as it came, though the tokenizer has been set up by now.
        if (mode == kDrawModeRaster)
            return out;
        if (switches->IsSet(ConversionSwitches::kTextDrawn)) {
            // Text is collected only while the tokenization is incomplete. The count goes up
            // before a scripted failure is thrown, so failed attempts are counted too.
            if (!tokenizer.IsTokenizationComplete()) {
                ++scripted_.collectWalks;
                // The cast relies on the page belonging to a ScriptedDocument. The flag is only
                // set here, not cleared.
                if (std::this_thread::get_id() != static_cast<ScriptedDocument*>(GetDocument())->owner)
                    scripted_.drawnOffThread = true;
                // "std" throws a standard exception and "other" a plain int, which no handler for
                // std::exception catches; any other word becomes the name of the library error
                // raised.
                if (script.fail == "std")
                    throw std::runtime_error("scripted failure");
                if (script.fail == "other")
                    throw 40;
                if (!script.fail.empty())
                    Quelm::Raise(Quelm::ErrorData(script.fail), kDraw, 1, Decimal(script.number));
                tokenizer.SetPageSize({script.width, script.height});
                Collect(NewCharList(), script);
            }
            CompletePageTokenizationProcess(mode);
        }
        if (switches->IsSet(ConversionSwitches::kVectorGraphics) && !script.shapes.empty()) {
            if (!tokenizer.shapes)
                tokenizer.shapes = std::make_shared<ShapeList>();
            // Must be read before the loop, which fills the list.
            const bool first = tokenizer.shapes->empty();
            for (const Shape& s : script.shapes) {
                tokenizer.shapes->push_front(s);
                // A negative value means that no shape has been seen yet. After that the smallest
                // y1 wins: 300, 120, 200 leaves 120.
                if (tokenizer.topmostShapeY < 0 || s.y1 < tokenizer.topmostShapeY)
                    tokenizer.topmostShapeY = s.y1;
            }
            // Pushing to the front reverses the script, so shapes 1, 2, 3 are stored as 3, 2, 1
            // and the last element is the script's first shape. The iterator starts there; if the
            // list already held shapes, it is not moved.
            if (first)
                tokenizer.shapeIterator =
                    Iterator<ShapeList>(tokenizer.shapes, std::prev(tokenizer.shapes->end()));
        }
        return out;
    }

private:
    void Collect(PageCharList& list, const PageScript& script)
    {
        std::map<int, std::shared_ptr<const Font>> fonts;
        // Points into script.fonts, so the script must not change during this call. If an id
        // occurs twice, the later record replaces the earlier one in both maps.
        std::map<int, const PageScript::FontRecord*> records;
        for (const PageScript::FontRecord& r : script.fonts) {
            auto font = std::make_shared<Font>();
            font->name = r.name;
            // Bit 1 is bold and bit 2 italic, so flags 3 sets both.
            font->bold = (r.flags & 1) != 0;
            font->italic = (r.flags & 2) != 0;
            font->primary = {r.name, r.name, u""};
            fonts[r.id] = font;
            records[r.id] = &r;
        }
        for (const PageScript::Text& text : script.texts) {
            for (std::size_t i = 0; i < text.units.size(); ++i) {
                // The font and x lists may be shorter than the text. A missing font id counts as
                // 0, and an id without a record takes the height of the text box as its size.
                const int id = i < text.fonts.size() ? text.fonts[i] : 0;
                const auto record = records.find(id);
                const double size = record == records.end() ? text.bottom - text.top : record->second->size;
                const double x = i < text.xs.size() ? text.xs[i] : text.right;
                // A character reaches to the start of the next one, the last to the right edge: xs
                // 10 and 16 with right 24 give widths 6 and 8. Characters beyond the list sit at
                // the right edge with width 0.
                const double next = i + 1 < text.xs.size() ? text.xs[i + 1] : text.right;
                const CharRect rect{x, text.baseline, next - x, size};
                const GlyphGeometry quad{x, text.baseline - size, next, text.baseline - size, x, text.baseline};
                // The top byte is always FF; without a font record the rest is 0.
                const std::uint32_t color =
                    0xFF000000u | (record == records.end() ? 0u : record->second->rgb & 0xFFFFFFu);
                const auto font = fonts.find(id);
                list.AddChar(text.units[i], rect, &text.rotation, quad, text.order, color,
                             font == fonts.end() ? nullptr : font->second);
            }
        }
    }

    // Not owned: the page must outlive the draw, which writes its counters through this reference.
    ScriptedPage& scripted_;
};

} // namespace

std::vector<PageScript> ReadPageScripts(const std::string& text)
{
    std::vector<PageScript> pages;
    // The fonts read so far in the whole script. A new page starts with a copy, so a font holds
    // for its own page and later ones, not for earlier ones.
    std::vector<PageScript::FontRecord> fonts;
    std::istringstream in(text);
    std::size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        // Skipped lines count too, so the number in an error matches the line in the script.
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        Fields f(line, number);
        const std::string kind = f.Word();
        if (kind == "page") {
            pages.emplace_back();
            pages.back().number = static_cast<std::uint32_t>(f.Int32());
            pages.back().width = f.Real();
            pages.back().height = f.Real();
            pages.back().fonts = fonts;
            continue;
        }
        // Any record before the first page raises, fonts included.
        if (pages.empty())
            f.Bad();
        PageScript& page = pages.back();
        if (kind == "font") {
            PageScript::FontRecord r;
            r.id = f.Int32();
            r.size = f.Real();
            r.rgb = static_cast<std::uint32_t>(f.Integer(16) & 0xFFFFFF);
            r.flags = f.Int32();
            const std::string name = f.Rest();
            r.name.assign(name.begin(), name.end());
            fonts.push_back(r);
            page.fonts.push_back(r);
        } else if (kind == "text") {
            PageScript::Text t;
            t.order = f.Int32();
            t.left = f.Real();
            t.top = f.Real();
            t.right = f.Real();
            t.bottom = f.Real();
            t.baseline = f.Real();
            t.rotation = f.Int32();
            // The characters are hexadecimal code units cut to 16 bits, while the font ids after
            // them are decimal. The lengths of the lists are not compared here; Collect fills the
            // gaps.
            for (const std::int64_t u : f.Integers(16))
                t.units.push_back(static_cast<Quelm::WChar>(u & 0xFFFF));
            for (const std::int64_t id : f.Integers())
                t.fonts.push_back(static_cast<int>(id));
            t.xs = f.Reals();
            page.texts.push_back(std::move(t));
        } else if (kind == "shape") {
            Shape s;
            // The record gives both x values first, then both y values.
            s.x1 = f.Int32();
            s.x2 = f.Int32();
            s.y1 = f.Int32();
            s.y2 = f.Int32();
            s.width = f.Real();
            s.kind = f.Int32();
            // Read as 64 bits and then narrowed, so a colour with its top bit set passes:
            // 4278190335 becomes -16776961, where Int32 would raise.
            s.color = static_cast<std::int32_t>(f.Integer());
            s.drawOrder = f.Int32();
            page.shapes.push_back(s);
        } else if (kind == "fail") {
            page.fail = f.Word();
        } else {
            f.Bad();
        }
    }
    return pages;
}

std::vector<PageScript> ReadPageScriptFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Raise(fileOpen, kRead, 250, Quelm::WString(path.begin(), path.end()));
    std::ostringstream text;
    text << in.rdbuf();
    return ReadPageScripts(text.str());
}

ScriptedPage::ScriptedPage(ScriptedDocument* document, std::uint32_t number, PageScript script)
    : Page(document, number), script_(std::move(script))
{
}

std::shared_ptr<Vexel::Draw> ScriptedPage::CreateDraw()
{
    // The draw needs shared ownership of the page, which the document's list provides. This works
    // only while the page is listed under its own number.
    Document* document = GetDocument();
    return std::make_shared<ScriptedDraw>(document, document->GetPage(GetNumber()), *this);
}

ScriptedDocument::ScriptedDocument(const Options& options, std::vector<PageScript> scripts) : Document(options)
{
    // Pages are numbered by their place in the document; the number in the script serves only as
    // data of a scripted failure.
    for (PageScript& script : scripts)
        pages_.push_back(std::make_shared<ScriptedPage>(this, GetPageCount() + 1, std::move(script)));
}

} // namespace Zorvane::Vexel::Testing
