/*
 * Holds the page drawers and the conversion in two process-wide variables, empty until installed;
 * a later installation replaces the earlier one.
 */
#include "vexel/core/document/Seams.h"

namespace Zorvane::Vexel {
namespace {

PageDrawers gDrawers;
Conversion gConversion = nullptr;

} // namespace

void InstallPageDrawers(const PageDrawers& drawers) { gDrawers = drawers; }

const PageDrawers& GetPageDrawers() { return gDrawers; }

void InstallConversion(Conversion conversion) { gConversion = conversion; }

Conversion GetConversion() { return gConversion; }

} // namespace Zorvane::Vexel
