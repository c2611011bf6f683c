#include "folian/rendering/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "folian/ErrorCodes.h"
#include "folian/adp/content/ContentStream.h"
#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/graphics/Stream_Pattern_Type1.h"
#include "folian/cos/StringBuffer.h"
#include "folian/dal/document/Core.h"
#include "folian/rendering/Raster.h"
#include "folian/rendering/core/Walk.h"
#include "folian/rendering/patterns/CellPaints.h"
#include "folian/rendering/patterns/CellStamps.h"
#include "quelm/Format.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL::Rendering {

namespace {

constexpr const char* kPattern = "Zorvane::Folian::DAL::Rendering::Renderer::DrawPatternType1";

// Whether every operator paints or sets the state the same way in every
// cell: none reads or changes the matrix or the clip, or anything beyond
// the cell's own state (resources, fonts, the page), before it paints.
bool SameInEveryCell(const ADP::Content::Operators& operators)
{
    using namespace ADP::Content;
    for (const auto& entry : operators) {
        if (!entry)
            return false;
        // q and Q; w to i (not cm or gs); path construction and painting
        // (not W); the device colours; marked content and BX/EX.
        const std::int32_t t = entry->type;
        if (!(t == kq || t == kQ || (t >= kw && t <= ki) || (t >= km && t <= kn) || (t >= kG && t <= kk) ||
              (t >= kMP && t <= kEX)))
            return false;
    }
    return true;
}

} // namespace

void Renderer::DrawPatternType1(const RenderOptions& options, Core& document,
                                const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources,
                                ADP::SwapablePtr<ADP::Stream_Pattern_Type1> pattern,
                                ADP::SwapablePtr<ADP::ColorSpace>)
{
    const NestingLevel level(*this, pattern.GetRep(), kPattern, 1);
    const ADP::Memory::AutoLockPtr lock(pattern);
    const ADP::Stream_Pattern_Type1& p = *pattern.operator->();

    // The cells' content, parsed before any state changes.
    ADP::Content::Operators operators;
    ADP::Content::ParseContentStreamTolerant(std::make_shared<IO::ConstStringBuffer>(&p.data),
                                             document.GetDocument().GetFormat().MinorVersion, operators);

    // The pattern's own state, below a floor the cells cannot pop.
    stack.push_back(state);
    ++stackDepth;
    const std::uint64_t floor = stackFloor;
    stackFloor = stackDepth;
    PathStorage aside = currentPath;
    currentPath.remove_all();
    const std::int32_t rect[4] = {patternMaskRect[0], patternMaskRect[1], patternMaskRect[2], patternMaskRect[3]};
    insidePatternCell = true;
    const bool uncolored = p.PaintType;
    ScopeExit restore([&] {
        RasterState& raster = *raster_;
        for (std::int32_t y = rect[1]; y <= rect[3] && rect[0] <= rect[2]; ++y)
            std::memset(raster.maskBuffer.row_ptr(y) + rect[0], 255, std::size_t(rect[2] - rect[0] + 1));
        insidePatternCell = false;
        uncoloredPatternCell = false;
        currentPath = aside;
        while (stackDepth > stackFloor && !stack.empty()) {
            stack.pop_back();
            --stackDepth;
        }
        stackFloor = floor;
        PopState();
    });
    if (uncolored) {
        if (colorModel != 20 && colorModel != 30 && colorModel != 40)
            Folian::Raise(ERR_INCONSISTENCY, kPattern, 5415, ToWString(std::int32_t(colorFormat)));
        uncoloredPatternCell = true;
        solidStroke = solidFill = uncoloredPatternColor;
    }
    if (rect[0] > rect[2])
        return;
    const double i0 = patternCellRange[0], j0 = patternCellRange[1], i1 = patternCellRange[2],
                 j1 = patternCellRange[3];
    if (!(i0 <= i1 && j0 <= j1))
        return;
    // Cells start in black in the device space of the target (an
    // uncoloured cell paints in the pattern's colour whatever it says), so
    // the pattern's own space is not met again inside them.
    GraphicsState cellState = state;
    cellState.lineWidth = 1;
    const std::int32_t family = colorModel == 20 ? 0 : colorModel == 30 ? 1 : 2;
    cellState.strokeColorSpace.Reset(new ADP::ColorSpace(family));
    cellState.fillColorSpace = cellState.strokeColorSpace;
    cellState.strokeColor = cellState.fillColor =
        family == 0 ? std::vector<double>{0} : family == 1 ? std::vector<double>{0, 0, 0} : std::vector<double>{0, 0, 0, 1};
    cellState.strokeTilingPattern = cellState.fillTilingPattern = {};
    cellState.strokeShadingPattern = cellState.fillShadingPattern = {};
    if (!uncolored)
        solidStroke = solidFill = cellState.fillColor;
    static const char* const names[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK"};
    const std::string strokeName = strokeColorSpaceName, fillName = fillColorSpaceName;
    ScopeExit restoreNames([&] {
        strokeColorSpaceName = strokeName;
        fillColorSpaceName = fillName;
    });
    // The rectangle the outline covers, in device pixels.
    PathStorage area;
    area.move_to(rect[0], rect[1]);
    area.line_to(rect[2] + 1.0, rect[1]);
    area.line_to(rect[2] + 1.0, rect[3] + 1.0);
    area.line_to(rect[0], rect[3] + 1.0);
    area.close_polygon();
    PathStorage bbox;
    bbox.move_to(p.BBox[0], p.BBox[1]);
    bbox.line_to(p.BBox[2], p.BBox[1]);
    bbox.line_to(p.BBox[2], p.BBox[3]);
    bbox.line_to(p.BBox[0], p.BBox[3]);
    bbox.close_polygon();
    const double matrix[6] = {p.Matrix.a, p.Matrix.b, p.Matrix.c, p.Matrix.d, p.Matrix.e, p.Matrix.f};
    const ADP::SwapablePtr<ADP::Dictionary_Resource>& cellResources = p.Resources.IsSet() ? p.Resources : resources;
    CellStamps stamps(deviceClipBox);
    CellStamps::Stats* stats = CellStamps::stats;
    if (!stats || !stats->off)
        cellStamps = &stamps;
    double lattice[8];
    Multiply(matrix, baseMatrix, lattice);
    lattice[6] = p.XStep;
    lattice[7] = p.YStep;
    // An index: the entries may move while the cells paint.
    std::size_t trial = stampTrials.size();
    for (std::size_t k = 0; k < stampTrials.size(); ++k)
        if (stampTrials[k].pattern == pattern.GetRep() && std::equal(lattice, lattice + 8, stampTrials[k].lattice))
            trial = k;
    if (trial == stampTrials.size() && stampTrials.size() < 16) {
        stampTrials.push_back({pattern.GetRep(), {}, 0, 0});
        std::copy(lattice, lattice + 8, stampTrials.back().lattice);
    }
    if (trial < stampTrials.size()) {
        stamps.priorSeen = stampTrials[trial].seen;
        stamps.priorMatched = stampTrials[trial].matched;
    }
    // The first cell's paints stand for the content in the cells after it
    // when the content is the same in every cell.
    bool recordable = !(stats && stats->off) && SameInEveryCell(operators);
    // Each cell's clip rebuilt in the room of the cell's before it (one
    // allocation a pattern, not two a cell).
    const bool keepClipRoom = !(stats && stats->off);
    bool recorded = false;
    CellPaints paints;
    std::size_t repainted = 0;
    ScopeExit dropStamps([&] {
        cellStamps = nullptr;
        cellPaints = nullptr;
        if (trial < stampTrials.size()) {
            stampTrials[trial].seen += stamps.outlinesSeen;
            stampTrials[trial].matched += stamps.stampsMatched;
        }
        if (stats) {
            stats->outlines += stamps.outlinesSeen;
            stats->replayed += stamps.stampsMatched;
            stats->recorded += stamps.stampsRecorded;
            stats->repainted += repainted;
        }
    });
    Walk walk{options, document, cellResources, nullptr};
    const std::uint64_t budget = Quelm::GetLimits().pageOperators;
    // The recorded paints under this cell's matrix and clip, and the state
    // the content leaves (only after the last cell: the next cell starts
    // from its own state before anything reads this one).
    const auto repaint = [&](bool last) {
        struct Placement {
            double ctm[6];
            PathStorage clipPath;
            bool clipActive, clipIsBox;
            double clipBox[4];
        } here{{}, state.clipPath, state.clipActive, state.clipIsBox, {}};
        std::copy(state.ctm, state.ctm + 6, here.ctm);
        std::copy(state.clipBox, state.clipBox + 4, here.clipBox);
        const auto place = [&] {
            std::copy(here.ctm, here.ctm + 6, state.ctm);
            state.clipPath = here.clipPath;
            state.clipActive = here.clipActive;
            state.clipIsBox = here.clipIsBox;
            std::copy(here.clipBox, here.clipBox + 4, state.clipBox);
        };
        for (const CellPaints::Paint& paint : paints.paints) {
            state = paint.state;
            place();
            solidStroke = paint.stroke;
            solidFill = paint.fill;
            currentPath = paint.path;
            pathUnderConstruction = true;
            PaintPath(walk, paint.type);
            currentPath.remove_all();
            pathUnderConstruction = false;
        }
        if (last) {
            state = paints.end;
            place();
        }
        solidStroke = paints.endStroke;
        solidFill = paints.endFill;
        strokeColorSpaceName = paints.endStrokeName;
        fillColorSpaceName = paints.endFillName;
        currentPath = paints.endPath;
    };
    for (double j = std::trunc(j0); j <= std::trunc(j1); ++j) {
        for (double i = std::trunc(i0); i <= std::trunc(i1); ++i) {
            // A cell the operator budget would stop partway runs its
            // content, which fails where it should.
            const bool replay = recorded && operatorsRun + operators.size() <= budget;
            // A replayed cell reads only its matrix and clip before each
            // paint puts its own state back, so only those start afresh.
            if (replay) {
                state.clipIsBox = cellState.clipIsBox;
                std::copy(cellState.clipBox, cellState.clipBox + 4, state.clipBox);
            } else if (keepClipRoom) {
                // The clip is made afresh below: the last cell's vertices
                // give it their room.
                PathStorage room;
                room.swap(state.clipPath);
                state = cellState;
                state.clipPath.swap(room);
            } else {
                state = cellState;
            }
            strokeColorSpaceName = fillColorSpaceName = names[family];
            const double step[6] = {1, 0, 0, 1, i * p.XStep, j * p.YStep};
            double cell[6];
            Multiply(step, matrix, cell);
            Multiply(cell, baseMatrix, state.ctm);
            state.clipActive = true;
            if (keepClipRoom) {
                NarrowClip(area, bbox, false);
            } else {
                state.clipPath = area;
                ApplyClipPath(bbox, false);
            }
            if (replay) {
                operatorsRun += operators.size();
                const bool last = j == std::trunc(j1) && i == std::trunc(i1);
                // A cell whose clip leaves nothing (its box off the area's
                // pixels) shows none of its paints, which would each meet
                // Clipper's empty answer; the last one still leaves the
                // content's state.
                if (last || !keepClipRoom || !state.clipActive || !state.clipPath.Empty())
                    repaint(last);
                ++repainted;
            } else if (recordable) {
                recordable = false;
                const std::uint64_t pushes = ignoredPushes;
                cellPaints = &paints;
                paints.recording = true;
                ProcessOperators(options, document, cellResources, operators, nullptr, nullptr);
                paints.recording = false;
                paints.end = state;
                paints.endStroke = solidStroke;
                paints.endFill = solidFill;
                paints.endStrokeName = strokeColorSpaceName;
                paints.endFillName = fillColorSpaceName;
                paints.endPath = currentPath;
                // Pushes past the nesting limit change how later cells
                // read their Q.
                recorded = !paints.overflow && ignoredPushes == pushes;
                if (!recorded)
                    cellPaints = nullptr;
            } else {
                ProcessOperators(options, document, cellResources, operators, nullptr, nullptr);
            }
            pathUnderConstruction = clipPending = textObjectOpen = false;
            while (stackDepth > stackFloor && !stack.empty()) {
                stack.pop_back();
                --stackDepth;
            }
        }
    }
}

} // namespace Zorvane::Folian::DAL::Rendering
