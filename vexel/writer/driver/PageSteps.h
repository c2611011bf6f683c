#pragma once

#include <cstdint>
#include <string>

#include "quelm/Types.h"
#include "vexel/core/document/Document.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/tokenizer/ConversionSwitches.h"

namespace Zorvane::Vexel {

class Draw;
class EntityWriter;
class OutputFiles;
class PageBody;
class Tokenizer;

// What every page of one conversion is written with.
struct PageWriting {
    bool colored = false;
    double topMargin = 1.0;
    // Shapes are drawn in the second pass and written (the tokenizer's
    // switch may ask for them too).
    bool graphics = true;
};

PageWriting PageWritingOf(const Options& options);

// The options and switches a conversion's pages are drawn with.
Options DrawingOptionsOf(const Options& options);
ConversionSwitches DrawingSwitchesOf(const Options& drawing);

// The two steps of a drawn page, apart so that the writer's can be timed
// alone. LayOutPage selects every token the tokenizer kept, lays the page
// out and draws its second pass; it answers whether the page's shapes are
// to be written.
bool LayOutPage(Tokenizer& tokenizer, Draw& drawer, const PageToConvert& entry, const Options& drawing,
                const PageWriting& writing);

// Writes the laid out page as the position-th file (nothing for a page
// without entities), handle advanced by its entities, and empties the
// tokenizer's page and the body for the next.
void WritePage(Tokenizer& tokenizer, const PageToConvert& entry, bool vector, const PageWriting& writing,
               EntityWriter& writer, PageBody& body, OutputFiles& files, std::uint64_t position,
               std::int64_t& handle);

} // namespace Zorvane::Vexel
