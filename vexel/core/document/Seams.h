#pragma once

#include <memory>
#include <string>
#include <vector>

#include "quelm/Types.h"
#include "vexel/core/drawing/TrivialDrawer.h"

// The services of libraries above the engine core, installed by those
// libraries when they start: the page drawers and the conversion. Until one
// is installed the calls that need it raise "Vexel::notImplemented".

namespace Zorvane::Vexel {

class Draw;
class Options;
struct DocInfo;
struct PageToConvert;
namespace PDF {
class Document;
class Page;
} // namespace PDF
namespace Text {
class Document;
class Page;
} // namespace Text

struct PageDrawers {
    std::shared_ptr<Draw> (*createPdfDraw)(PDF::Document& document, const std::shared_ptr<PDF::Page>& page) = nullptr;
    std::shared_ptr<TrivialDrawer> (*createPdfTrivialDrawer)(PDF::Document& document,
                                                             const std::shared_ptr<PDF::Page>& page, bool text,
                                                             bool vg, TrivialDrawer::Sink* sink) = nullptr;
    std::shared_ptr<Draw> (*createTextDraw)(Text::Document& document, const std::shared_ptr<Text::Page>& page) = nullptr;
    std::shared_ptr<TrivialDrawer> (*createTextTrivialDrawer)(Text::Document& document,
                                                              const std::shared_ptr<Text::Page>& page, bool text,
                                                              bool vg, TrivialDrawer::Sink* sink) = nullptr;
};

// One conversion (the writer's QuirelDocument): kind 6 DXF, 7 DWG; appends
// the path of every file written to `results`.
using Conversion = void (*)(const DocInfo& info, const std::vector<PageToConvert>& pages, const Options& options,
                            int kind, const Quelm::WString& path, std::string& buffer,
                            std::vector<Quelm::WString>& results);

// Install before documents are opened; not synchronised with their use.
void InstallPageDrawers(const PageDrawers& drawers);
const PageDrawers& GetPageDrawers();
void InstallConversion(Conversion conversion);
Conversion GetConversion();

} // namespace Zorvane::Vexel
