/*
 * Checks the token base through one object of each of the four kinds: what the builders set, which
 * casts succeed, and what Clone and CopyFrom carry over. The Make helpers produce small tokens
 * with predictable contents, Kinds owns a set of them, and the tests compare against values that
 * follow from those contents. Failures are captured by Raised and handed to ExpectFrame, which
 * compares the code, function, line and data of the single frame. The copy tests change one side
 * afterwards and look at the other, so shared storage would show.
 */
#include "vexel/tokens/token/Token.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "quelm/Format.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/tokens/token/BitmapToken.h"
#include "vexel/tokens/token/ControlToken.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/token/VGPictureToken.h"

namespace Zorvane::Vexel {
namespace {

using Testing::Raised;

// Data1 defaults to empty for errors that carry no data, such as the null token in TextSize.
void ExpectFrame(const Quelm::Errors& e, const char* code, const char* function, int line,
                 const Quelm::WString& data1 = {})
{
    // The size is asserted, not just expected, because the lines below index e[0]. A failed assert
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].Code, code);
    EXPECT_STREQ(e[0].Function, function);
    EXPECT_EQ(e[0].Line, line);
    EXPECT_EQ(e[0].Data1, data1);
    EXPECT_TRUE(e[0].Data2.empty() && e[0].Data3.empty() && e[0].Data4.empty());
}

// Three rows with a stride of 12 give 36 bytes, and byte i holds seed + i. With seed 3, byte 5 is
// therefore 8, which lets a test tell both the source bitmap and the position of a byte.
Bitmap MakeBitmap(std::uint8_t seed)
{
    Bitmap b(4, 12, 3, 2, false);
    for (std::size_t i = 0; i < b.GetPixels().size(); ++i)
        b.GetPixels()[i] = static_cast<std::uint8_t>(seed + i);
    return b;
}

// Glyphs are set 4 units apart from x = 10 in font 7, so "abc" gets the positions 10, 14 and 18.
// The clone test relies on the third being 18.
std::unique_ptr<TextToken> MakeText(const std::u16string& text, bool geometries = true)
{
    auto t = std::make_unique<TextToken>(10, 20, 30, 12, geometries);
    float x = 10;
    for (char16_t c : text) {
        t->AddCharBack(c, 7, x, GlyphGeometry{x, 20, x + 4, 20, x, 12}, false);
        x += 4;
    }
    return t;
}

// The path ends up with 6 vertices: one for the move, one for the line, three for the curve and
// one for the closing command. The clip path has 4 by the same count. The clone test compares
// against both numbers, so a change here has to be carried over there.
std::unique_ptr<VGPictureToken> MakePicture()
{
    auto t = std::make_unique<VGPictureToken>(5);
    t->path.MoveTo(0, 0);
    t->path.LineTo(10, 0);
    t->path.Curve4(12, 2, 12, 8, 10, 10);
    t->path.ClosePolygon();
    t->clipPath.MoveTo(-100, -100);
    t->clipPath.LineTo(100, -100);
    t->clipPath.LineTo(100, 100);
    t->clipPath.ClosePolygon();
    t->dashArray = {3, 1};
    t->dashPhase = 0.5;
    t->lineWidth = 2;
    t->matrix = PathMatrix{2, 0, 0, 2, 1, 1};
    t->nonZeroFill = 0;
    t->strokeColor = 0x112233;
    t->fillColor = 0xFFFFFF;
    return t;
}

// One token of each kind, with links set.
struct Kinds {
    std::unique_ptr<TextToken> text = MakeText(u"abc");
    std::unique_ptr<BitmapToken> bitmap =
        std::make_unique<BitmapToken>(TokenBox{1, 2, 3, 4}, 9, MakeBitmap(1), 0xFF000000, true, 4);
    std::unique_ptr<ControlToken> control = std::make_unique<ControlToken>(
        TokenBox{5, 6, 7, 8}, 3, ControlToken::kChoice, 5, 2, std::vector<Quelm::WString>{u"one", u"two"});
    std::unique_ptr<VGPictureToken> picture = MakePicture();

    // The order follows the type numbers 0 to 3, and two sets can be paired by index because of
    // it. The pointers are borrowed and last only as long as this object keeps its tokens.
    std::vector<Token*> All() { return {text.get(), bitmap.get(), control.get(), picture.get()}; }
};

// The loop takes the two kinds that are built from a rectangle; the picture and the text start
// from other values and are checked after it.
TEST(Token, BuildersSetTheBase)
{
    Kinds k;
    for (Token* t : {static_cast<Token*>(k.bitmap.get()), static_cast<Token*>(k.control.get())}) {
        SCOPED_TRACE(t->type);
        const TokenBox r = t->box;
        EXPECT_EQ(t->left, static_cast<float>(r.x1));
        EXPECT_EQ(t->right, static_cast<float>(r.x2));
        EXPECT_EQ(t->bottom, static_cast<float>(r.y2));
        EXPECT_EQ(t->top, static_cast<float>(r.y1));
        EXPECT_EQ(t->textRight, static_cast<float>(r.x2));
        EXPECT_FALSE(t->isEmpty);
        EXPECT_EQ(t->GetBoundingBox(), r);
        EXPECT_EQ(t->sectionIndex, -1);
        EXPECT_EQ(t->columnNumber, 1);
        EXPECT_EQ(t->leaderRight, -1.0f);
    }
    EXPECT_EQ(k.bitmap->drawOrder, 9);
    EXPECT_EQ(k.picture->drawOrder, 5);
    EXPECT_FALSE(k.picture->isEmpty);
    // The field is read directly because GetBoundingBox would work out the picture's box and store
    // it.
    EXPECT_EQ(k.picture->box, TokenBox{});
    EXPECT_TRUE(k.text->isEmpty);
    // The bitmap's pixels were taken over.
    Bitmap source = MakeBitmap(3);
    BitmapToken taken(TokenBox{0, 0, 1, 1}, 0, std::move(source), 0, false, 0);
    // An empty source shows that the pixels were moved into the token and not copied.
    EXPECT_TRUE(source.GetPixels().empty());
    EXPECT_EQ(taken.bitmap.GetPixels().size(), 36u);
    EXPECT_EQ(taken.bitmap.GetPixels()[5], 8);
}

// Each of the four casts is tried on each of the four tokens, in the const and the non-const form.
// That makes 4 matching pairs and 12 mismatches.
TEST(Token, CheckedCastsTable)
{
    Kinds k;
    const std::vector<Token*> tokens = k.All();
    struct Cast {
        const char* function;
        // The two forms of a cast report different line numbers, so a frame tells which of them
        // raised it.
        int line, constLine;
        std::int32_t type;
        // The result is turned into a plain address so that casts with different return types fit
        // one function type and can be compared with the token's own address.
        std::function<const void*(Token&)> call;
        std::function<const void*(const Token&)> constCall;
    };
    const Cast casts[] = {
        {"Vexel::Token::AsText", 163, 175, 0, [](Token& t) -> const void* { return &t.AsText(); },
         [](const Token& t) -> const void* { return &t.AsText(); }},
        {"Vexel::Token::AsBitmap", 187, 199, 1, [](Token& t) -> const void* { return &t.AsBitmap(); },
         [](const Token& t) -> const void* { return &t.AsBitmap(); }},
        {"Vexel::Token::AsControl", 211, 223, 2, [](Token& t) -> const void* { return &t.AsControl(); },
         [](const Token& t) -> const void* { return &t.AsControl(); }},
        {"Vexel::Token::AsVGPicture", 235, 247, 3, [](Token& t) -> const void* { return &t.AsVGPicture(); },
         [](const Token& t) -> const void* { return &t.AsVGPicture(); }},
    };
    for (const Cast& c : casts) {
        for (Token* t : tokens) {
            SCOPED_TRACE(std::string(c.function) + " on type " + std::to_string(t->type));
            if (t->type == c.type) {
                EXPECT_EQ(c.call(*t), static_cast<const void*>(t));
                EXPECT_EQ(c.constCall(*t), static_cast<const void*>(t));
                continue;
            }
            // The frame carries the type of the token that was cast, not the type that was asked
            // for: AsText on a bitmap reports "1".
            const Quelm::WString type = ToWString(static_cast<int>(t->type));
            ExpectFrame(Raised([&] { c.call(*t); }), "Vexel::operationNotAvailable", c.function, c.line, type);
            ExpectFrame(Raised([&] { c.constCall(*t); }), "Vexel::operationNotAvailable", c.function, c.constLine,
                        type);
        }
    }
}

TEST(Token, TextSize)
{
    Kinds k;
    EXPECT_EQ(GetTokenTextSize(k.text.get()), 3u);
    for (Token* t : {static_cast<Token*>(k.bitmap.get()), static_cast<Token*>(k.control.get()),
                     static_cast<Token*>(k.picture.get())})
        EXPECT_EQ(GetTokenTextSize(t), 0u);
    // A null token is an error, unlike a token of another kind, which just counts as having no
    // text.
    ExpectFrame(Raised([] { GetTokenTextSize(nullptr); }), "Vexel::wrongParam", "Vexel::GetTokenTextSize", 415);
}

// Clones are deep: changing the clone's data leaves the source as it was,
// and the links are kept for the caller to re-link.
TEST(Token, CloneMakesIndependentCopies)
{
    Kinds k;
    TextToken neighbour(0, 0, 0, 0, false); // any token will do as a link target
    for (Token* t : k.All()) {
        t->next = &neighbour;
        t->prev = &neighbour;
        t->anchor = &neighbour;
        t->overlapPending = true;
        t->rowNumber = 12;
    }

    // Text.
    k.text->linkRuns.push_back({1, 2, u"http://a/"});
    k.text->scriptRuns.push_back({0, 1, true});
    std::unique_ptr<Token> textClone = k.text->Clone();
    TextToken& tc = textClone->AsText();
    EXPECT_EQ(tc.GetText(), u"abc");
    EXPECT_EQ(tc.GetFontIDs(), k.text->GetFontIDs());
    EXPECT_EQ(tc.GetXPoses(), k.text->GetXPoses());
    EXPECT_EQ(tc.GetGlyphGeometries(), k.text->GetGlyphGeometries());
    EXPECT_EQ(tc.linkRuns, k.text->linkRuns);
    EXPECT_EQ(tc.next, &neighbour);
    EXPECT_EQ(tc.prev, &neighbour);
    EXPECT_EQ(tc.anchor, &neighbour);
    EXPECT_TRUE(tc.overlapPending);
    EXPECT_EQ(tc.rowNumber, 12);
    // Each per-character list of the clone is changed in turn, so a list still shared with the
    // source would show in the checks that follow.
    tc.SetCharCode(0, u'z');
    tc.SetFontID(1, 99);
    tc.SetXPos(2, -5);
    tc.AddCharBack(u'q', 1, 1, GlyphGeometry{}, false);
    tc.linkRuns[0].target = u"changed";
    tc.scriptRuns.clear();
    EXPECT_EQ(k.text->GetText(), u"abc");
    EXPECT_EQ(k.text->GetFontIDs(), (std::vector<std::int32_t>{7, 7, 7}));
    EXPECT_EQ(k.text->GetXPoses()[2], 18);
    EXPECT_EQ(k.text->GetGlyphGeometries().size(), 3u);
    EXPECT_EQ(k.text->linkRuns[0].target, u"http://a/");
    EXPECT_EQ(k.text->scriptRuns.size(), 1u);

    // Bitmap: a pixel buffer of its own.
    std::unique_ptr<Token> bitmapClone = k.bitmap->Clone();
    BitmapToken& bc = bitmapClone->AsBitmap();
    EXPECT_EQ(bc.bitmap.GetPixels(), k.bitmap->bitmap.GetPixels());
    // Equal contents at different addresses: the pixels were copied into a second buffer.
    EXPECT_NE(bc.bitmap.GetPixels().data(), k.bitmap->bitmap.GetPixels().data());
    EXPECT_EQ(bc.bitmap.GetWidth(), 4u);
    EXPECT_EQ(bc.bitmap.GetStride(), 12u);
    EXPECT_EQ(bc.fillColor, static_cast<std::int32_t>(0xFF000000));
    EXPECT_TRUE(bc.clipped);
    EXPECT_EQ(bc.clipGroup, 4);
    EXPECT_EQ(bc.next, &neighbour);
    // The source was made with seed 1, so its first byte has to stay 1 after this write to the
    // clone.
    bc.bitmap.GetPixels()[0] = 200;
    EXPECT_EQ(k.bitmap->bitmap.GetPixels()[0], 1);

    // Control.
    std::unique_ptr<Token> controlClone = k.control->Clone();
    ControlToken& cc = controlClone->AsControl();
    EXPECT_EQ(cc.items, k.control->items);
    EXPECT_EQ(cc.kind, ControlToken::kChoice);
    EXPECT_EQ(cc.flags, 5);
    EXPECT_EQ(cc.groupIndex, 2);
    cc.items[0] = u"changed";
    cc.items.push_back(u"three");
    EXPECT_EQ(k.control->items, (std::vector<Quelm::WString>{u"one", u"two"}));

    // Vector picture.
    std::unique_ptr<Token> pictureClone = k.picture->Clone();
    VGPictureToken& pc = pictureClone->AsVGPicture();
    EXPECT_EQ(pc.path, k.picture->path);
    EXPECT_EQ(pc.clipPath, k.picture->clipPath);
    EXPECT_EQ(pc.dashArray, k.picture->dashArray);
    EXPECT_EQ(pc.matrix, k.picture->matrix);
    EXPECT_EQ(pc.nonZeroFill, 0);
    EXPECT_EQ(pc.strokeColor, 0x112233);
    // The clone's path grows from 6 to 7 vertices, its clip path is emptied and its dash array
    // gets a third entry; the source has to stay at 6, 4 and 2.
    pc.path.LineTo(50, 50);
    pc.clipPath.RemoveAll();
    pc.dashArray.push_back(9);
    EXPECT_EQ(k.picture->path.GetVertexCount(), 6u);
    EXPECT_EQ(k.picture->clipPath.GetVertexCount(), 4u);
    EXPECT_EQ(k.picture->dashArray.size(), 2u);

    // Destroying a source leaves its clone whole (ASan reads freed memory
    // otherwise).
    k = Kinds();
    // The clones still hold their own edits: "abc" with z written over the first character and q
    // appended is "zbcq". The second pixel is seed 1 plus 1, and the picture's path has its 6
    // vertices and the added one.
    EXPECT_EQ(tc.GetText(), u"zbcq");
    EXPECT_EQ(bc.bitmap.GetPixels()[1], 2);
    EXPECT_EQ(cc.items[1], u"two");
    EXPECT_EQ(pc.path.GetVertexCount(), 7u);
}

// A kind the clone does not know.
class StrangeToken : public Token {
public:
    // The protected base constructor is open to a derived class, so a type number outside the
    // enumeration can be given here. The last four arguments are left 0, bottom 1, right 1 and top
    // 0.
    StrangeToken() : Token(9, TokenBox{0, 0, 1, 1}, 0, 1, 1, 0) {}
};

TEST(Token, CloneOfAnUnknownKindRaises)
{
    const StrangeToken strange;
    ExpectFrame(Raised([&] { strange.Clone(); }), "Vexel::inconsistency", "Vexel::Token::Clone", 263, u"9");
}

// Both sets start out the same, so the source is first filled with other values and each target is
// then compared field by field. A field added to Token::CopyFrom needs a line in both loops.
TEST(Token, CopyFromCopiesAttributesNotIdentity)
{
    Kinds source, target;
    TextToken marker(0, 0, 0, 0, false);
    // The source carries values everywhere, the target other ones.
    for (Token* t : source.All()) {
        // The targets' links are null from construction, so a link copied by mistake would show up
        // as this marker's address.
        t->next = t->prev = t->anchor = t->overlapped = &marker;
        t->overlapPending = true;
        // The bitmap, control and picture builders set this to false, so true in those targets can
        // only have come from the copy.
        t->isEmpty = true;
        t->setAside = true;
        t->selected = true;
        t->runKind = 2;
        // The six coordinates get six different values, so two of them swapped in the copy would
        // be noticed.
        t->left = 1;
        t->right = 2;
        t->textRight = 3;
        t->closedTextRight = 4;
        t->bottom = 5;
        t->top = 6;
        t->drawOrder = 7;
        t->rotation = 90;
        t->paragraph = t->cellSpan = t->written = t->afterLeader = t->atVerticalLine = true;
        t->regionIndex = 8;
        t->regionOrder = 6;
        t->sectionIndex = 9;
        t->rowNumber = 10;
        t->rowKey = 11;
        t->position = 12;
        t->columnNumber = 13;
        t->leaderRight = 14;
        t->writerTag = 15;
        t->headerFooter = 2;
        t->colParIndex = 16;
        t->box = TokenBox{1, 1, 2, 2};
    }
    const std::vector<Token*> from = source.All(), to = target.All();
    for (std::size_t i = 0; i < to.size(); ++i) {
        SCOPED_TRACE(i);
        Token& t = *to[i];
        const std::int32_t type = t.type;
        // Source and target at the same index are of one kind, so the kind's own check passes and
        // its data is copied as well.
        t.CopyFrom(*from[i]);
        EXPECT_EQ(t.type, type);
        EXPECT_EQ(t.next, nullptr);
        EXPECT_EQ(t.prev, nullptr);
        EXPECT_EQ(t.anchor, nullptr);
        EXPECT_EQ(t.overlapped, nullptr);
        EXPECT_FALSE(t.overlapPending);
        EXPECT_TRUE(t.isEmpty && t.setAside && t.selected && t.paragraph && t.cellSpan && t.written &&
                    t.afterLeader && t.atVerticalLine);
        EXPECT_EQ(t.runKind, 2);
        EXPECT_EQ(t.left, 1);
        EXPECT_EQ(t.right, 2);
        EXPECT_EQ(t.textRight, 3);
        EXPECT_EQ(t.closedTextRight, 4);
        EXPECT_EQ(t.bottom, 5);
        EXPECT_EQ(t.top, 6);
        EXPECT_EQ(t.drawOrder, 7);
        EXPECT_EQ(t.rotation, 90);
        EXPECT_EQ(t.regionIndex, 8);
        EXPECT_EQ(t.regionOrder, 6);
        EXPECT_EQ(t.sectionIndex, 9);
        EXPECT_EQ(t.rowNumber, 10);
        EXPECT_EQ(t.rowKey, 11);
        EXPECT_EQ(t.position, 12);
        EXPECT_EQ(t.columnNumber, 13);
        EXPECT_EQ(t.leaderRight, 14);
        EXPECT_EQ(t.writerTag, 15);
        EXPECT_EQ(t.headerFooter, 2);
        EXPECT_EQ(t.colParIndex, 16);
        EXPECT_EQ(t.box, (TokenBox{1, 1, 2, 2}));
    }
    // The kind data is copied deep.
    target.bitmap->bitmap.GetPixels()[0] = 77;
    // Both bitmaps were made with seed 1, so equal bytes alone would prove nothing; the write of
    // 77 and the differing addresses show two buffers.
    EXPECT_EQ(source.bitmap->bitmap.GetPixels()[0], 1);
    EXPECT_NE(target.bitmap->bitmap.GetPixels().data(), source.bitmap->bitmap.GetPixels().data());
    target.control->items.clear();
    EXPECT_EQ(source.control->items.size(), 2u);
    target.text->SetCharCode(0, u'x');
    EXPECT_EQ(source.text->GetText(), u"abc");
}

// The base attributes are copied before the kind is checked. After the error the target therefore
// has the source's row number and left edge but still its own pixels, items or dashes.
TEST(Token, CopyFromAnotherKindRaisesAfterTheBase)
{
    Kinds source, target;
    source.text->rowNumber = 44;
    source.text->left = -3;
    struct Case {
        const char* name;
        Token* target;
        const char* function;
        int line;
    };
    // The source is passed as a const token, so the frames come from the const casts: 199, 223 and
    // 247, not 187, 211 and 235.
    const Case cases[] = {
        {"bitmap from text", target.bitmap.get(), "Vexel::Token::AsBitmap", 199},
        {"control from text", target.control.get(), "Vexel::Token::AsControl", 223},
        {"picture from text", target.picture.get(), "Vexel::Token::AsVGPicture", 247},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Data1 is "0" because the cast is made on the source, which is a text token.
        ExpectFrame(Raised([&] { c.target->CopyFrom(*source.text); }), "Vexel::operationNotAvailable", c.function,
                    c.line, u"0");
        EXPECT_EQ(c.target->rowNumber, 44);
        EXPECT_EQ(c.target->left, -3);
    }
    EXPECT_EQ(target.bitmap->bitmap.GetPixels()[0], 1);
    EXPECT_EQ(target.control->items.size(), 2u);
    EXPECT_EQ(target.picture->dashArray.size(), 2u);
    ExpectFrame(Raised([&] { target.text->CopyFrom(*source.bitmap); }), "Vexel::operationNotAvailable",
                "Vexel::Token::AsText", 175, u"1");
    EXPECT_EQ(target.text->GetText(), u"abc");
    // The left edge comes from the bitmap's box, whose x1 is 1, although the text itself was not
    // touched.
    EXPECT_EQ(target.text->left, 1);

    // Copying from itself keeps the data.
    for (Token* t : target.All())
        t->CopyFrom(*t);
    // A copy that cleared its own lists before reading the other token's would leave these empty
    // when both are the same object.
    EXPECT_EQ(target.control->items.size(), 2u);
    EXPECT_EQ(target.picture->dashArray.size(), 2u);
    EXPECT_EQ(target.text->GetText(), u"abc");
    EXPECT_EQ(target.bitmap->bitmap.GetPixels().size(), 36u);
}

} // namespace
} // namespace Zorvane::Vexel
