#include "folian/adp/content/ContentOperator.h"

#include <algorithm>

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

} // namespace

OperatorArena::~OperatorArena()
{
    while (chunks_) {
        Chunk* previous = chunks_->previous;
        ::operator delete(chunks_);
        chunks_ = previous;
    }
}

void* OperatorArena::Grow(std::size_t size)
{
    constexpr std::size_t kHeader = (sizeof(Chunk) + kAlignment - 1) & ~(kAlignment - 1);
    nextChunk_ = nextChunk_ == 0 ? kFirstChunk : std::min(nextChunk_ * 2, kLargestChunk);
    const std::size_t bytes = std::max(nextChunk_, kHeader + size);
    auto* chunk = static_cast<Chunk*>(::operator new(bytes));
    chunk->previous = chunks_;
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
