/*
 * Gives a parser font the engine's font interface. The constructor fills in the name and the
 * installed-font matches; widths are then asked of the parser font, and its box is kept in a
 * one-entry cache that CachedBox fills on demand.
 */
#include "vexel/core/text/Font.h"

#include "quelm/Text.h"
#include "vexel/core/ErrorCodes.h"
#include "vexel/core/fonts/FontMatching.h"
#include "vexel/core/text/parser/Font.h"
#include "vexel/options/Options.h"

namespace Zorvane::Vexel::Text {

Font::Font(std::shared_ptr<Parser::Font> parserFont) : parserFont_(std::move(parserFont))
{
    if (!parserFont_)
        Raise(wrongParam, "Zorvane::Vexel::Text::Font::Font", 5010);
    Quelm::StrToWStr(parserFont_->GetFamily(), name, u'?');
    // Set before the matching, which is handed this font itself.
    fixedPitch = true;
    if (!FontEnum_GetMatch(name, false, primary.name, primary.face, primary.third))
        FontEnum_GetBestMatch(this, false, primary.name, primary.face, primary.third);
    FontEnum_GetBestMatch(this, true, alternative.name, alternative.face, alternative.third);
}

Font::~Font() = default;

double Font::GetCharWidth_(Quelm::WChar code) const
{
    if (code == 0)
        Raise(wrongParam, "Zorvane::Vexel::Text::Font::GetCharWidth_", 5030, u"0");
    return parserFont_->GetCharAdvance(code);
}

Quelm::WString Font::GetUnicodeValue(Quelm::WChar code) const
{
    if (code == 0)
        Raise(wrongParam, "Zorvane::Vexel::Text::Font::GetUnicodeValue", 5038);
    // Text codes are already Unicode, so a code is its own value.
    return Quelm::WString(1, code);
}

Parser::Box Font::GetBoundingBox(const Options& options)
{
    const int key = static_cast<int>(options.GetGlyphMetricsSource4TokenInfo());
    // 0 also marks the empty cache, so letting it through would return a box that was never read.
    if (key == 0)
        Raise(wrongParam, "Zorvane::Vexel::Text::Font::GetBoundingBox", 5046);
    return CachedBox(key);
}

Parser::Box Font::GetBoundingBox() { return CachedBox(2); }

Parser::Box Font::CachedBox(int key)
{
    if (key != boxKey_) {
        // Stored before the read, so a failure is cached as zeros and not retried until another
        // key is asked for.
        boxKey_ = key;
        try {
            box_ = parserFont_->GetBoundingBox();
        } catch (const Quelm::Errors&) {
            box_ = Parser::Box{}; // no usable box: zeros, as callers expect
        }
    }
    return box_;
}

} // namespace Zorvane::Vexel::Text
