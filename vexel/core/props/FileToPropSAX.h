#pragma once

#include "quelm/Types.h"

namespace Zorvane::Vexel {

class Property;

// Reads an XML file into `root` (its old content is dropped) through POCO's
// SAX parser: the encoding comes from the file, external entities are never
// loaded and entity amplification stays capped. Raises "Vexel::fileOpen"
// (Data1 the path) when the file cannot be opened, "Vexel::wrongFormat" for
// malformed XML (Data1 the parser's text) and for elements nested deeper than
// the limit (from SAXContentHandler::startElement, Data1 the element, Data2
// its line), "Vexel::unknown" for anything else. After a failure `root`
// holds what was read; callers drop it.
void FileToPropSAX(const Quelm::WString& path, Property& root);

} // namespace Zorvane::Vexel
