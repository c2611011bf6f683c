#pragma once

#include <string>
#include <utility>
#include <vector>

#include "folian/adp/core/Document.h"

// The census of annotations, widgets, actions and destinations: every
// page's "Annots" read through the typed page, the actions reached from
// annotations, widgets, pages, the catalog's "OpenAction" and the "AA"
// entries ("Next" chains walked under a visited set), and the explicit
// destinations they name. A handle that fails to load is counted and
// skipped, as the page drawers do.

namespace Zorvane::Folian::ADP::Testing {

struct AnnotationWalk {
    long Annotations = 0, Widgets = 0, AnnotationErrors = 0;
    long Actions = 0, ActionErrors = 0, Destinations = 0, DestinationErrors = 0;
    // With Lines, one text line per annotation, widget and action (see
    // AnnotationWalk.cpp), for the comparison with pikepdf.
    bool KeepLines = false;
    std::vector<std::string> Lines;
    // "what number: last frame" of each failure.
    std::vector<std::string> Failures;
    // With KeepWritten, each indirect annotation, action and destination
    // built, with its written form.
    bool KeepWritten = false;
    std::vector<std::pair<COS::ObjID, COS::ObjectPtr>> Written;
};

void WalkAnnotations(Document& document, AnnotationWalk& walk);

} // namespace Zorvane::Folian::ADP::Testing
