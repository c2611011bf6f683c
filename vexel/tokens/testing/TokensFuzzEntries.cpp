#include "vexel/tokens/testing/TokensFuzzEntries.h"

#include <iterator>

#include "quelm/Errors.h"
#include "vexel/core/unicode/Unicode.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/token/TextToken.h"

namespace Zorvane::Vexel::Testing {

namespace {

// Far beyond a token (the tokenizer keeps them below 1000 characters).
constexpr std::size_t kMaxUnits = 1 << 16;
// The whole text is also cleaned as one glyph text; glyph texts are a few
// units, so more finds nothing new (the clean-up edits in place).
constexpr std::size_t kMaxWholeGlyphText = 4096;
// The font whose curly quotes remap.
constexpr const char16_t* kQuoteFont = u"Arial Unicode MS";

const FuzzEntry kEntries[] = {
    {"token_texts", FuzzTokenTexts},
};

std::unique_ptr<TextToken> MakeToken(const Quelm::WString& text, std::int32_t row)
{
    auto t = std::make_unique<TextToken>(0, 10, 100, 0, false);
    float x = 0;
    for (Quelm::WChar c : text) {
        t->AddCharBack(c, 2, x, {}, false);
        x += 1;
    }
    t->rowNumber = row;
    return t;
}

void DetectLinks(const Quelm::WString& text)
{
    (void)IsURL(text);
    auto token = MakeToken(text, 1);
    auto next = MakeToken(text.substr(0, text.size() / 2), 2);
    token->next = next.get();
    token->DetectHyperlink();
    token->DetectHyperlink();
    for (const LinkRun& run : token->linkRuns)
        (void)IsURL(run.target);
}

bool IsHighSurrogate(Quelm::WChar c) { return c >= 0xD800 && c < 0xDC00; }

// The clean-up as the drawers run it on each glyph, under the default
// options and under both switches flipped; the default result joins the
// token text.
Quelm::WString CleanGlyphTexts(const Quelm::WString& text)
{
    static const Options defaults;
    static const Options flipped = [] {
        Options options;
        options.SetShowInvalidUnicodeChars(!options.GetShowInvalidUnicodeChars());
        options.SetUnicodeExpandLigatures(!options.GetUnicodeExpandLigatures());
        return options;
    }();
    Quelm::WString cleaned;
    std::int32_t lastTag = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t units = IsHighSurrogate(text[i]) && i + 1 < text.size() ? 2 : 1;
        Quelm::WString glyph = text.substr(i, units);
        Quelm::WString other = glyph;
        UnicodeSingleToMultiple(glyph, defaults);
        UnicodeSingleToMultiple(other, flipped);
        Quelm::WString reduced = text.substr(i, 4);
        UnicodeReduceToSingle(reduced);
        const LetterGroup group = UnicodeMultipleToSingle(text.substr(i, 4));
        (void)group;
        const std::int32_t tag = static_cast<std::int32_t>(i);
        // A spacing accent drawn beside its letter composes with it.
        Quelm::WChar composed = 0;
        std::int32_t composedTag = 0;
        if (!cleaned.empty() && glyph.size() == 1 &&
            ComposeAccentedChar(cleaned.back(), lastTag, glyph[0], tag, composed, composedTag)) {
            cleaned.back() = composed;
            lastTag = composedTag;
        } else {
            cleaned += glyph;
            lastTag = tag;
        }
        for (std::size_t k = i; k < i + units; ++k) {
            (void)ClassifyChar(text[k]);
            (void)UnicodeTextToCode(text[k], kQuoteFont);
            (void)UnicodeTextToCode(text[k], glyph);
        }
        i += units;
    }
    // The whole text as one glyph text, and empty ones.
    Quelm::WString whole = text.substr(0, kMaxWholeGlyphText);
    Quelm::WString wholeReduced = whole;
    UnicodeSingleToMultiple(whole, defaults);
    UnicodeReduceToSingle(wholeReduced);
    Quelm::WString empty;
    UnicodeSingleToMultiple(empty, flipped);
    UnicodeReduceToSingle(empty);
    return cleaned;
}

} // namespace

void FuzzTokenTexts(const std::uint8_t* data, std::size_t size)
{
    Quelm::WString text;
    for (std::size_t i = 0; i + 1 < size && text.size() < kMaxUnits; i += 2)
        text.push_back(static_cast<Quelm::WChar>(data[i] | (data[i + 1] << 8)));
    DetectLinks(text);
    DetectLinks(CleanGlyphTexts(text));
}

const FuzzEntry* TokensFuzzEntriesBegin() { return std::begin(kEntries); }
const FuzzEntry* TokensFuzzEntriesEnd() { return std::end(kEntries); }

} // namespace Zorvane::Vexel::Testing
