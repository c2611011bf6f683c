#pragma once

#include "folian/filters/DocPtr.h"
#include "quelm/Errors.h"

namespace Zorvane::Folian::COS::Filter {

// Decodes a stream's data through its whole "Filter" chain (names in full or
// abbreviated form, parameters from "DecodeParms", else "DecodeParams") and
// removes "Filter", "DecodeParms" and "DecodeParams"; "Length" stays. True
// when a "Filter" entry was processed, false when the data is empty or there
// is no "Filter" (nothing changes). The chain runs on a copy: when any filter
// fails, its error propagates and the object keeps its data and dictionary.
// Filters may write image entries into the dictionary (JPX), which are
// committed with the data. References are resolved through the document;
// "Crypt" is refused ("Folian::ERR_INCONSISTENCY"), and so is an unknown name
// ("Folian::ERR_PDF_SYNTAX"). Never holds the scratch-buffer lock itself.
bool DecodeIndirectObject(Object& stream, DocPtr doc);

// Counted: the first Initialize registers the chain as the low-level layer's
// stream decoder (COS::RegisterStreamDecoder), the last UnInitialize takes it
// away. They return their failures (empty on success) and change nothing
// else.
Quelm::Errors Initialize();
Quelm::Errors UnInitialize();

} // namespace Zorvane::Folian::COS::Filter
