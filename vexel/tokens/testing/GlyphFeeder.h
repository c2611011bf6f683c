#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vexel/core/document/testing/StubPage.h"
#include "vexel/core/fonts/Font.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

// Feeds glyphs straight into a page's tokenizer, as the page drawers' feed
// does, for tests that need no drawer: one Times New Roman font, sizes and
// positions as given, and the end of the page as the drawer base ends it.
namespace Zorvane::Vexel::Testing {

class GlyphFeeder {
public:
    explicit GlyphFeeder(const ConversionSwitches& switches = {}, const Options& options = {}, int textDocument = 0)
        : document_(options), fonts_(std::make_shared<FontTrackers>())
    {
        document_.Add(612, 792);
        font_ = MakeFont(u"Times New Roman");
        tokenizer_ = std::make_unique<Tokenizer>(textDocument, document_.GetPage(1), options, fonts_, switches);
    }

    static std::shared_ptr<Font> MakeFont(const Quelm::WString& name)
    {
        auto font = std::make_shared<Font>();
        font->name = name;
        font->primary = {name, name, u""};
        font->alternative = {u"Arial Unicode MS", u"Arial Unicode MS", u""};
        return font;
    }

    Tokenizer& tokenizer() { return *tokenizer_; }
    const std::shared_ptr<FontTrackers>& fonts() const { return fonts_; }

    // One glyph: x its left end, y its baseline, w its advance, h its
    // height.
    GlyphFeeder& Glyph(char16_t code, double x, double y, double w, double h, int rotation = 0,
                       std::shared_ptr<const Font> font = nullptr, int drawOrder = 1, bool covered = false,
                       char16_t next = 0, char16_t afterNext = 0)
    {
        const GlyphBox box{x, y, w, h};
        const GlyphGeometry geometry{x, y - h, x + w, y - h, x, y};
        tokenizer_->AddChar(code, box, rotation, geometry, drawOrder, static_cast<int>(0xff000000u),
                            font ? std::move(font) : font_, covered, next, afterNext);
        return *this;
    }

    // A run of glyphs of one advance from x on, each with the look-ahead
    // codes of the run.
    GlyphFeeder& Text(const std::u16string& text, double x, double y, double advance, double h, int drawOrder = 1)
    {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t next = i + 1 < text.size() ? text[i + 1] : 0;
            const char16_t afterNext = i + 2 < text.size() ? text[i + 2] : 0;
            Glyph(text[i], x + advance * static_cast<double>(i), y, advance, h, 0, nullptr, drawOrder, false, next,
                  afterNext);
        }
        return *this;
    }

    // The end of the page as the drawer base ends it: the last token
    // finalised and resolved, duplicates marked, the order fixed unless
    // the drawing-output switch is set.
    void Finish()
    {
        Tokenizer& t = *tokenizer_;
        if (Token* last = t.GetCurrentToken()) {
            if (last->type == Token::kText) {
                DotRunTracker& dots = t.GetDotRunTracker();
                if (dots.count >= 6 && dots.count <= 999)
                    dots.runFound = true;
                last->AsText().Finalize(&dots, t.GetOptions(), t.GetFontTrackers(),
                                        t.GetSwitches().IsSet(ConversionSwitches::kSpreadsheetOutput),
                                        t.SetAsideRotated(), t.IsTextDocument());
            }
            // An absorbed token leaves the chain through the deletion
            // routine, which repairs its neighbours' links.
            if (last->overlapPending)
                t.ResolveTokenOverlap(last, last->overlapped);
        }
        t.MarkDuplicateTextTokens();
        if (!t.GetSwitches().IsSet(ConversionSwitches::kDrawingOutput))
            t.FixTokenOrder();
        t.SetTokenizationComplete();
    }

    // The texts of the chain's shown text tokens, in chain order.
    std::vector<std::u16string> Texts() const
    {
        std::vector<std::u16string> out;
        for (const Token* t = tokenizer_->GetChainHead(); t; t = t->next)
            if (t->type == Token::kText && !t->isEmpty)
                out.push_back(t->AsText().GetText());
        return out;
    }

    // The texts of every text token of the chain, shown or not.
    std::vector<std::u16string> AllTexts() const
    {
        std::vector<std::u16string> out;
        for (const Token* t = tokenizer_->GetChainHead(); t; t = t->next)
            if (t->type == Token::kText)
                out.push_back(t->AsText().GetText());
        return out;
    }

    // Every token of the chain, shown or not.
    std::vector<const Token*> Chain() const
    {
        std::vector<const Token*> out;
        for (const Token* t = tokenizer_->GetChainHead(); t; t = t->next)
            out.push_back(t);
        return out;
    }

private:
    StubDocument document_;
    std::shared_ptr<FontTrackers> fonts_;
    std::shared_ptr<Font> font_;
    std::unique_ptr<Tokenizer> tokenizer_;
};

} // namespace Zorvane::Vexel::Testing
