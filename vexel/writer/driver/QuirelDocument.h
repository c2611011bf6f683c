#pragma once

#include <string>
#include <vector>

#include "quelm/Types.h"
#include "vexel/core/document/Document.h"

namespace Zorvane::Vexel {

class Options;

// One whole conversion: constructing it draws, lays out and writes every
// page of the list, one drawing file a page (kind 6 DXF, 7 DWG through the
// outside module), and then it is done. It returns when at least one file
// was written, their paths in results in page order; otherwise it raises,
// results is empty and no file it wrote is left.
class QuirelDocument {
public:
    QuirelDocument(const DocInfo& info, const std::vector<PageToConvert>& pages, const Options& options, int kind,
                   const Quelm::WString& outputPath, std::vector<Quelm::WString>& results);
    ~QuirelDocument();
    QuirelDocument(const QuirelDocument&) = delete;
    QuirelDocument& operator=(const QuirelDocument&) = delete;

private:
    DocInfo info_;
    std::vector<PageToConvert> pages_;
};

// Fills the engine core's conversion seam with QuirelDocument, so that
// Document::ConvertToDXF and ConvertToDWG write drawings.
void InstallQuirelConversion();

} // namespace Zorvane::Vexel
