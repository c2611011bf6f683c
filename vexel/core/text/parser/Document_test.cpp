/*
 * Checks how a text document is opened, decoded and cut into pages, and which errors it raises for
 * input it refuses. The tests write byte strings through TextFile, open the file and compare the
 * encoding, page texts, page boxes or error frames with expected values. Tables of rows run in one
 * loop, with the row's name traced into any failure. A seeded mutation run checks the page rules
 * on damaged input, and a large file read by four threads checks that a page is decoded to one
 * shared text. FileGetContent, which also loads font files for Font, is tested apart.
 */
#include "vexel/core/text/parser/Document.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "quelm/Text.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/core/text/parser/Font.h"
#include "vexel/core/text/testing/TextFiles.h"

namespace Zorvane::Vexel::Text::Parser {
namespace {

using Testing::TextFile;
using Vexel::Testing::Frame;
using Vexel::Testing::HasFrames;
using Vexel::Testing::Raised;

std::vector<Quelm::WString> PageTexts(const Document& document)
{
    // Pages are numbered from 1, and GetPage(0) raises. A document without pages gives an empty
    // vector, which is what the rows with an expected {} compare against.
    std::vector<Quelm::WString> texts;
    for (unsigned n = 1; n <= document.GetPageCount(); ++n)
        texts.push_back(document.GetPage(n)->GetText());
    return texts;
}

std::string Lines(int count, const std::string& end = "\n")
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "line " + std::to_string(i) + end;
    return text;
}

TEST(TextParserDocument, ByteOrderMarksInRuleOrder)
{
    // Rows that contain NUL bytes pass an explicit length, since a string built from a bare
    // literal ends at the first NUL. Literals are split after some hex escapes because an escape
    // takes all the hex digits that follow: "\xFFABC" would be one escape, not FF and three
    // letters.
    struct Case {
        const char* name;
        std::string bytes;
        EncodingKind encoding;
        std::vector<Quelm::WString> pages;
    } cases[] = {
        {"1: FF FE 00 00 is UTF-32LE", std::string("\xFF\xFE\0\0A\0\0\0", 8), kUtf32LE, {u"A\n"}},
        {"2: FF FE 41 00 is UTF-16LE", std::string("\xFF\xFE" "A\0", 4), kUtf16LE, {u"A\n"}},
        {"2: FF FE 00 41 is UTF-16LE", std::string("\xFF\xFE\0A", 4), kUtf16LE, {u"\u4100\n"}},
        {"3: FF without FE is 8-bit", "\xFF" "ABC", kEightBit, {u"\u00FF" "ABC\n"}},
        {"4: 00 00 FE FF is UTF-32BE", std::string("\0\0\xFE\xFF\0\0\0B", 8), kUtf32BE, {u"B\n"}},
        {"5: 00 41 is 8-bit", std::string("\0A\0B", 4), kEightBit, {Quelm::WString(u"\0A\0B\n", 5)}},
        {"6: FE FF is UTF-16BE", std::string("\xFE\xFF\0C", 4), kUtf16BE, {u"C\n"}},
        {"6: FE FF of 2 bytes", "\xFE\xFF", kUtf16BE, {}},
        {"7: FF FE of 2 bytes", "\xFF\xFE", kUtf16LE, {}},
        {"7: FF FE of 3 bytes, the odd byte ignored", "\xFF\xFE" "A", kUtf16LE, {}},
        {"8: EF BB BF is UTF-8", "\xEF\xBB\xBF" "a\r\nb", kUtf8, {u"a\nb\n"}},
        {"8: UTF-8 mark alone", "\xEF\xBB\xBF", kUtf8, {}},
        {"9: one byte", "x", kEightBit, {u"x\n"}},
        {"9: FF FF of 2 bytes is 8-bit", "\xFF\xFF", kEightBit, {u"\u00FF\u00FF\n"}},
        {"9: EF BB without BF", "\xEF\xBB" "A", kEightBit, {u"\u00EF\u00BB" "A\n"}},
        {"9: 8-bit is Windows-1252", "\x80\x81\x9D\xE9", kEightBit, {u"\u20AC\u0081\u009D\u00E9\n"}},
        {"UTF-16BE with a partial last unit", std::string("\xFE\xFF\0D\0", 5), kUtf16BE, {u"D\n"}},
        {"UTF-32LE astral", std::string("\xFF\xFE\0\0\x00\xF6\x01\0", 8), kUtf32LE, {u"\xD83D\xDE00\n"}},
    };
    // The digit in a row's name is the rule it exercises, and the order matters: FF FE 00 00 has
    // to be tried as UTF-32LE before FF FE is taken as UTF-16LE. In the astral row the bytes 00 F6
    // 01 00 are U+1F600; less 0x10000 that is 0xF600, which splits into D800 + 3D and DC00 + 200,
    // the pair D83D DE00.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The document is declared after the file and so is destroyed first, while the file it was
        // opened from is still there.
        const TextFile file(c.bytes);
        const auto document = file.Open();
        EXPECT_EQ(document->GetEncoding(), c.encoding);
        EXPECT_EQ(PageTexts(*document), c.pages);
    }
}

TEST(TextParserDocument, LineRules)
{
    // An unfinished last line gets an LF, and a CR directly before an LF is dropped, in that
    // order. So "b\r" at the end becomes "b\r\n" and then "b\n", while "a\r\r\n" loses just the
    // second CR.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Quelm::WString> pages;
    } cases[] = {
        {"CR LF becomes LF", "a\r\nb\r\n", {u"a\nb\n"}},
        {"a lone CR stays", "a\rb\n", {u"a\rb\n"}},
        {"a final CR gets its LF", "a\r\nb\r", {u"a\nb\n"}},
        {"a file of one CR", "\r", {u"\n"}},
        {"a CR after the last LF is a line", "a\n\r", {u"a\n\n"}},
        {"CR CR LF drops one", "a\r\r\n", {u"a\r\n"}},
        {"TAB is four spaces whatever the column", "x\ty\n\tz", {u"x    y\n    z\n"}},
        {"form feed stays a character", "a\fb\n\f", {u"a\fb\n\f\n"}},
        {"NUL stays", std::string("a\0b", 3), {Quelm::WString(u"a\0b\n", 4)}},
        {"72 lines make one page", Lines(72), {}},
        {"an empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextFile file(c.bytes);
        const auto document = file.Open();
        // This row leaves its pages column empty and is checked by size instead. Its text is ASCII
        // with bare LF ends, so the number of UTF-16 units equals the number of bytes.
        if (std::string(c.name) == "72 lines make one page") {
            ASSERT_EQ(document->GetPageCount(), 1u);
            EXPECT_EQ(document->GetPage(1)->GetText().size(), Lines(72).size());
        } else {
            EXPECT_EQ(PageTexts(*document), c.pages);
        }
    }
}

TEST(TextParserDocument, PagesEndAfterExactlyMLineFeeds)
{
    {
        // The 73rd line has no terminator in the file. It must open a second page and still come
        // back with an LF.
        const TextFile file(Lines(72) + "last");
        const auto document = file.Open();
        ASSERT_EQ(document->GetPageCount(), 2u);
        EXPECT_EQ(document->GetPage(2)->GetText(), u"last\n");
        EXPECT_EQ(document->GetPage(2)->GetNumber(), 2u);
    }
    {
        // UTF-16LE, 145 lines: 72, 72 and 1.
        const std::string text = Lines(145, "\r\n");
        std::string bytes = "\xFF\xFE";
        // ASCII widens to UTF-16LE by putting a zero byte after each character, low byte first as
        // the FF FE mark announces.
        for (char c : text) {
            bytes += c;
            bytes += '\0';
        }
        const TextFile file(bytes);
        const auto document = file.Open();
        ASSERT_EQ(document->GetPageCount(), 3u);
        // Counts LFs and not characters, because the page limit is a number of lines. The CRs of
        // the input must not add to it.
        const auto count = [](const Quelm::WString& t) { return std::count(t.begin(), t.end(), u'\n'); };
        EXPECT_EQ(count(document->GetPage(1)->GetText()), 72);
        EXPECT_EQ(count(document->GetPage(2)->GetText()), 72);
        EXPECT_EQ(document->GetPage(3)->GetText(), u"line 145\n");
    }
}

TEST(TextParserDocument, SharedPageBox)
{
    // Liberation Mono (Courier New here) advances 1229/2048 em.
    const TextFile file(std::string(100, 'x') + "\n" + Lines(80));
    // The long line plus 80 short ones make 81 lines, so the pages hold 72 and 9. The long line is
    // on page 1, and page 2 must get the same width.
    const auto document = file.Open();
    ASSERT_EQ(document->GetPageCount(), 2u);
    // 100 characters at size 10 take 600.09765625, and the left and right margins of 36 add 72.
    // The literal below checks this sum before the boxes are compared with it.
    const double width = 100 * 10 * 1229.0 / 2048 + 72;
    EXPECT_DOUBLE_EQ(width, 672.09765625);
    for (unsigned n = 1; n <= 2; ++n) {
        const Box& box = document->GetPage(n)->GetBox();
        EXPECT_EQ(box.x1, 0);
        EXPECT_EQ(box.y1, 0);
        EXPECT_EQ(box.x2, width);
        EXPECT_EQ(box.y2, 792);
        EXPECT_EQ(document->GetPage(n)->GetMargins().top, 36);
    }
    // Five characters and the margins need only about 102, so the width stays at its minimum of
    // 612.
    const TextFile narrow("short\n");
    EXPECT_EQ(narrow.Open()->GetPage(1)->GetBox().x2, 612);
    EXPECT_EQ(ApplyMargins(Box{0, 0, 612, 792}, Testing::kMargins), (Box{36, 36, 576, 756}));
    // With margins of 36 on both sides a width of 50 would run from 36 to 14. Nothing is left, and
    // the result is the default box, not an inverted one.
    EXPECT_EQ(ApplyMargins(Box{0, 0, 50, 792}, Testing::kMargins), Box{});
}

TEST(TextParserDocument, Failures)
{
    const TextFile file("a\n");
    const auto document = file.Open();
    // The file has one page, so 0 and 2 are the numbers just outside the range on either side. The
    // refused number is the text of the frame.
    EXPECT_TRUE(HasFrames(Raised([&] { document->GetPage(0); }),
                          {Frame{"Vexel::wrongParam", "Zorvane::Vexel::Text::Parser::Document::GetPage", u"0"}}));
    EXPECT_TRUE(HasFrames(Raised([&] { document->GetPage(2); }),
                          {Frame{"Vexel::wrongParam", "Zorvane::Vexel::Text::Parser::Document::GetPage", u"2"}}));
    EXPECT_TRUE(HasFrames(Raised([] { Testing::OpenText(u""); }),
                          {Frame{"Vexel::wrongParam", "Zorvane::Vexel::Text::Parser::Document::Document"}}));
    // A missing file is reported by the reading of the byte order mark, the first step that needs
    // the file's bytes, and not as a wrong parameter as the empty path is.
    EXPECT_TRUE(
        HasFrames(Raised([&] { Testing::OpenText(file.Path() + u".missing"); }),
                  {Frame{"Vexel::inconsistency", "Zorvane::Vexel::Text::Parser::Document::ReadByteOrderMark"}}));
    // C0 80 is an overlong form of U+0000, which UTF-8 forbids. The bytes 00 D8 00 00 are the lone
    // surrogate D800 in little-endian order, and 00 11 00 00 is 0x110000 in big-endian order, one
    // past the last code point.
    struct Case {
        const char* name;
        std::string bytes;
        const char* function;
    } bad[] = {
        {"illegal UTF-8 after the mark", "\xEF\xBB\xBF" "a\xC0\x80\n", "Zorvane::Quelm::U8ToU16"},
        {"UTF-32 surrogate", std::string("\xFF\xFE\0\0\0\xD8\0\0", 8), "Zorvane::Quelm::U32ToU16"},
        {"UTF-32 beyond U+10FFFF", std::string("\0\0\xFE\xFF\0\x11\0\0", 8), "Zorvane::Quelm::U32ToU16"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        const TextFile broken(c.bytes);
        // The error has to come from Open itself: no page is asked for here, so broken text cannot
        // wait until GetPage to be noticed.
        const Quelm::Errors e = Raised([&] { broken.Open(); });
        ASSERT_FALSE(e.empty());
        EXPECT_EQ(e.back().Code, "Quelm::wrongFormat");
        EXPECT_STREQ(e.back().Function, c.function);
    }
    // The font of the good document lets the rows below call the Page constructor directly, each
    // with one argument spoiled.
    const auto font = document->GetFont();
    const Quelm::WString text = u"a\n";
    constexpr const char* kPage = "Zorvane::Vexel::Text::Parser::Page::Page";
    // In the third row the box is not empty, but its width of 72 less two margins of 36 leaves 0,
    // which Page must refuse as well.
    struct PageCase {
        const char* name;
        unsigned number;
        Box box;
        bool font;
    } pages[] = {
        {"number 0", 0, Testing::kLetter, true},
        {"empty box", 1, Box{0, 0, 0, 792}, true},
        {"margins leave nothing", 1, Box{0, 0, 72, 792}, true},
        {"no font", 1, Testing::kLetter, false},
    };
    for (const PageCase& c : pages) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(HasFrames(Raised([&] {
                                  Page(c.number, c.box, Testing::kMargins, 0, c.font ? font : nullptr, &text);
                              }),
                              {Frame{"Vexel::wrongParam", kPage}}));
    }
}

TEST(TextParserDocument, SeededMutationsReadOrFailCleanly)
{
    std::string utf16 = "\xFF\xFE";
    // The braces build a string from a list of two characters. With parentheses the same arguments
    // would mean a count and a fill character.
    for (char c : Lines(100, "\r\n") + "\tx\xE9")
        utf16 += std::string{c, '\0'};
    std::string utf32 = std::string("\0\0\xFE\xFF", 4);
    for (char c : Lines(80) + "\tend")
        utf32 += std::string{'\0', '\0', '\0', c};
    // One fixture each for UTF-8, UTF-16LE, UTF-32BE and 8-bit text. Each has more than 72 lines,
    // so the mutations also fall around a page break.
    const std::string fixtures[] = {
        "\xEF\xBB\xBF" + Lines(90, "\r\n") + "caf\xC3\xA9\t\xE2\x82\xAC\n",
        utf16,
        utf32,
        Lines(150) + "\x80\x9D\f\r",
    };
    // The standard fixes the output of mt19937 for a given seed, and plain remainders are used
    // instead of library distributions, whose results may differ between implementations. A
    // failing round can therefore be repeated.
    std::mt19937 random(36);
    int failures = 0;
    for (const std::string& fixture : fixtures) {
        for (int round = 0; round < 50; ++round) {
            std::string bytes = fixture;
            const int edits = 1 + static_cast<int>(random() % 8);
            // Erasing can empty the string before the edits run out, and a remainder by a size of
            // 0 is undefined.
            for (int e = 0; e < edits && !bytes.empty(); ++e) {
                const std::size_t at = random() % bytes.size();
                switch (random() % 3) {
                case 0:
                    bytes[at] = static_cast<char>(random());
                    break;
                case 1:
                    bytes.erase(at, 1 + random() % 4);
                    break;
                default:
                    // The literal holds six bytes, the NUL included, so an index from 0 to 5
                    // reaches all of them and not the terminator after them.
                    bytes.insert(at, 1, "\r\n\t\0\xFF\xFE"[random() % 6]);
                    break;
                }
            }
            SCOPED_TRACE(round);
            const TextFile file(bytes);
            // Two outcomes are accepted: the file opens and its pages all keep the rules, or a
            // decoder raises its format error. Any other exception type leaves the test and fails
            // it.
            try {
                const auto document = file.Open();
                for (unsigned n = 1; n <= document->GetPageCount(); ++n) {
                    const Quelm::WString& text = document->GetPage(n)->GetText();
                    ASSERT_FALSE(text.empty());
                    EXPECT_EQ(text.back(), u'\n');
                    EXPECT_EQ(text.find(u'\t'), Quelm::WString::npos);
                    EXPECT_LE(std::count(text.begin(), text.end(), u'\n'), 72);
                }
            } catch (const Quelm::Errors& e) {
                // Only the decoders refuse: broken UTF-8 or UTF-32.
                ++failures;
                ASSERT_FALSE(e.empty());
                EXPECT_EQ(e.back().Code, "Quelm::wrongFormat");
            }
        }
    }
    // Four fixtures of 50 rounds make 200 files. The two bounds show that both outcomes happened,
    // so neither branch above passed just because it was not reached.
    EXPECT_GT(failures, 0);
    EXPECT_LT(failures, 200);
}

TEST(TextParserFileGetContent, ReadsWholeFilesAndRefusesTheRest)
{
    const TextFile file("abc");
    // The vector starts with foreign bytes to show that the content replaces what was there and is
    // not appended.
    std::vector<unsigned char> bytes = {9, 9};
    EXPECT_EQ(FileGetContent(file.Path(), bytes), 3);
    EXPECT_EQ(bytes, (std::vector<unsigned char>{'a', 'b', 'c'}));
    constexpr const char* kName = "Zorvane::Vexel::Text::Parser::FileGetContent";
    EXPECT_TRUE(HasFrames(Raised([&] { FileGetContent(u"", bytes); }), {Frame{"Vexel::wrongParam", kName}}));
    EXPECT_TRUE(HasFrames(Raised([&] { FileGetContent(file.Path() + u"x", bytes); }),
                          {Frame{"Vexel::fileIO", kName}}));
    // The vector held "abc" after the successful read, so a failed call must not leave old content
    // behind for the caller to take as the file's.
    EXPECT_TRUE(bytes.empty());
    // An empty file is an error here, although a document opened on one is valid and has no pages.
    const TextFile empty("");
    EXPECT_TRUE(HasFrames(Raised([&] { FileGetContent(empty.Path(), bytes); }),
                          {Frame{"Vexel::wrongFormat", kName}}));
    // A sparse file just over INT_MAX is refused before any allocation.
    const TextFile large("");
    {
        std::FILE* f = std::fopen(Vexel::Testing::Narrow(large.Path()).c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        // Seeking to 2^31 and writing one byte makes the size 2147483649, two more than INT_MAX.
        // The shift is done in off_t because it would overflow an int.
        ASSERT_EQ(fseeko(f, off_t(1) << 31, SEEK_SET), 0);
        std::fputc('x', f);
        // Closing flushes the buffered byte. Before that the file may still have its old size.
        std::fclose(f);
    }
    EXPECT_TRUE(HasFrames(Raised([&] { FileGetContent(large.Path(), bytes); }), {Frame{"Vexel::fileIO", kName}}));
}

// Tabs make four units of one byte: the units of this file outgrow the
// first block the document maps for them, in each encoding, and every page
// still decodes to its text; threads asking for a text at once get the one
// decoded text.
TEST(TextParserDocument, PageTextsAcrossBlocksAndThreads)
{
    // One line is 122 bytes of UTF-8 with its CR LF. It expands to 40 times 5 units and an LF, 201
    // units, so a page of 72 lines holds 14472.
    std::string line;
    for (int i = 0; i < 40; ++i)
        line += "\t\xC3\xA9";
    std::string text;
    for (int i = 0; i < 72 * 60; ++i)
        text += line + "\r\n";
    // Here page collects one expanded line; expected repeats it 72 times and is the text of a
    // whole page.
    Quelm::WString page;
    for (int i = 0; i < 40; ++i)
        page += u"    \u00E9";
    page += u"\n";
    Quelm::WString expected;
    for (int i = 0; i < 72; ++i)
        expected += page;
    std::string utf16 = "\xFF\xFE";
    Quelm::WString wide;
    Quelm::U8ToU16(text, wide);
    // The units are copied as they lie in memory, so the FF FE mark is right on a little-endian
    // host. The same holds for the UTF-32 bytes below.
    utf16.append(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    std::string utf32("\xFF\xFE\0\0", 4);
    // The text has no character beyond U+FFFF, so each unit is a whole code point and can be
    // widened by itself.
    for (const char16_t c : wide) {
        const char32_t u = c;
        utf32.append(reinterpret_cast<const char*>(&u), 4);
    }
    for (const std::string& bytes : {"\xEF\xBB\xBF" + text, utf16, utf32}) {
        const TextFile file(bytes);
        const auto document = file.Open();
        ASSERT_EQ(document->GetPageCount(), 60u);
        // Each thread writes its own run of 60 slots, so no lock is needed: thread 2 stores page 5
        // at 2 * 60 + 5 - 1 = 124.
        std::vector<const Quelm::WString*> seen(4 * 60);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // The thread number is captured by value, since the loop changes t while the threads
            // run.
            threads.emplace_back([&, t] {
                for (unsigned n = 1; n <= 60; ++n)
                    seen[t * 60 + n - 1] = &document->GetPage(n)->GetText();
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (unsigned n = 1; n <= 60; ++n) {
            EXPECT_EQ(document->GetPage(n)->GetText(), expected) << "page " << n;
            // Addresses are compared, not contents: equal texts at different places would mean
            // that a page was decoded more than once.
            for (int t = 0; t < 4; ++t)
                EXPECT_EQ(seen[t * 60 + n - 1], &document->GetPage(n)->GetText());
        }
    }
}

} // namespace
} // namespace Zorvane::Vexel::Text::Parser
