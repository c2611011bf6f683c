/*
 * Decodes packed mesh records into device-space geometry and model colours, and hands them to the
 * painters. Triangle meshes decode vertices in batches and paint a triangle as soon as it is
 * complete. Patch meshes work in stages: records are read into a pending batch, flush converts its
 * colours and builds patch items, and paint passes those to FillPatches. Stream order must hold
 * throughout, since a record may reuse points and colours of the one before.
 */
#pragma once

// The mesh templates of Meshes.h.
namespace Zorvane::Folian::DAL::Rendering {

namespace MeshDetail {

constexpr const char* kDraw = "Zorvane::Folian::DAL::Rendering::Renderer::DrawShading";

// The values of one vertex's colour (k fields from `from`).
inline void ReadColorValues(const MeshReader& reader, std::int64_t from, unsigned bits, std::size_t k,
                            std::vector<double>& inputs)
{
    // Decode pairs 0 and 1 belong to x and y, so colour value i uses pair 2 + i.
    for (std::size_t i = 0; i < k; ++i)
        inputs.push_back(reader.Value(from + std::int64_t(i) * bits, bits, 2 + i));
}

} // namespace MeshDetail

template <class Base> void DrawTriangleMesh(const MeshContext& mc, Base& base)
{
    using namespace MeshDetail;
    const ADP::Shading& s = mc.shading;
    const MeshReader reader(s);
    const bool freeForm = s.ShadingType == 4;
    const unsigned bc = s.BitsPerCoordinate, bk = s.BitsPerComponent, bf = freeForm ? s.BitsPerFlag : 0;
    const std::size_t n = Colors::GetCompNum(mc.space);
    const int m = Colors::GetCompNum(mc.kind);
    const std::size_t values = mc.functions.IsSet() ? 1 : n;
    const std::int64_t bitsPer = std::int64_t(bf) + 2 * std::int64_t(bc) + std::int64_t(values) * bk;
    // Vertices start on byte boundaries: a 2-bit flag, two 12-bit coordinates and one 8-bit value
    // take 34 bits, so 5 bytes. The division on the next line drops a vertex cut short at the end.
    const std::uint64_t bytesPer = std::uint64_t(bitsPer + 7) / 8;
    const std::uint64_t count = s.data.size() / bytesPer;
    TrianglePainter<Base> painter(base, mc);
    std::vector<double> inputs, converted;
    std::vector<std::uint32_t> flags;
    std::vector<Vertex> batch;

    // Decodes vertices [first, first + num) into `batch` (and their flags).
    const auto decode = [&](std::uint64_t first, std::size_t num) {
        inputs.clear();
        flags.clear();
        batch.assign(num, Vertex{});
        for (std::size_t i = 0; i < num; ++i) {
            std::int64_t p = std::int64_t(first + i) * std::int64_t(bytesPer) * 8;
            if (freeForm)
                flags.push_back(reader.Raw(p, bf));
            p += bf;
            Vertex& v = batch[i];
            v.x = reader.Value(p, bc, 0);
            v.y = reader.Value(p + bc, bc, 1);
            mc.ctm.transform(&v.x, &v.y);
            ReadColorValues(reader, p + 2 * std::int64_t(bc), bk, values, inputs);
        }
        ConvertRecords(mc, inputs, num, true, converted);
        for (std::size_t i = 0; i < num; ++i)
            for (int k = 0; k < m; ++k)
                batch[i].c[k] = converted[i * std::size_t(m) + std::size_t(k)];
    };

    if (freeForm) {
        // Declared outside the batch loop, so a triangle can continue across a batch boundary.
        Vertex a, b, c;
        int counter = 0;
        bool started = false;
        for (std::uint64_t first = 0; first < count; first += kBatch) {
            const std::size_t num = std::size_t(std::min<std::uint64_t>(kBatch, count - first));
            decode(first, num);
            for (std::size_t i = 0; i < num; ++i) {
                const std::uint32_t flag = flags[i];
                if (flag > 2)
                    Folian::Raise(ERR_PDF_SYNTAX, kDraw, 4781);
                // Until the first flag 0 there is no triangle to extend, so such vertices are
                // passed over.
                if (!started && flag != 0)
                    continue;
                started = true;
                bool ready = false;
                if (flag == 0) {
                    // Three vertices with flag 0 fill a, b and c in turn; the third completes the
                    // triangle and resets the counter.
                    ++counter;
                    (counter == 1 ? a : counter == 2 ? b : c) = batch[i];
                    if (counter == 3) {
                        ready = true;
                        counter = 0;
                    }
                } else if (flag == 1) {
                    // Flag 1 builds on side b-c of the last triangle, flag 2 below on side a-c,
                    // where a stays in place.
                    a = b;
                    b = c;
                    c = batch[i];
                    ready = true;
                } else {
                    b = c;
                    c = batch[i];
                    ready = true;
                }
                if (ready)
                    painter.Paint(a, b, c);
            }
        }
        return;
    }

    // The lattice: two rows kept, each decoded in batches.
    const std::uint64_t perRow = s.VerticesPerRow;
    // An unfinished last row is dropped, and a single row spans no cells.
    const std::uint64_t rows = count / perRow;
    if (rows < 2)
        return;
    if (2 * perRow * sizeof(Vertex) > Quelm::GetLimits().shadingMeshBytes)
        Folian::Raise(ERR_NOT_ENOUGH_RESOURCES, kDraw, 3, u"shadingMeshBytes");
    std::vector<Vertex> previous(perRow), current(perRow);
    for (std::uint64_t r = 0; r < rows; ++r) {
        for (std::uint64_t j = 0; j < perRow; j += kBatch) {
            const std::size_t num = std::size_t(std::min<std::uint64_t>(kBatch, perRow - j));
            decode(r * perRow + j, num);
            std::copy(batch.begin(), batch.end(), current.begin() + std::ptrdiff_t(j));
        }
        if (r > 0)
            for (std::uint64_t j = 0; j + 1 < perRow; ++j) {
                // Each lattice cell is split along the diagonal from previous[j + 1] to
                // current[j], which both triangles share.
                painter.Paint(previous[j], previous[j + 1], current[j]);
                painter.Paint(previous[j + 1], current[j], current[j + 1]);
            }
        previous.swap(current);
    }
}

template <class Base> void DrawPatchMesh(const MeshContext& mc, Base& base)
{
    using namespace MeshDetail;
    const ADP::Shading& s = mc.shading;
    const MeshReader reader(s);
    const bool tensor = s.ShadingType == 7;
    const unsigned bc = s.BitsPerCoordinate, bk = s.BitsPerComponent, bf = s.BitsPerFlag;
    const std::size_t n = Colors::GetCompNum(mc.space);
    const int m = Colors::GetCompNum(mc.kind);
    // A function makes each corner's colour one parametric value.
    const std::size_t values = mc.functions.IsSet() ? 1 : n;
    Rasterizer piece;
    piece.clip_box(mc.clipBox[0], mc.clipBox[1], mc.clipBox[2], mc.clipBox[3]);
    PatchTarget<Base> target{base, mc.rows, piece, mc.clipBox};

    // A patch read but not yet coloured: points in stream order, already in device space, and the
    // record index of its first colour, which holds until flush clears inputs.
    struct Pending {
        double x[16], y[16];
        std::uint32_t flag;
        std::size_t firstColor;
    };
    std::vector<Pending> batch;
    std::vector<double> inputs, converted;
    // Corner colours of the last patch flush handled, kept because the next batch may open with a
    // patch that shares an edge.
    double prevColor[4][4] = {};
    // Patches are painted in runs (FillPatches may go last first), each
    // run within a share of the mesh's memory limit.
    std::vector<PatchItem> items;
    // A quarter of the limit, capped at 64 MiB: a 100 MiB limit gives runs of 25 MiB, a 400 MiB
    // one 64 MiB.
    const std::size_t runLength =
        std::max<std::size_t>(1, std::size_t(std::min<std::uint64_t>(Quelm::GetLimits().shadingMeshBytes / 4,
                                                                       std::uint64_t(64) << 20) /
                                             sizeof(PatchItem)));
    const auto paint = [&] {
        // Items is emptied before painting, so if FillPatches throws, the paint in the catch block
        // below finds no patches to paint twice.
        std::vector<PatchItem> run;
        run.swap(items);
        FillPatches(run.data(), run.size(), target, m, mc.threshold);
    };
    // The grid position (4r + c) of each point of the stream's order.
    static const int kGrid[16] = {0, 1, 2, 3, 7, 11, 15, 14, 13, 12, 8, 4, 5, 6, 10, 9};

    const auto flush = [&] {
        if (batch.empty())
            return;
        ConvertRecords(mc, inputs, inputs.size() / values, true, converted);
        for (const Pending& pd : batch) {
            double c[4][4] = {};
            const auto take = [&](int corner, std::size_t index) {
                for (int k = 0; k < m; ++k)
                    c[corner][k] = converted[index * std::size_t(m) + std::size_t(k)];
            };
            const auto keep = [&](int corner, int old) {
                for (int k = 0; k < 4; ++k)
                    c[corner][k] = prevColor[old][k];
            };
            if (pd.flag == 0) {
                for (int q = 0; q < 4; ++q)
                    take(q, pd.firstColor + std::size_t(q));
            } else {
                // The shared edge runs from corner flag to the next one, so flag 3 takes old
                // corners 3 and 0. The record itself supplies corners 2 and 3.
                keep(0, int(pd.flag));
                keep(1, int(pd.flag + 1) % 4);
                take(2, pd.firstColor);
                take(3, pd.firstColor + 1);
            }
            // Saved before the finite test is acted on, because the next patch may share an edge
            // with one that is skipped.
            std::memcpy(prevColor, c, sizeof c);
            bool finite = true;
            for (int i = 0; i < 16; ++i)
                finite = finite && std::isfinite(pd.x[i]) && std::isfinite(pd.y[i]);
            if (!finite)
                continue;
            PatchRecord record;
            // For flags 1 and 3 the grid is mirrored top to bottom: stream point 0 moves from g =
            // 0 to 12, and point 4 from 7 to 11.
            const bool reversed = pd.flag == 1 || pd.flag == 3;
            for (int i = 0; i < 16; ++i) {
                int g = kGrid[i];
                if (reversed)
                    g = (3 - g / 4) * 4 + g % 4;
                record.points[g] = {pd.x[i], pd.y[i]};
            }
            // Corners c1 (p00), c2 (p03), c3 (p33), c4 (p30) into the
            // record's (0, 0), (0, 3), (3, 0), (3, 3).
            const int order[4] = {0, 1, 3, 2};
            // After mirroring, (0, 0) holds p30, so its colour is c4, at index 3.
            const int reversedOrder[4] = {3, 2, 0, 1};
            for (int q = 0; q < 4; ++q)
                for (int k = 0; k < 4; ++k) {
                    const double v = c[reversed ? reversedOrder[q] : order[q]][k];
                    // Clamped to 0..255 and truncated, so 0.5 gives 127; a NaN fails v > 0 and
                    // becomes 0.
                    record.color[q][k] = std::uint8_t(v > 0 ? (v < 1 ? v * 255 : 255) : 0);
                }
            items.push_back({record, ControlPolygonArea(PatchBoundaryPath(record))});
        }
        batch.clear();
        inputs.clear();
        // Tested once a batch, so a run may exceed runLength by the patches of one batch.
        if (items.size() >= runLength)
            paint();
    };

    double prevX[16] = {}, prevY[16] = {};
    bool started = false;
    const std::int64_t total = reader.Bits();
    std::int64_t p = 0;
    // A bad record stops the mesh with the patches before it painted, as
    // when each was painted on reading.
    try {
        while (p < total) {
            if (p + bf > total)
                break;
            const std::uint32_t flag = reader.Raw(p, bf);
            const bool full = flag == 0;
            const int points = full ? (tensor ? 16 : 12) : (tensor ? 12 : 8);
            const int colours = full ? 4 : 2;
            // A Coons patch with flag 0, 8-bit flags, 16-bit coordinates and three 8-bit
            // components takes 12 * 2 * 16 + 4 * 3 * 8 + 8 = 488 bits, or 61 bytes.
            const std::int64_t bits = std::int64_t(points) * 2 * bc + std::int64_t(colours) * std::int64_t(values) * bk + bf;
            if (p + bits > total)
                break; // a record cut short is dropped
            // Comes after the length test, so a bad flag in a truncated record ends the loop
            // instead of raising.
            if (flag > 3)
                Folian::Raise(ERR_PDF_SYNTAX, kDraw, 5353);
            const std::int64_t next = p + (bits + 7) / 8 * 8;
            if (!started && !full) {
                p = next;
                continue;
            }
            started = true;
            Pending pd{};
            pd.flag = flag;
            if (!full) {
                // Stream indices of the shared side: corner f sits at boundary point 3f, so flag 2
                // takes points 6 to 9 and flag 3 wraps round to point 0.
                static const int kTaken[4][4] = {{0, 0, 0, 0}, {3, 4, 5, 6}, {6, 7, 8, 9}, {9, 10, 11, 0}};
                for (int i = 0; i < 4; ++i) {
                    pd.x[i] = prevX[kTaken[flag][i]];
                    pd.y[i] = prevY[kTaken[flag][i]];
                }
            }
            std::int64_t q = p + bf;
            for (int i = 0, at = full ? 0 : 4; i < points; ++i, ++at) {
                double x = reader.Value(q, bc, 0), y = reader.Value(q + bc, bc, 1);
                q += 2 * std::int64_t(bc);
                // The shared points are not mapped again: they were copied from prevX and prevY,
                // which hold device coordinates.
                mc.ctm.transform(&x, &y);
                pd.x[at] = x;
                pd.y[at] = y;
            }
            pd.firstColor = inputs.size() / values;
            for (int k = 0; k < colours; ++k, q += std::int64_t(values) * bk)
                ReadColorValues(reader, q, bk, values, inputs);
            if (!tensor) {
                // The inner points of a Coons patch from its boundary.
                for (double* v : {pd.x, pd.y}) {
                    // The weights add up to 9 before the division (-4 + 12 - 4 + 6 - 1), so the
                    // inner points can be worked out after the affine mapping. They are stored as
                    // p11, p12, p22, p21, the order kGrid expects.
                    const double p00 = v[0], p01 = v[1], p02 = v[2], p03 = v[3], p13 = v[4], p23 = v[5], p33 = v[6],
                                 p32 = v[7], p31 = v[8], p30 = v[9], p20 = v[10], p10 = v[11];
                    v[12] = (-4 * p00 + 6 * (p01 + p10) - 2 * (p03 + p30) + 3 * (p31 + p13) - p33) / 9;
                    v[13] = (-4 * p03 + 6 * (p02 + p13) - 2 * (p00 + p33) + 3 * (p32 + p10) - p30) / 9;
                    v[14] = (-4 * p33 + 6 * (p32 + p23) - 2 * (p30 + p03) + 3 * (p02 + p20) - p00) / 9;
                    v[15] = (-4 * p30 + 6 * (p31 + p20) - 2 * (p33 + p00) + 3 * (p01 + p23) - p03) / 9;
                }
            }
            std::memcpy(prevX, pd.x, sizeof prevX);
            std::memcpy(prevY, pd.y, sizeof prevY);
            batch.push_back(pd);
            // The bound counts colour records, four or two a patch, not patches.
            if (inputs.size() / values >= kBatch)
                flush();
            p = next;
        }
        flush();
    } catch (...) {
        paint();
        throw;
    }
    paint();
}

} // namespace Zorvane::Folian::DAL::Rendering
