#pragma once

#include "vexel/core/bitmap/Bitmap.h"
#include "vexel/tokens/token/Token.h"

namespace Zorvane::Vexel {

// An image or a rendered widget appearance; owns its pixels.
class BitmapToken : public Token {
public:
    // Takes the bitmap's pixels over, leaving it without.
    BitmapToken(const TokenBox& rect, std::int32_t drawOrder, Bitmap&& bitmap, std::int32_t fillColor, bool clipped,
                std::int32_t clipGroup);

    // The base copy, the kind check, then a copy of the pixels of its own.
    void CopyFrom(const Token& other) override;

    Bitmap bitmap;
    // 0xAARRGGBB given with the image (opaque black for widgets).
    std::int32_t fillColor = 0;
    // The clip-point group that clips the image, when clipped is set.
    std::int32_t clipGroup = 0;
    bool clipped = false;

private:
    friend class Token;
    BitmapToken(const BitmapToken& other) = default;
};

} // namespace Zorvane::Vexel
