#pragma once

namespace Zorvane::Vexel {

class Tokenizer;

// The page-layout analysis of the tokenizer's chain: rows (the page line
// sorter), paragraph and table rows, sections, the column alignment of
// numeric table tokens and, per section, the coarsest column lines that put
// no two tokens of a row into one column. Only selected text tokens take
// part. `ignored` is not read; `ocrMode` is the OCR record's Mode; layout
// mode 1 hands the chain to the first row passes, 2 keeps the tokens'
// paragraph flags. A token whose row cannot be found raises
// "Vexel::inconsistency" from the pass; a section number of 10,000 or more
// "Vexel::outOfRange" (Data1 the number). An error leaves what the passes
// had built.
void BuildLayout(Tokenizer& tokenizer, int ignored, int ocrMode, int layoutMode);

} // namespace Zorvane::Vexel
