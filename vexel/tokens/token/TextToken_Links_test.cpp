/*
 * Tests the link detection that fills a token's linkRuns, and IsURL, which judges a whole text.
 * The link tests build tokens with Make, set earlier runs or the next token, and only then call
 * DetectHyperlink, because it works from the state it finds there. IsURL is held against a table
 * and then, over 100000 generated texts, against RegexIsURL, which reaches its answer through
 * std::regex. The last test pushes bytes through FuzzTokenTexts and only needs it to return.
 */
#include "vexel/tokens/token/TextToken.h"

#include <gtest/gtest.h>

#include <locale>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "quelm/Text.h"
#include "vexel/tokens/testing/TokensFuzzEntries.h"

namespace Zorvane::Vexel {
namespace {

// Font and row are parameters because a link goes on in the next token only under the same font
// and in another row.
std::unique_ptr<TextToken> Make(const std::u16string& text, std::int32_t fontId = 7, std::int32_t row = 1)
{
    auto owned = std::make_unique<TextToken>(0, 20, 100, 12, false);
    TextToken& t = *owned;
    float x = 0;
    for (char16_t c : text) {
        t.AddCharBack(c, fontId, x, {}, false);
        x += 4;
    }
    t.rowNumber = row;
    return owned;
}

TEST(TextToken, DetectHyperlinkTable)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<LinkRun> before;
        std::vector<LinkRun> expected;
    };
    const Case cases[] = {
        {"www. up to the comma", u"see www.Example.com, more", {}, {{5, 19, u"http://www.example.com/"}}},
        {"scheme kept, html not slashed", u"Visit HTTP://Foo.org/Page.HTML today", {},
         {{7, 30, u"http://foo.org/page.html"}}},
        {"https", u"at https://X.org", {}, {{4, 16, u"https://x.org/"}}},
        {"bracketed ends at the angle", u"<http://a.b/x> y", {}, {{2, 13, u"http://a.b/x/"}}},
        {"two links at most", u"a www.x.com b www.y.com c www.z.com", {},
         {{3, 11, u"http://www.x.com/"}, {15, 23, u"http://www.y.com/"}}},
        {"a parenthesis ends it", u"(www.a.org) x", {}, {{2, 10, u"http://www.a.org/"}}},
        {"only ASCII lowered", u"www.\u00C4BC.com", {}, {{1, 11, u"http://www.\u00C4bc.com/"}}},
        {"overlapping an existing run", u"see www.a.com", {{1, 6, u"http://given/"}}, {{1, 6, u"http://given/"}}},
        {"beside an existing run", u"see www.a.com", {{1, 2, u"http://given/"}},
         {{1, 2, u"http://given/"}, {5, 13, u"http://www.a.com/"}}},
        {"two runs already", u"www.a.com", {{20, 21, u"x"}, {22, 23, u"y"}}, {{20, 21, u"x"}, {22, 23, u"y"}}},
        {"no link", u"plain words", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tOwned = Make(c.text);
    TextToken& t = *tOwned;
        t.linkRuns = c.before;
        t.DetectHyperlink();
        EXPECT_EQ(t.linkRuns, c.expected);
    }
}

TEST(TextToken, DetectHyperlinkGoesOnInTheNextToken)
{
    struct Case {
        const char* name;
        std::u16string first, second;
        std::int32_t secondFont, secondRow;
        Quelm::WString target;
    };
    // The next token's leading piece joins the link only with the same font, another row and an
    // html or htm ending, and is lowered like the rest. "htm" alone is too short, a.htm is long
    // enough. After an opening angle bracket the piece runs to the closing one instead, needs no
    // such ending and keeps its case, so Page.PHP stays as written.
    const Case cases[] = {
        {"an html ending", u"go www.site.com/docs/in", u"dex.HTML more", 7, 2, u"http://www.site.com/docs/index.html"},
        {"an htm ending to the end", u"go www.site.com/docs/in", u"dex.htm", 7, 2, u"http://www.site.com/docs/index.htm"},
        {"same row", u"go www.site.com/docs/in", u"dex.html more", 7, 1, u"http://www.site.com/docs/in/"},
        {"another font", u"go www.site.com/docs/in", u"dex.html more", 8, 2, u"http://www.site.com/docs/in/"},
        {"no page ending", u"go www.site.com/docs/in", u"dex.php more", 7, 2, u"http://www.site.com/docs/in/"},
        {"too short", u"go www.site.com/", u"htm", 7, 2, u"http://www.site.com/"},
        {"just long enough", u"go www.site.com/", u"a.htm", 7, 2, u"http://www.site.com/a.htm"},
        {"bracketed up to the angle", u"<www.site.com/", u"Page.PHP> x", 7, 2, u"http://www.site.com/Page.PHP/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tOwned = Make(c.first);
    TextToken& t = *tOwned;
        auto qOwned = Make(c.second, c.secondFont, c.secondRow);
    TextToken& q = *qOwned;
        t.next = &q;
        t.DetectHyperlink();
        ASSERT_EQ(t.linkRuns.size(), 1u);
        EXPECT_EQ(t.linkRuns[0].target, c.target);
        EXPECT_EQ(t.linkRuns[0].last, static_cast<std::int32_t>(c.first.size()));
    }
}

TEST(TextToken, IsURLTable)
{
    // A host alone is refused; a path, query or fragment has to follow. In "a#b@" the part before
    // @ can't be a user, as no host would be left, so the host is "a" and the fragment "b@".
    const struct {
        const char* name;
        std::u16string text;
        bool url;
    } cases[] = {
        {"bare host", u"example.com", false},
        {"host and slash", u"example.com/", true},
        {"scheme and bare host", u"http://example.com", false},
        {"scheme, host, path", u"https://example.com/a/b.html", true},
        {"exe refused", u"example.com/setup.exe", false},
        {"EXE accepted", u"example.com/setup.EXE", true},
        {"ampersand in the path", u"example.com/a&b", false},
        {"query", u"a.com/?x=1&y=2", true},
        // The host's characters include '?' and '#', and the host is
        // matched first, greedily.
        {"host takes a query without a path", u"a.com?x=1", false},
        {"host takes a fragment without a path", u"a.com#top", false},
        {"slash in the query", u"a.com/?x=/1", false},
        {"fragment", u"a.com/#top", true},
        {"empty fragment", u"a.com#", false},
        {"quote in the host", u"ho\"st/", false},
        {"user", u"user@host/", true},
        {"port", u"host:8080/", true},
        {"six-digit port", u"host:123456/", false},
        {"control character in the host", u"ho\x01st/", false},
        {"blank inside", u"a b.com/", false},
        {"no-break space is no blank", u"a\u00A0b.com/", true},
        {"two @", u"a@b@c/", false},
        {"fragment takes an @", u"a#b@", true},
        {"empty", u"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsURL(c.text), c.url);
    }
    // Linear in the text: a million characters neither recurse nor stall.
    std::u16string longPath = u"http://host/" + std::u16string(1000000, u'a');
    EXPECT_TRUE(IsURL(longPath));
    longPath += u" ";
    EXPECT_FALSE(IsURL(longPath));
}

// The expression as std::regex runs it (ECMAScript, classic locale), on the
// text narrowed one unit to one byte: the expression only tells ASCII
// characters apart, so each non-ASCII unit becomes a high byte of its own,
// which the classic locale gives no class.
bool RegexIsURL(const std::u16string& text)
{
    // Compiled once, on the first call. The locale must be set before assign, because imbue leaves
    // a regex that matches nothing until a pattern is assigned.
    static const std::regex expression = [] {
        std::regex r;
        r.imbue(std::locale::classic());
        r.assign(std::string("^") + "((http[s]?)://)?" + "(([^@/:\\s]+)@)?" + "([^@/:\\s]+)" + "(:([0-9]{1,5}))?" +
                     "(/[^:#?\\s]*)?" + "(\\?(([^?;&#=]+=[^?;&#=]+)([;|&]([^?;&#=]+=[^?;&#=]+))*))?" +
                     "(#([^#\\s]*))?" + "$",
                 std::regex::ECMAScript);
        return r;
    }();
    std::string narrow;
    for (char16_t c : text)
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : c == 0x00A0 ? '\xA0' : c == 0x00E9 ? '\xE9' : '\x8D');
    std::smatch m;
    if (!std::regex_match(narrow, m, expression))
        return false;
    // Groups are numbered by their opening parentheses: 5 is the host, 8 the path with its slash,
    // 10 the query without '?', 15 the fragment without '#'. A group added to the pattern shifts
    // those after it. A part that is absent reads as an empty string.
    const std::string host = m[5].str(), path = m[8].str(), query = m[10].str(), fragment = m[15].str();
    if (host.find('"') != std::string::npos || path.find('&') != std::string::npos ||
        query.find('/') != std::string::npos)
        return false;
    // A fragment counts only with text behind the '#'. After a port the host can't take the sign,
    // so a.com:80#top passes, while a.com:80# has only a host and port and fails.
    if (path.empty() && query.empty() && fragment.empty() && (narrow.empty() || narrow.back() != '/'))
        return false;
    // The length test comes first because size() - 4 is unsigned and would wrap on a path such as
    // "/".
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".exe") == 0)
        return false;
    // Blanks and tabs can't get this far, so this catches other control characters, such as 0x01.
    // Without the unsigned cast, high bytes would be negative where char is signed and be refused
    // too.
    for (const std::string* part : {&host, &path})
        for (char c : *part)
            if (static_cast<unsigned char>(c) < 0x21)
                return false;
    return true;
}

TEST(TextToken, IsURLEqualsTheRegexOnGeneratedTexts)
{
    // Pieces that make the expression's parts likely, and the characters
    // it treats apart.
    const std::vector<std::u16string> pieces = {
        u"http://", u"https://", u"http:", u"www.", u"example", u".com", u"a", u"Z", u"0", u"12345", u"123456",
        u"@", u":", u"/", u"?", u"#", u"=", u"&", u";", u"|", u"\"", u".exe", u".EXE", u" ", u"\t", u"\n", u"\v",
        u"\f", u"\r", std::u16string(1, u'\0'), u"\x01", u"\u00A0", u"\u00E9", u"\u4E2D", u"x=1", u"&y=2", u"/p",
        u"-", u"%", u"~", u"..",
    };
    std::mt19937 random(20260314);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> count(0, 9);
    int urls = 0, mismatches = 0;
    // Half the texts are free sequences of pieces; the other half follow
    // the expression's order of parts, each part there or not, with now
    // and then a piece put in anywhere.
    const std::vector<std::u16string> schemes = {u"", u"http://", u"https://", u"http://", u"HTTP://", u"http:/"};
    const std::vector<std::u16string> users = {u"", u"", u"", u"me@", u"a\"b@", u"@"};
    const std::vector<std::u16string> hosts = {u"example.com", u"a",   u"x.y", u"example.com",
                                               u"h\"o",        u"\u00E9.org", u"a?b", u"a#b"};
    const std::vector<std::u16string> ports = {u"", u"", u"", u":80", u":12345", u":123456", u":"};
    const std::vector<std::u16string> paths = {u"/",      u"/a/b.html", u"/",    u"/a/",  u"",
                                               u"/s.exe", u"/S.EXE",    u"/a&b", u"/a b", u"/x:y"};
    const std::vector<std::u16string> queries = {u"",         u"",         u"",   u"?x=1", u"?x=1&y=2",
                                                 u"?x=1|y=/", u"?x",       u"?=1", u"?a=b;c=d"};
    const std::vector<std::u16string> fragments = {u"", u"", u"", u"#top", u"#", u"#a#b", u"#a b"};
    const auto any = [&random](const std::vector<std::u16string>& v) {
        return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(random)];
    };
    for (int n = 0; n < 100000; ++n) {
        std::u16string text;
        if (n % 2 == 0) {
            // Drawn once, ahead of the loop; in the loop's condition it would be drawn anew for
            // each piece. Zero gives the empty text.
            const int parts = count(random);
            for (int i = 0; i < parts; ++i)
                text += pieces[pick(random)];
        } else {
            // The operands of + may be evaluated in another order by another compiler, so the same
            // seed can then give other texts.
            text = any(schemes) + any(users) + any(hosts) + any(ports) + any(paths) + any(queries) + any(fragments);
            if (count(random) < 3)
                text.insert(std::uniform_int_distribution<std::size_t>(0, text.size())(random), pieces[pick(random)]);
        }
        const bool expected = RegexIsURL(text);
        urls += expected;
        // The short circuit raises mismatches only on a difference; all are counted, the first ten
        // printed.
        if (IsURL(text) != expected && ++mismatches <= 10) {
            std::string shown;
            Quelm::U16ToU8(text, shown);
            ADD_FAILURE() << "text \"" << shown << "\": regex says " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Both answers well represented, so the comparison means something.
    EXPECT_GT(urls, 5000);
    EXPECT_LT(urls, 95000);
}

// The fuzz entry on bytes that make links likely: texts that end in a link
// continued by the next token, brackets, and odd sizes.
TEST(TextToken, FuzzEntryTakesAnyText)
{
    const std::vector<std::string> pieces = {"www.", "http:", "https:", "<", ">", ",", ")", "]", " ", "a",
                                             "html", "/", "\xff", "\x00", std::string(1, '\0')};
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    for (int n = 0; n < 3000; ++n) {
        std::string bytes;
        // From 0 to 39 pieces. At n = 40 there are none and no odd byte either, so the entry also
        // gets a size of zero.
        for (int i = n % 40; i > 0; --i)
            for (char c : pieces[pick(random)]) {
                bytes.push_back(c);
                // Mostly a zero byte, as ASCII is laid out in little-endian UTF-16; about one time
                // in eight a random byte makes it another unit.
                bytes.push_back(random() % 8 == 0 ? static_cast<char>(random()) : '\0');
            }
        if (n % 3 == 0)
            bytes.push_back('h'); // an odd byte at the end
        Testing::FuzzTokenTexts(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
}

} // namespace
} // namespace Zorvane::Vexel
