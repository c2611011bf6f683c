#pragma once

#include <cstdint>

namespace Zorvane::Quelm {

// The eviction test mode: PLOTMERE_EVICT_EVERY_LOAD=1 in the environment
// when the process starts sets the typed document's budgets below (as
// their defaults) to nothing, so that every load evicts every object that
// is not locked. Code that keeps a reference into a typed object across a
// load then reads freed memory at once, which the sanitizers report; what
// a document shows must not change. Read once.
bool EvictEveryLoad();

// Every limit that input from a file runs into, in one place. A file never
// decides, unchecked, how deep code recurses or how much it allocates; each
// guard reads its setting here and names it in its check.
struct Limits {
    // Arrays and dictionaries nested inside one direct object. Real files
    // stay far below; 100,000 nested "[" must end in an error, not a crash.
    std::uint32_t directObjectNesting = 256;
    // Chains of indirect references followed while resolving one value.
    std::uint32_t referenceDepth = 64;
    // Levels of the page tree.
    std::uint32_t pageTreeDepth = 256;
    // Form XObjects drawn inside forms, and Type 3 glyphs inside glyphs.
    std::uint32_t formNesting = 32;
    std::uint32_t type3Nesting = 8;
    // Operators one page walk dispatches, those of its forms included: a
    // tree of forms each drawing the next twice would otherwise run for
    // 2^depth times its content.
    std::uint64_t pageOperators = std::uint64_t(64) << 20;
    // Pairs of edges (and point-in-polygon visits) the complexity test of
    // one filled path makes; past it the path counts as complex.
    std::uint64_t pathPairTests = 100000000;
    // Colour spaces built on colour spaces, functions on functions.
    std::uint32_t colorSpaceDepth = 16;
    std::uint32_t functionDepth = 16;
    // Decoded bytes of one stream, and the ceiling of the shared scratch
    // buffer; a decompression bomb stops here with "not enough memory".
    std::uint64_t streamDecodedSize = std::uint64_t(1) << 30;
    std::uint64_t scratchBufferCeiling = std::uint64_t(1) << 30;
    // Bulky objects (streams and the like) the typed document keeps built,
    // and the decoded bytes they may hold; beyond either it drops the least
    // recently used.
    std::uint32_t loadedStreams = EvictEveryLoad() ? 0 : 500;
    std::uint64_t loadedStreamBytes = EvictEveryLoad() ? 0 : std::uint64_t(1) << 30;
    // The estimated size of every object the typed document keeps built,
    // decoded data aside; beyond it any load drops the least recently used,
    // so that resolving every object of a large file stays within memory.
    std::uint64_t loadedObjectBytes = EvictEveryLoad() ? 0 : std::uint64_t(4) << 20;
    // Syntax errors tolerated in one object or content stream before the
    // reader gives up on it.
    std::uint32_t objectErrorBudget = 1000;
    // Pixels in one CCITT fax row; the fax line buffers are sized by it, and
    // a scan of 1 m at 1200 dpi stays far below.
    std::uint32_t ccittColumns = std::uint32_t(1) << 20;
    // Bitmap pixels one JBIG2 image may make (page, regions, symbols,
    // refinements): this multiple of its Width x Height plus the allowance.
    // Real streams stay within a few times their image; 400 bytes once asked
    // for a refinement of 470 million pixels, seconds of work.
    std::uint32_t jbig2PixelsPerImagePixel = 16;
    std::uint64_t jbig2PixelAllowance = std::uint64_t(1) << 25;
    // CMaps used by a CMap (usecmap, UseCMap streams), one after the other;
    // predefined chains are two or three long.
    std::uint32_t cmapChainDepth = 16;
    // Elements open at once while an options file is read into a property
    // tree; real templates nest about ten deep.
    std::uint32_t elementNesting = 512;
    // Inputs of one sampled function: a tuple visits 2^k corners for the k
    // inputs that fall between samples, 2^m at most.
    std::uint32_t sampledFunctionInputs = 16;
    // Entries on a calculator function's operand stack, and procedures
    // nested in its program (the PostScript limits for functions).
    std::uint32_t calculatorStack = 100;
    std::uint32_t calculatorNesting = 100;
    // Graphics states saved by "q" and not yet restored in one content
    // stream; Acrobat stops at 28, and producers that never restore stay
    // far below.
    std::uint32_t graphicsStateNesting = 100000;
    // Dash pattern periods along one stroked path; a longer path is stroked
    // solid, so that a dash of 1e-9 along a long path cannot run for hours.
    std::uint64_t dashSegmentsPerPath = 1000000;
    // Tiling-pattern cells one painted outline may ask for; past it none is
    // painted, with a warning.
    std::uint64_t patternCells = std::uint64_t(1) << 22;
    // Operands waiting for their operator in one content stream; no
    // operator takes more than a few dozen, and millions of numbers without
    // one would otherwise all be held.
    std::uint32_t contentOperands = 65536;
    // The largest page-space coordinate, in points, that a painted path keeps
    // when it is flattened and clipped; beyond it a coordinate is clamped.
    // A 200-inch page is 14,400 points; a curve 10^15 points long, which a
    // file can ask for, would flatten into tens of millions of segments,
    // and Clipper's exact arithmetic slows down past about 10^7 at the
    // 0.01 grid.
    double pathCoordinate = 1e6;
    // Positions a page-band matcher scans on one sample page per epoch
    // (one every 1.25 units); a letter page needs about 700.
    std::uint32_t matcherScanPositions = std::uint32_t(1) << 20;
    // Pixels of one image mask made 8 bits deep, a byte each: as many bytes
    // as one stream may decode to (an A0 scan at 600 dpi has 560 million).
    std::uint64_t maskPixels = std::uint64_t(1) << 30;
    // Bytes of one engine bitmap (a rendered page or region): an A0 page at
    // 600 dpi in RGB is about 1.7 GB, far more than a conversion needs.
    std::uint64_t bitmapBytes = std::uint64_t(1) << 30;
    // Bytes of one page's DXF entities, all held in memory until the page's
    // file is written; far beyond any drawing a reader opens, short of
    // exhausting memory on a page of millions of hairlines.
    std::uint64_t dxfPageBytes = std::uint64_t(2) << 30;
    // Cells of one page's occupancy grid, a byte each: about an 8,000 x
    // 8,000-point page. A larger page is not marked for column gaps rather
    // than made to allocate gigabytes for a page size a file chose.
    std::uint64_t glyphGridCells = std::uint64_t(1) << 26;
    // Pixels of one render target, checked before any buffer is made; a
    // 14,400-point page at 150 dpi asks for 900 million.
    std::uint64_t renderPixels = std::uint64_t(1) << 28;
    // Bytes of the group, soft-mask and off-screen buffers one render holds
    // at once.
    std::uint64_t renderBufferBytes = std::uint64_t(2) << 30;
    // The em size in pixels glyphs are loaded at; larger text is scaled by
    // its matrix, so Tf 1e30 asks FreeType for nothing absurd.
    double glyphPixelSize = 4096;
    // Bytes of converted image pixels the renderer holds at once: the two
    // bands of the image being drawn and the whole images kept for the
    // pattern cell being painted.
    std::uint64_t imageCacheBytes = std::uint64_t(1) << 30;
    // Bytes one mesh shading works in: its decoded vertex rows and the
    // stored rows of the area it paints.
    std::uint64_t shadingMeshBytes = std::uint64_t(256) << 20;
};

// The limits in force. Changed only by ScopedLimits, which tests use.
const Limits& GetLimits();

// Replaces the limits for one scope and restores them after; not for use
// while other threads read them.
class ScopedLimits {
public:
    explicit ScopedLimits(const Limits& limits);
    ~ScopedLimits();
    ScopedLimits(const ScopedLimits&) = delete;
    ScopedLimits& operator=(const ScopedLimits&) = delete;

private:
    Limits saved_;
};

} // namespace Zorvane::Quelm
