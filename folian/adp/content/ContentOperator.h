#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "folian/cos/ContentOperator.h"

namespace Zorvane::Folian::ADP::Content {

// The type codes that operator lists are walked by. Codes not listed here
// belong to no class.
enum OperatorType : std::int32_t {
    kNull = 0,
    kUndocumented = 1,
    kq = 10, kQ = 11, kcm = 12, kw = 13, kJ = 14, kj = 15, kM = 16, kd = 17, kri = 18, ki = 19, kgs = 20,
    km = 30, kl = 31, kc = 32, kv = 33, ky = 34, kh = 35, kre = 36,
    kS = 40, ks = 41, kf = 42, kf_star = 44, kB = 45, kB_star = 46, kb = 47, kb_star = 48, kn = 49,
    kW = 50, kW_star = 51,
    kBT = 60, kET = 61,
    kTc = 70, kTw = 71, kTz = 72, kTL = 73, kTf = 74, kTr = 75, kTs = 76,
    kTd = 80, kTm = 82, kT_star = 83,
    kTJ = 93,
    kd0 = 100, kd1 = 101,
    kCS = 110, kcs = 111, kSC = 112, kSCN = 113, ksc = 114, kscn = 115,
    kG = 116, kg = 117, kRG = 118, krg = 119, kK = 120, kk = 121,
    ksh = 130,
    kBI_ID_EI = 140,
    kDo = 150,
    kMP = 160, kDP = 161, kBMC = 162, kBDC = 163, kEMC = 164,
    kBX = 170, kEX = 171,
};

class Operator;
using OperatorList = std::vector<std::unique_ptr<Operator>>;

namespace Detail {

// Storage for the operators and list nodes of one operator list. They live
// as long as the list and are never freed one by one, so they are cut from
// growing chunks without a per-object heap header or a call into malloc;
// the chunks go with the arena.
class OperatorArena {
public:
    // Enough for every operator class and list node; checked where objects
    // are placed.
    static constexpr std::size_t kAlignment = alignof(void*);

    OperatorArena() = default;
    OperatorArena(const OperatorArena&) = delete;
    OperatorArena& operator=(const OperatorArena&) = delete;
    ~OperatorArena();

    void* Allocate(std::size_t size)
    {
        size = (size + kAlignment - 1) & ~(kAlignment - 1);
        if (size > static_cast<std::size_t>(end_ - next_))
            return Grow(size);
        void* at = next_;
        next_ += size;
        return at;
    }

    // A new operator of class T placed here, marked so that deleting it
    // runs its destructor only.
    template <class T, class... Args>
    std::unique_ptr<Operator> New(Args&&... args);

private:
    struct Chunk {
        Chunk* previous;
    };
    void* Grow(std::size_t size);

    Chunk* chunks_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::size_t nextChunk_ = 0;
};

// List nodes from an arena; giving one back does nothing.
template <class T>
class ArenaAllocator {
public:
    using value_type = T;

    explicit ArenaAllocator(OperatorArena& arena) : arena_(&arena) {}
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>& other) : arena_(other.arena_)
    {
    }

    T* allocate(std::size_t n)
    {
        static_assert(alignof(T) <= OperatorArena::kAlignment);
        return static_cast<T*>(arena_->Allocate(n * sizeof(T)));
    }
    void deallocate(T*, std::size_t) {}

    template <class U>
    bool operator==(const ArenaAllocator<U>& other) const
    {
        return arena_ == other.arena_;
    }

private:
    template <class U>
    friend class ArenaAllocator;
    OperatorArena* arena_;
};

} // namespace Detail

// A typed content operator. Users switch on `type` and read the fields of
// the class the code names.
class Operator {
public:
    virtual ~Operator();
    // Replaces the whole content of target with this operator.
    virtual void SaveSerialize(COS::Content::Operator& target) const = 0;

    // Types one low-level operator into result (empty on entry): one
    // operator, or the replacement sequence of TD, ', " (two, two, four).
    static void Create(const COS::Content::Operator& source, std::int32_t minorVersion, bool strict,
                       OperatorList& result);
    // A deep copy by type code; an inline image's colour space is shared.
    std::unique_ptr<Operator> Clone() const;

    std::int32_t type = kNull;

    // Operators live on the heap or in an operator list's arena; delete
    // handles both.
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void* operator new(std::size_t size, Detail::OperatorArena& arena) { return arena.Allocate(size); }
    // For a constructor that raised; the arena keeps its storage.
    static void operator delete(void* storage) noexcept { ::operator delete(storage); }
    static void operator delete(void*, Detail::OperatorArena&) noexcept {}
    // Runs the destructor and frees the storage unless an arena owns it.
    static void operator delete(Operator* op, std::destroying_delete_t);

protected:
    explicit Operator(std::int32_t code) : type(code) {}
    // A copy is a new object: where its storage lives is not copied.
    Operator(const Operator& other) : type(other.type) {}
    Operator& operator=(const Operator& other)
    {
        type = other.type;
        return *this;
    }

private:
    friend class Detail::OperatorArena;
    bool inArena_ = false;
};

namespace Detail {

// Operator::Create with the operators placed in arena (the content reader's
// path into an operator list).
void CreateInArena(const COS::Content::Operator& source, std::int32_t minorVersion, bool strict,
                   OperatorList& result, OperatorArena& arena);
// Operator::Clone with the copy placed in arena.
std::unique_ptr<Operator> CloneInArena(const Operator& source, OperatorArena& arena);

} // namespace Detail

template <class T, class... Args>
std::unique_ptr<Operator> Detail::OperatorArena::New(Args&&... args)
{
    static_assert(alignof(T) <= kAlignment);
    std::unique_ptr<Operator> op(new (*this) T(std::forward<Args>(args)...));
    op->inArena_ = true;
    return op;
}

// The transformation in force at a painting operator, stamped by the
// content reader and split into translation, right-angle rotation and axis
// scales by DecomposeDrawingMatrix.
struct DrawingMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    double translateX = 0, translateY = 0;
    double scaleX = 1, scaleY = 1;
    double rotation = 0;

    // Does nothing when an earlier call (or anyone) already took something
    // out: the split is done once.
    void DecomposeDrawingMatrix();
};

// Second base of every painting operator; found by a run-time cross-cast.
class DrawingOperator {
public:
    virtual ~DrawingOperator();
    DrawingMatrix drawingMatrix;
};

// Second base of the text-showing operator.
class TextDrawingOperator : public DrawingOperator {
public:
    ~TextDrawingOperator() override;
    DrawingMatrix extraMatrix;
    bool extraFlag = false;
};

// Type 0: only Clone of a type-0 operator makes one.
class Operator_Null final : public Operator {
public:
    Operator_Null() : Operator(kNull) {}
    void SaveSerialize(COS::Content::Operator& target) const override;
};

} // namespace Zorvane::Folian::ADP::Content

// Each class: the constructor from content (operator, PDF minor version,
// strict flag) checks keyword, operand count and kinds exactly.
#define PLOTMERE_CONTENT_CLASS(Class, code)                                           \
public:                                                                              \
    static constexpr std::int32_t kType = code;                                      \
    Class(const COS::Content::Operator& op, std::int32_t minorVersion, bool strict); \
    void SaveSerialize(COS::Content::Operator& target) const override

