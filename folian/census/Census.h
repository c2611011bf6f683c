#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "folian/cos/Stream.h"

// The census of one PDF through every layer of the PDF library: the file
// layer, the typed document, fonts, CMaps, font objects, paint, images,
// contents and the access layer's page list (see Census.cpp for the
// columns). It stands above the access layer so that neither layer reaches
// up for it.
namespace Zorvane::Folian::Census {

// A new stream over the same bytes each time: every walk opens the file in
// a document of its own.
using StreamFactory = std::function<IO::StreamPtr()>;

// Walks the file that `open` gives, with the typed object model started.
// Writes the result line (or, with `fontsOnly`, the font listing) to `out`
// and the font objects that failed to `notes`. Returns 0, or with
// `fontsOnly` 1 when the file could not be opened. Raises nothing of the
// library's own.
int WalkCensus(const StreamFactory& open, const std::string& password, bool fontsOnly, std::ostream& out,
               std::ostream& notes);

// The document-level listing of DocumentWalk.cpp, one line per item, then
// "failure" lines. Returns 1 when the file could not be opened.
int WalkDocumentListing(const StreamFactory& open, const std::string& password, std::ostream& out);

} // namespace Zorvane::Folian::Census
