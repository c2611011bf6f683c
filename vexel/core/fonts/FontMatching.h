#pragma once

#include "quelm/Types.h"

namespace Zorvane::Vexel {

class Font;
struct FontRecord;

// The installed font that a document font name denotes: the standard
// names, symbol names and a few commercial families, else the registered
// font whose words score best. False (outputs untouched) when nothing fits
// and `keepNames` is off; with it on, the name itself answers. Takes the
// font-enumeration lock; "Vexel::notInitialized" when no standard slot
// holds a font.
bool FontEnum_GetMatch(const Quelm::WString& fontName, bool keepNames, Quelm::WString& name, Quelm::WString& face,
                       Quelm::WString& third);

// The installed font that best stands in for a font's style flags (the
// alternative variant prefers "Arial Unicode MS"). Always answers. Raises
// "Vexel::wrongParam" for a null font; takes the font-enumeration lock.
void FontEnum_GetBestMatch(const Font* font, bool alternative, Quelm::WString& name, Quelm::WString& face,
                           Quelm::WString& third);

// Sets the record's score, misses and eligibility for the name; the caller
// holds the font-enumeration lock.
void ScoreFontRecord(FontRecord& record, const Quelm::WString& fontName);

} // namespace Zorvane::Vexel
