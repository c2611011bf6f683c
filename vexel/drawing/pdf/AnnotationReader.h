#pragma once

#include <array>
#include <string>
#include <vector>

#include "vexel/core/pdf/Page.h"

namespace Zorvane::Folian::DAL {
class Core;
}

namespace Zorvane::Vexel::PDF {

// The few entries the drawer reads of a page's annotations. They are read
// here from the annotation dictionaries as kept, with low-level reads for
// what they refer to, until the typed annotation classes model them; the
// drawer asks only this reader.
struct LinkAnnotation {
    // Rect, corners ordered; valid when hasRect.
    std::array<double, 4> rect{};
    bool hasRect = false;
    // QuadPoints, eight numbers a quadrilateral.
    std::vector<std::array<double, 8>> quads;
    // The URI of the PA action when there is one, else of an A action of
    // type URI; empty without one.
    std::string uri;
};

// The page's Link annotations in Annots order; none without Annots. Entries
// of the wrong kind count as absent. The caller holds the document lock.
std::vector<LinkAnnotation> ReadLinkAnnotations(Folian::DAL::Core& core, const PageHandle& page);

} // namespace Zorvane::Vexel::PDF
