/*
 * Stores what a page walk needs and refuses unusable arguments at construction, so a derived
 * drawer's Draw can use the document and the sink without null checks.
 */
#include "vexel/core/drawing/TrivialDrawer.h"

#include "vexel/core/ErrorCodes.h"

namespace Zorvane::Vexel {

TrivialDrawer::TrivialDrawer(Document* document, std::shared_ptr<Page> page, bool text, bool vg, Sink* sink)
    : document_(document), page_(std::move(page)), sink_(sink), wantText_(text), wantVG_(vg)
{
    if (!document)
        Raise(wrongParam, "Vexel::TrivialDrawer::TrivialDrawer", 21);
    if (!sink)
        Raise(wrongParam, "Vexel::TrivialDrawer::TrivialDrawer", 25);
    if (!text && !vg)
        Raise(wrongParam, "Vexel::TrivialDrawer::TrivialDrawer", 29);
}

TrivialDrawer::~TrivialDrawer() = default;

} // namespace Zorvane::Vexel
