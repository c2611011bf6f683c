/*
 * Turns one text token into the tags of an MTEXT entity. PlaceMText computes position, letter
 * height and angle in points and converts them to drawing units at the end; MakeMTextValue builds
 * the marked-up text from a font group and the escaped characters. Both results meet in an
 * MTextTags, which WriteMText emits in a fixed order. The functions keep no state between calls,
 * but the handle, the colours and the value must be set before writing.
 */
#include "vexel/writer/dxf/MTextEntity.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "quelm/Text.h"
#include "vexel/util/fonts/StyleWords.h"
#include "vexel/writer/dxf/DrawingUnits.h"
#include "vexel/writer/dxf/TagWriter.h"

namespace Zorvane::Vexel {

namespace {

void AppendUnicodeEscape(std::string& out, unsigned unit)
{
    static const char kHex[] = "0123456789ABCDEF";
    out += "\\U+";
    out += kHex[(unit >> 12) & 0xF];
    out += kHex[(unit >> 8) & 0xF];
    out += kHex[(unit >> 4) & 0xF];
    out += kHex[unit & 0xF];
}

} // namespace

void AppendMTextText(std::string& out, const Quelm::WString& text)
{
    bool afterPercent = false; // the last byte written is a raw '%'
    for (const Quelm::WChar unit : text) {
        const bool percent = unit == u'%';
        // After an escape the last byte written is a digit, so the flag is cleared and a third '%'
        // is raw again: "%%%" becomes "%\U+0025%".
        if (percent && afterPercent) {
            AppendUnicodeEscape(out, unit);
            afterPercent = false;
            continue;
        }
        afterPercent = percent;
        if (unit < 0x20)
            out += ' ';
        else if (unit == u'\\' || unit == u'{' || unit == u'}')
            out.append(1, '\\').append(1, static_cast<char>(unit));
        else if (unit == u'^')
            out += "^ ";
        else if ((unit >= 0x80 && unit <= 0x9F) || unit >= 0xFF)
            AppendUnicodeEscape(out, unit);
        else
            out += static_cast<char>(unit);
    }
}

std::string CleanFontName(const Quelm::WString& name)
{
    // Filtering comes before the conversion because the ranges differ: U+0085 is a control and
    // goes, while U+20AC must stay although it becomes byte 0x80.
    Quelm::WString kept;
    kept.reserve(name.size());
    for (const Quelm::WChar unit : name) {
        const bool control = unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
        const bool markup = unit == u';' || unit == u'|' || unit == u'{' || unit == u'}' || unit == u'\\';
        if (!control && !markup)
            kept += unit;
    }
    std::string narrow;
    Quelm::U16ToCp1252(kept, narrow, '?');
    return narrow;
}

std::string MakeMTextFontGroup(const Quelm::WString& fontName, bool italicFlag)
{
    std::string family = CleanFontName(fontName);
    // The style must be read before the words are removed from the family below.
    const bool italic = FontNameHasStyles(family, "Italic") || italicFlag;
    std::vector<std::string> remove;
    FindStyleWords("Bold Italic", remove);
    RemoveStylesFromFontName(family, remove);
    std::string group = "{\\f";
    group += family;
    group += italic ? "|b0|i1|c0|p18;" : "|b0|i0|c0|p18;";
    return group;
}

void PlaceMText(const MTextBox& box, MTextTags& tags)
{
    constexpr double kPi = 3.14159265358979;
    // The token's rotation runs the other way round from the entity's: 90 becomes 270, -90 becomes
    // 90, and 0 stays 0.
    const int angle = ((360 - box.rotation % 360) % 360 + 360) % 360;
    const double radians = angle * kPi / 180;
    const double h = std::fabs(box.yTop - box.yBottom);
    double t = h * 17 / 23;
    double x = box.x;
    double y = box.yBottom;
    if (angle != 0) {
        const double m = h * 21 / 23;
        x -= std::sin(radians) * m;
        y = box.yBottom + std::cos(radians) * m;
    }
    if (box.fontSize > 2 && box.fontSize < h)
        t = box.fontSize * 17 / 23;
    // The bound also keeps a zero width, meaning not measured, out of the division. A box of 40
    // for 80 points of text gives r = 0.5 and halves the letters.
    if (box.naturalWidth > 5) {
        const double r = std::fabs(box.right - box.left) / box.naturalWidth;
        if (r < 1) {
            t *= r;
            // The offset shrinks half as much as the letters: r = 0.5 leaves 0.75 of it.
            if (angle != 0)
                y = box.yBottom + std::cos(radians) * (h * 21 / 23) * (r + 1) * 0.5;
        }
    }
    if (box.courier)
        t *= 0.8;
    const double u = DrawingUnitsPerPoint(box.millimetres);
    tags.height = t * u;
    tags.x = u * x + box.transitionX;
    tags.y = u * y + box.transitionY;
    tags.decimals = box.millimetres ? 1 : 3;
    tags.angle = angle;
}

std::string MakeMTextValue(const Quelm::WString* fontName, bool italicFlag, const Quelm::WString& text)
{
    std::string value;
    if (fontName)
        value = MakeMTextFontGroup(*fontName, italicFlag);
    AppendMTextText(value, text);
    if (fontName)
        value += '}';
    return value;
}

void WriteMText(TagWriter& out, const MTextTags& tags)
{
    out.Tag(0, "MTEXT");
    out.Int(5, tags.handle);
    out.Tag(100, "AcDbEntity");
    out.Tag(8, "T");
    if (tags.colored) {
        out.Int(62, tags.colorIndex);
        out.Int(420, tags.trueColor);
    }
    out.Tag(100, "AcDbMText");
    out.Real(10, tags.x, tags.decimals);
    out.Real(20, tags.y, tags.decimals);
    out.Tag(30, "0.0");
    out.Real(40, tags.height, tags.decimals);
    // The attachment must match the anchor PlaceMText chose: 1 is top left for turned text, 7 is
    // bottom left for level text.
    if (tags.angle != 0) {
        std::string angle;
        AppendInt(angle, tags.angle);
        angle += ".0";
        out.Tag(50, angle);
        out.Tag(71, "     1");
    } else {
        out.Tag(71, "     7");
    }
    out.Tag(1, tags.value);
}

} // namespace Zorvane::Vexel
