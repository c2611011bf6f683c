#pragma once

#include <cstdint>
#include <vector>

#include "folian/cos/ContentOperator.h"
#include "folian/cos/Reader.h"
#include "folian/cos/Stream.h"

namespace Zorvane::Folian::COS::Content {

// The first bytes of the keywords a consumer of Reader::Skim looks at.
struct KeywordFilter {
    bool passes[256] = {};
};

// The content-stream tokenizer: objects that are not keywords collect as
// operands, and each keyword hands them to the consumer as one operator.
// Keywords are not checked against any list. An inline image (BI, its
// entries, ID, the data, EI) becomes one "BI ID EI" operator with its data
// still encoded. Errors of the object reader, of the stream and of the
// consumer pass through; operators already delivered stay delivered.
class Reader : public Container {
public:
    // minorVersion is the document's (4 for PDF 1.4). An empty stream raises
    // "Folian::ERR_WRONG_PARAM" from the object reader's constructor.
    Reader(IO::StreamPtr stream, int minorVersion, bool strict);
    ~Reader() override;

    // Starts at position 0 on every call. Operands left without a keyword
    // at the end are dropped.
    void Enumerate(Consumer& consumer) override;
    // The operators of Enumerate, in order and with its errors, found by a
    // quick pass over the bytes: an operator whose keyword the consumer's
    // WantsOperands refuses comes without its operands, which the pass only
    // steps over. The object reader reads every other operator, and every
    // one whose operands hold more than plain tokens, names, strings and
    // arrays of them (a dictionary, a stray delimiter, an inline image, the
    // end of the stream), as Enumerate does. With a filter, an operator
    // whose keyword begins with a byte the filter does not pass is stepped
    // over without a call, as if WantsOperands had refused it and Consume
    // had answered true; "BI" and the operators the object reader reads
    // still come. The consumer may change the filter between calls. A
    // stream that does not show all its bytes at once goes through
    // Enumerate.
    void Skim(Consumer& consumer, const KeywordFilter* filter = nullptr);
    // The operators of Enumerate, in order and with its errors: those whose
    // operands are all plain (PlainOperand), or that have none, are offered
    // to quick first, an operator without operands that quick leaves comes
    // to consumer without the object reader, and every other one is read as
    // Enumerate reads it. A stream
    // that does not show all its bytes at once goes through Enumerate.
    void Quick(Consumer& consumer, QuickConsumer& quick);

    // Counts one error of a later stage against the stream's syntax-error
    // budget, which the tokenizer's own errors share; past it
    // "Folian::ERR_PDF_SYNTAX". Enumerate starts the count again.
    void TolerateSyntaxError() { parser_.TolerateSyntaxError(); }

private:
    // The next operator from the object reader's position into op (empty);
    // false when only operands without a keyword are left. `last` tells
    // that an inline image's "EI" ended the stream.
    bool ReadOperator(Operator& op, bool& last);
    // The whole stream's bytes for the byte passes, the error count reset;
    // null when it is empty or does not show all its bytes at once, which
    // then went through Enumerate.
    const unsigned char* WholeWindow(Consumer& consumer, std::int64_t size, std::int64_t& available);
    // The pending operator from `start` through ReadOperator, handed to
    // consumer; `start` moves behind it and the stream's window is taken
    // again. False when the walk ends there.
    bool ReadThroughParser(Consumer& consumer, Operator& op, std::int64_t& start, const unsigned char*& data,
                           std::int64_t& available, std::int64_t size);
    // Reads an inline image into op after "BI"; returns false when its "EI"
    // ends the stream.
    bool ReadInlineImage(Operator& op);

    IO::StreamPtr stream_;
    COS::Reader parser_;
    std::vector<PlainOperand> plain_;
};

} // namespace Zorvane::Folian::COS::Content
