/*
 * Builds the shared part of page tokens, copies their attributes, casts them to their kind and
 * clones them. The type number set at construction steers this: the casts compare it and Clone
 * switches on it before a static_cast, so both depend on the number matching the object's real
 * class. A number that does not fit ends in a raised error that carries it.
 */
#include "vexel/tokens/token/Token.h"

#include "quelm/Format.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/tokens/token/BitmapToken.h"
#include "vexel/tokens/token/ControlToken.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/token/VGPictureToken.h"

namespace Zorvane::Vexel {

namespace {

// Base is deduced, so one template serves the const and the non-const casts. RaiseNotOfKind does
// not return, so the static_cast is reached only on a match.
template <class Kind, class Base>
Kind& Checked(Base& token, std::int32_t expected, const char* function, int line)
{
    if (token.type != expected)
        token.RaiseNotOfKind(function, line);
    return static_cast<Kind&>(token);
}

} // namespace

Token::Token(std::int32_t type0, const TokenBox& rect, float left0, float bottom0, float right0, float top0)
    : type(type0), box(rect), left(left0), right(right0), bottom(bottom0), top(top0)
{
}

// The constructor delegated to takes left, bottom, right, top, so y2 is passed before y1: a box of
// 1, 2, 3, 4 gives left 1, bottom 4, right 3 and top 2.
Token::Token(std::int32_t type0, const TokenBox& rect)
    : Token(type0, rect, static_cast<float>(rect.x1), static_cast<float>(rect.y2), static_cast<float>(rect.x2),
            static_cast<float>(rect.y1))
{
    textRight = static_cast<float>(rect.x2);
    isEmpty = false;
}

Token::Token(const Token& other) = default;

Token::~Token() = default;

// The fields are listed by hand, so a new attribute has to be added here, while the defaulted copy
// constructor used by Clone picks it up unaided.
void Token::CopyFrom(const Token& other)
{
    box = other.box;
    isEmpty = other.isEmpty;
    setAside = other.setAside;
    selected = other.selected;
    runKind = other.runKind;
    left = other.left;
    right = other.right;
    textRight = other.textRight;
    closedTextRight = other.closedTextRight;
    bottom = other.bottom;
    top = other.top;
    drawOrder = other.drawOrder;
    rotation = other.rotation;
    paragraph = other.paragraph;
    cellSpan = other.cellSpan;
    regionIndex = other.regionIndex;
    regionOrder = other.regionOrder;
    sectionIndex = other.sectionIndex;
    rowNumber = other.rowNumber;
    rowKey = other.rowKey;
    position = other.position;
    columnNumber = other.columnNumber;
    written = other.written;
    afterLeader = other.afterLeader;
    leaderRight = other.leaderRight;
    writerTag = other.writerTag;
    headerFooter = other.headerFooter;
    colParIndex = other.colParIndex;
    atVerticalLine = other.atVerticalLine;
}

TokenBox Token::GetBoundingBox()
{
    return box;
}

void Token::RaiseNotOfKind(const char* function, int line) const
{
    Raise(operationNotAvailable, function, line, ToWString(static_cast<int>(type)));
}

BitmapToken& Token::AsBitmap()
{
    // The number is reported as the error frame's line and the tests expect exactly this value, so
    // it must not follow the code when that moves. The const form reports a different one.
    return Checked<BitmapToken>(*this, kBitmap, "Vexel::Token::AsBitmap", 187);
}

const BitmapToken& Token::AsBitmap() const
{
    return Checked<const BitmapToken>(*this, kBitmap, "Vexel::Token::AsBitmap", 199);
}

ControlToken& Token::AsControl()
{
    return Checked<ControlToken>(*this, kControl, "Vexel::Token::AsControl", 211);
}

const ControlToken& Token::AsControl() const
{
    return Checked<const ControlToken>(*this, kControl, "Vexel::Token::AsControl", 223);
}

VGPictureToken& Token::AsVGPicture()
{
    return Checked<VGPictureToken>(*this, kVGPicture, "Vexel::Token::AsVGPicture", 235);
}

const VGPictureToken& Token::AsVGPicture() const
{
    return Checked<const VGPictureToken>(*this, kVGPicture, "Vexel::Token::AsVGPicture", 247);
}

std::unique_ptr<Token> Token::Clone() const
{
    // A failure while a field is copied destroys the part built so far.
    switch (type) {
    case kText:
        return std::unique_ptr<Token>(new TextToken(static_cast<const TextToken&>(*this)));
    case kBitmap:
        return std::unique_ptr<Token>(new BitmapToken(static_cast<const BitmapToken&>(*this)));
    case kControl:
        return std::unique_ptr<Token>(new ControlToken(static_cast<const ControlToken&>(*this)));
    case kVGPicture:
        // The copy constructor is private with Token as a friend, so std::make_unique could not
        // reach it and plain new is needed.
        return std::unique_ptr<Token>(new VGPictureToken(static_cast<const VGPictureToken&>(*this)));
    default:
        Raise(inconsistency, "Vexel::Token::Clone", 263, ToWString(static_cast<int>(type)));
    }
}

std::size_t GetTokenTextSize(const Token* token)
{
    if (!token)
        Raise(wrongParam, "Vexel::GetTokenTextSize", 415);
    return token->type == Token::kText ? token->AsText().GetText().size() : 0;
}

} // namespace Zorvane::Vexel
