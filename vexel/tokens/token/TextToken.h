#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "quelm/Types.h"
#include "vexel/tokens/token/Token.h"

namespace Zorvane::Vexel {

class FontTrackers;
class Options;

// Three corners of a glyph's parallelogram in page space; the fourth is
// (x1 + x2 - x0, y1 + y2 - y0).
struct GlyphGeometry {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    // The smallest axis-parallel box holding the four corners.
    TokenBox GetBoundingBox() const;

    bool operator==(const GlyphGeometry&) const = default;
};

// Characters first to last (1-based, both included) lie in a link to target.
struct LinkRun {
    std::int32_t first = 0;
    std::int32_t last = 0;
    Quelm::WString target;

    bool operator==(const LinkRun&) const = default;
};

// Characters first to last (0-based) drawn raised (superscript) or lowered.
struct ScriptRun {
    std::size_t first = 0;
    std::size_t last = 0;
    bool raised = false;

    bool operator==(const ScriptRun&) const = default;
};

// The tokenizer's record of a run of dots across tokens, which Finalize
// reads and writes; starRun is set after a token that is exactly "***".
struct DotRunTracker {
    double x = 0;
    double y = 0;
    std::int32_t count = 0;
    bool runFound = false;
    bool starRun = false;
};

// A run of glyphs: four parallel sequences (codes, font ids, x positions
// and, when kept, glyph geometries) and what Finalize works out from them.
// Every accessor first checks that the sequences are of one length (the
// geometries empty when not kept), raising "Vexel::inconsistency"; a
// failed check leaves the token unchanged. A change of the glyphs clears
// the cached box.
class TextToken : public Token {
public:
    // Empty, type 0, an all-zero box; room for 16 characters.
    TextToken(float left, float bottom, float right, float top, bool keepGeometries);

    // Empty again for reuse, as the tokenizer needs it: right is set only
    // for a rotated token; selected, textRight, closedTextRight, paragraph,
    // cellSpan, written, afterLeader, isNumber, linkOpen, the link and
    // script runs and hasGeometries keep their values.
    void Reset(float left, float bottom, float right, float top, std::int32_t drawOrder, const std::int32_t& rotation);

    // "Vexel::inconsistency" when the per-character lists disagree in
    // length. Inline: the tokenizer reads them for every glyph.
    const Quelm::WString& GetText() const
    {
        if (!IsConsistent())
            RaiseInconsistent("Vexel::TextToken::GetText", 294);
        return text_;
    }
    const std::vector<std::int32_t>& GetFontIDs() const
    {
        if (!IsConsistent())
            RaiseInconsistent("Vexel::TextToken::GetFontIDs", 306);
        return fontIds_;
    }
    const std::vector<float>& GetXPoses() const
    {
        if (!IsConsistent())
            RaiseInconsistent("Vexel::TextToken::GetXPoses", 318);
        return xPoses_;
    }
    // "Vexel::operationNotAvailable" when no geometries are kept.
    const std::vector<GlyphGeometry>& GetGlyphGeometries() const;
    bool HasGeometries() const { return hasGeometries_; }

    // At index 0 to length ("Vexel::operationNotAvailable", Data1 the index,
    // beyond it); the script runs follow the inserted character.
    void AddChar(std::size_t index, Quelm::WChar code, std::int32_t fontId, float x, const GlyphGeometry& geometry);
    void AddCharBack(Quelm::WChar code, std::int32_t fontId, float x, const GlyphGeometry& geometry, bool shiftRuns);
    // Both raise "Vexel::operationNotAvailable" on an empty token. The front
    // one moves left to the new first character; the back one first sets
    // right, textRight and closedTextRight to the last character's x.
    void RemoveCharFront();
    void RemoveCharBack();
    // An index at or past the length raises "Vexel::wrongParam".
    void SetCharCode(std::size_t index, Quelm::WChar code);
    void SetFontID(std::size_t index, std::int32_t id);
    void SetXPos(std::size_t index, float x);
    // "Vexel::wrongParam" on an empty token.
    void SetFontIDFront(std::int32_t id);

    bool AllCharsEqual(Quelm::WChar c) const;

    void CopyFrom(const Token& other) override;
    // With geometries: the union of the non-empty glyph boxes, cached;
    // without: the box of the four coordinates.
    TokenBox GetBoundingBox() override;

    // Closes the token once the tokenizer moves on: trims it, classifies
    // runs of one character and dot leaders, and works out the date, font,
    // number and size attributes. Raises only what the font table raises.
    void Finalize(DotRunTracker* tracker, const Options& options, std::shared_ptr<FontTrackers> fonts,
                  bool dropRepeatedRuns, bool setAsideRotated, bool textDocument);

    // Records the typed URLs of the text ("www.", "http:", "https:") as
    // link runs, at most two; one ending with the token may go on in the
    // next token of the chain.
    void DetectHyperlink();

    // Set by Finalize: ParseNumericDate's value, -1 none.
    std::int32_t dateValue = -1;
    // The font of every non-blank character, 0 for several.
    std::int32_t singleFontId = 0;
    double meanFontSize = 0.0;
    bool isNumber = false;
    // Kept by the tokenizer while it adds characters.
    float meanAdvance = 0;
    float fontSize = 0;
    bool linkOpen = false;
    std::vector<LinkRun> linkRuns;
    std::vector<ScriptRun> scriptRuns;
    // 0 none, 1 left, 2 centre, 3 right.
    std::int32_t alignment = 0;
    // The line's paragraph alignment: 1 left, 2 centred, 3 right, 4 justified.
    std::int32_t kindCode = 0;

private:
    friend class Token;
    TextToken(const TextToken& other) = default;

    bool IsConsistent() const
    {
        const std::size_t n = text_.size();
        return fontIds_.size() == n && xPoses_.size() == n && geometries_.size() == (hasGeometries_ ? n : 0);
    }
    void CheckConsistent(const char* function, int line) const;
    [[noreturn]] static void RaiseInconsistent(const char* function, int line);
    void InsertIntoScriptRuns(std::size_t index);
    void RemoveFromScriptRuns(std::size_t index);
    void DropFront();

    bool hasGeometries_;
    Quelm::WString text_;
    std::vector<std::int32_t> fontIds_;
    std::vector<float> xPoses_;
    std::vector<GlyphGeometry> geometries_;
};

// Whole-text match of a typed URL: an optional "http://" or "https://", an
// optional user part ending in '@', a host, an optional port of up to five
// digits, a path, a query of name=value pairs and a fragment, with the
// "C" locale's blanks; then refused when the host holds '"' or a character
// below '!', the path '&' or such a character, or the query '/'; when it
// is a bare host not ending in '/'; or when the path ends in ".exe". Runs
// in time linear in the text.
bool IsURL(const Quelm::WString& text);

// |a - b| folded into 0 to 180.
std::int32_t AngleDifference(std::int32_t a, std::int32_t b);
// 360 - a, reduced when it reaches 360: 0 exactly for 0 and 360, which is
// how the tokenizer tells an unrotated token.
inline std::int32_t InvertAngle(std::int32_t a)
{
    std::int64_t r = 360 - static_cast<std::int64_t>(a);
    if (r >= 360)
        r %= 360;
    return static_cast<std::int32_t>(r);
}

inline TextToken& Token::AsText()
{
    if (type != kText)
        RaiseNotOfKind("Vexel::Token::AsText", 163);
    return static_cast<TextToken&>(*this);
}

inline const TextToken& Token::AsText() const
{
    if (type != kText)
        RaiseNotOfKind("Vexel::Token::AsText", 175);
    return static_cast<const TextToken&>(*this);
}

} // namespace Zorvane::Vexel
