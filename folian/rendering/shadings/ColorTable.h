#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "folian/ErrorCodes.h"
#include "folian/adp/graphics/ColorSpace.h"
#include "folian/adp/graphics/Function.h"
#include "folian/adp/values/Containers.h"
#include "folian/dal/colors/Colors.h"
#include "folian/dal/functions/Functions.h"
#include "folian/rendering/agg/ColorTypes.h"

// The 1024-colour table of axial and radial shadings and the pieces of
// colour work the other shading types share.
namespace Zorvane::Folian::DAL::Rendering {

constexpr int kShadingTableSize = 1024;

// The shading's single function, or its array of functions (one per
// colour component); at most one is set.
struct ShadingFunctions {
    FunctionPtr single;
    ADP::SwapablePtr<ADP::Array<FunctionPtr>> array;
    bool IsSet() const { return single.IsSet() || array.IsSet(); }
};

// The colour of a side that is not extended: transparent on every target.
inline AGG::gray8 EndMarker(const AGG::gray8*) { return AGG::gray8(0, 0); }
inline AGG::rgba8 EndMarker(const AGG::rgba8*) { return AGG::rgba8(255, 255, 255, 0); }
inline AGG::cmyka8 EndMarker(const AGG::cmyka8*) { return AGG::cmyka8(255, 255, 255, 255, 0); }

// An opaque colour of the colour type from the model's components in 0 to
// 1, each clamped and rounded (v x 255 + 0.5, truncated).
inline AGG::gray8 OpaqueColor(const AGG::gray8*, const double* c) { return AGG::MakeGray8(c[0], 1); }
inline AGG::rgba8 OpaqueColor(const AGG::rgba8*, const double* c) { return AGG::MakeRgba8(c[0], c[1], c[2], 1); }
inline AGG::cmyka8 OpaqueColor(const AGG::cmyka8*, const double* c)
{
    return AGG::cmyka8(AGG::ComponentByte(c[0]), AGG::ComponentByte(c[1]), AGG::ComponentByte(c[2]),
                       AGG::ComponentByte(c[3]), 255);
}

// Components of the colour type's model.
inline int ModelComponents(const AGG::gray8*) { return 1; }
inline int ModelComponents(const AGG::rgba8*) { return 3; }
inline int ModelComponents(const AGG::cmyka8*) { return 4; }

// Evaluates the functions on `count` inputs of `inputDimension` values
// each into `n` components a sample, sample after sample. A single
// function gives its first n outputs; an array gives component k from
// function k. Fewer functions or outputs than components raise
// "Folian::ERR_OUT_OF_RANGE".
void EvaluateShadingFunctions(Functions& functions, const ShadingFunctions& f, const double* inputs,
                              std::size_t count, std::size_t inputDimension, std::size_t n,
                              std::vector<double>& outputs);

// Fills the table of an axial or radial shading: entry i at t = i / 1024
// of the table's range (after `startFraction` of it held at the start
// colour when the start is extended), t mapped into the Domain [t0, t1],
// reversed for a radial whose start circle is the larger, and the entries
// of a side not extended made transparent. `kind` is the target's colour
// kind.
template <class Color>
void FillColorArray(Functions& functions, Colors& colors, std::int32_t kind, const ColorSpacePtr& space,
                    Color* table, const ShadingFunctions& f, bool extendStart, bool extendEnd, double startFraction,
                    bool reversed, double t0 = 0, double t1 = 1)
{
    const std::size_t n = Colors::GetCompNum(space);
    const int m = Colors::GetCompNum(kind);
    if (m != ModelComponents(static_cast<const Color*>(nullptr)))
        Folian::Raise(ERR_INCONSISTENCY, "Zorvane::Folian::DAL::Rendering::Renderer::FillColorArray", 1);
    const double f1024 = startFraction * kShadingTableSize;
    int c = 0;
    if (extendStart && startFraction != 0) {
        c = static_cast<int>(f1024);
        if (c < 1)
            c = 0;
    }
    std::vector<double> parameters(kShadingTableSize);
    for (int i = 0; i < kShadingTableSize; ++i) {
        const double s = i < c ? 0.0 : double(i - c) / (kShadingTableSize - f1024);
        parameters[i] = t0 + s * (t1 - t0);
    }
    std::vector<double> values;
    EvaluateShadingFunctions(functions, f, parameters.data(), kShadingTableSize, 1, n, values);
    std::vector<double> converted(std::size_t(kShadingTableSize) * m);
    colors.ConvertColor(space, values.data(), values.size(), kind, converted.data(),
                        static_cast<std::int32_t>(converted.size()));
    for (int j = 0; j < kShadingTableSize; ++j)
        table[j] = OpaqueColor(static_cast<const Color*>(nullptr), converted.data() + std::size_t(j) * m);
    if (reversed) {
        std::vector<Color> old(table, table + kShadingTableSize);
        for (int i = 0; i < kShadingTableSize; ++i)
            table[i] = i < c ? old[kShadingTableSize - 1] : old[c + kShadingTableSize - 1 - i];
    }
    const Color marker = EndMarker(static_cast<const Color*>(nullptr));
    if ((extendStart && startFraction != 0) || (!extendStart && startFraction == 0))
        table[0] = marker;
    if (!extendEnd)
        table[kShadingTableSize - 1] = marker;
}

} // namespace Zorvane::Folian::DAL::Rendering
