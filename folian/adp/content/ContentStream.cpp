/*
 * Turns a content stream's low-level operators into typed ones and back. When parsing, a tokenizer
 * feeds a decoder, the decoder feeds Reader, and Reader hands the typed operators to the caller's
 * consumer; writing runs the opposite chain from a container. Reader keeps the current matrix, its
 * save stack and the last matrix record across calls, so one instance serves one stream, fed in
 * order. Both of its entry points fill created_ and finish in Deliver.
 */
#include "folian/adp/content/ContentStream.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "folian/ErrorCodes.h"
#include "folian/adp/content/GraphicsStateOperators.h"
#include "folian/cos/ContentReader.h"
#include "folian/cos/ContentWriter.h"
#include "folian/filters/ContentDecoder.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::ADP::Content {

Consumer::~Consumer() = default;
Container::~Container() = default;
Operators::~Operators() = default;
Writer::~Writer() = default;

bool Operators::Consume(const Operator& op)
{
    list_.push_back(Detail::CloneInArena(op, arena_));
    return true;
}

void Operators::Enumerate(Consumer& consumer)
{
    for (const std::unique_ptr<Operator>& op : list_)
        if (!consumer.Consume(*op))
            return;
}

// A target that is an Operators, or derives from it, takes the adopting path, where its Consume is
// not called.
Reader::Reader(std::int32_t minorVersion_, Content::Consumer& target_, MalformedOperators malformed_)
    : minorVersion(minorVersion_), target(target_), malformed(malformed_),
      adoptingList_(dynamic_cast<Operators*>(&target_))
{
}

Reader::~Reader() = default;

namespace {

// M × ctm in the PDF convention.
ADP::Matrix Concatenate(const ADP::Matrix& m, const ADP::Matrix& ctm)
{
    // m applies first. With m moving by (10, 20) and ctm scaling by 2, the result has e = 10 * 2 =
    // 20 and f = 20 * 2 = 40.
    return ADP::Matrix(m.a * ctm.a + m.b * ctm.c, m.a * ctm.b + m.b * ctm.d, m.c * ctm.a + m.d * ctm.c,
                       m.c * ctm.b + m.d * ctm.d, m.e * ctm.a + m.f * ctm.c + ctm.e, m.e * ctm.b + m.f * ctm.d + ctm.f);
}

} // namespace

DrawingOperator* Reader::AsDrawing(Operator& op)
{
    const std::type_info& type = typeid(op);
    CastAnswer& answer = castAnswers_[static_cast<std::uint8_t>(op.type)];
    // Type codes with the same low byte share a slot, so a different class there misses and
    // overwrites the entry. A class that is no DrawingOperator is remembered too, which spares it
    // the repeated cast.
    if (answer.type != &type) {
        DrawingOperator* drawing = dynamic_cast<DrawingOperator*>(&op);
        answer.type = &type;
        answer.drawing = drawing != nullptr;
        answer.offset = drawing ? reinterpret_cast<char*>(drawing) - reinterpret_cast<char*>(&op) : 0;
        return drawing;
    }
    return answer.drawing ? reinterpret_cast<DrawingOperator*>(reinterpret_cast<char*>(&op) + answer.offset) : nullptr;
}

bool Reader::Consume(const COS::Content::Operator& op)
{
    // Operators left behind by an error go at once: they may live in the
    // target's arena, which need not outlive the reader.
    struct Discard {
        OperatorList& list;
        ~Discard() { list.clear(); }
    } discard{created_};
    created_.clear();
    try {
        if (adoptingList_)
            Detail::CreateInArena(op, minorVersion, false, created_, adoptingList_->arena_);
        else
            Operator::Create(op, minorVersion, false, created_);
    } catch (const Quelm::Errors& errors) {
        if (malformed != MalformedOperators::PassOver || !IsDamagedInput(errors))
            throw;
        // Creation can fail after making some operators; dropping them leaves out the low-level
        // operator as a whole.
        created_.clear();
        ++passedOver;
        if (!firstPassedOver)
            firstPassedOver = errors;
        // Comes after the count and the first error are stored, because this call can raise once
        // the budget is spent and the report must still include this operator.
        if (budget)
            budget->TolerateSyntaxError();
        return true;
    }
    // Outside the try, so errors raised while delivering, such as the nesting limit, are not
    // passed over.
    return Deliver();
}

bool Reader::Deliver()
{
    bool any = false;
    for (std::unique_ptr<Operator>& typed : created_) {
        switch (typed->type) {
        case kq:
            // Each unrestored q holds a matrix: the file must not decide
            // how many.
            if (savedMatrices.size() >= Quelm::GetLimits().graphicsStateNesting)
                Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::Content::Reader::Consume", 82);
            savedMatrices.push_back(ctm);
            break;
        case kQ:
            // A Q without a matching q leaves ctm as it is, and the operator is still handed on.
            if (!savedMatrices.empty()) {
                ctm = savedMatrices.back();
                savedMatrices.pop_back();
            }
            break;
        case kcm:
            ctm = Concatenate(static_cast<const Operator_cm&>(*typed).matrix, ctm);
            break;
        default:
            break;
        }
        // Follows the matrix update and precedes the hand-over, so the consumer sees the operator
        // already stamped.
        if (DrawingOperator* drawing = AsDrawing(*typed))
            drawing->Share(Stamp());
        if (adoptingList_) {
            // Same answer as Operators::Consume, without the copy.
            adoptingList_->Adopt(std::move(typed));
            any = true;
        } else if (target.Consume(*typed)) {
            any = true;
        }
    }
    return any;
}

namespace {

// Bit for bit, so that -0 and NaN get records of their own.
bool SameBits(const ADP::Matrix& x, const ADP::Matrix& y)
{
    // Arrays hold just the six values, in a fixed order. An unchanged NaN matches itself here,
    // where == would call for a new record at every painting operator.
    const double a[6] = {x.a, x.b, x.c, x.d, x.e, x.f};
    const double b[6] = {y.a, y.b, y.c, y.d, y.e, y.f};
    return std::memcmp(a, b, sizeof a) == 0;
}

} // namespace

const DrawingMatrix* Reader::Stamp()
{
    if (stamp_ && SameBits(stampedCtm_, ctm))
        return stamp_;
    DrawingMatrix stamp;
    stamp.a = ctm.a;
    stamp.b = ctm.b;
    stamp.c = ctm.c;
    stamp.d = ctm.d;
    stamp.e = ctm.e;
    stamp.f = ctm.f;
    // Works on a local, so an error here leaves the previous record and stampedCtm_ consistent.
    stamp.DecomposeDrawingMatrix();
    if (adoptingList_) {
        // Nothing here calls the record's destructor, so it must not need one.
        static_assert(std::is_trivially_destructible_v<DrawingMatrix>);
        static_assert(alignof(DrawingMatrix) <= Detail::OperatorArena::kAlignment);
        stamp_ = new (adoptingList_->arena_.Allocate(sizeof(DrawingMatrix))) DrawingMatrix(stamp);
    } else {
        // Overwritten at the next stamp with a different matrix, so the pointer lent with an
        // operator holds these values only until then.
        lentStamp_ = stamp;
        stamp_ = &lentStamp_;
    }
    stampedCtm_ = ctm;
    return stamp_;
}

bool Reader::TakePlain(std::string_view keyword, const COS::Content::PlainOperand* operands, std::size_t count,
                       bool& more)
{
    struct Discard {
        OperatorList& list;
        ~Discard() { list.clear(); }
    } discard{created_};
    created_.clear();
    // On false nothing is delivered and more stays unset.
    if (!Detail::CreatePlain(keyword, operands, count, created_, adoptingList_ ? &adoptingList_->arena_ : nullptr))
        return false;
    more = Deliver();
    return true;
}

bool Writer::Consume(const Operator& op)
{
    COS::Content::Operator low;
    op.SaveSerialize(low);
    // The low-level target's false travels back through here and stops the container's Enumerate.
    return target.Consume(low);
}

std::size_t ParseContentStream(const IO::StreamPtr& stream, std::int32_t minorVersion, Consumer& target,
                               MalformedOperators malformed)
{
    Reader reader(minorVersion, target, malformed);
    COS::Content::Decoder decoder(false, minorVersion, reader);
    COS::Content::Reader tokenizer(stream, minorVersion, false);
    tokenizer.Enumerate(decoder);
    return reader.passedOver;
}

ParseReport ParseContentStreamTolerant(const IO::StreamPtr& stream, std::int32_t minorVersion, Consumer& target,
                                       ContentRead read)
{
    Reader reader(minorVersion, target, MalformedOperators::PassOver);
    COS::Content::Decoder decoder(false, minorVersion, reader);
    COS::Content::Reader tokenizer(stream, minorVersion, false);
    // Must be set before reading starts, or operators passed over would not count against the
    // budget.
    reader.budget = &tokenizer;
    ParseReport report;
    try {
        if (read == ContentRead::Quick)
            tokenizer.Quick(decoder, reader);
        else
            tokenizer.Enumerate(decoder);
    } catch (const Quelm::Errors& errors) {
        if (!IsDamagedInput(errors))
            throw;
        report.ended = true;
        report.firstError = errors;
    }
    report.passedOver = reader.passedOver;
    // An operator passed over came before any error that ended the parse, so its error replaces
    // the one stored in the handler.
    if (reader.firstPassedOver)
        report.firstError = reader.firstPassedOver;
    return report;
}

void WriteContentStream(Container& container, std::int32_t minorVersion,
                        const COS::Content::InlineImageEncodeOptions& encodingSettings, const IO::StreamPtr& stream)
{
    COS::Content::Writer contentWriter(stream, minorVersion);
    COS::Content::Encoder encoder(minorVersion, encodingSettings, contentWriter);
    Writer writer(encoder);
    container.Enumerate(writer);
}

} // namespace Zorvane::Folian::ADP::Content
