#include "folian/rendering/shadings/Meshes.h"

#include "folian/dal/functions/Functions.h"
#include "quelm/Format.h"

namespace Zorvane::Folian::DAL::Rendering {

std::uint32_t MeshReader::Raw(std::int64_t from, unsigned width) const
{
    if (width == 0 || from < 0 || from + width > bits_)
        return 0;
    return ReadBitField(reinterpret_cast<const unsigned char*>(s_.data.data()), from, from + std::int64_t(width));
}

double MeshReader::Value(std::int64_t from, unsigned width, std::size_t pair) const
{
    double low = 0, high = 1;
    if (s_.Decode.size() >= 2 * pair + 2) {
        low = s_.Decode[2 * pair];
        high = s_.Decode[2 * pair + 1];
    }
    const double max = double((std::uint64_t(1) << width) - 1);
    return low + Raw(from, width) * (high - low) / max;
}

void MeshDetail::ConvertRecords(const MeshContext& mc, const std::vector<double>& inputs, std::size_t count,
                                bool useFunctions, std::vector<double>& out)
{
    const std::size_t n = Colors::GetCompNum(mc.space);
    const std::size_t m = Colors::GetCompNum(mc.kind);
    std::vector<double> components;
    const std::vector<double>* source = &inputs;
    if (useFunctions && mc.functions.single.IsSet()) {
        EvaluateShadingFunctions(mc.evaluator, mc.functions, inputs.data(), count, 1, n, components);
        source = &components;
    } else if (useFunctions && mc.functions.array.IsSet()) {
        // Component k from function k on the record's value k.
        const ADP::Memory::AutoLockPtr lock(mc.functions.array);
        const auto& items = mc.functions.array->items;
        if (items.size() < n)
            Folian::Raise(ERR_OUT_OF_RANGE, kDraw, 6, ToWString(std::uint64_t(items.size())));
        components.assign(count * n, 0.0);
        std::vector<double> column(count), row(count);
        for (std::size_t k = 0; k < n; ++k) {
            if (!items[k].IsSet() || GetFuncN(items[k]) != 1 || GetFuncM(items[k]) != 1)
                Folian::Raise(ERR_WRONG_PARAM, kDraw, 7);
            for (std::size_t j = 0; j < count; ++j)
                column[j] = inputs[j * n + k];
            mc.evaluator.Execute(items[k], column.data(), count, row.data(), count);
            for (std::size_t j = 0; j < count; ++j)
                components[j * n + k] = row[j];
        }
        source = &components;
    }
    out.assign(count * m, 0.0);
    if (count)
        mc.colors.ConvertColor(mc.space, source->data(), count * n, mc.kind, out.data(),
                               static_cast<std::int32_t>(out.size()));
}

} // namespace Zorvane::Folian::DAL::Rendering
