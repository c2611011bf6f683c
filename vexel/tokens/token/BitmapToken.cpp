/*
 * Builds a token around pixels moved in by the caller and later copies another token's pixels and
 * clip data, going through AsBitmap before it writes a field of its own.
 */
#include "vexel/tokens/token/BitmapToken.h"

#include <utility>

namespace Zorvane::Vexel {

BitmapToken::BitmapToken(const TokenBox& rect, std::int32_t drawOrder0, Bitmap&& bitmap0, std::int32_t fillColor0,
                         bool clipped0, std::int32_t clipGroup0)
    : Token(kBitmap, rect), bitmap(std::move(bitmap0)), fillColor(fillColor0), clipGroup(clipGroup0),
      clipped(clipped0)
{
    // Inherited from Token, so it cannot stand in the initializer list.
    drawOrder = drawOrder0;
}

void BitmapToken::CopyFrom(const Token& other)
{
    Token::CopyFrom(other);
    const BitmapToken& o = other.AsBitmap();
    bitmap = o.bitmap;
    fillColor = o.fillColor;
    clipGroup = o.clipGroup;
    clipped = o.clipped;
}

} // namespace Zorvane::Vexel
