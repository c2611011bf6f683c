#pragma once

#include <cstdint>
#include <memory>

#include "quelm/Types.h"
#include "vexel/tokens/tokenizer/Tokenizer.h"

// The values one AddChar call works with, shared by the files that hold its
// steps. Not part of the tokenizer's interface.

namespace Zorvane::Vexel {

struct Tokenizer::Glyph {
    Quelm::WChar code = 0;
    float x = 0, y = 0, w = 0, h = 0;
    // x measured along the current token's rotation (x itself unrotated).
    float xp = 0;
    // The vertical middle, y - h / 2.
    float m = 0;
    std::int32_t rotation = 0;
    // (360 - rotation) mod 360; 0 for an upright glyph.
    std::int32_t r = 0;
    const GlyphGeometry* geometry = nullptr;
    std::int32_t drawOrder = 0;
    std::int32_t color = 0;
    std::shared_ptr<const Font> font;
    bool covered = false;
    Quelm::WChar nextCode = 0;
    Quelm::WChar afterNextCode = 0;
    bool setAsideRotated = true;

    std::int32_t fontId = 0;
    std::int32_t S = 0;
    // The entry's name, or "Times New Roman"; held by the tokenizer's last
    // font look-up for the whole call.
    const Quelm::WString* N = nullptr;
    bool alternative = false;

    // The current token's measures (step 7): A its mean advance, G that
    // limited to 0.7 H, H its height.
    float A = 0, G = 0, H = 0;
    float D = 0, F = 0, U = 0, Bp = 0;
    float nearX = 0, farX = 0, T1 = 0, T2 = 0;
    float Hc = 0;
    bool plainGap = false;
    bool lowered = false;
    bool continuation = false;
    bool firstReach = false;
    // Size of the current token's last character entry, when step 10.11
    // read it.
    std::int32_t S2 = 0;
    bool S2Read = false;

    // The overlap scan's marks.
    Token* overlapTarget = nullptr;
    bool overlapFound = false;
    bool forcedJoin = false;
    bool singleAsterisk = false;
    bool scriptRun = false;
};

// Blank codes: U+0000, TAB, LF, FF, CR, ' ' and U+00A0.
inline bool IsBlankCode(Quelm::WChar c)
{
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 0x20 || c == 0xA0;
}

inline bool IsDigitCode(Quelm::WChar c)
{
    return c >= u'0' && c <= u'9';
}

// Letters by fixed ranges (never the locale's): ASCII, Latin-1 and Latin
// Extended, Greek, Cyrillic, Hebrew and Arabic letters.
inline bool IsLetterCode(Quelm::WChar c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
        return true;
    if (c >= 0xC0 && c <= 0x24F)
        return c != 0xD7 && c != 0xF7;
    return (c >= 0x386 && c <= 0x3FF && c != 0x387) || (c >= 0x400 && c <= 0x52F && !(c >= 0x482 && c <= 0x489)) ||
           (c >= 0x5D0 && c <= 0x5EA) || (c >= 0x620 && c <= 0x64A);
}

// Between a and b, ends included, in either order.
inline bool Within(double v, double a, double b)
{
    return a <= b ? (v >= a && v <= b) : (v >= b && v <= a);
}

// The text token t is, its type checked before: the hot steps read it
// without the checked cast's call.
inline TextToken& KnownText(Token* t)
{
    return static_cast<TextToken&>(*t);
}
inline const TextToken& KnownText(const Token* t)
{
    return static_cast<const TextToken&>(*t);
}

template <class Skip, class Visit>
void Tokenizer::WalkAnchors(Token* c, float bandLo, float bandHi, const Skip& skip, const Visit& visit, bool again)
{
    Token* from = c;
    if (walk_ == ChainWalk::kIndexed) {
        // A second walk of the same glyph from the same token finds the
        // links as the first left them.
        if (!(again && syncedFrom_ == c && anchorIndex_.IsValid()))
            anchorIndex_.Sync(c, hotPath_);
        syncedFrom_ = c;
        // A visit that changed the links ends the indexed part: the walk goes
        // on plainly from the token it visited last.
        Token* last = nullptr;
        bool stopped = false;
        const auto step = [&](Token* t) {
            last = t;
            if (!visit(t)) {
                stopped = true;
                return false;
            }
            return anchorIndex_.IsValid();
        };
        bool whole = true;
        for (Token* t : hotPath_)
            if (!step(t)) {
                whole = false;
                break;
            }
        if (whole)
            whole = anchorIndex_.WalkBand(bandLo, bandHi, skip, step);
        if (whole || stopped)
            return;
        from = last ? last->anchor : nullptr;
    }
    for (Token* t = from; t; t = t->anchor)
        if (!visit(t))
            return;
}

} // namespace Zorvane::Vexel
