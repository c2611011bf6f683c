#pragma once

#include <functional>
#include <string>

#include "vexel/core/teigha/Teigha.h"

namespace Zorvane::Vexel::Dwg {

// The outside DWG module of this system: reads the page's DXF (only what
// this project writes) and writes an R2000 DWG beside the output path as
// "<path>.<pid>-<n>.part", then moves it to the path without ever
// replacing a file there. Failures throw Teigha::Failure (codes in
// reader/DxfReader.h); only its own ".part" file is ever removed.
class DwgStep : public Teigha::Module {
public:
    void DoImpl(const Quelm::WString& dxfPath, const Quelm::WString& dwgPath, bool colored) override;
    // Nothing is cached between calls; harmless at any time.
    void UnInitImpl() override;

    // Test seam: runs after the ".part" file is complete, before the move.
    static void SetBeforeMove(std::function<void(const std::string& dwgPath)> hook);
};

// Makes the module the one Teigha::DoImpl reaches, unless one is installed.
void InstallDwgStep();

} // namespace Zorvane::Vexel::Dwg
