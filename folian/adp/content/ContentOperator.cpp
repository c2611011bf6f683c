#include "folian/adp/content/ContentOperator.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "quelm/LargeBlocks.h"

namespace Zorvane::Folian::ADP::Content {

Operator::~Operator() = default;

void Operator::operator delete(Operator* op, std::destroying_delete_t)
{
    const bool inArena = op->inArena_;
    void* storage = dynamic_cast<void*>(op);
    op->~Operator();
    if (!inArena)
        ::operator delete(storage);
}

namespace Detail {

namespace {

// Small lists (glyph procedures, forms) stay small; long ones stop growing
// their chunks below the size malloc would map on its own.
constexpr std::size_t kFirstChunk = 512;
constexpr std::size_t kLargestChunk = 64 * 1024;
// A list that has filled this many heap chunks (over 2 MiB: a drawing's
// page, tens of MB of operators, every page of them touched afresh as it is
// parsed) goes on in chunks mapped on their own and backed by huge pages,
// one fault where 4 KiB pages took 512. Short lists never get there, so
// they never hold a huge page they do not fill.
constexpr std::size_t kHeapChunksBeforeMapped = 40;
// A chunk's header: the chain, and for a mapped chunk (marked in the
// chain's low bit) its length.
constexpr std::uintptr_t kMappedMark = 1;
constexpr std::size_t kHeaderWords = 2;

// A mapping of `bytes` (a multiple of the huge page) on a huge page's
// boundary, advised for huge pages; the advice may be refused.
void* MapChunk(std::size_t bytes)
{
    const std::size_t align = Quelm::kHugePageBytes;
    if (bytes > SIZE_MAX - align)
        throw std::bad_alloc();
    void* area = ::mmap(nullptr, bytes + align, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        throw std::bad_alloc();
    const auto begin = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t at = (begin + align - 1) & ~std::uintptr_t(align - 1);
    if (at > begin)
        ::munmap(area, at - begin);
    ::munmap(reinterpret_cast<void*>(at + bytes), begin + align - at);
#ifdef MADV_HUGEPAGE
    (void)::madvise(reinterpret_cast<void*>(at), bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(at);
}

} // namespace

OperatorArena::~OperatorArena()
{
    while (chunks_) {
        const auto link = reinterpret_cast<std::uintptr_t>(chunks_->previous);
        Chunk* previous = reinterpret_cast<Chunk*>(link & ~kMappedMark);
        if (link & kMappedMark)
            ::munmap(chunks_, reinterpret_cast<const std::size_t*>(chunks_)[1]);
        else
            ::operator delete(chunks_);
        chunks_ = previous;
    }
}

void* OperatorArena::Grow(std::size_t size)
{
    static_assert(sizeof(Chunk) == sizeof(void*) && alignof(Chunk*) > kMappedMark);
    constexpr std::size_t kHeader =
        (kHeaderWords * sizeof(std::size_t) + kAlignment - 1) & ~(kAlignment - 1);
    bool mapped = chunks_ && (reinterpret_cast<std::uintptr_t>(chunks_->previous) & kMappedMark);
    if (!mapped && nextChunk_ == kLargestChunk) {
        std::size_t count = 0;
        for (const Chunk* c = chunks_; c && count < kHeapChunksBeforeMapped; c = c->previous)
            ++count;
        mapped = count >= kHeapChunksBeforeMapped;
    }
    std::size_t bytes = 0;
    Chunk* chunk = nullptr;
    if (mapped) {
        const std::size_t huge = Quelm::kHugePageBytes;
        if (size > SIZE_MAX - kHeader - huge)
            throw std::bad_alloc();
        bytes = (kHeader + size + huge - 1) & ~(huge - 1);
        chunk = static_cast<Chunk*>(MapChunk(bytes));
        reinterpret_cast<std::size_t*>(chunk)[1] = bytes;
        chunk->previous = reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(chunks_) | kMappedMark);
    } else {
        nextChunk_ = nextChunk_ == 0 ? kFirstChunk : std::min(nextChunk_ * 2, kLargestChunk);
        bytes = std::max(nextChunk_, kHeader + size);
        chunk = static_cast<Chunk*>(::operator new(bytes));
        chunk->previous = chunks_;
    }
    chunks_ = chunk;
    char* start = reinterpret_cast<char*>(chunk) + kHeader;
    next_ = start + size;
    end_ = reinterpret_cast<char*>(chunk) + bytes;
    return start;
}

} // namespace Detail
DrawingOperator::~DrawingOperator() { delete Own(); }

void DrawingOperator::SetDrawingMatrix(const DrawingMatrix& matrix)
{
    if (DrawingMatrix* own = Own()) {
        *own = matrix;
        return;
    }
    matrix_ = reinterpret_cast<std::uintptr_t>(new DrawingMatrix(matrix)) | kOwned;
}

void DrawingOperator::Share(const DrawingMatrix* record)
{
    delete Own();
    matrix_ = reinterpret_cast<std::uintptr_t>(record);
}

// The source's record may live in an arena that goes before the copy.
DrawingOperator::DrawingOperator(const DrawingOperator& other)
{
    if (&other.GetDrawingMatrix() != &kIdentityDrawingMatrix)
        SetDrawingMatrix(other.GetDrawingMatrix());
}

DrawingOperator& DrawingOperator::operator=(const DrawingOperator& other)
{
    if (this == &other)
        return *this;
    if (&other.GetDrawingMatrix() == &kIdentityDrawingMatrix)
        Share(&kIdentityDrawingMatrix);
    else
        SetDrawingMatrix(other.GetDrawingMatrix());
    return *this;
}

TextDrawingOperator::~TextDrawingOperator() = default;

void Operator_Null::SaveSerialize(COS::Content::Operator& target) const
{
    target.Keyword.clear();
    target.Operands.clear();
}

void DrawingMatrix::DecomposeDrawingMatrix()
{
    // Negated comparisons so that a NaN counts as "already taken out".
    if (!(translateX == 0) || !(translateY == 0) || !(rotation == 0) || !(scaleX == 1) ||
        !(scaleY == 1))
        return;
    translateX = e;
    translateY = f;
    e = f = 0;
    if (a * d - b * c == 0)
        return;
    if (a > 0 && b == 0 && c == 0) {
        // No rotation.
    } else if (a == 0 && c < 0 && d == 0) {
        rotation = 270;
        const double oldB = b, oldC = c;
        a = oldB;
        b = 0;
        c = 0;
        d = -oldC;
    } else if (a < 0 && b == 0 && c == 0) {
        rotation = 180;
        a = -a;
        d = -d;
    } else if (a == 0 && c > 0 && d == 0) {
        rotation = 90;
        const double oldB = b, oldC = c;
        a = -oldB;
        b = 0;
        c = 0;
        d = oldC;
    }
    if (b == 0 && c == 0) {
        scaleX = a;
        scaleY = d;
        a = d = 1;
    }
}

} // namespace Zorvane::Folian::ADP::Content
