/*
 * Runs table-driven cases that turn one content text into typed operators and compare the result
 * with expected codes and text, or with an expected failure. Tokenize produces the low-level
 * operator, Operator::Create turns it into typed ones, and Written converts those back to text.
 * RunOperatorCases ties the three together for each case.
 */
#include "folian/adp/testing/ContentCases.h"

#include <memory>

#include "folian/cos/ContentReader.h"
#include "folian/cos/StringBuffer.h"
#include "folian/cos/testing/ObjectDump.h"
#include "folian/cos/testing/RaisesFrame.h"
#include "folian/cos/testing/RecordingConsumer.h"

namespace Zorvane::Folian::ADP::Content::Testing {

COS::Content::Operator Tokenize(const std::string& content)
{
    COS::Content::Reader reader(std::make_shared<IO::ConstStringBuffer>(&content), 7, false);
    COS::Content::Testing::RecordingConsumer consumer(1);
    reader.Enumerate(consumer);
    // ADD_FAILURE marks the test failed but does not stop it, so an empty operator is returned for
    // the caller to go on with.
    if (consumer.Operators().empty()) {
        ADD_FAILURE() << "no operator in " << content;
        return {};
    }
    COS::Content::Operator op = consumer.Operators().front();
    // Inline images are written "<<entries>> (data) BIIDEI" here, so that
    // entries the tokenizer itself would refuse reach the typed layer.
    if (op.Keyword == "BIIDEI")
        op.Keyword = COS::Content::Operator::kInlineImage;
    return op;
}

std::string Written(const Operator& op)
{
    // Starts with a wrong keyword and a leftover operand, so a SaveSerialize that fails to replace
    // either one shows up in the text.
    COS::Content::Operator low("stale", {COS::MakeNull()});
    op.SaveSerialize(low);
    return COS::Testing::Dump(low.Operands) + "|" + low.Keyword;
}

std::string Written(const OperatorList& ops)
{
    std::string out;
    for (const auto& op : ops) {
        if (!out.empty())
            out += "; ";
        out += Written(*op);
    }
    return out;
}

void RunOperatorCases(const std::vector<OperatorCase>& cases)
{
    for (const OperatorCase& c : cases) {
        SCOPED_TRACE(c.content);
        // Tokenized outside the failure check below, so an error raised by the tokenizer cannot
        // pass for the expected one.
        const COS::Content::Operator low = Tokenize(c.content);
        OperatorList ops;
        if (!c.error.empty()) {
            std::string function = c.function;
            // A bare class name stands for its constructor: "Operator_cm" becomes
            // "Zorvane::Folian::ADP::Content::Operator_cm::Operator_cm". A name that already
            // contains "::" is used as given.
            if (function.find("::") == std::string::npos)
                function = "Zorvane::Folian::ADP::Content::" + function + "::" + function;
            EXPECT_TRUE(Folian::Testing::RaisesFrame(
                [&] { Operator::Create(low, c.minorVersion, c.strict, ops); }, c.error, function, c.line));
            continue;
        }
        Operator::Create(low, c.minorVersion, c.strict, ops);
        // The whole list is compared, so the number and order of the operators count as well as
        // their codes.
        std::vector<int> codes;
        for (const auto& op : ops)
            codes.push_back(op->type);
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(Written(ops), c.written);
        // A clone writes the same and keeps the code.
        for (const auto& op : ops) {
            std::unique_ptr<Operator> copy = op->Clone();
            EXPECT_EQ(copy->type, op->type);
            EXPECT_EQ(Written(*copy), Written(*op));
        }
    }
}

} // namespace Zorvane::Folian::ADP::Content::Testing
