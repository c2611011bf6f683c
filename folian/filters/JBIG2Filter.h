#pragma once

#include <string>

#include "folian/filters/DocPtr.h"

namespace Zorvane::Folian::COS::Filter {

// Decodes a "JBIG2Decode" stream into 1-bit rows with 0 for black. The
// "JBIG2Globals" parameter, when present, must be a reference to a stream
// ("Folian::ERR_PDF_STRUCTURE", lines 770 and 777 otherwise); that stream
// is read through the document, decoded through its own filter chain
// before the scratch buffer is taken, and its segments go in front of the
// page's. A globals stream that leads back to itself, directly or through
// other globals, raises "Folian::ERR_PDF_STRUCTURE" instead of recursing.
// The image dictionary's Width and Height, when they are positive numbers,
// bound the page and its regions (DecodeJbig2); the dictionary is not
// changed. On failure the data is unchanged.
void JBIG2Decode(std::string& data, const Object& stream, const ObjectPtr& params, DocPtr doc);

} // namespace Zorvane::Folian::COS::Filter
