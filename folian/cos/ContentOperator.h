#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "folian/cos/Object.h"

namespace Zorvane::Folian::COS::Content {

// One low-level content operator: the keyword as written ("cm", "Tj",
// "BDC" ...) and its operands in stream order. An inline image has the
// keyword "BI ID EI" and two operands: a dictionary with the entries as
// written (abbreviations unchanged) and a string with the data as it stands
// in the stream. Copies are deep.
class Operator {
public:
    static constexpr const char* kInlineImage = "BI ID EI";

    Operator() = default;
    Operator(std::string keyword, std::vector<ObjectPtr> operands)
        : Keyword(std::move(keyword)), Operands(std::move(operands))
    {
    }
    // Every operand is copied into a new object; empty handles stay empty.
    Operator(const Operator& other);
    Operator(Operator&&) noexcept = default;
    Operator& operator=(const Operator& other);
    Operator& operator=(Operator&&) noexcept = default;
    virtual ~Operator();

    // Asked of every operator: the length decides almost always.
    bool IsInlineImage() const
    {
        return Keyword.size() == std::char_traits<char>::length(kInlineImage) && Keyword == kInlineImage;
    }

    std::string Keyword;
    std::vector<ObjectPtr> Operands;
};

// Receives operators one at a time. The operator is lent for the call only:
// a consumer that keeps it keeps a copy. False stops the enumeration.
class Consumer {
public:
    virtual bool Consume(const Operator& op) = 0;
    // Asked by Reader::Skim before each operator: false lets the operator
    // come with its keyword alone.
    virtual bool WantsOperands(std::string_view keyword);
    virtual ~Consumer();
};

// One operand of an operator that Reader::Quick took apart without the
// object reader: a number's text, a name without its solidus (no '#' in
// it), a literal string's bytes (no backslash, no CR in them), or the
// bracket that opens or closes an array of numbers and such strings. A
// number in the short form (ReadShortNumber's, 15 bytes at most) comes
// with its value, read in the pass that found its end: `valued`, and
// `value` is what ReadShortNumber gives for `bytes`.
struct PlainOperand {
    enum Kind : std::uint8_t { kNumber, kName, kString, kArrayOpen, kArrayClose };
    Kind kind;
    bool valued = false;
    std::string_view bytes;
    double value = 0;
};

// Offered the operators whose operands are all plain, before any object is
// made for them.
class QuickConsumer {
public:
    // True when it took the operator (more: as Consumer::Consume answers);
    // false sends it the usual way.
    virtual bool TakePlain(std::string_view keyword, const PlainOperand* operands, std::size_t count, bool& more) = 0;
    virtual ~QuickConsumer();
};

// Feeds its operators to a consumer in order, until they run out or the
// consumer returns false.
class Container {
public:
    virtual void Enumerate(Consumer& consumer) = 0;
    virtual ~Container();
};

} // namespace Zorvane::Folian::COS::Content
