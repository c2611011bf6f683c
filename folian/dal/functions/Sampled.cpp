#include "folian/dal/functions/Sampled.h"

#include <cmath>
#include <vector>

#include "folian/ErrorCodes.h"
#include "folian/dal/functions/Functions.h"
#include "quelm/Format.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL::Detail {

namespace {

constexpr const char* kExecute = "Zorvane::Folian::DAL::Functions::Execute";

// The sampled table, checked once per call: every offset the evaluation can
// form lies inside the data.
struct SampleTable {
    SampleTable(const ADP::Function& f, std::uint64_t m, std::uint64_t n)
    {
        if (m > Quelm::GetLimits().sampledFunctionInputs)
            Raise(ERR_PDF_STRUCTURE, kExecute, 50, ToWString(m));
        if (f.Size.size() != m || n == 0 || f.Range.size() != 2 * n)
            Raise(ERR_PDF_STRUCTURE, kExecute, 52);
        bits = f.BitsPerSample;
        if (bits == 0 || bits > 32)
            Raise(ERR_PDF_STRUCTURE, kExecute, 55, ToWString(static_cast<unsigned>(bits)));
        std::uint64_t total = bits;
        if (__builtin_mul_overflow(total, n, &total))
            Raise(ERR_PDF_STRUCTURE, kExecute, 58);
        for (std::uint32_t s : f.Size) {
            if (s == 0)
                Raise(ERR_PDF_STRUCTURE, kExecute, 61);
            if (__builtin_mul_overflow(total, static_cast<std::uint64_t>(s), &total))
                Raise(ERR_PDF_STRUCTURE, kExecute, 63);
        }
        if (total / 8 + (total % 8 != 0) > f.data.size())
            Raise(ERR_PDF_STRUCTURE, kExecute, 66, ToWString(static_cast<std::uint64_t>(f.data.size())));
        data = reinterpret_cast<const unsigned char*>(f.data.data());
        // A refused Encode or Decode falls back to its default.
        for (std::uint64_t i = 0; i < m; ++i) {
            if (f.Encode.size() == 2 * m) {
                encode.push_back(f.Encode[2 * i]);
                encode.push_back(f.Encode[2 * i + 1]);
            } else {
                encode.push_back(0);
                encode.push_back(static_cast<double>(f.Size[i]) - 1);
            }
        }
        decode = f.Decode.size() == 2 * n ? f.Decode : f.Range;
        maxValue = std::ldexp(1.0, bits) - 1;
    }

    double Sample(std::uint64_t point, std::uint64_t j, std::uint64_t n) const
    {
        const std::uint64_t first = (point * n + j) * bits;
        const double s = ReadBitField(data, static_cast<std::int64_t>(first), static_cast<std::int64_t>(first + bits));
        return decode[2 * j] + s * (decode[2 * j + 1] - decode[2 * j]) / maxValue;
    }

    const unsigned char* data = nullptr;
    std::uint32_t bits = 0;
    std::vector<double> encode;
    std::vector<double> decode;
    double maxValue = 1;
};

} // namespace

std::uint64_t EvaluateSampled(const ADP::Function& f, const double* inputs, std::uint64_t tuples, std::uint64_t m,
                              double* outputs, std::uint64_t n)
{
    const SampleTable table(f, m, n);
    // Sample points of the table, input 0 fastest; the table check keeps
    // every product inside 64 bits.
    std::vector<std::uint64_t> stride(m);
    for (std::uint64_t i = 0, s = 1; i < m; s *= f.Size[i], ++i)
        stride[i] = s;
    // The inputs between two samples, in input order, with their fractions.
    std::vector<std::uint64_t> varying(m);
    std::vector<double> fraction(m);
    std::vector<std::uint64_t> points;
    std::vector<double> corners;
    std::uint64_t reads = 0;
    // A table smaller than the reads the call makes is decoded once, each
    // value as Sample gives it.
    std::vector<double> decoded;
    {
        std::uint64_t values = n;
        for (std::uint32_t size : f.Size)
            values *= size; // inside 64 bits: the table check bounds it by the data's bits
        if (values <= tuples * n && values <= (std::uint64_t(1) << 16)) {
            decoded.resize(values);
            for (std::uint64_t v = 0; v < values; ++v)
                decoded[v] = table.Sample(v / n, v % n, n);
        }
    }
    const auto sample = [&](std::uint64_t point, std::uint64_t j) {
        return decoded.empty() ? table.Sample(point, j, n) : decoded[point * n + j];
    };
    // Input i of a tuple: the sample at or below it added to `base`; true,
    // with its fraction, when it falls between two samples.
    const auto locate = [&](const double* in, std::uint64_t i, std::uint64_t& base, double& between) {
        const double d0 = f.Domain[2 * i], d1 = f.Domain[2 * i + 1];
        const double x = Clip(in[i], d0, d1);
        const double e0 = table.encode[2 * i], e1 = table.encode[2 * i + 1];
        const double e = Clip(e0 + (x - d0) * (e1 - e0) / (d1 - d0), 0, static_cast<double>(f.Size[i]) - 1);
        const double low = std::floor(e);
        base += static_cast<std::uint64_t>(low) * stride[i];
        if (low == std::ceil(e))
            return false;
        between = e - low;
        return true;
    };
    if (m == 2 && !decoded.empty()) {
        // Two inputs over a decoded table (type-1 shadings, a value a
        // pixel): the loop below unrolled, the same arithmetic in the same
        // order.
        for (std::uint64_t t = 0; t < tuples; ++t) {
            const double* in = inputs + t * 2;
            std::uint64_t base = 0, k = 0, steps[2] = {0, 0};
            double fractions[2] = {0, 0};
            for (std::uint64_t i = 0; i < 2; ++i)
                if (locate(in, i, base, fractions[k]))
                    steps[k++] = stride[i];
            const std::uint64_t p[4] = {base, base + steps[0], base + steps[1], base + steps[0] + steps[1]};
            double* out = outputs + t * n;
            for (std::uint64_t j = 0; j < n; ++j) {
                double v = decoded[p[0] * n + j];
                if (k == 1) {
                    const double h = decoded[p[1] * n + j];
                    v = v + (h - v) * fractions[0];
                } else if (k == 2) {
                    const double c1 = decoded[p[1] * n + j], c2 = decoded[p[2] * n + j], c3 = decoded[p[3] * n + j];
                    const double a = v + (c1 - v) * fractions[0], b = c2 + (c3 - c2) * fractions[0];
                    v = a + (b - a) * fractions[1];
                }
                out[j] = Clip(v, f.Range[2 * j], f.Range[2 * j + 1]);
            }
            reads += (std::uint64_t(1) << k) * n;
        }
        return reads;
    }
    for (std::uint64_t t = 0; t < tuples; ++t) {
        const double* in = inputs + t * m;
        std::uint64_t base = 0;
        std::uint64_t k = 0;
        for (std::uint64_t i = 0; i < m; ++i)
            if (locate(in, i, base, fraction[k]))
                varying[k++] = i;
        // An input on a sample adds nothing to the cell: its two neighbours
        // are the same point. Corners with the first varying input fastest,
        // each point found once for all outputs.
        const std::uint64_t count = std::uint64_t(1) << k;
        if (points.size() < count) {
            points.resize(count);
            corners.resize(count);
        }
        points[0] = base;
        for (std::uint64_t b = 0; b < k; ++b) {
            const std::uint64_t half = std::uint64_t(1) << b, step = stride[varying[b]];
            for (std::uint64_t c = 0; c < half; ++c)
                points[half + c] = points[c] + step;
        }
        double* out = outputs + t * n;
        for (std::uint64_t j = 0; j < n; ++j) {
            for (std::uint64_t c = 0; c < count; ++c)
                corners[c] = sample(points[c], j);
            // Folded input by input, the first varying one first.
            std::uint64_t width = count;
            for (std::uint64_t b = 0; b < k; ++b) {
                width /= 2;
                for (std::uint64_t c = 0; c < width; ++c) {
                    const double g = corners[2 * c], h = corners[2 * c + 1];
                    corners[c] = g + (h - g) * fraction[b];
                }
            }
            out[j] = Clip(corners[0], f.Range[2 * j], f.Range[2 * j + 1]);
        }
        reads += count * n;
    }
    return reads;
}

} // namespace Zorvane::Folian::DAL::Detail
