#pragma once

#include <memory>

#include "quelm/Types.h"
#include "vexel/core/fonts/Font.h"
#include "vexel/core/text/parser/Document.h"

namespace Zorvane::Vexel {

class Options;

namespace Text {

namespace Parser {
class Font;
}

// The engine font of a text document: the installed family of its parser
// font, fixed pitch, with the installed-font matches. Its box cache has no
// lock; callers hold the document lock.
class Font : public Vexel::Font {
public:
    // A null parser font raises "Vexel::wrongParam"; the matching's errors
    // pass through (it needs the engine's installed-font registry).
    explicit Font(std::shared_ptr<Parser::Font> parserFont);
    ~Font() override;

    // Code 0 raises "Vexel::wrongParam".
    double GetCharWidth_(Quelm::WChar code) const;
    Quelm::WString GetUnicodeValue(Quelm::WChar code) const;
    // The face's box in em units, cached per value of the option
    // GlyphMetricsSource4TokenInfo (textMatrix raises "Vexel::wrongParam";
    // an unusable box is all zeros). The form without options reads as
    // fontAny.
    Parser::Box GetBoundingBox(const Options& options);
    Parser::Box GetBoundingBox();

    const std::shared_ptr<Parser::Font>& GetParserFont() const { return parserFont_; }

private:
    Parser::Box CachedBox(int key);

    std::shared_ptr<Parser::Font> parserFont_;
    Parser::Box box_;
    int boxKey_ = 0;
};

} // namespace Text
} // namespace Zorvane::Vexel
