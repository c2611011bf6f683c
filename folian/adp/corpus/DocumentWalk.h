#pragma once

#include <string>
#include <utility>
#include <vector>

#include "folian/adp/core/Document.h"

// The census of the document-level dictionaries: the outline, the page
// labels, optional content, the structure tree, the ten name trees and the
// metadata, each reached through the typed catalog's handles. The walkers
// are iterative, load each item through its handle and keep a set of the
// objects they passed, so loops and deep trees end; the library itself walks
// none of these trees.

namespace Zorvane::Folian::ADP::Testing {

struct DocumentWalk {
    long OutlineItems = 0, OutlineErrors = 0, PageLabels = 0, OCGroups = 0, StructElements = 0, StructErrors = 0,
         NameTreeEntries = 0, NameTreeErrors = 0, MetadataBytes = 0, CatalogErrors = 0;
    // The lines of the probe's --document listing (see DocumentWalk.cpp),
    // unless KeepLines is cleared.
    bool KeepLines = true;
    std::vector<std::string> Lines;
    // "what: last frame" of each failure.
    std::vector<std::string> Failures;
    // With KeepWritten, the written form of each indirect object the walk
    // built, once each.
    bool KeepWritten = false;
    std::vector<std::pair<COS::ObjID, COS::ObjectPtr>> Written;
};

// The walk, in a document the caller gives it alone.
void WalkDocumentLevel(Document& document, DocumentWalk& walk);

} // namespace Zorvane::Folian::ADP::Testing
