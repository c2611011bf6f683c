#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

#include "folian/adp/content/ContentOperator.h"
#include "folian/adp/values/Values.h"
#include "folian/cos/ContentOperator.h"
#include "folian/cos/Stream.h"
#include "folian/filters/ContentEncoder.h"
#include "quelm/Errors.h"

namespace Zorvane::Folian::COS::Content {
class Reader;
}

namespace Zorvane::Folian::ADP::Content {

// Receives typed operators. The operator is lent for the call only: a
// consumer that keeps it keeps a copy. False asks the producer to stop.
class Consumer {
public:
    virtual bool Consume(const Operator& op) = 0;
    virtual ~Consumer();
};

// Hands its operators to a consumer in order.
class Container {
public:
    virtual void Enumerate(Consumer& consumer) = 0;
    virtual ~Container();
};

// The operators of one content stream in order, owned. Walked directly,
// front to back, by type code. Its operators (the clones it appends and
// those the content reader makes for it), the blocks of its sequence and
// the reader's matrix records live in the list's arena. A deque: 8 bytes an
// operator where a list node took 24, and nothing is ever put in between.
class Operators : public Consumer, public Container {
public:
    using List = std::deque<std::unique_ptr<Operator>, Detail::ArenaAllocator<std::unique_ptr<Operator>>>;

    Operators() : list_(List::allocator_type(arena_)) {}
    Operators(const Operators&) = delete;
    Operators& operator=(const Operators&) = delete;
    ~Operators() override;

    // Appends a clone; always true.
    bool Consume(const Operator& op) override;
    // Stops after the first call that returns false.
    void Enumerate(Consumer& consumer) override;

    // Takes an operator its producer gives up (the reader's move path).
    void Adopt(std::unique_ptr<Operator> op) { list_.push_back(std::move(op)); }

    List::const_iterator begin() const { return list_.begin(); }
    List::const_iterator end() const { return list_.end(); }
    std::size_t size() const { return list_.size(); }
    bool empty() const { return list_.empty(); }
    const List& list() const { return list_; }

private:
    friend class Reader;
    // Declared first: it outlives the list's nodes and operators.
    Detail::OperatorArena arena_;
    List list_;
};

// What a parse does with an operator whose operands the typed classes
// refuse as damaged (a malformed number, a wrong count or kind): fail there,
// or pass over that one operator and read on, as viewers do.
enum class MalformedOperators { Fail, PassOver };

// Types low-level operators, tracks the transformation matrix over q, Q and
// cm, stamps it on every painting operator and hands each on.
class Reader : public COS::Content::Consumer, public COS::Content::QuickConsumer {
public:
    // Inside this class "Consumer" names the low-level base.
    Reader(std::int32_t minorVersion, Content::Consumer& target,
           MalformedOperators malformed = MalformedOperators::Fail);
    ~Reader() override;

    // True when any typed operator made from op was answered true.
    bool Consume(const COS::Content::Operator& op) override;
    // The same operators as Consume of the operator these operands make,
    // for those Detail::CreatePlain makes.
    bool TakePlain(std::string_view keyword, const COS::Content::PlainOperand* operands, std::size_t count,
                   bool& more) override;

    std::int32_t minorVersion;
    ADP::Matrix ctm;
    std::vector<ADP::Matrix> savedMatrices;
    Content::Consumer& target;
    MalformedOperators malformed;
    // The operators passed over (PassOver only).
    std::size_t passedOver = 0;
    // With PassOver: the first operator's error passed over, and the
    // tokenizer whose error budget each one counts against (none: no budget).
    std::optional<Quelm::Errors> firstPassedOver;
    COS::Content::Reader* budget = nullptr;

private:
    // The operator's painting base, by a run-time cross-cast whose answer is
    // kept per class: every operator of one class gives the same offset.
    DrawingOperator* AsDrawing(Operator& op);
    // Tracks the matrix over created_, stamps it and hands each operator on.
    bool Deliver();
    // The record of the matrix in force: the last one while ctm is the
    // same, else a new one (in the list's arena when there is a list).
    const DrawingMatrix* Stamp();

    struct CastAnswer {
        const std::type_info* type = nullptr;
        bool drawing = false;
        std::ptrdiff_t offset = 0;
    };

    // Set when the target is an operator list: operators the reader made and
    // would delete are moved into it instead of cloned, and are made in its
    // arena.
    Operators* adoptingList_ = nullptr;
    OperatorList created_;
    const DrawingMatrix* stamp_ = nullptr;
    ADP::Matrix stampedCtm_;
    // The record lent with an operator when there is no list to hold one.
    DrawingMatrix lentStamp_;
    // By the low byte of the type code; the class is checked on every use.
    std::array<CastAnswer, 256> castAnswers_{};
};

// Turns typed operators back into low-level ones for target.
class Writer : public Consumer {
public:
    explicit Writer(COS::Content::Consumer& target_) : target(target_) {}
    ~Writer() override;

    bool Consume(const Operator& op) override;

    COS::Content::Consumer& target;
};

// Parses one decoded content stream (or several joined) into target; the
// first error propagates, and target keeps what it received before. With
// PassOver, operators refused as damaged are left out instead (the
// tokenizer's and the limits' errors still end the parse); the answer is how
// many.
std::size_t ParseContentStream(const IO::StreamPtr& stream, std::int32_t minorVersion, Consumer& target,
                               MalformedOperators malformed = MalformedOperators::Fail);

// How the tolerant parse reads the stream: operators with plain operands
// straight into their classes (Quick), or every operand through the object
// reader (Plain); both give the same operators and errors.
enum class ContentRead { Quick, Plain };

// What a tolerant parse left out.
struct ParseReport {
    // Operators refused as damaged and left out.
    std::size_t passedOver = 0;
    // The first error met: of an operator left out, or the one that ended
    // the parse early.
    std::optional<Quelm::Errors> firstError;
    // The parse stopped before the end of the stream.
    bool ended = false;
};

// As ParseContentStream with PassOver, but every operator left out counts
// against the stream's Limits::objectErrorBudget, shared with the
// tokenizer's syntax errors, and an error of the input that the reader
// cannot pass (the budget spent among them) ends the parse without raising:
// target keeps what it received. Errors that are not the input's (memory,
// resources, consistency) still propagate.
ParseReport ParseContentStreamTolerant(const IO::StreamPtr& stream, std::int32_t minorVersion, Consumer& target,
                                       ContentRead read = ContentRead::Quick);

// Writes every operator of container as content into stream; inline images
// are encoded with encodingSettings.
void WriteContentStream(Container& container, std::int32_t minorVersion,
                        const COS::Content::InlineImageEncodeOptions& encodingSettings, const IO::StreamPtr& stream);

} // namespace Zorvane::Folian::ADP::Content
