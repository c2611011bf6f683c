// Writes the default options file (root "Vexel", Version "10.0", one
// option set named "") from the defaults of the options record, every key
// spelled out, then reads the file back and fails unless it gives exactly
// those defaults. Run at build time: WriteDefaultOptions <path>.
#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>

#include "quelm/Module.h"
#include "quelm/Files.h"
#include "vexel/options/Options.h"
#include "vexel/options/Template.h"

namespace {

using namespace Zorvane;
using namespace Zorvane::Vexel;

// Covers the characters that matter in element content. Quotes stay as they are because the result
// is placed between tags, not inside an attribute.
std::string Escaped(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        switch (c) {
        case u'&': out += "&amp;"; break;
        case u'<': out += "&lt;"; break;
        case u'>': out += "&gt;"; break;
        default:
            if (c >= 0x80) {
                // The defaults are ASCII; anything else would need UTF-8.
                std::fprintf(stderr, "WriteDefaultOptions: a default holds a non-ASCII character\n");
                std::exit(1);
            }
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Text(bool v) { return v ? "true" : "false"; }
std::string Text(double v)
{
    // This form of to_chars writes the shortest text that reads back as the same double, with a
    // point whatever the locale, so 0.1 becomes "0.1". It adds no terminator, hence the end
    // pointer below.
    char buffer[64];
    const auto done = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, done.ptr);
}
// Integer settings arrive through Number, which casts them first. A plain 32-bit value would
// convert equally well to bool, double and this type, and the call would be ambiguous.
std::string Text(unsigned long long v) { return std::to_string(v); }
std::string Text(const std::u16string& v) { return Escaped(v); }
std::string Text(const LanguageSet& v)
{
    // The default set is "eng" alone (identifier 8).
    if (v != LanguageSet{8}) {
        std::fprintf(stderr, "WriteDefaultOptions: the default language set is not eng\n");
        std::exit(1);
    }
    return "eng";
}

// The keywords of the options file, in the order of their numbers.
template <class E, std::size_t N>
std::string Word(E value, const char* const (&words)[N])
{
    // The array's length sets the range: with {"legacy", "std"} value 1 gives "std" and 2 is
    // refused. A negative value becomes a huge index and is refused too. The check cannot see a
    // wrong order, so a list must follow its enum's numbering.
    const auto n = static_cast<std::size_t>(value);
    if (n >= N) {
        std::fprintf(stderr, "WriteDefaultOptions: a default keyword is out of its set\n");
        std::exit(1);
    }
    return words[n];
}
constexpr const char* kAuto[] = {"auto", "enabled", "disabled"};
std::string Text(OCRMode v) { return Word(v, kAuto); }
std::string Text(R2VMode v) { return Word(v, kAuto); }
std::string Text(VGTablesMode v) { return Word(v, kAuto); }
std::string Text(DecompositionMode v) { return Word(v, {"legacy", "std"}); }
std::string Text(RecognitionMode v) { return Word(v, {"legacy", "std", "accurate"}); }
std::string Text(FormConversionMethod v) { return Word(v, {"ignore", "asControl", "asBitmap"}); }
std::string Text(PageMarginsMode v) { return Word(v, {"calculate", "useDefault", "useCustom"}); }
std::string Text(ImageSizeMainParam v) { return Word(v, {"spi", "width", "height"}); }
std::string Text(LineFeedsMode v) { return Word(v, {"default", "weak", "min"}); }
std::string Text(TextFileEncoding v) { return Word(v, {"ascii", "asciiExtended", "utf8", "utf16LE", "utf16BE"}); }
std::string Text(TextNewLineFormat v) { return Word(v, {"platformDefault", "lf", "crLF"}); }
std::string Text(DateFormat v) { return Word(v, {"auto", "american", "british", "iso8601"}); }
std::string Text(ResImageFormat v) { return Word(v, {"jpeg", "gif", "png"}); }
std::string Text(GlyphMetricsSource v) { return Word(v, {"textMatrix", "fontAccurateOnly", "fontAny"}); }
std::string Text(ColorModelSpace v) { return Word(v, {"gsGamma_1_8", "gsGamma_2_2", "sRGB", "adobeRGB", "appleRGB"}); }
template <class T>
std::string Number(T v)
{
    return Text(static_cast<unsigned long long>(v));
}

std::string Element(const char* indent, const char* key, const std::string& value)
{
    return std::string(indent) + "<" + key + ">" + value + "</" + key + ">\n";
}

// Builds the whole document from a freshly constructed record. The key lists are macros that call
// the macro passed for each kind of key, so a key added to a list gets its element here without
// further code.
std::string Defaults()
{
    const Options o;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Vexel Version=\"10.0\">\n  <Options>\n";
    // The empty name is what LoadOptions looks up, so it has to be written out.
    xml += "    <Name></Name>\n";
// The key serves as both tag and getter: a key K becomes an element named K holding the text of
// o.GetK().
#define W_PLAIN(K, ...) xml += Element("    ", #K, Text(o.Get##K()));
#define W_NUMBER(T, K, ...) xml += Element("    ", #K, Number(o.Get##K()));
#define W_KEYWORD(E, K, ...) xml += Element("    ", #K, Text(o.Get##K()));
// Pastes the key into the name of a lambda below, so OCR calls Sub_OCR(o.GetOCR()). A new nested
// group needs a lambda named to match.
#define W_SUB(T, K) xml += Sub_##K(o.Get##K());
    const auto Sub_OCR = [](const Options::_OCR& s) {
        std::string x = "    <OCR>\n";
// The S_ macros ignore C++ scope and are used again by the lambdas that follow, which must
// therefore also name their record s and their text x.
#define S_PLAIN(K, ...) x += Element("      ", #K, Text(s.Get##K()));
#define S_NUMBER(T, K, ...) x += Element("      ", #K, Number(s.Get##K()));
#define S_KEYWORD(E, K, ...) x += Element("      ", #K, Text(s.Get##K()));
        VEXEL_OCR_KEYS(S_PLAIN, S_PLAIN, S_NUMBER, S_NUMBER, S_KEYWORD, S_PLAIN)
        return x + "    </OCR>\n";
    };
    const auto Sub_R2V = [](const Options::_R2V& s) {
        std::string x = "    <R2V>\n";
        VEXEL_R2V_KEYS(S_PLAIN, S_PLAIN, S_NUMBER, S_NUMBER, S_KEYWORD)
        return x + "    </R2V>\n";
    };
    const auto Sub_Spreadsheet = [](const Options::_Spreadsheet& s) {
        std::string x = "    <Spreadsheet>\n";
        VEXEL_SPREADSHEET_KEYS(S_PLAIN, S_PLAIN, S_NUMBER, S_NUMBER, S_KEYWORD)
        return x + "    </Spreadsheet>\n";
    };
    const auto Sub_XML = [](const Options::_XML& s) {
        std::string x = "    <XML>\n";
        VEXEL_XML_KEYS(S_PLAIN, S_PLAIN, S_NUMBER, S_NUMBER, S_KEYWORD)
        return x + "    </XML>\n";
    };
    VEXEL_OPTIONS_KEYS(W_PLAIN, W_PLAIN, W_NUMBER, W_NUMBER, W_KEYWORD, W_PLAIN, W_SUB)
    return xml + "  </Options>\n</Vexel>\n";
}

} // namespace

// Writes to a temporary file, loads that file back and renames it only after the comparison holds,
// so a failure before the rename leaves an earlier file at the path as it was. Returns 2 for wrong
// usage and 1 for a failed step.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: WriteDefaultOptions <path>\n");
        return 2;
    }
    const std::string path = argv[1];
    // Being beside the target keeps both names in one directory, so the rename does not have to
    // cross file systems.
    const std::string temporary = path + ".tmp";
    const std::string xml = Defaults();
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    // The order matters: the null test guards the write, and closing belongs to the check because
    // buffered data may reach the disk only then.
    if (!f || std::fwrite(xml.data(), 1, xml.size(), f) != xml.size() || std::fclose(f) != 0) {
        std::perror(temporary.c_str());
        return 1;
    }
    if (Quelm::Initialize().HasErrors()) {
        std::fprintf(stderr, "WriteDefaultOptions: the base library does not start\n");
        return 1;
    }
    // The block also ends the template's life before the base library is shut down below.
    try {
        Template loaded;
        loaded.Load(Quelm::FromSystemPath(temporary));
        // Equality covers the doubles too, so it depends on their text reading back to the
        // identical value.
        if (loaded.GetOptionSets().size() != 1 || !(loaded.GetOptions(u"") == Options())) {
            std::fprintf(stderr, "WriteDefaultOptions: %s does not read back as the defaults\n", temporary.c_str());
            return 1;
        }
    } catch (const Quelm::Errors& e) {
        std::fprintf(stderr, "WriteDefaultOptions: %s does not load: %s\n", temporary.c_str(),
                     e.empty() ? "" : e.back().Code.c_str());
        return 1;
    }
    Quelm::UnInitialize();
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::perror(path.c_str());
        return 1;
    }
    return 0;
}
