/*
 * Checks how a Core parses, caches, releases and writes back the operators of pages and forms,
 * using small PDF files built in memory. A test lists its objects, the helpers number them and
 * write the file text, and a Document is opened on it; its Core then hands out shared contents
 * whose operator types are compared with those of a parsed reference string. The cache belongs to
 * the Core, so the order of reads, releases and dropped pointers within a test decides what is
 * still there. Write back happens when a modified Content is destroyed, which is why those tests
 * build one in an inner scope. Limits are changed through scoped objects and last until their
 * scope ends.
 */
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/fonts/Dictionary_Font.h"
#include "folian/adp/graphics/Stream_XObject_Form.h"
#include "folian/adp/structure/Dictionary_InteractiveForm_Field.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/cos/Object.h"
#include "folian/cos/StringBuffer.h"
#include "folian/cos/testing/DocumentFixtures.h"
#include "folian/dal/document/Document.h"
#include "folian/dal/document/RawContent.h"
#include "quelm/Limits.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL {
namespace {

using COS::Testing::MakeStream;
using COS::Testing::PdfText;
using PageHandle = ADP::SwapablePtr<ADP::Dictionary_Page>;
using FormHandle = ADP::SwapablePtr<ADP::Stream_XObject_Form>;

// One object of a fixture: a body, or a stream's entries and data.
struct ContentObj {
    // For a stream this holds just the extra dictionary entries, without delimiters; for a plain
    // object it is the complete text, delimiters included.
    std::string body;
    std::string data;
    // A flag of its own, because empty data does not mean "no stream": one fixture needs a stream
    // of zero bytes.
    bool stream = false;
};

// The text goes into the file as given, so the caller writes the dictionary brackets.
ContentObj O(std::string body)
{
    return ContentObj{std::move(body), {}, false};
}

// Either argument may be empty; a page's content stream usually passes no entries, a form passes
// its Type, Subtype and BBox.
ContentObj S(std::string entries, std::string data)
{
    return ContentObj{std::move(entries), std::move(data), true};
}

// Objects 1.. as given, 1 the catalog.
std::string ContentFile(const std::vector<ContentObj>& objects)
{
    PdfText pdf;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The position in the vector is the object number less one. References inside the bodies
        // are written by hand, so inserting an object in the middle shifts the targets of those
        // behind it.
        const auto number = static_cast<std::int64_t>(i + 1);
        if (objects[i].stream)
            pdf.Stream(number, objects[i].body, objects[i].data);
        else
            pdf.Obj(number, objects[i].body);
    }
    // Size counts object 0 as well, so five objects give /Size 6.
    pdf.XRef().Trailer("/Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R").StartXRef();
    return pdf.Text();
}

// Generation 0 throughout, matching the object IDs that Handle builds.
std::string Ref(std::size_t number)
{
    return std::to_string(number) + " 0 R";
}

// A catalog (1), the root node (2) and one page per entry of `contents`
// (3, 4, ...; each page's Contents entry as given, none when empty), then
// the extra objects, numbered after the pages.
std::vector<ContentObj> Pages(const std::vector<std::string>& contents, const std::vector<ContentObj>& extra = {})
{
    std::string kids;
    // Pages start at 3, behind the catalog and the root node. Two pages give "3 0 R 4 0 R ", and
    // the first extra object is then number 5.
    for (std::size_t i = 0; i < contents.size(); ++i)
        kids += Ref(3 + i) + " ";
    std::vector<ContentObj> objects = {O("<< /Type /Catalog /Pages 2 0 R >>"),
                                O("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) +
                                  " >>")};
    // An empty entry leaves the Contents key out altogether, which is a different case from a page
    // that refers to an empty stream.
    for (const std::string& entry : contents)
        objects.push_back(O("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10]" +
                            (entry.empty() ? std::string() : " /Contents " + entry) + " >>"));
    // Extra object k, counted from 0, gets the number 3 + contents.size() + k; tests must use that
    // sum when they refer to it.
    objects.insert(objects.end(), extra.begin(), extra.end());
    return objects;
}

// Tests take a plain reference to the Core from the result, so the returned document has to stay
// in scope for as long as that reference is used.
std::unique_ptr<Document> OpenContent(const std::vector<ContentObj>& objects, const DocumentSettings& settings = {})
{
    return std::make_unique<Document>(MakeStream(ContentFile(objects)), nullptr, settings);
}

// Makes a fresh handle from an object number instead of taking the one in GetPages(). Tests use it
// to show that two handles of one object lead to the same cached content, and to look at a
// stream's loaded state directly.
template <class T>
ADP::SwapablePtr<T> Handle(Core& core, std::int64_t number)
{
    return ADP::SwapablePtr<T>(&core.GetDocument(), COS::MakeReference(COS::ObjID{number, 0}), true);
}

// Operands are left out of the comparison: "1 w" and "2 w" count as equal here. A test that cares
// about operand values has to look at the operators itself.
std::vector<std::int32_t> Types(const Content& content)
{
    std::vector<std::int32_t> types;
    for (const auto& op : content.operators)
        types.push_back(op->type);
    return types;
}

// Runs the reference text through the content parser itself, with no document, page or cache
// involved. Expectations can so be written as PDF operators instead of type numbers.
std::vector<std::int32_t> TypesOf(const std::string& data)
{
    const std::string bytes = data;
    ADP::Content::Operators list;
    ADP::Content::ParseContentStream(std::make_shared<IO::ConstStringBuffer>(&bytes), 7, list);
    std::vector<std::int32_t> types;
    for (const auto& op : list)
        types.push_back(op->type);
    return types;
}

// Gives the errors thrown by f, or an empty set when f returns normally, so one helper serves both
// "must fail" and "must not fail" checks. Exceptions of other types pass through to the test
// framework.
template <class F>
Quelm::Errors Fails(F&& f)
{
    try {
        f();
    } catch (const Quelm::Errors& errors) {
        return errors;
    }
    return {};
}

// The cache goes by the object behind a handle, not by the handle, and asking whether a content
// exists must not create it. Pages are 3 and 4, the page's stream is 5 and the form is 6.
TEST(DalContent, OneContentPerObjectRecord)
{
    // Page 3 draws form 6; page 4 has no Contents.
    const auto document =
        OpenContent(Pages({Ref(5), ""}, {S("", "q 1 0 0 1 2 3 cm /Fm0 Do Q"),
                                         S("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "0 0 1 1 re f")}));
    Core& core = *document->GetCore();
    const PageHandle page = core.GetPages()[0];
    const PageHandle bare = core.GetPages()[1];
    const FormHandle form = Handle<ADP::Stream_XObject_Form>(core, 6);
    ASSERT_TRUE(form);

    EXPECT_FALSE(core.ContentExists(page));
    const ContentPtr first = core.GetContent(page);
    EXPECT_TRUE(core.ContentExists(page));
    EXPECT_EQ(Types(*first), TypesOf("q 1 0 0 1 2 3 cm /Fm0 Do Q"));
    EXPECT_EQ(first->GetOwner(), &core);
    // Another handle of the same object: the same content.
    EXPECT_EQ(core.GetContent(Handle<ADP::Dictionary_Page>(core, 3)), first);
    // Two handles of object 3 have been read by now, yet there is one entry.
    EXPECT_EQ(core.GetContentCount(), 1u);

    // A form is not a page, and the other way round.
    EXPECT_FALSE(core.ContentExists(form));
    const ContentPtr drawn = core.GetContent(form);
    EXPECT_NE(drawn, first);
    // Exactly one of the two handles is set, and it tells which kind of object the content was
    // read from.
    EXPECT_FALSE(drawn->page);
    EXPECT_TRUE(drawn->form);
    EXPECT_EQ(Types(*drawn), TypesOf("0 0 1 1 re f"));
    EXPECT_TRUE(core.ContentExists(form));
    EXPECT_EQ(core.GetContent(form), drawn);
    // Reading the first page and the form has not touched the second page.
    EXPECT_FALSE(core.ContentExists(bare));

    // No Contents: no operators, cached like the others.
    const ContentPtr empty = core.GetContent(bare);
    EXPECT_TRUE(empty->operators.empty());
    EXPECT_TRUE(core.ContentExists(bare));
    EXPECT_EQ(core.GetContent(bare), empty);
    // The page, the form and the page without Contents; an empty content takes an entry like the
    // others.
    EXPECT_EQ(core.GetContentCount(), 3u);
}

// A page done with gives its content up at once, unless a reader still
// holds it; the next reader parses it again. Other contents stay.
TEST(DalContent, ReleasedPageContentIsParsedAgainWhenRead)
{
    // Pages 3 and 4, form 7.
    const auto document = OpenContent(Pages({Ref(5), Ref(6)}, {S("", "q 1 0 0 1 2 3 cm /Fm0 Do Q"), S("", "0 g"),
                                                                S("/Type /XObject /Subtype /Form /BBox [0 0 1 1]",
                                                                  "0 0 1 1 re f")}));
    Core& core = *document->GetCore();
    const PageHandle page = core.GetPages()[0];
    const PageHandle other = core.GetPages()[1];
    const FormHandle form = Handle<ADP::Stream_XObject_Form>(core, 7);
    ASSERT_TRUE(form);

    // Never read: nothing to drop.
    core.ReleaseContent(page);
    // Releasing a page must not parse it first just to have something to drop.
    EXPECT_EQ(core.GetContentCount(), 0u);

    // This pointer is the outside reader. It is not const because the test lets go of it halfway
    // through.
    ContentPtr held = core.GetContent(page);
    // The returned pointers are discarded, so these two contents are held by the cache alone. They
    // are still expected to survive, since the release names another page.
    core.GetContent(other);
    core.GetContent(form);
    ASSERT_EQ(core.GetContentCount(), 3u);
    // Still held by a reader: kept, and the same content for the next one.
    core.ReleaseContent(page);
    EXPECT_TRUE(core.ContentExists(page));
    EXPECT_EQ(core.GetContent(page), held);

    // With the reader gone the release takes effect, even through a different handle of object 3
    // than the one used for reading.
    held.reset();
    core.ReleaseContent(Handle<ADP::Dictionary_Page>(core, 3));
    EXPECT_FALSE(core.ContentExists(page));
    EXPECT_TRUE(core.ContentExists(other));
    EXPECT_TRUE(core.ContentExists(form));
    EXPECT_EQ(core.GetContentCount(), 2u);

    const ContentPtr again = core.GetContent(page);
    EXPECT_EQ(Types(*again), TypesOf("q 1 0 0 1 2 3 cm /Fm0 Do Q"));
    // The newly parsed content refers to the same object record as the old handle, so the reload
    // has not split the page into two identities.
    EXPECT_EQ(again->page.GetRep(), page.GetRep());
    EXPECT_EQ(core.GetContentCount(), 3u);

    // An empty handle is an error and not a silent no-op, unlike a page that was merely never
    // read.
    const Quelm::Errors errors = Fails([&] { core.ReleaseContent(PageHandle()); });
    ASSERT_TRUE(errors.HasErrors());
    EXPECT_EQ(errors.back().Code, "Folian::ERR_WRONG_PARAM");
    EXPECT_STREQ(errors.back().Function, "Zorvane::Folian::DAL::Core::ReleaseContent");
}

// The space keeps tokens of neighbouring streams apart: without it "q" and "Q" would join into the
// single token "qQ". Page 4 lists 5, the absent 9, the empty 7 and 6, which gives " q", nothing, "
// " and " Q".
TEST(DalContent, ContentsArrayJoinedWithASpaceBeforeEachStream)
{
    // "q", an element that is no stream, "Q": " q Q", two operators.
    const auto document =
        OpenContent(Pages({"[5 0 R null 6 0 R]", "[5 0 R 9 0 R 7 0 R 6 0 R]"}, {S("", "q"), S("", "Q"), S("", "")}));
    Core& core = *document->GetCore();
    EXPECT_EQ(Types(*core.GetContent(core.GetPages()[0])), TypesOf("q Q"));
    // A missing object adds nothing, an empty stream its space.
    EXPECT_EQ(Types(*core.GetContent(core.GetPages()[1])), TypesOf("q Q"));
}

// A parsed page does not keep its content streams' decoded bytes loaded;
// the stream reads again through its handle, and a form stays loaded.
TEST(DalContent, ParsedPageStreamsAreDroppedFromMemory)
{
    // Page 3 reads stream 5, page 4 reads 6 and 7, and the form is object 8, which no page
    // mentions.
    const auto document = OpenContent(
        Pages({Ref(5), "[6 0 R 7 0 R]"}, {S("", "q 1 0 0 1 2 3 cm Q"), S("", "q"), S("", "Q"),
                                          S("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "0 0 1 1 re f")}));
    Core& core = *document->GetCore();
    ADP::Document& typed = core.GetDocument();
    const ADP::SwapablePtr<ADP::Stream> single = Handle<ADP::Stream>(core, 5);
    const ADP::SwapablePtr<ADP::Stream> second = Handle<ADP::Stream>(core, 7);
    // Taken before the first parse; finding the same count afterwards shows that what the two
    // parses loaded has been dropped again.
    const std::size_t before = typed.GetLoadedCount();

    EXPECT_EQ(Types(*core.GetContent(core.GetPages()[0])), TypesOf("q 1 0 0 1 2 3 cm Q"));
    EXPECT_EQ(Types(*core.GetContent(core.GetPages()[1])), TypesOf("q Q"));
    EXPECT_EQ(typed.GetLoadedCount(), before);
    // A null Object means that the record is known but its data is not in memory. The check goes
    // through GetRep() because using the handle itself would load the stream, as the read of data
    // below does.
    EXPECT_EQ(single.GetRep()->Object, nullptr);
    EXPECT_EQ(second.GetRep()->Object, nullptr);
    EXPECT_EQ(single->data, "q 1 0 0 1 2 3 cm Q");

    // Held locked by someone: left loaded.
    const auto again = OpenContent(Pages({Ref(4)}, {S("", "q Q")}));
    Core& other = *again->GetCore();
    const ADP::SwapablePtr<ADP::Stream> held = Handle<ADP::Stream>(other, 4);
    // The lock has to be in place before the parse, which must then leave the stream alone:
    // somebody may still be reading from it.
    const ADP::Memory::AutoLockPtr lock(held);
    other.GetContent(other.GetPages()[0]);
    EXPECT_NE(held.GetRep()->Object, nullptr);

    // A form's handle leads to more than operators, and its object stays loaded after the parse,
    // unlike a page's content stream.
    const FormHandle form = Handle<ADP::Stream_XObject_Form>(core, 8);
    core.GetContent(form);
    EXPECT_NE(form.GetRep()->Object, nullptr);
}

// The raw walk drops the page streams it loaded, as the parse does, and
// leaves loaded what was loaded before it; a form stays loaded. Walked again,
// the streams read again with the same operators.
TEST(DalContent, RawWalkDropsOnlyThePageStreamsItLoaded)
{
    // Collects each keyword followed by a space, so that "q 1 0 0 1 2 3 cm Q" is seen as "q cm Q "
    // and a whole walk compares as one string.
    struct Keywords : RawConsumer {
        std::string seen;
        bool Consume(const RawOperator& op) override
        {
            seen += op.Keyword + " ";
            return true;
        }
    };
    // Pages are 3 to 5, their streams 6 to 9 and the form 10. Stream 9 is the one that gets loaded
    // ahead of the walk.
    const auto document = OpenContent(
        Pages({Ref(6), "[7 0 R 8 0 R]", Ref(9)},
              {S("", "q 1 0 0 1 2 3 cm Q"), S("", "q"), S("", "Q"), S("", "0 0 1 1 re f"),
               S("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "0 0 1 1 re S")}));
    Core& core = *document->GetCore();
    const auto stream = [&](std::int64_t n) { return Handle<ADP::Stream>(core, n); };
    const ADP::SwapablePtr<ADP::Stream> single = stream(6), first = stream(7), second = stream(8), kept = stream(9);
    // Loaded before the walk.
    EXPECT_EQ(kept->data, "0 0 1 1 re f");
    // Counted after stream 9 was read, so it is part of the baseline and must still be there after
    // each round.
    const std::size_t before = core.GetDocument().GetLoadedCount();
    const char* const expected[] = {"q cm Q ", "q Q ", "re f "};
    // The second round starts with streams 6 to 8 dropped by the first, which shows that a walk
    // can load them again and get the same keywords.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < 3; ++i) {
            Keywords walk;
            EnumerateRawContent(core, core.GetPages()[i], walk);
            EXPECT_EQ(walk.seen, expected[i]) << "page " << i << ", round " << round;
        }
        EXPECT_EQ(single.GetRep()->Object, nullptr);
        EXPECT_EQ(first.GetRep()->Object, nullptr);
        EXPECT_EQ(second.GetRep()->Object, nullptr);
        // The eviction test mode drops every object that is not locked at
        // each load, so what stays loaded is only asserted outside it.
        if (!Quelm::EvictEveryLoad()) {
            EXPECT_NE(kept.GetRep()->Object, nullptr);
            EXPECT_EQ(core.GetDocument().GetLoadedCount(), before);
        }
    }
    const FormHandle form = Handle<ADP::Stream_XObject_Form>(core, 10);
    Keywords walk;
    EnumerateRawContent(core, form, walk);
    EXPECT_EQ(walk.seen, "re S ");
    EXPECT_NE(form.GetRep()->Object, nullptr);
}

// The limit applies to the joined bytes, not to the single streams, and is inclusive. Each part
// adds 1 + 2,000 bytes, 4,002 in total: a limit of 4,001 fails and 4,002 passes, though either
// stream alone would fit both.
TEST(DalContent, ContentsArrayBeyondTheStreamLimitFails)
{
    // Joined: a space and 2,000 bytes, twice.
    std::string opening, closing;
    for (int i = 0; i < 1000; ++i) {
        opening += "q ";
        closing += "Q ";
    }
    const auto document = OpenContent(Pages({"[4 0 R 5 0 R]"}, {S("", opening), S("", closing)}));
    Core& core = *document->GetCore();
    // Starts from the limits in force, so the test changes one value and leaves the others as they
    // are.
    Quelm::Limits limits = Quelm::GetLimits();
    limits.streamDecodedSize = 4001;
    {
        const Quelm::ScopedLimits scoped(limits);
        const Quelm::Errors errors = Fails([&] { core.GetContent(core.GetPages()[0]); });
        ASSERT_TRUE(errors.HasErrors());
        EXPECT_EQ(errors.back().Code, "Folian::ERR_NOT_ENOUGH_RESOURCES");
        EXPECT_STREQ(errors.back().Function, "Zorvane::Folian::DAL::Content::Content");
        // A failed parse leaves no entry behind. Otherwise the read under the higher limit below
        // would get the broken content instead of parsing again.
        EXPECT_FALSE(core.ContentExists(core.GetPages()[0]));
    }
    limits.streamDecodedSize = 4002;
    const Quelm::ScopedLimits scoped(limits);
    // 1,000 "q" and 1,000 "Q".
    EXPECT_EQ(core.GetContent(core.GetPages()[0])->operators.size(), 2000u);
}

// Damage past the reader's budget ends the content where it stands: what
// came before is kept and cached, and the report says why it ended. The
// budget is one for the stream: syntax errors of the tokenizer and damaged
// operators both spend it.
TEST(DalContent, ParseBeyondTheBudgetKeepsWhatWasRead)
{
    // Read at run time, so the cases below follow when the limit is changed.
    const std::uint32_t budget = Quelm::GetLimits().objectErrorBudget;
    std::string damaged;
    // A lone point is no valid number, so each ". rg " costs one damaged operator. Half the budget
    // goes here and leaves the rest for syntax errors.
    for (std::uint32_t i = 0; i < budget / 2; ++i)
        damaged += ". rg ";
    struct Case {
        const char* name;
        std::string data;
        std::size_t passedOver;
        bool ended;
        const char* kept;
    };
    // With a budget of 100, the second case has 50 damaged operators and 51 stray brackets, 101
    // together, and ends although neither kind exceeds the budget alone. The third has 50 and 49,
    // so the parse reaches the final Q. The last case ends whatever the budget, since its
    // dictionary never closes.
    const Case cases[] = {
        {"syntax errors", "q 2 w " + std::string(budget + 1, ')') + " Q 0 0 1 1 re f", 0, true, "q 2 w"},
        {"damaged operators and syntax errors together",
         "q " + damaged + std::string(budget - budget / 2 + 1, ')') + " 0 0 1 1 re f", budget / 2, true, "q"},
        {"within the budget", "q " + damaged + std::string(budget - budget / 2 - 1, ')') + " Q", budget / 2, false,
         "q Q"},
        {"an unterminated dictionary", "q 1 w << /A 1 ", 0, true, "q 1 w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = OpenContent(Pages({Ref(4)}, {S("", c.data)}));
        Core& core = *document->GetCore();
        ContentPtr content;
        // Running out of budget is reported through the content, not thrown; the caller gets a
        // usable, shorter content.
        EXPECT_FALSE(Fails([&] { content = core.GetContent(core.GetPages()[0]); }).HasErrors());
        ASSERT_TRUE(content);
        EXPECT_EQ(Types(*content), TypesOf(c.kept));
        EXPECT_EQ(content->parseReport.passedOver, c.passedOver);
        EXPECT_EQ(content->parseReport.ended, c.ended);
        // The first error is recorded if the parse ended early or passed over something, so a
        // caller can test this one member for completeness.
        EXPECT_EQ(content->parseReport.firstError.has_value(), c.ended || c.passedOver != 0);
        EXPECT_TRUE(core.ContentExists(core.GetPages()[0]));
    }
}

// What was left out is never lost by a write back: a content that passed
// over or stopped early does not write itself into its page.
TEST(DalContent, ContentMissingOperatorsIsNeverWrittenBack)
{
    // The first text passes over one operator and reads on, the second stops at an open
    // dictionary: the two ways in which a content can be incomplete.
    for (const char* data : {"q . .59 .84 rg 2 w Q", "q 2 w << /A"}) {
        SCOPED_TRACE(data);
        const auto document = OpenContent(Pages({Ref(4)}, {S("", data)}));
        Core& core = *document->GetCore();
        PageHandle page = core.GetPages()[0];
        {
            // Built directly and not through the Core, so that no cache holds it and the closing
            // brace destroys it. That is the moment a write back would take place.
            Content content(&core.GetDocument(), page, 0);
            EXPECT_TRUE(content.parseReport.firstError.has_value());
            // Without this the content would not be written anyway and the check below would prove
            // nothing.
            content.modified = true;
        }
        EXPECT_EQ(page->Contents->data, data);
    }
}

// An operator whose operands are damaged costs that operator, not the rest
// of the page (a malformed number before the text, a Tr beyond 7, a Do
// without its name); the tokenizer's own budget still ends a parse (above).
TEST(DalContent, DamagedOperatorsArePassedOver)
{
    struct Case {
        const char* name;
        const char* data;
        const char* kept;
    };
    // Each text holds exactly one damaged operator, and kept is the same text without it. In the
    // last case "undefined" is read as an operator of its own, which leaves Tf without a font
    // name; therefore "undefined" stays in kept and Tf goes.
    const Case cases[] = {
        {"a lone point as a number", "q BT /F1 15 Tf . .59 .84 rg 50 750 Td (Test) Tj ET Q",
         "q BT /F1 15 Tf 50 750 Td (Test) Tj ET Q"},
        {"render mode beyond 7", "BT 9 Tr (a) Tj ET", "BT (a) Tj ET"},
        {"Do without a name", "q 1 Do Q 0 0 1 1 re f", "q Q 0 0 1 1 re f"},
        {"a font name that is a keyword", "BT undefined 10 Tf (a) Tj ET", "BT undefined (a) Tj ET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = OpenContent(Pages({Ref(4)}, {S("", c.data)}));
        Core& core = *document->GetCore();
        ContentPtr content;
        EXPECT_FALSE(Fails([&] { content = core.GetContent(core.GetPages()[0]); }).HasErrors());
        ASSERT_TRUE(content);
        EXPECT_EQ(Types(*content), TypesOf(c.kept));
        // Both texts go through the same parser, so equal types alone would not show that an
        // operator was counted as passed over.
        EXPECT_EQ(content->parseReport.passedOver, 1u);
        EXPECT_FALSE(content->parseReport.ended);
        ASSERT_TRUE(content->parseReport.firstError.has_value());
        EXPECT_TRUE(content->parseReport.firstError->HasErrors());
    }
}

// The page and form overloads share a function name, so the recorded Line is what tells them
// apart: 443 against 503 for GetContent. The numbers are part of the expectation and have to be
// changed along with the place that raises the error.
TEST(DalContent, EmptyHandlesRaiseTheirFrames)
{
    const auto document = OpenContent(Pages({""}));
    const std::shared_ptr<Core> core = document->GetCore();
    struct Case {
        const char* function;
        int line;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"Zorvane::Folian::DAL::Core::GetContent", 443, [&] { core->GetContent(PageHandle()); }},
        {"Zorvane::Folian::DAL::Core::GetContent", 503, [&] { core->GetContent(FormHandle()); }},
        {"Zorvane::Folian::DAL::Core::ContentExists", 533, [&] { core->ContentExists(PageHandle()); }},
        {"Zorvane::Folian::DAL::Core::ContentExists", 577, [&] { core->ContentExists(FormHandle()); }},
        {"Zorvane::Folian::DAL::Content::Content", 37,
         [&] { Content(&core->GetDocument(), PageHandle(), 0); }},
        {"Zorvane::Folian::DAL::Content::Content", 102,
         [&] { Content(&core->GetDocument(), FormHandle(), 0); }},
        {"Zorvane::Folian::DAL::Core::EnumWidgets", 716, [&] { core->EnumWidgets(PageHandle()); }},
        {"Zorvane::Folian::DAL::Core::AutoContentRelease::AutoContentRelease", 54,
         [&] { Core::AutoContentRelease guard(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Quelm::Errors errors = Fails(c.call);
        // Exactly one frame: the error comes from the named function itself and is not wrapped on
        // the way out.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors.back().Code, "Folian::ERR_WRONG_PARAM");
        EXPECT_STREQ(errors.back().Function, c.function);
        EXPECT_EQ(errors.back().Line, c.line);
    }
    // None of the failed calls may leave an entry in the cache.
    EXPECT_EQ(core->GetContentCount(), 0u);
}

// 15 pages, each with a content stream of its own.
std::unique_ptr<Document> FifteenPages()
{
    std::vector<std::string> contents;
    std::vector<ContentObj> streams;
    for (std::size_t i = 0; i < 15; ++i) {
        // Streams follow the fifteen pages, so page index i is object 3 + i and its stream is 18 +
        // i; index 0 pairs 3 with 18.
        contents.push_back(Ref(3 + 15 + i));
        streams.push_back(S("", "q " + std::to_string(i) + " w Q"));
    }
    return OpenContent(Pages(contents, streams));
}

// One flag per page in page order. It asks through ContentExists, which does not parse, so looking
// at the cache does not fill it.
std::vector<bool> Cached(const Core& core)
{
    std::vector<bool> cached;
    for (const PageHandle& page : core.GetPages())
        cached.push_back(core.ContentExists(page));
    return cached;
}

// Ten contents stay after a release, and the ones read first go first. A content that somebody
// still holds is never dropped, even if more than ten remain because of it.
TEST(DalContent, ReleaseKeepsTenDroppingTheOldestUnused)
{
    {
        const auto document = FifteenPages();
        Core& core = *document->GetCore();
        for (std::size_t i = 0; i < 12; ++i)
            core.GetContent(core.GetPages()[i]);
        core.ReleaseUnusedContents();
        // Twelve were read, so two have to go: indexes 0 and 1. The last three were never read.
        EXPECT_EQ(Cached(core), (std::vector<bool>{false, false, true, true, true, true, true, true, true, true, true,
                                                   true, false, false, false}));
        // At ten nothing more goes.
        core.ReleaseUnusedContents();
        EXPECT_EQ(core.GetContentCount(), 10u);
    }
    {
        // The oldest is held: the second and third go instead.
        const auto document = FifteenPages();
        Core& core = *document->GetCore();
        // Index 0 is the oldest and would be the first to go, but this pointer keeps it, so
        // indexes 1 and 2 make up the two.
        const ContentPtr held = core.GetContent(core.GetPages()[0]);
        for (std::size_t i = 1; i < 12; ++i)
            core.GetContent(core.GetPages()[i]);
        core.ReleaseUnusedContents();
        EXPECT_EQ(Cached(core), (std::vector<bool>{true, false, false, true, true, true, true, true, true, true, true,
                                                   true, false, false, false}));
        EXPECT_EQ(core.GetContent(core.GetPages()[0]), held);
    }
    {
        // All fifteen held: none goes.
        const auto document = FifteenPages();
        Core& core = *document->GetCore();
        std::vector<ContentPtr> held;
        for (const PageHandle& page : core.GetPages())
            held.push_back(core.GetContent(page));
        core.ReleaseUnusedContents();
        EXPECT_EQ(core.GetContentCount(), 15u);
        // Shrinking the vector lets go of indexes 11 to 14. Those four are dropped and 11 are
        // left, one above ten, because the remaining ones are still held.
        held.resize(11);
        core.ReleaseUnusedContents();
        EXPECT_EQ(core.GetContentCount(), 11u);
    }
}

// The guard trims in its destructor, so the cache shrinks on an exception too. Stack unwinding
// destroys it before the handler is entered; of 15 contents the first five go, hence index 4 is
// gone and index 5 is still there.
TEST(DalContent, AutoContentReleaseTrimsOnTheWayOut)
{
    const auto document = FifteenPages();
    const std::shared_ptr<Core> core = document->GetCore();
    try {
        const Core::AutoContentRelease guard(core);
        for (const PageHandle& page : core->GetPages())
            core->GetContent(page);
        // No trimming while the guard is alive; the cache may grow past ten until the scope is
        // left.
        EXPECT_EQ(core->GetContentCount(), 15u);
        throw std::runtime_error("leaving the scope");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(core->GetContentCount(), 10u);
    EXPECT_FALSE(core->ContentExists(core->GetPages()[4]));
    EXPECT_TRUE(core->ContentExists(core->GetPages()[5]));
}

// A reader may keep a content longer than the document it came from. The operators stay readable,
// and the owner turns null instead of pointing at a destroyed Core.
TEST(DalContent, ContentOutlivesItsCore)
{
    ContentPtr kept;
    {
        const auto document = OpenContent(Pages({"[4 0 R 5 0 R]"}, {S("", "q"), S("", "Q")}));
        kept = document->GetCore()->GetContent(document->GetCore()->GetPages()[0]);
        // A modified content would write back, but its document goes first.
        kept->modified = true;
        EXPECT_EQ(kept->GetOwner(), document->GetCore().get());
    }
    EXPECT_EQ(kept->GetOwner(), nullptr);
    EXPECT_EQ(Types(*kept), TypesOf("q Q"));
    // Destroys the last reference while modified is still set. With the document gone this has to
    // pass without a write back.
    kept.reset();
}

// Page 3 has its content in streams 5 and 6, page 4 has no Contents. Both must end up with a
// single stream after a write back.
TEST(DalContent, ModifiedContentIsWrittenBackOnce)
{
    const auto document = OpenContent(Pages({"[5 0 R 6 0 R]", ""}, {S("", "q 2 w"), S("", "Q")}));
    Core& core = *document->GetCore();
    PageHandle page = core.GetPages()[0];
    {
        Content content(&core.GetDocument(), page, 0);
        content.modified = true;
    }
    // The two streams have been joined into one, so the array form must go; a page with both
    // members set would be ambiguous.
    EXPECT_FALSE(page->ContentsArray);
    ASSERT_TRUE(page->Contents);
    // Compared as operators, because the written text need not match the original in its spacing.
    EXPECT_EQ(TypesOf(page->Contents->data), TypesOf("q 2 w Q"));
    EXPECT_TRUE(page->LastModified);
    // A page without Contents gets a new indirect stream.
    PageHandle bare = core.GetPages()[1];
    {
        Content content(&core.GetDocument(), bare, 0);
        content.modified = true;
    }
    ASSERT_TRUE(bare->Contents);
    EXPECT_TRUE(bare->Contents.IsIndirect());
    EXPECT_TRUE(bare->Contents->data.empty());
    // Suppressed or unmodified: nothing is written.
    PageHandle again = core.GetPages()[0];
    // A copy of the text, as the stream itself is what a wrong write back would replace.
    const std::string written = again->Contents->data;
    {
        Content content(&core.GetDocument(), again, 0);
        content.modified = true;
        // Suppression wins over modified: the content is destroyed at the closing brace without
        // touching the page.
        content.writeBackSuppressed = true;
    }
    EXPECT_EQ(again->Contents->data, written);
}

// OpenSnapshot returns the number of snapshots now held. With a limit of 2 the calls give 1, 2 and
// 2 again; a limit of 0 turns snapshots off.
TEST(DalContent, SnapshotsUpToTheLimit)
{
    DocumentSettings settings;
    settings.UndoSteps = 2;
    const auto document = OpenContent(Pages({Ref(4)}, {S("", "q Q")}), settings);
    Core& core = *document->GetCore();
    Content content(&core.GetDocument(), core.GetPages()[0], settings.UndoSteps);
    EXPECT_EQ(content.OpenSnapshot(), 1u);
    content.modified = true;
    EXPECT_EQ(content.OpenSnapshot(), 2u);
    EXPECT_EQ(content.OpenSnapshot(), 2u);
    // The flag was set before the later snapshots were opened, and the newest one carries it.
    EXPECT_TRUE(content.GetUndoSnapshots().back().modified);
    EXPECT_FALSE(content.HasSnapshotEntries());
    // The content is still marked modified and would otherwise write itself into the page at the
    // end of the test.
    content.writeBackSuppressed = true;

    // A copy clones the operators of its entries.
    Content::Snapshot snapshot;
    // The entry owns its operator, so a clone goes in and the content keeps the original.
    snapshot.entries.push_back({1, content.operators.begin()->get()->Clone(), 2});
    const Content::Snapshot copy = snapshot;
    ASSERT_EQ(copy.entries.size(), 1u);
    // Different addresses but equal types: a copied snapshot can outlive or change apart from its
    // source without sharing operators.
    EXPECT_NE(copy.entries[0].op.get(), snapshot.entries[0].op.get());
    EXPECT_EQ(copy.entries[0].op->type, snapshot.entries[0].op->type);

    Content none(&core.GetDocument(), core.GetPages()[0], 0);
    EXPECT_EQ(none.OpenSnapshot(), 0u);
    EXPECT_TRUE(none.GetUndoSnapshots().empty());
}

// The objects are listed in full here because Pages() has no way to add Annots. Of the three
// annotations, the link is left out and the widgets 5 and 6 come back in the order of the array.
TEST(DalContent, EnumWidgetsGivesTheFieldsInAnnotsOrder)
{
    // Page 3: a link, a text field and a push button; page 7: no Annots.
    const auto document =
        OpenContent({O("<< /Type /Catalog /Pages 2 0 R >>"), O("<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 >>"),
                     O("<< /Type /Page /Parent 2 0 R /Annots [4 0 R 5 0 R 6 0 R] >>"),
                     O("<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] >>"),
                     O("<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [0 0 5 5] >>"),
                     O("<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (push) /Rect [0 6 5 9] >>"),
                     O("<< /Type /Page /Parent 2 0 R >>")});
    Core& core = *document->GetCore();
    const WidgetList widgets = core.EnumWidgets(core.GetPages()[0]);
    ASSERT_EQ(widgets.size(), 2u);
    EXPECT_EQ(widgets[0].GetObjID().Number, 5);
    EXPECT_EQ(widgets[1].GetObjID().Number, 6);
    // A missing Annots entry gives an empty list, not an error.
    EXPECT_TRUE(core.EnumWidgets(core.GetPages()[1]).empty());
}

// Short names are matched exactly, case included: "HeBo" is bold and "HeBO" is bold oblique. The
// two symbol fonts get no Encoding, since WinAnsiEncoding describes Latin text and they have their
// own built-in encoding.
TEST(DalContent, StandardFontsByShortName)
{
    struct Row {
        const char* shortName;
        const char* baseFont;
        const char* encoding;
    };
    const Row rows[] = {
        {"TiRo", "Times-Roman", "WinAnsiEncoding"},
        {"TiBo", "Times-Bold", "WinAnsiEncoding"},
        {"TiIt", "Times-Italic", "WinAnsiEncoding"},
        {"TiBI", "Times-BoldItalic", "WinAnsiEncoding"},
        {"Helv", "Helvetica", "WinAnsiEncoding"},
        {"HeBo", "Helvetica-Bold", "WinAnsiEncoding"},
        {"HeOb", "Helvetica-Oblique", "WinAnsiEncoding"},
        {"HeBO", "Helvetica-BoldOblique", "WinAnsiEncoding"},
        {"Cour", "Courier", "WinAnsiEncoding"},
        {"CoBo", "Courier-Bold", "WinAnsiEncoding"},
        {"CoOb", "Courier-Oblique", "WinAnsiEncoding"},
        {"CoBO", "Courier-BoldOblique", "WinAnsiEncoding"},
        {"Symb", "Symbol", ""},
        {"ZaDb", "ZapfDingbats", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shortName);
        ADP::SwapablePtr<ADP::Dictionary_Font> font = Core::CreateStdFontADP(row.shortName);
        ASSERT_TRUE(font);
        // The font is made without a document, so it has no object number yet.
        EXPECT_FALSE(font.IsIndirect());
        EXPECT_EQ(font->subtype, ADP::Dictionary_Font::Subtype::Type1);
        EXPECT_EQ(font->BaseFont, row.baseFont);
        EXPECT_EQ(font->Encoding, row.encoding);
    }
    // Near misses that must not be matched leniently: the full font name, wrong case, a trailing
    // space and the empty name.
    for (const char* name : {"Helvetica", "helv", "Helv ", ""}) {
        SCOPED_TRACE(name);
        const Quelm::Errors errors = Fails([&] { Core::CreateStdFontADP(name); });
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors.back().Code, "Folian::ERR_PDF_STRUCTURE");
        EXPECT_STREQ(errors.back().Function, "Zorvane::Folian::DAL::Core::CreateStdFontADP");
        EXPECT_EQ(errors.back().Line, 774);
        // The rejected name travels with the error, so the message can say which font was asked
        // for.
        EXPECT_EQ(errors.back().Data1, Quelm::StrToWStr(name));
    }
}

// Every content parsed while far more streams load than stay built, and
// with an object budget so small that every load evicts the page and the
// Contents array: what the parse reads must be held or copied.
TEST(DalContent, ParsedWhileOtherStreamsLoadAndEvict)
{
    constexpr std::size_t kPages = 40;
    constexpr std::size_t kParts = 600;
    // Pages 3.. : the first takes an array of every part, the others one
    // part each; the parts follow the pages.
    std::vector<std::string> contents;
    std::string array = "[";
    // Part i is object 43 + i, behind the 40 pages that start at 3.
    for (std::size_t i = 0; i < kParts; ++i)
        array += Ref(3 + kPages + i) + " ";
    contents.push_back(array + "]");
    // Page index i takes part i, so index 1 refers to object 44. These parts are also in the first
    // page's array and are therefore read twice.
    for (std::size_t i = 1; i < kPages; ++i)
        contents.push_back(Ref(3 + kPages + i));
    std::vector<ContentObj> parts;
    std::string joined;
    for (std::size_t i = 0; i < kParts; ++i) {
        const std::string data = "q " + std::to_string(i) + " 0 0 1 0 0 cm Q";
        parts.push_back(S("", data));
        // Rebuilds what the parse makes of the array: a space before each part.
        joined += " " + data;
    }
    const auto document = OpenContent(Pages(contents, parts));
    Core& core = *document->GetCore();
    Quelm::Limits limits = Quelm::GetLimits();
    // One byte is less than any object needs, so loading a stream pushes out objects the parse
    // came from, while at most a few streams stay built.
    limits.loadedObjectBytes = 1;
    limits.loadedStreams = 8;
    const Quelm::ScopedLimits scoped(limits);
    // Holding the contents keeps them valid to the end of the loop, so the checks below see
    // operators whose streams and pages have long been evicted.
    std::vector<ContentPtr> held;
    for (const PageHandle& page : core.GetPages())
        held.push_back(core.GetContent(page));
    EXPECT_EQ(Types(*held[0]), TypesOf(joined));
    for (std::size_t i = 1; i < kPages; ++i)
        EXPECT_EQ(held[i]->operators.size(), 3u);
    // And again with the default limits: more than 500 streams loaded.
    const Quelm::ScopedLimits defaults(Quelm::Limits{});
    held.clear();
    core.ReleaseUnusedContents();
    // A new document, because the first one has its contents already parsed and would not show a
    // fresh read under the default limits.
    const auto again = OpenContent(Pages(contents, parts));
    EXPECT_EQ(Types(*again->GetCore()->GetContent(again->GetCore()->GetPages()[0])), TypesOf(joined));
    EXPECT_EQ(again->GetCore()->GetContent(again->GetCore()->GetPages()[kPages - 1])->operators.size(), 3u);
}

} // namespace
} // namespace Zorvane::Folian::DAL
