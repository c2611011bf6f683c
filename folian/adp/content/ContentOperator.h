#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "folian/cos/ContentOperator.h"

namespace Zorvane::Folian::ADP::Content {

// Every operator class, Operator_<name>: its name, type code and keyword.
// The type codes, the factory (keyword to class) and Clone all read this
// one list, so a class cannot be missing from one of them.
#define PLOTMERE_CONTENT_OPERATORS(X)                       \
    X(q, 10, "q")                                           \
    X(Q, 11, "Q")                                           \
    X(cm, 12, "cm")                                         \
    X(w, 13, "w")                                           \
    X(J, 14, "J")                                           \
    X(j, 15, "j")                                           \
    X(M, 16, "M")                                           \
    X(d, 17, "d")                                           \
    X(ri, 18, "ri")                                         \
    X(i, 19, "i")                                           \
    X(gs, 20, "gs")                                         \
    X(m, 30, "m")                                           \
    X(l, 31, "l")                                           \
    X(c, 32, "c")                                           \
    X(v, 33, "v")                                           \
    X(y, 34, "y")                                           \
    X(h, 35, "h")                                           \
    X(re, 36, "re")                                         \
    X(S, 40, "S")                                           \
    X(s, 41, "s")                                           \
    X(f, 42, "f")                                           \
    X(f_star, 44, "f*")                                     \
    X(B, 45, "B")                                           \
    X(B_star, 46, "B*")                                     \
    X(b, 47, "b")                                           \
    X(b_star, 48, "b*")                                     \
    X(n, 49, "n")                                           \
    X(W, 50, "W")                                           \
    X(W_star, 51, "W*")                                     \
    X(BT, 60, "BT")                                         \
    X(ET, 61, "ET")                                         \
    X(Tc, 70, "Tc")                                         \
    X(Tw, 71, "Tw")                                         \
    X(Tz, 72, "Tz")                                         \
    X(TL, 73, "TL")                                         \
    X(Tf, 74, "Tf")                                         \
    X(Tr, 75, "Tr")                                         \
    X(Ts, 76, "Ts")                                         \
    X(Td, 80, "Td")                                         \
    X(Tm, 82, "Tm")                                         \
    X(T_star, 83, "T*")                                     \
    X(TJ, 93, "TJ")                                         \
    X(d0, 100, "d0")                                        \
    X(d1, 101, "d1")                                        \
    X(CS, 110, "CS")                                        \
    X(cs, 111, "cs")                                        \
    X(SC, 112, "SC")                                        \
    X(SCN, 113, "SCN")                                      \
    X(sc, 114, "sc")                                        \
    X(scn, 115, "scn")                                      \
    X(G, 116, "G")                                          \
    X(g, 117, "g")                                          \
    X(RG, 118, "RG")                                        \
    X(rg, 119, "rg")                                        \
    X(K, 120, "K")                                          \
    X(k, 121, "k")                                          \
    X(sh, 130, "sh")                                        \
    X(BI_ID_EI, 140, COS::Content::Operator::kInlineImage)  \
    X(Do, 150, "Do")                                        \
    X(MP, 160, "MP")                                        \
    X(DP, 161, "DP")                                        \
    X(BMC, 162, "BMC")                                      \
    X(BDC, 163, "BDC")                                      \
    X(EMC, 164, "EMC")                                      \
    X(BX, 170, "BX")                                        \
    X(EX, 171, "EX")

// The type codes that operator lists are walked by. Codes not listed here
// belong to no class.
enum OperatorType : std::int32_t {
    kNull = 0,
    kUndocumented = 1,
#define PLOTMERE_OPERATOR_CODE(name, code, keyword) k##name = code,
    PLOTMERE_CONTENT_OPERATORS(PLOTMERE_OPERATOR_CODE)
#undef PLOTMERE_OPERATOR_CODE
};

class Operator;
using OperatorList = std::vector<std::unique_ptr<Operator>>;

namespace Detail {

// Picks the constructor that only sets the type: the quick parse fills the
// fields itself.
struct Blank {};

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
// Operator::Create for an operator given as its keyword and plain operands
// (the content reader's quick pass), in arena when there is one: true with
// the operators in result exactly when Create would make them without an
// error, as it would make them. False (result untouched) leaves the
// operator to Create, also when it would succeed.
bool CreatePlain(std::string_view keyword, const COS::Content::PlainOperand* operands, std::size_t count,
                 OperatorList& result, OperatorArena* arena);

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

inline constexpr DrawingMatrix kIdentityDrawingMatrix{};

// Second base of every painting operator; found by a run-time cross-cast.
// A page has millions of painting operators and few matrices, so the
// content reader points every operator of one matrix at one record in the
// list's arena; a copy or a set matrix is held by the operator itself.
class DrawingOperator {
public:
    virtual ~DrawingOperator();
    const DrawingMatrix& GetDrawingMatrix() const
    {
        return *reinterpret_cast<const DrawingMatrix*>(matrix_ & ~kOwned);
    }
    void SetDrawingMatrix(const DrawingMatrix& matrix);

protected:
    DrawingOperator() = default;
    DrawingOperator(const DrawingOperator& other);
    DrawingOperator& operator=(const DrawingOperator& other);

private:
    friend class Reader;
    // The record's address, its low bit set when the record is this
    // operator's own (on the heap): one word where a pointer and an owner
    // took two, for millions of operators. Without the bit it is the
    // identity or a record that outlives this operator.
    static constexpr std::uintptr_t kOwned = 1;
    static_assert(alignof(DrawingMatrix) > kOwned);

    DrawingMatrix* Own() const
    {
        return (matrix_ & kOwned) != 0 ? reinterpret_cast<DrawingMatrix*>(matrix_ & ~kOwned) : nullptr;
    }
    // Points at a record that outlives this operator; its own goes.
    void Share(const DrawingMatrix* record);

    std::uintptr_t matrix_ = reinterpret_cast<std::uintptr_t>(&kIdentityDrawingMatrix);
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
    explicit Class(Detail::Blank) : Operator(kType) {}                               \
    void SaveSerialize(COS::Content::Operator& target) const override

