/*
 * Registers the PDF and plain-text drawer factories by changing four entries in a copy of the page
 * drawer set and installing that copy.
 */
#include "vexel/drawing/DrawerFactories.h"

#include "vexel/core/document/Seams.h"
#include "vexel/drawing/pdf/Draw.h"
#include "vexel/drawing/text/Draw.h"
#include "vexel/drawing/text/TrivialDrawer.h"
#include "vexel/drawing/trivial/TrivialDrawer.h"

namespace Zorvane::Vexel {

void InstallDrawerFactories()
{
    // Starting from the current set keeps the other entries when the whole struct is written back.
    PageDrawers drawers = GetPageDrawers();
    drawers.createPdfDraw = &PDF::CreatePdfDraw;
    drawers.createTextDraw = &Text::CreateTextDraw;
    drawers.createPdfTrivialDrawer = &PDF::CreatePdfTrivialDrawer;
    drawers.createTextTrivialDrawer = &Text::CreateTextTrivialDrawer;
    InstallPageDrawers(drawers);
}

} // namespace Zorvane::Vexel
