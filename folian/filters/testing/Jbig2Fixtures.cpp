/*
 * Builds and splits JBIG2 segment sequences without a file header, and gets real streams and
 * reference bitmaps from command-line tools. Segments made here refer to no others and carry a
 * one-byte page number, while the splitter also reads references and four-byte page numbers. The
 * page and globals strings that the splitter or the corpus extraction fills are the pair the
 * oracle takes. The tools work through files in local directories, whose names must agree between
 * the steps.
 */
#include "folian/filters/testing/Jbig2Fixtures.h"

#include <algorithm>
#include <cstdio>

namespace Zorvane::Folian::COS::Filter::Testing {

namespace {

std::string Jbig2FixturesBig32(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// Must match the name pdfimages gives its output: "a/b.pdf" with Number 7 becomes "a_b.pdf-007".
std::string Stem(const ListedImage& listed)
{
    std::string stem = listed.File;
    std::replace(stem.begin(), stem.end(), '/', '_');
    char number[16];
    std::snprintf(number, sizeof number, "-%03d", listed.Number);
    return stem + number;
}

} // namespace

// The header takes 11 bytes: number, flags, an empty reference count, page and data length. The
// type must stay below 64, since the bit 0x40 of the flags would announce a four-byte page number.
std::string Jbig2Segment(std::uint32_t number, std::uint8_t type, std::uint8_t page, const std::string& data)
{
    return Jbig2FixturesBig32(number) + static_cast<char>(type) + '\0' + static_cast<char>(page) +
           Jbig2FixturesBig32(static_cast<std::uint32_t>(data.size())) + data;
}

std::string PageInformation(std::uint32_t width, std::uint32_t height, std::uint8_t flags)
{
    return Jbig2FixturesBig32(width) + Jbig2FixturesBig32(height) + Jbig2FixturesBig32(0) + Jbig2FixturesBig32(0) + static_cast<char>(flags) + std::string(2, '\0');
}

std::string BlankPage(std::uint32_t firstNumber, std::uint8_t page, std::uint32_t width, std::uint32_t height,
                      bool black, bool endOfPage)
{
    // The flag value 4 sets the page's default pixel to black, so no region segment is needed to
    // fill it.
    std::string segments = Jbig2Segment(firstNumber, 48, page, PageInformation(width, height, black ? 4 : 0));
    if (endOfPage)
        segments += Jbig2Segment(firstNumber + 1, 49, page, "");
    return segments;
}

// Also false when no segment is shared, though `page` then holds the whole input; after a
// malformed segment both outputs keep what was split before it.
bool SplitGlobals(const std::string& segments, std::string& globals, std::string& page)
{
    globals.clear();
    page.clear();
    for (std::size_t pos = 0; pos < segments.size();) {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(segments[at]); };
        const auto big32 = [&](std::size_t at) {
            return (std::uint32_t(byte(at)) << 24) | (std::uint32_t(byte(at + 1)) << 16) |
                   (std::uint32_t(byte(at + 2)) << 8) | byte(at + 3);
        };
        if (pos + 6 > segments.size())
            return false;
        const std::uint32_t number = big32(pos);
        const unsigned char flags = byte(pos + 4);
        const std::uint8_t type = flags & 0x3F;
        std::size_t at = pos + 5;
        std::uint32_t referred = byte(at) >> 5;
        if (referred == 7)
            return false; // the long form does not occur in these files
        at += 1;
        // The width of each reference follows from this segment's own number: segment 300
        // referring to two others has 2 * 2 = 4 bytes here.
        at += referred * (number <= 256 ? 1 : number <= 65536 ? 2 : 4);
        // Kept for clearing the page number below. With no references and a one-byte page, the
        // field is at offset 6 and the data starts at 11, so only byte 6 is zeroed.
        const std::size_t pageField = at;
        at += (flags & 0x40) ? 4 : 1;
        if (at + 4 > segments.size())
            return false;
        const std::uint32_t length = big32(at);
        at += 4;
        // 0xFFFFFFFF marks an unknown length, which gives no place to find the next segment.
        if (length == 0xFFFFFFFF || at + length > segments.size())
            return false;
        std::string segment = segments.substr(pos, at + length - pos);
        if (type == 0 || type == 53) {
            // Symbol dictionaries and tables shared between pages belong to
            // no page.
            for (std::size_t i = pageField - pos; i < at - 4 - pos; ++i)
                segment[i] = '\0';
            globals += segment;
        } else {
            page += segment;
        }
        pos = at + length;
    }
    return !globals.empty();
}

bool ExtractCorpusJbig2(const ListedImage& listed, std::string& page, std::string& globals)
{
    std::string stem = listed.File;
    std::replace(stem.begin(), stem.end(), '/', '_');
    const std::string prefix = LocalDir("jbig2-corpus") + "/" + stem;
    const std::string base = LocalDir("jbig2-corpus") + "/" + Stem(listed);
    // One run extracts all images of the file, so later calls for its other images find their
    // output already there.
    if (!FileExists(base + ".jb2e") &&
        !RunTool("pdfimages -jbig2 " + Quote(CorpusDir() + "/" + listed.File) + " " + Quote(prefix)))
        return false;
    if (!ReadFileBytes(base + ".jb2e", page))
        return false;
    globals.clear();
    // An image without global segments has no such file, which still counts as success.
    if (FileExists(base + ".jb2g"))
        return ReadFileBytes(base + ".jb2g", globals);
    return true;
}

bool Jbig2Oracle(const std::string& name, const std::string& page, const std::string& globals, Pnm& image)
{
    const std::string dir = LocalDir("jbig2");
    const std::string pageFile = dir + "/" + name + ".jb2e";
    const std::string globalsFile = dir + "/" + name + ".jb2g";
    const std::string out = dir + "/" + name + ".pbm";
    std::string inputs = Quote(pageFile);
    if (!globals.empty()) {
        if (!WriteFileBytes(globalsFile, globals))
            return false;
        // jbig2dec takes the first of two files as the globals, so the order matters.
        inputs = Quote(globalsFile) + " " + inputs;
    }
    // A stream that is a whole JBIG2 file is read as one.
    const bool file = globals.empty() && page.compare(0, 8, std::string("\x97JB2\r\n\x1A\n", 8)) == 0;
    return WriteFileBytes(pageFile, page) &&
           RunTool(std::string("jbig2dec ") + (file ? "" : "-e ") + "-q -t pbm -o " + Quote(out) + " " + inputs) &&
           ReadPnm(out, image);
}

} // namespace Zorvane::Folian::COS::Filter::Testing
