/*
 * Builds each listed font through a cache that lives for one call and reads the text and width of
 * every one-byte code of the simple ones, discarding the values because only a raised error
 * matters here.
 */
#include "folian/dal/fonts/objects/corpus/FontObjectWalk.h"

#include "folian/adp/core/Document.h"
#include "folian/adp/fonts/Dictionary_Font.h"
#include "folian/cos/Object.h"
#include "folian/dal/fonts/cache/Fonts.h"
#include "folian/dal/fonts/objects/SimpleFont.h"

namespace Zorvane::Folian::DAL::Testing {

void WalkFontObjects(ADP::Document& document, const std::vector<COS::ObjID>& fonts, FontObjectWalk& result)
{
    Helpers::Fonts cache;
    for (const COS::ObjID& id : fonts) {
        ADP::SwapablePtr<ADP::Dictionary_Font> font;
        try {
            font = ADP::SwapablePtr<ADP::Dictionary_Font>(&document, COS::MakeReference(id), false);
            (void)font->subtype;
        } catch (const Quelm::Errors&) {
            continue;
        }
        // Counted only once the dictionary has loaded, so a font skipped above adds to neither
        // Fonts nor Errors.
        ++result.Fonts;
        try {
            const std::shared_ptr<Helpers::BasicFont> object = cache.CacheFont(font);
            // The first code that raises leaves the loop for the handler below, so a font adds at
            // most one error however many of its codes fail.
            if (std::dynamic_pointer_cast<Helpers::SimpleFont>(object)) {
                Quelm::WString text;
                for (int c = 0; c < 256; ++c) {
                    const std::string code(1, static_cast<char>(c));
                    object->GetU16Code(code, text);
                    object->GetWidth(code);
                }
            }
        } catch (const Quelm::Errors& errors) {
            ++result.Errors;
            const Quelm::Error& last = errors.back();
            result.Failures.push_back(std::to_string(id.Number) + ' ' + last.Code + ' ' + last.Function + ':' +
                                      std::to_string(last.Line));
        }
    }
}

} // namespace Zorvane::Folian::DAL::Testing
