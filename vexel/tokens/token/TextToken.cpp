/*
 * Edits a run of glyphs held as parallel sequences, where index k means the same character in
 * each. The public editing methods check that the lengths agree, then the index or emptiness where
 * that matters, and only then write, so a refused call changes nothing. Insertions and removals
 * touch every kept sequence, empty the cached box and move the script runs along. GetBoundingBox
 * takes an empty box as the sign to unite the glyph boxes again. Reset readies the token for new
 * glyphs, and Finalize works on the same sequences once they are filled.
 */
#include "vexel/tokens/token/TextToken.h"

#include <algorithm>
#include <cstdlib>

#include "quelm/Format.h"
#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Vexel {

namespace {

// Most tokens are a word or a label (cad_big: 96 % of its 4,231 within 16
// characters); a longer one grows as a vector grows. Fifty, with a glyph's
// geometry each, was 2.9 KB of fresh memory for every token.
constexpr std::size_t kReservedChars = 16;

} // namespace

// The fourth corner completes the parallelogram: (0,0), (10,0) and (2,5) give (12,5), so the box
// runs from (0,0) to (12,5). Taking the extremes of all four keeps this right for slanted and
// rotated glyphs.
TokenBox GlyphGeometry::GetBoundingBox() const
{
    const double x3 = x1 + x2 - x0, y3 = y1 + y2 - y0;
    return TokenBox{std::min({x0, x1, x2, x3}), std::min({y0, y1, y2, y3}), std::max({x0, x1, x2, x3}),
                    std::max({y0, y1, y2, y3})};
}

TextToken::TextToken(float left0, float bottom0, float right0, float top0, bool keepGeometries)
    : Token(kText, TokenBox{}, left0, bottom0, right0, top0), hasGeometries_(keepGeometries)
{
    text_.reserve(kReservedChars);
    fontIds_.reserve(kReservedChars);
    xPoses_.reserve(kReservedChars);
    if (hasGeometries_)
        geometries_.reserve(kReservedChars);
}

// Only this token's own chain pointers are cleared; neighbours that still point here are not
// touched.
void TextToken::Reset(float left0, float bottom0, float right0, float top0, std::int32_t drawOrder0,
                      const std::int32_t& rotation0)
{
    left = left0;
    bottom = bottom0;
    top = top0;
    drawOrder = drawOrder0;
    rotation = rotation0;
    // For a rotation of 0 or 360 right0 is ignored and the old right stays until Finalize sets it
    // from textRight.
    if (InvertAngle(rotation0) != 0)
        right = right0;
    next = prev = anchor = overlapped = nullptr;
    // Adding characters does not clear this flag; whoever fills the token has to.
    isEmpty = true;
    setAside = false;
    runKind = 0;
    regionIndex = 0;
    regionOrder = 0;
    writerTag = 0;
    overlapPending = false;
    headerFooter = 0;
    atVerticalLine = false;
    sectionIndex = rowNumber = rowKey = position = colParIndex = -1;
    columnNumber = 1;
    leaderRight = -1.0f;
    dateValue = -1;
    singleFontId = 0;
    meanFontSize = 0;
    meanAdvance = 0;
    fontSize = 0;
    alignment = 0;
    kindCode = 0;
    // Clearing keeps the vectors' storage, so a reused token need not allocate again for a text of
    // similar length.
    text_.clear();
    fontIds_.clear();
    xPoses_.clear();
    geometries_.clear();
    box = TokenBox{};
}

void TextToken::RaiseInconsistent(const char* function, int line)
{
    Raise(inconsistency, function, line);
}

void TextToken::CheckConsistent(const char* function, int line) const
{
    if (!IsConsistent())
        RaiseInconsistent(function, line);
}

const std::vector<GlyphGeometry>& TextToken::GetGlyphGeometries() const
{
    CheckConsistent("Vexel::TextToken::GetGlyphGeometries", 330);
    if (!hasGeometries_)
        Raise(operationNotAvailable, "Vexel::TextToken::GetGlyphGeometries", 334);
    return geometries_;
}

// The runs are kept exact: a run holding the insertion point grows by the
// new character, and one that loses its only character goes.
void TextToken::InsertIntoScriptRuns(std::size_t index)
{
    for (ScriptRun& run : scriptRuns) {
        // With a run 2 to 4, inserting at 2 gives 3 to 5, at 3 or 4 gives 2 to 5, and at 5 changes
        // nothing: a character put right behind a run does not join it.
        if (run.first >= index) {
            ++run.first;
            ++run.last;
        } else if (run.last >= index) {
            ++run.last;
        }
    }
}

void TextToken::RemoveFromScriptRuns(std::size_t index)
{
    for (auto it = scriptRuns.begin(); it != scriptRuns.end();) {
        // With a run 2 to 4, removing 1 gives 1 to 3 and removing 2, 3 or 4 gives 2 to 3. A run 2
        // to 2 that loses 2 is erased; erase already yields the next run, hence the continue past
        // the increment.
        if (it->first > index) {
            --it->first;
            --it->last;
        } else if (it->last >= index) {
            if (it->first == it->last) {
                it = scriptRuns.erase(it);
                continue;
            }
            --it->last;
        }
        ++it;
    }
}

void TextToken::AddChar(std::size_t index, Quelm::WChar code, std::int32_t fontId, float x,
                        const GlyphGeometry& geometry)
{
    CheckConsistent("Vexel::TextToken::AddChar", 346);
    if (index > text_.size())
        Raise(operationNotAvailable, "Vexel::TextToken::AddChar", 350, ToWString(index));
    text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(index), code);
    fontIds_.insert(fontIds_.begin() + static_cast<std::ptrdiff_t>(index), fontId);
    xPoses_.insert(xPoses_.begin() + static_cast<std::ptrdiff_t>(index), x);
    if (hasGeometries_)
        geometries_.insert(geometries_.begin() + static_cast<std::ptrdiff_t>(index), geometry);
    // An empty box makes the next GetBoundingBox unite the glyph boxes anew.
    box = TokenBox{};
    InsertIntoScriptRuns(index);
}

void TextToken::AddCharBack(Quelm::WChar code, std::int32_t fontId, float x, const GlyphGeometry& geometry,
                            bool shiftRuns)
{
    CheckConsistent("Vexel::TextToken::AddCharBack", 398);
    text_.push_back(code);
    fontIds_.push_back(fontId);
    xPoses_.push_back(x);
    if (hasGeometries_)
        geometries_.push_back(geometry);
    box = TokenBox{};
    // The new index is the old length, so only runs already reaching past the old text can change;
    // shiftRuns set to false skips that walk.
    if (shiftRuns)
        InsertIntoScriptRuns(text_.size() - 1);
}

// Shared by RemoveCharFront and Finalize. The text must not be empty, and the script runs are left
// to the caller. When the last character goes, left keeps its value.
void TextToken::DropFront()
{
    text_.erase(text_.begin());
    fontIds_.erase(fontIds_.begin());
    xPoses_.erase(xPoses_.begin());
    if (hasGeometries_)
        geometries_.erase(geometries_.begin());
    if (!xPoses_.empty())
        left = xPoses_.front();
    box = TokenBox{};
}

void TextToken::RemoveCharFront()
{
    CheckConsistent("Vexel::TextToken::RemoveCharFront", 453);
    if (text_.empty())
        Raise(operationNotAvailable, "Vexel::TextToken::RemoveCharFront", 457);
    DropFront();
    RemoveFromScriptRuns(0);
}

void TextToken::RemoveCharBack()
{
    CheckConsistent("Vexel::TextToken::RemoveCharBack", 484);
    if (text_.empty())
        Raise(operationNotAvailable, "Vexel::TextToken::RemoveCharBack", 488);
    // Read before the pops, while the character's x is still there: with positions 10, 20 and 30
    // the token now ends at 30, where the removed glyph began.
    right = textRight = closedTextRight = xPoses_.back();
    text_.pop_back();
    fontIds_.pop_back();
    xPoses_.pop_back();
    if (hasGeometries_)
        geometries_.pop_back();
    box = TokenBox{};
    // After the pops the length equals the index of the character removed.
    RemoveFromScriptRuns(text_.size());
}

void TextToken::SetCharCode(std::size_t index, Quelm::WChar code)
{
    CheckConsistent("Vexel::TextToken::SetCharCode", 622);
    if (index >= text_.size())
        Raise(wrongParam, "Vexel::TextToken::SetCharCode", 626, text_, ToWString(text_.size()), ToWString(index));
    // The number of characters and their geometry stay the same, so neither the cached box nor the
    // runs need an update.
    text_[index] = code;
}

void TextToken::SetFontID(std::size_t index, std::int32_t id)
{
    CheckConsistent("Vexel::TextToken::SetFontID", 662);
    if (index >= fontIds_.size())
        Raise(wrongParam, "Vexel::TextToken::SetFontID", 666, ToWString(fontIds_.size()), ToWString(index));
    fontIds_[index] = id;
}

void TextToken::SetFontIDFront(std::int32_t id)
{
    CheckConsistent("Vexel::TextToken::SetFontIDFront", 678);
    if (fontIds_.empty())
        Raise(wrongParam, "Vexel::TextToken::SetFontIDFront", 678);
    fontIds_.front() = id;
}

void TextToken::SetXPos(std::size_t index, float x)
{
    CheckConsistent("Vexel::TextToken::SetXPos", 702);
    if (index >= xPoses_.size())
        Raise(wrongParam, "Vexel::TextToken::SetXPos", 706, ToWString(xPoses_.size()), ToWString(index));
    xPoses_[index] = x;
}

bool TextToken::AllCharsEqual(Quelm::WChar c) const
{
    // all_of is true for an empty range, so the empty text is ruled out first.
    return !text_.empty() && std::all_of(text_.begin(), text_.end(), [c](Quelm::WChar ch) { return ch == c; });
}

void TextToken::CopyFrom(const Token& other)
{
    Token::CopyFrom(other);
    const TextToken& o = other.AsText();
    dateValue = o.dateValue;
    singleFontId = o.singleFontId;
    meanFontSize = o.meanFontSize;
    isNumber = o.isNumber;
    meanAdvance = o.meanAdvance;
    fontSize = o.fontSize;
    linkOpen = o.linkOpen;
    alignment = o.alignment;
    kindCode = o.kindCode;
    hasGeometries_ = o.hasGeometries_;
    // Assigning the plain fields to themselves does no harm; a self-copy stops here before the
    // sequences.
    if (&o == this)
        return;
    linkRuns = o.linkRuns;
    scriptRuns = o.scriptRuns;
    text_ = o.text_;
    fontIds_ = o.fontIds_;
    xPoses_ = o.xPoses_;
    // Also when the source keeps none: geometries of our own would leave
    // the token inconsistent.
    geometries_ = o.geometries_;
}

TokenBox TextToken::GetBoundingBox()
{
    // Worked out on each call, since the four coordinates are plain fields that change without
    // clearing the box.
    if (!hasGeometries_) {
        box = TokenBox::FromCoordinates(left, bottom, right, top);
        return box;
    }
    if (box.IsEmpty()) {
        TokenBox united{};
        // Without this flag the all-zero starting box would stretch the union to the origin. If no
        // glyph has a non-empty box, the result stays empty and the next call looks again.
        bool any = false;
        for (const GlyphGeometry& g : geometries_) {
            const TokenBox b = g.GetBoundingBox();
            if (b.IsEmpty())
                continue;
            if (!any) {
                united = b;
                any = true;
            } else {
                united = TokenBox{std::min(united.x1, b.x1), std::min(united.y1, b.y1), std::max(united.x2, b.x2),
                                  std::max(united.y2, b.y2)};
            }
        }
        box = united;
    }
    return box;
}

std::int32_t AngleDifference(std::int32_t a, std::int32_t b)
{
    // Widened to 64 bits so that the subtraction cannot overflow. 350 and 10 differ by 340, which
    // folds to 20; 180 stays as it is. There is one fold, so the angles should be at most 360
    // apart.
    std::int64_t d = std::llabs(static_cast<std::int64_t>(a) - b);
    if (2 * d > 360)
        d = 360 - d;
    return static_cast<std::int32_t>(d);
}

} // namespace Zorvane::Vexel
