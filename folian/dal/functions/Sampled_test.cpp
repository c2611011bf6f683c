/*
 * Checks EvaluateSampled in two ways: its outputs must match, bit for bit, those of a plain
 * evaluator that visits all 2^m corners, and the number of samples it reports reading must match a
 * count worked out by hand. The random test draws the function first and its inputs after it from
 * one generator with a fixed seed. The draws form a single sequence, so adding, dropping or
 * reordering one changes every case that follows.
 */
#include "folian/dal/functions/Sampled.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "folian/dal/functions/Functions.h"

namespace Zorvane::Folian::DAL::Detail {
namespace {

// The evaluation as it was before it skipped the inputs that sit on a
// sample: every one of the 2^m corners, for each output on its own. The
// faster one must give the same bits.
void ReferenceSampled(const ADP::Function& f, const double* inputs, std::uint64_t tuples, std::uint64_t m,
                      double* outputs, std::uint64_t n)
{
    const std::uint32_t bits = f.BitsPerSample;
    std::vector<double> encode;
    for (std::uint64_t i = 0; i < m; ++i) {
        // An Encode of any length but 2 * m counts as absent, and each input then maps onto 0 to
        // Size - 1, the whole table.
        if (f.Encode.size() == 2 * m) {
            encode.push_back(f.Encode[2 * i]);
            encode.push_back(f.Encode[2 * i + 1]);
        } else {
            encode.push_back(0);
            encode.push_back(static_cast<double>(f.Size[i]) - 1);
        }
    }
    const std::vector<double> decode = f.Decode.size() == 2 * n ? f.Decode : f.Range;
    // The largest sample value, 255 for 8 bits. Computed in double, it also holds for 32 bits,
    // where a 32-bit shift would overflow.
    const double maxValue = std::ldexp(1.0, bits) - 1;
    const auto* data = reinterpret_cast<const unsigned char*>(f.data.data());
    // The outputs of a point lie next to each other and points follow without padding. With n = 2
    // and 12 bits, output 1 of point 3 starts at bit (3 * 2 + 1) * 12 = 84 and ends before bit 96.
    auto sample = [&](std::uint64_t point, std::uint64_t j) {
        const std::uint64_t first = (point * n + j) * bits;
        const double s = ReadBitField(data, static_cast<std::int64_t>(first), static_cast<std::int64_t>(first + bits));
        return decode[2 * j] + s * (decode[2 * j + 1] - decode[2 * j]) / maxValue;
    };
    std::vector<std::uint64_t> lo(m), hi(m);
    std::vector<double> fraction(m);
    std::vector<double> corners;
    for (std::uint64_t t = 0; t < tuples; ++t) {
        const double* in = inputs + t * m;
        for (std::uint64_t i = 0; i < m; ++i) {
            const double d0 = f.Domain[2 * i], d1 = f.Domain[2 * i + 1];
            const double x = Clip(in[i], d0, d1);
            const double e0 = encode[2 * i], e1 = encode[2 * i + 1];
            // Encode may run backwards or past the table, so the result is clipped to the sample
            // indices. For a Size of 1 both bounds are 0 and the input has no effect.
            const double e = Clip(e0 + (x - d0) * (e1 - e0) / (d1 - d0), 0, static_cast<double>(f.Size[i]) - 1);
            // For e = 1.25 the neighbours are 1 and 2 with fraction 0.25; for a whole e both are e
            // itself. The upper neighbour stays in the table because the clip's upper bound is a
            // whole index.
            lo[i] = static_cast<std::uint64_t>(std::floor(e));
            hi[i] = static_cast<std::uint64_t>(std::ceil(e));
            fraction[i] = e - std::floor(e);
        }
        double* out = outputs + t * n;
        for (std::uint64_t j = 0; j < n; ++j) {
            const std::uint64_t count = std::uint64_t(1) << m;
            corners.resize(count);
            for (std::uint64_t c = 0; c < count; ++c) {
                // Bit i of c chooses the upper neighbour of input i. Going from the last input to
                // the first makes the first vary fastest: with sizes 2 and 3, indices (1, 2) give
                // 2 * 2 + 1 = 5.
                std::uint64_t point = 0;
                for (std::uint64_t i = m; i-- > 0;)
                    point = point * f.Size[i] + ((c >> i) & 1 ? hi[i] : lo[i]);
                corners[c] = sample(point, j);
            }
            std::uint64_t width = count;
            for (std::uint64_t i = 0; i < m; ++i) {
                // Each pass folds away one input and halves the corners, 4 to 2 to 1 for m = 2.
                // The pairs are always adjacent, since folding input i moves input i + 1 to the
                // lowest bit. Working in place is fine because slot c is written only after 2c and
                // 2c + 1 were read.
                width /= 2;
                for (std::uint64_t c = 0; c < width; ++c) {
                    const double g = corners[2 * c], h = corners[2 * c + 1];
                    corners[c] = lo[i] == hi[i] ? g : g + (h - g) * fraction[i];
                }
            }
            out[j] = Clip(corners[0], f.Range[2 * j], f.Range[2 * j + 1]);
        }
    }
}

// A function of m inputs and n outputs with random sizes, sample widths,
// domains and, now and then, its own Encode and Decode.
ADP::Function RandomFunction(std::mt19937& rng, std::uint64_t m, std::uint64_t n)
{
    static const std::uint8_t kBits[] = {1, 2, 4, 8, 12, 16, 24, 32};
    ADP::Function f;
    f.FunctionType = 0;
    f.BitsPerSample = kBits[rng() % 8];
    std::uniform_real_distribution<double> real(-2, 2);
    std::uint64_t points = 1;
    for (std::uint64_t i = 0; i < m; ++i) {
        const double a = real(rng);
        f.Domain.push_back(a);
        // The width is at least 0.5, so the evaluators never divide by an empty domain.
        f.Domain.push_back(a + 0.5 + std::abs(real(rng)));
        // Sizes run from 1 to 4; a size of 1 gives an input that is never interpolated over.
        f.Size.push_back(1 + rng() % 4);
        points *= f.Size.back();
        if (rng() % 3 == 0) {
            // Values from -6 to 6 reach past a table of at most four samples and may be in
            // descending order, which exercises the clip after encoding.
            f.Encode.push_back(real(rng) * 3);
            f.Encode.push_back(real(rng) * 3);
        }
    }
    // Encode survives only when every input drew a pair, about one time in 3 for m = 1 and one in
    // 9 for m = 2. A partial one is dropped, so the default mapping is used.
    if (f.Encode.size() != 2 * m)
        f.Encode.clear();
    for (std::uint64_t j = 0; j < n; ++j) {
        const double a = real(rng);
        f.Range.push_back(a);
        f.Range.push_back(a + 1 + std::abs(real(rng)));
        if (rng() % 2 == 0) {
            f.Decode.push_back(real(rng));
            f.Decode.push_back(real(rng));
        }
    }
    if (f.Decode.size() != 2 * n)
        f.Decode.clear();
    // Rounded up to whole bytes: 3 points of one 12-bit output take 36 bits, so 5 bytes.
    f.data.resize((points * n * f.BitsPerSample + 7) / 8);
    for (char& byte : f.data)
        byte = static_cast<char>(rng());
    return f;
}

// Inputs inside and outside the domain, on samples (a grid point of the
// encoded input) and between them.
std::vector<double> RandomInputs(std::mt19937& rng, const ADP::Function& f, std::uint64_t m, std::uint64_t tuples)
{
    std::vector<double> inputs;
    // Reaches a fifth of the domain's width beyond either end, so that clipping to the domain is
    // covered.
    std::uniform_real_distribution<double> unit(-0.2, 1.2);
    for (std::uint64_t t = 0; t < tuples; ++t) {
        for (std::uint64_t i = 0; i < m; ++i) {
            const double d0 = f.Domain[2 * i], d1 = f.Domain[2 * i + 1];
            double u = unit(rng);
            // Half the draws are moved to a grid point, 0, 0.5 or 1 for a Size of 3. A Size of 1
            // is left out, as it would divide 0 by 0.
            if (rng() % 2 == 0 && f.Size[i] > 1)
                u = static_cast<double>(rng() % f.Size[i]) / (f.Size[i] - 1);
            inputs.push_back(d0 + u * (d1 - d0));
        }
    }
    return inputs;
}

TEST(SampledFunctions, SameBitsAsTheFullCellOnRandomFunctions)
{
    std::mt19937 rng(20261216);
    for (std::uint64_t m = 1; m <= 8; ++m) {
        for (int round = 0; round < 40; ++round) {
            const std::uint64_t n = 1 + rng() % 4;
            const ADP::Function f = RandomFunction(rng, m, n);
            const std::uint64_t tuples = 50;
            const std::vector<double> inputs = RandomInputs(rng, f, m, tuples);
            std::vector<double> expected(tuples * n), actual(tuples * n);
            ReferenceSampled(f, inputs.data(), tuples, m, expected.data(), n);
            const std::uint64_t reads = EvaluateSampled(f, inputs.data(), tuples, m, actual.data(), n);
            EXPECT_LE(reads, tuples * (std::uint64_t(1) << m) * n);
            SCOPED_TRACE("m " + std::to_string(m) + " n " + std::to_string(n) + " round " + std::to_string(round));
            // Compared as bytes because == would treat 0.0 and -0.0 as equal.
            ASSERT_EQ(std::memcmp(expected.data(), actual.data(), expected.size() * sizeof(double)), 0);
        }
    }
}

// What a tuple costs: 2^k samples per output for the k inputs that fall
// between samples, whatever m is.
TEST(SampledFunctions, WorkFollowsTheInputsBetweenSamples)
{
    struct Case {
        const char* name;
        std::uint64_t m;
        std::uint32_t size; // of every input
        double input;       // every input, domain [0 1]
        std::uint64_t readsPerTuple;
    };
    // Every function has four outputs, hence the factor 4. An input of 1.0 over two samples
    // encodes to index 1 exactly, so one corner is enough; 0.25 over three samples encodes to 0.5,
    // so three such inputs need 2^3 = 8 corners.
    const Case cases[] = {
        {"16 inputs of one sample each", 16, 1, 0.3, 4},
        {"16 inputs on samples", 16, 2, 1.0, 4},
        {"8 inputs between samples", 8, 2, 0.5, 256 * 4},
        {"3 inputs between three samples", 3, 3, 0.25, 8 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ADP::Function f;
        f.FunctionType = 0;
        f.BitsPerSample = 8;
        std::uint64_t points = 1;
        for (std::uint64_t i = 0; i < c.m; ++i) {
            f.Domain.insert(f.Domain.end(), {0, 1});
            f.Size.push_back(c.size);
            points *= c.size;
        }
        f.Range = {0, 1, 0, 1, 0, 1, 0, 1};
        // One byte per output, all 128, so whatever corners are read and however they are
        // weighted, the result is 128 / 255.
        f.data.assign(points * 4, '\x80');
        const std::vector<double> inputs(c.m * 10, c.input);
        std::vector<double> outputs(40);
        EXPECT_EQ(EvaluateSampled(f, inputs.data(), 10, c.m, outputs.data(), 4), 10 * c.readsPerTuple);
        EXPECT_NEAR(outputs[0], 128.0 / 255, 1e-12);
    }
}

} // namespace
} // namespace Zorvane::Folian::DAL::Detail
