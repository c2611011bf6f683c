/*
 * Holds the out-of-line parts of mesh drawing: the bit-by-bit read behind MeshReader::Raw, and the
 * conversion of a batch of colour records from the shading's space to the target's model.
 */
#include "folian/rendering/shadings/Meshes.h"

#include "folian/dal/functions/Functions.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::DAL::Rendering {

std::uint32_t MeshReader::Fields(std::int64_t from, unsigned width) const
{
    return ReadBitField(data_, from, from + std::int64_t(width));
}

void MeshDetail::ConvertRecords(const MeshContext& mc, const std::vector<double>& inputs, std::size_t count,
                                bool useFunctions, std::vector<double>& out)
{
    const std::size_t n = Colors::GetCompNum(mc.space);
    const std::size_t m = Colors::GetCompNum(mc.kind);
    std::vector<double> components;
    const std::vector<double>* source = &inputs;
    // With a function (or an array of them, one per component) a record
    // carries one parametric value.
    if (useFunctions && mc.functions.IsSet()) {
        // Each record grows from one value to n here, so ConvertColor below reads count * n values
        // whichever vector source points to.
        EvaluateShadingFunctions(mc.evaluator, mc.functions, inputs.data(), count, 1, n, components);
        source = &components;
    }
    out.assign(count * m, 0.0);
    // An empty batch leaves out empty.
    if (count)
        mc.colors.ConvertColor(mc.space, source->data(), count * n, mc.kind, out.data(),
                               static_cast<std::int32_t>(out.size()));
}

} // namespace Zorvane::Folian::DAL::Rendering
