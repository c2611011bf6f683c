#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "quelm/Geometry.h"
#include "vexel/core/Spaces.h"

namespace Zorvane::Vexel {

class TextToken;
class BitmapToken;
class ControlToken;
class VGPictureToken;

// Four doubles x1, y1, x2, y2 of page space; x1 >= x2 or y1 >= y2 is empty.
using TokenBox = Quelm::Box<Space>;

// A piece of page content that the layout orders and the writer turns into
// entities: text, a bitmap, a form control or a painted vector path. Page
// space has x to the right and y down; for text "bottom" is the baseline
// and "top" lies above it (numerically smaller). Tokens are never copied
// by assignment: Clone makes a new one and CopyFrom copies attributes.
// A token of a type is always an object of that type's class.
class Token {
public:
    enum Type : std::int32_t { kText = 0, kBitmap = 1, kControl = 2, kVGPicture = 3 };

    Token& operator=(const Token&) = delete;
    virtual ~Token();

    // Copies box, isEmpty, setAside, selected, runKind, the six coordinates,
    // drawOrder, rotation and every layout and writer field; never type,
    // the chain links, anchor, overlapped or overlapPending. A kind's own
    // version runs this first and then checks that other is of its kind
    // (the checked cast's frame), so a mismatch leaves the base copied.
    virtual void CopyFrom(const Token& other);
    // The box as stored; the text and vector-picture kinds work it out.
    virtual TokenBox GetBoundingBox();

    // Each is the token itself when its type matches; otherwise
    // "Vexel::operationNotAvailable" from "Vexel::Token::As<kind>", Data1
    // the type.
    // The text kind's are inline (TextToken.h): the tokenizer asks them
    // several times a glyph.
    inline TextToken& AsText();
    inline const TextToken& AsText() const;
    BitmapToken& AsBitmap();
    const BitmapToken& AsBitmap() const;
    ControlToken& AsControl();
    const ControlToken& AsControl() const;
    VGPictureToken& AsVGPicture();
    const VGPictureToken& AsVGPicture() const;

    // A deep copy of the same kind that keeps this token's links (the caller
    // re-links it). An unknown type raises "Vexel::inconsistency" from
    // "Vexel::Token::Clone", Data1 the type.
    std::unique_ptr<Token> Clone() const;

    // The checked casts' mismatch: "Vexel::operationNotAvailable", Data1
    // the type.
    [[noreturn]] void RaiseNotOfKind(const char* function, int line) const;

    const std::int32_t type;
    TokenBox box;
    // The tokenizer's chain, and the token this one continues in reading
    // order; never owned.
    Token* next = nullptr;
    Token* prev = nullptr;
    Token* anchor = nullptr;
    // What this text token was drawn over, while overlapPending is set.
    Token* overlapped = nullptr;
    bool isEmpty = true;
    bool setAside = false;
    bool selected = false;
    // 0 ordinary text; 1 only '=', only '-' or only '_'; 2 another repeated
    // character that is no letter or digit.
    std::int32_t runKind = 0;
    float left;
    float right;
    // For text: where the pen stands after the last glyph.
    float textRight = 0;
    float closedTextRight = 0;
    float bottom;
    float top;
    std::int32_t drawOrder = 0;
    std::int32_t rotation = 0;
    bool paragraph = false;
    bool cellSpan = false;
    std::int32_t regionIndex = 0;
    std::int32_t regionOrder = 0;
    std::int32_t sectionIndex = -1;
    std::int32_t rowNumber = -1;
    std::int32_t rowKey = -1;
    std::int32_t position = -1;
    std::int32_t columnNumber = 1;
    bool written = false;
    bool afterLeader = false;
    // The right end of a dot leader that follows on the line; -1 none.
    float leaderRight = -1.0f;
    std::int32_t writerTag = 0;
    bool overlapPending = false;
    // 0 body, 1 header band, 2 footer band.
    std::int32_t headerFooter = 0;
    // The ruled table holding the token; -1 none.
    std::int32_t colParIndex = -1;
    bool atVerticalLine = false;

protected:
    Token(std::int32_t type, const TokenBox& rect, float left, float bottom, float right, float top);
    // Every field, links included; for Clone only.
    Token(const Token& other);

    // The base of the bitmap and control kinds' builders: the coordinates
    // from the rectangle (bottom its y2, top its y1), textRight its x2, not
    // empty.
    Token(std::int32_t type, const TokenBox& rect);
};

// The characters of a text token, 0 for another kind; a null token raises
// "Vexel::wrongParam" from "Vexel::GetTokenTextSize".
std::size_t GetTokenTextSize(const Token* token);

} // namespace Zorvane::Vexel
