#include "vexel/drawing/DrawerFactories.h"

#include "vexel/core/document/Seams.h"
#include "vexel/drawing/pdf/Draw.h"
#include "vexel/drawing/text/Draw.h"

namespace Zorvane::Vexel {

void InstallDrawerFactories()
{
    PageDrawers drawers = GetPageDrawers();
    drawers.createPdfDraw = &PDF::CreatePdfDraw;
    drawers.createTextDraw = &Text::CreateTextDraw;
    InstallPageDrawers(drawers);
}

} // namespace Zorvane::Vexel
