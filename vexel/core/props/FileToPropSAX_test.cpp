/*
 * Feeds small XML files from a scratch folder to FileToPropSAX and checks the tree it builds or
 * the error frames it raises. Two outside judges back the hand-written expectations: Python's
 * expat binding for the trees of well-formed files, xmllint for the verdict on malformed ones.
 * Trees are compared as plain text, so Dump and the Python script must print the same line format,
 * and a change to one needs the same change in the other. The nesting limit and entity handling
 * have tests of their own. Running them takes /usr/bin/python3, xmllint and a POSIX system.
 */
#include "vexel/core/props/FileToPropSAX.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "quelm/Limits.h"
#include "quelm/Text.h"
#include "quelm/testing/ErrorAssert.h"
#include "quelm/testing/ScratchFolder.h"
#include "vexel/core/props/Property.h"
#include "vexel/core/testing/Frames.h"

namespace Zorvane::Vexel {
namespace {

using Testing::HasFrames;
using Testing::Raised;

// GoogleTest builds a fresh fixture for each test, so `scratch_` is not shared between tests and
// they may reuse file names such as "a.xml".
class FileToProp : public Quelm::Testing::QuelmInit {
protected:
    // Returns the narrow path, which the tests put into shell commands; FileToPropSAX takes the
    // wide one from `scratch_.Wide`. Writing a name again replaces the old content.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is returned. Binary mode keeps CR, LF and non-UTF-8
        // bytes as given.
        std::ofstream(scratch_.Path(name), std::ios::binary) << bytes;
        return scratch_.Path(name);
    }
    Property Read(const std::string& name, const std::string& bytes)
    {
        Property root;
        // The comma expression writes the file and then yields `root` as the second argument.
        // Arguments are evaluated before the call is entered, so the file exists when
        // FileToPropSAX opens it.
        FileToPropSAX(scratch_.Wide(name), (Write(name, bytes), root));
        return root;
    }
    Quelm::Testing::ScratchFolder scratch_;
};

// Turns a text into one printable token: "A" becomes "x41" and an empty text just "x". Line breaks
// and blanks inside values therefore cannot upset the line format, and an empty value still shows
// up as a token. It has to match hx() in the Python script, which also hashes nothing and sorts
// nothing: lower-case hex of the UTF-8 bytes.
std::string Hex(const Quelm::WString& text)
{
    std::string utf8;
    Quelm::U16ToU8(text, utf8);
    static const char digits[] = "0123456789abcdef";
    std::string out = "x";
    for (unsigned char c : utf8) {
        // High half first, then low: 0xe9 gives "e9". The loop variable is unsigned, so the shift
        // cannot yield a negative index for bytes from 0x80 up.
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The tree as lines, pre-order: the same form as the expat dumper below.
void Dump(const Property& node, int depth, std::ostream& out)
{
    // The depth is part of the line, which makes the nesting visible in flat output: a child
    // printed one level off changes the text. The attribute count comes before the attribute
    // lines.
    out << "E " << depth << " " << Hex(node.Name) << " " << node.Attributes.size() << "\n";
    for (const PropAttribute& a : node.Attributes)
        out << "A " << Hex(a.first) << " " << Hex(a.second) << "\n";
    // The value follows the attributes and precedes the children, even when the text stood between
    // or after them in the file. The script's dump() uses the same order.
    out << "V " << Hex(node.Value) << "\n";
    for (const Property& sub : node.Subs)
        Dump(sub, depth + 1, out);
}

// Python's pyexpat is the same expat that POCO drives: qualified element
// names, attributes by local name, character data joined per element.
const char* const kExpatDumper = R"PY(
import sys
import xml.parsers.expat as expat

def hx(s):
    return 'x' + s.encode('utf-8', 'surrogatepass').hex()

def qname(triplet):
    parts = triplet.split('\t')
    if len(parts) == 3:
        return parts[2] + ':' + parts[1]
    return parts[-1]

def local(triplet):
    parts = triplet.split('\t')
    return parts[1] if len(parts) >= 2 else parts[0]

for path in sys.argv[1:]:
    p = expat.ParserCreate(namespace_separator='\t')
    p.namespace_prefixes = True
    p.SetParamEntityParsing(expat.XML_PARAM_ENTITY_PARSING_NEVER)
    root = None
    stack = []
    def start(name, attrs):
        global root
        node = [qname(name), [(local(k), v) for k, v in attrs.items()], [], []]
        if stack:
            stack[-1][3].append(node)
        else:
            root = node
        stack.append(node)
    def end(name):
        stack.pop()
    def chars(data):
        if stack:
            stack[-1][2].append(data)
    p.StartElementHandler = start
    p.EndElementHandler = end
    p.CharacterDataHandler = chars
    p.ordered_attributes = False
    try:
        p.Parse(open(path, 'rb').read(), True)
    except expat.ExpatError:
        print('F ' + path)
        continue
    out = []
    def dump(node, depth):
        out.append('E %d %s %d' % (depth, hx(node[0]), len(node[1])))
        for k, v in node[1]:
            out.append('A %s %s' % (hx(k), hx(v)))
        out.append('V ' + hx(''.join(node[2])))
        for sub in node[3]:
            dump(sub, depth + 1)
    dump(root, 0)
    print('T ' + path)
    print('\n'.join(out))
)PY";

// Serializes the text unit by unit after a byte order mark. Characters beyond U+FFFF are already
// surrogate pairs in a u16string, so they need no special step.
std::string Utf16(const std::u16string& text, bool bigEndian)
{
    std::string out = bigEndian ? "\xfe\xff" : "\xff\xfe";
    for (char16_t c : text) {
        // For U+20AC the high byte is 0x20 and the low one 0xAC: big-endian output is 20 AC,
        // little-endian AC 20.
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xff);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

// `name` is both the file name in the scratch folder and the way to find the case in a mismatch,
// since the dumps carry the path.
struct Fixture {
    const char* name;
    std::string bytes;
};

// Inputs that a parser must accept, each aimed at one way for text or names to go wrong: character
// data split by children, comments, CDATA or entities, prefixed and default namespaces, several
// encodings, line-end normalization and attribute order. A new row is picked up by
// TreesAgreeWithExpat without further changes.
std::vector<Fixture> WellFormed()
{
    return {
        {"mixed.xml", "<A>one<B/>two<C>c</C>three</A>"},
        {"indent.xml", "<A>\n  <B>1</B>\n</A>\n"},
        {"spaces.xml", "<A> 1 </A>"},
        {"cdata.xml", "<A><![CDATA[a<b]]>&amp;&lt;&#x41;&#66;</A>"},
        {"comment.xml", "<A>tr<!--x-->ue</A>"},
        {"prefix.xml", "<p:Vexel xmlns:p=\"urn:x\" p:Version=\"10.0\" other=\"1\"><p:Options/><Q/></p:Vexel>"},
        {"default-ns.xml", "<Vexel xmlns=\"urn:y\" Version=\"10.0\"><Options>x</Options></Vexel>"},
        {"utf16le.xml", Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><A b=\"\u00e9\">\u20ac\U0001F600</A>", false)},
        {"utf16be.xml", Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><A b=\"\u00e9\">\u20ac\U0001F600</A>", true)},
        {"latin1.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><A b=\"\xe9\">caf\xe9 \xff</A>"},
        {"astral.xml", "<A>\xf0\x9f\x98\x80 \xf0\x90\x80\x80</A>"},
        {"entity.xml", "<!DOCTYPE A [<!ENTITY e \"ee\">]><A>x&e;y<B>&e;</B></A>"},
        {"pi.xml", "<?xml version=\"1.0\"?><?pi data?><A><?x y?>z</A><!-- tail -->"},
        {"crlf.xml", "<A>a\r\nb\rc</A>"},
        {"attrs.xml", "<A z=\"1\" a=\"2\" m=\"&amp;&#10;\"/>"},
    };
}

// Builds one long text from our trees and one from a single Python run over the same files, then
// compares them whole. Both sides go through the files in the order of WellFormed().
TEST_F(FileToProp, TreesAgreeWithExpat)
{
    ASSERT_TRUE(scratch_.Valid());
    const std::string script = Write("dump.py", kExpatDumper);
    std::string command = "/usr/bin/python3 " + script;
    std::ostringstream ours;
    for (const Fixture& f : WellFormed()) {
        const std::string path = Write(f.name, f.bytes);
        command += " " + path;
        Property root;
        FileToPropSAX(scratch_.Wide(f.name), root);
        // The script prints "T" and the path for a file it could parse and "F" for one it refused,
        // so a fixture that expat rejects shows up as a mismatch here.
        ours << "T " << path << "\n";
        Dump(root, 0, ours);
    }
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string theirs;
    char buffer[4096];
    std::size_t n;
    // Reads until the end of the pipe, because the output may exceed one buffer. Draining it
    // before pclose also keeps the child from blocking on a full pipe.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        theirs.append(buffer, n);
    // A nonzero status means that the script itself failed, for example with a Python exception;
    // comparing its partial output would only mislead.
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(ours.str(), theirs);
}

// Spells out the expected values by hand, so the rules for text and names are checked even apart
// from the Python comparison.
TEST_F(FileToProp, ValuesAsTheFileHasThem)
{
    const Property mixed = Read("a.xml", "<A>one<B/>two</A>");
    // The text on both sides of a child is joined into the parent's value; where the child stood
    // is not recorded in it.
    EXPECT_EQ(mixed.Value, u"onetwo");
    EXPECT_EQ(mixed.Subs.at(0).Value, u"");
    const Property indent = Read("b.xml", "<A>\n  <B>1</B>\n</A>");
    // Indentation counts as character data: "\n  " before the child and "\n" after it make up the
    // value.
    EXPECT_EQ(indent.Value, u"\n  \n");
    EXPECT_EQ(indent.GetSub(u"B").Value, u"1");
    EXPECT_EQ(Read("c.xml", "<A>tr<!--x-->ue</A>").Value, u"true");
    EXPECT_EQ(Read("d.xml", "<A><![CDATA[a<b]]>&amp;</A>").Value, u"a<b&");
    EXPECT_EQ(Read("e.xml", "<A> 1 </A>").Value, u" 1 ");
    const Property prefixed = Read("f.xml", "<p:Vexel xmlns:p=\"urn:x\" p:Version=\"10.0\"/>");
    // The element keeps its prefix in the name, so callers that look for "Vexel" must expect
    // "p:Vexel" as well.
    EXPECT_EQ(prefixed.Name, u"p:Vexel");
    const auto version = FindVersionAttribute(prefixed.Attributes.begin(), prefixed.Attributes.end());
    ASSERT_NE(version, prefixed.Attributes.end());
    EXPECT_EQ(version->second, u"10.0");
    // One character of four UTF-8 bytes arrives as two UTF-16 units, a surrogate pair.
    EXPECT_EQ(Read("g.xml", "<A>\xf0\x9f\x98\x80</A>").Value, u"\U0001F600");
}

TEST_F(FileToProp, Failures)
{
    Property root;
    const Quelm::WString missing = scratch_.Wide("missing.xml");
    EXPECT_TRUE(HasFrames(Raised([&] { FileToPropSAX(missing, root); }),
                          {{"Vexel::fileOpen", "Zorvane::Vexel::FileToPropSAX", missing}}));
    EXPECT_TRUE(HasFrames(Raised([&] { FileToPropSAX(scratch_.Wide(), root); }),
                          {{"Vexel::fileOpen", "Zorvane::Vexel::FileToPropSAX", scratch_.Wide()}}));
    // In turn: no input at all, text without an element, an unclosed root, a second root, and an
    // end tag that does not match. `root` is reused across the rounds, which is allowed because
    // each read drops the old content.
    for (const char* bytes : {"", "just text", "<A>", "<A/><B/>", "<A><B></A>"}) {
        SCOPED_TRACE(bytes);
        Write("bad.xml", bytes);
        const Quelm::Errors e = Raised([&] { FileToPropSAX(scratch_.Wide("bad.xml"), root); });
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0].Code, "Vexel::wrongFormat");
        EXPECT_STREQ(e[0].Function, "Zorvane::Vexel::FileToPropSAX");
        // Data1 holds the parser's own message. Its wording belongs to the parser, so the test
        // asks only that there is one.
        EXPECT_FALSE(e[0].Data1.empty());
    }
}

// The elements read before the fault stay in the tree, those still open
// without their character data.
TEST_F(FileToProp, AFailedReadKeepsWhatWasRead)
{
    // The input ends while C and A are open. B and D are complete by then; "t" and "v" belong to
    // the open elements and must not appear in the tree.
    Write("cut.xml", "<A x=\"1\">t<B>u</B><C>v<D/>");
    Property root;
    const Quelm::Errors e = Raised([&] { FileToPropSAX(scratch_.Wide("cut.xml"), root); });
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].Code, "Vexel::wrongFormat");
    EXPECT_EQ(root.Name, u"A");
    ASSERT_EQ(root.Attributes.size(), 1u);
    EXPECT_EQ(root.Attributes[0], PropAttribute(u"x", u"1"));
    EXPECT_EQ(root.Value, u"");
    ASSERT_EQ(root.Subs.size(), 2u);
    EXPECT_EQ(root.Subs[0].Name, u"B");
    EXPECT_EQ(root.Subs[0].Value, u"u");
    EXPECT_EQ(root.Subs[1].Name, u"C");
    EXPECT_EQ(root.Subs[1].Value, u"");
    ASSERT_EQ(root.Subs[1].Subs.size(), 1u);
    EXPECT_EQ(root.Subs[1].Subs[0].Name, u"D");

    // A second read into the same tree starts from nothing.
    Write("whole.xml", "<E>w</E>");
    FileToPropSAX(scratch_.Wide("whole.xml"), root);
    EXPECT_EQ(root.Name, u"E");
    EXPECT_EQ(root.Value, u"w");
    EXPECT_TRUE(root.Attributes.empty());
    EXPECT_TRUE(root.Subs.empty());
}

// What xmllint refuses is refused here too.
TEST_F(FileToProp, MalformedFilesAgreeWithXmllint)
{
    // `xmllintDiffers` is null where xmllint must refuse the file as well. A text there means that
    // xmllint is expected to accept it, and serves as the failure message.
    struct Case {
        const char* name;
        std::string bytes;
        // Where the verdicts differ, and why.
        const char* xmllintDiffers = nullptr;
    };
    const Case cases[] = {
        {"unclosed.xml", "<A><B>x</B>"},
        {"two-roots.xml", "<A/><B/>"},
        {"empty.xml", ""},
        {"text.xml", "hello"},
        {"bad-encoding.xml", "<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><A/>"},
        {"unbound.xml", "<p:A/>",
         "libxml2 reports an unbound prefix as a namespace error and goes on; with namespace processing on, "
         "expat refuses it as the namespace rules say"},
        {"bad-utf8.xml", "<A>\xc3\x28</A>"},
        {"dup-attr.xml", "<A a=\"1\" a=\"2\"/>"},
        {"undefined-entity.xml", "<A>&nope;</A>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.bytes);
        // Output is discarded because the exit status carries the verdict.
        const std::string command = "xmllint --noout " + path + " > /dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_NE(status, -1);
        // Only a normal exit with status 0 counts as acceptance. A missing xmllint makes the shell
        // return 127, which reads as a refusal; the "unbound.xml" row, which expects acceptance,
        // then fails.
        const bool xmllintAccepts = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        Property root;
        bool weAccept = true;
        try {
            FileToPropSAX(scratch_.Wide(c.name), root);
        } catch (const Quelm::Errors& e) {
            weAccept = false;
            EXPECT_EQ(e.back().Code, "Vexel::wrongFormat");
        }
        EXPECT_FALSE(weAccept);
        // Both sides are true for a row with a reason and both false for one without, so a reason
        // that no longer holds fails the test too.
        EXPECT_EQ(xmllintAccepts, c.xmllintDiffers != nullptr) << (c.xmllintDiffers ? c.xmllintDiffers : "");
    }
}

// Checks the limit from both sides: the deepest allowed tree is read in full, one level more is
// refused. Then the same is done with a lowered limit, which shows that the reader follows the
// setting rather than a fixed number.
TEST_F(FileToProp, NestingIsCapped)
{
    const auto nested = [](std::size_t depth) {
        std::string s;
        for (std::size_t i = 0; i < depth; ++i)
            s += "<e>";
        for (std::size_t i = 0; i < depth; ++i)
            s += "</e>";
        return s;
    };
    const std::uint32_t cap = Quelm::GetLimits().elementNesting;
    EXPECT_EQ(cap, 512u);
    Property deepest = Read("ok.xml", nested(cap));
    // Counting starts at 1 because the root itself is a level: 512 nested elements are 511 steps
    // down.
    std::size_t depth = 1;
    for (const Property* p = &deepest; !p->Subs.empty(); p = &p->Subs[0])
        ++depth;
    EXPECT_EQ(depth, cap);
    // 513 is the first refused depth. A million levels must end with the same error, raised at the
    // start of an element, instead of a tree that deep.
    for (const std::size_t tooDeep : {std::size_t(cap + 1), std::size_t(1000000)}) {
        SCOPED_TRACE(tooDeep);
        Write("deep.xml", nested(tooDeep));
        Property root;
        EXPECT_TRUE(HasFrames(Raised([&] { FileToPropSAX(scratch_.Wide("deep.xml"), root); }),
                              {{"Vexel::wrongFormat", "Zorvane::Vexel::SAXContentHandler::startElement", u"e",
                                u"1"}}));
    }
    // Starts from the limits in force and changes one field, so the others keep their values while
    // `scoped` is alive.
    Quelm::Limits low = Quelm::GetLimits();
    low.elementNesting = 3;
    Quelm::ScopedLimits scoped(low);
    EXPECT_NO_THROW(Read("three.xml", "<a><b><c/></b></a>"));
    Property root;
    Write("four.xml", "<a>\n<b>\n<c>\n<d/></c></b></a>");
    EXPECT_TRUE(HasFrames(Raised([&] { FileToPropSAX(scratch_.Wide("four.xml"), root); }),
                          {{"Vexel::wrongFormat", "Zorvane::Vexel::SAXContentHandler::startElement", u"d", u"4"}}));
}

// On Linux `ru_maxrss` is in kilobytes. It is a high-water mark that never falls, so a difference
// of two calls shows growth beyond the earlier peak, not the memory in use.
long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(FileToProp, EntitiesStayInside)
{
    // Nested entities: expat's amplification guard ends it early.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    laughs += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
    // Each entity refers ten times to the one before. lol1 stands for 10 copies of "lol" and lol9
    // for 10^9, about 3 GB of text if it were expanded in full.
    for (int i = 2; i <= 9; ++i) {
        std::string row = "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            row += "&lol" + std::to_string(i - 1) + ";";
        laughs += row + "\">";
    }
    laughs += "]><lolz>&lol9;</lolz>";
    Write("laughs.xml", laughs);
    const long before = PeakKilobytes();
    Property root;
    const Quelm::Errors e = Raised([&] { FileToPropSAX(scratch_.Wide("laughs.xml"), root); });
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].Code, "Vexel::wrongFormat");
    // 256 * 1024 kilobytes is 256 MiB, far below the full expansion, so the parse has to stop
    // early to stay under it.
    EXPECT_LT(PeakKilobytes() - before, 256 * 1024);

    // Outside files are never read, neither as general nor as parameter
    // entities.
    Write("secret.txt", "SECRET");
    const std::string secret = scratch_.Path("secret.txt");
    const std::string general = "<!DOCTYPE A [<!ENTITY e SYSTEM \"file://" + secret + "\">]><A>x&e;y</A>";
    Property g;
    // Two outcomes are fine: the parser refuses the file as malformed, or it reads on without the
    // entity's content. After a refusal `g` is still empty and the check below holds as well.
    try {
        g = Read("general.xml", general);
    } catch (const Quelm::Errors& error) {
        EXPECT_EQ(error.back().Code, "Vexel::wrongFormat");
    }
    EXPECT_EQ(g.Value.find(u"SECRET"), Quelm::WString::npos);
    Write("dtd.ent", "<!ENTITY leak \"SECRET\">");
    const std::string parameter =
        "<!DOCTYPE A [<!ENTITY % p SYSTEM \"file://" + scratch_.Path("dtd.ent") + "\"> %p;]><A>x</A>";
    Property p;
    try {
        p = Read("parameter.xml", parameter);
    } catch (const Quelm::Errors& error) {
        EXPECT_EQ(error.back().Code, "Vexel::wrongFormat");
    }
    EXPECT_EQ(p.Value.find(u"SECRET"), Quelm::WString::npos);
}

} // namespace
} // namespace Zorvane::Vexel
