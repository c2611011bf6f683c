#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "folian/adp/content/ContentOperator.h"
#include "folian/cos/ContentOperator.h"
#include "folian/cos/testing/RaisesFrame.h"

namespace Zorvane::Folian::ADP::Content::Testing {

// The first low-level operator of a content text; the keyword BIIDEI
// stands for an inline image with the operands as given.
COS::Content::Operator Tokenize(const std::string& content);

// Each operator written back as "operands|keyword", joined by "; ".
std::string Written(const OperatorList& ops);
std::string Written(const Operator& op);

// One content text through Operator::Create: either the type codes and the
// written-back text, or the code name, function and line of the failure.
struct OperatorCase {
    std::string content;
    std::vector<int> codes;
    std::string written;
    std::string error = {};    // code name; empty for success
    std::string function = {}; // "Operator_cm" for its constructor, or a full name
    int line = 0;
    bool strict = false;
    int minorVersion = 7;
};

void RunOperatorCases(const std::vector<OperatorCase>& cases);

// The typed operator of a one-operator content text, cast to its class.
template <class T>
std::unique_ptr<T> CreateAs(const std::string& content)
{
    OperatorList ops;
    Operator::Create(Tokenize(content), 7, false, ops);
    if (ops.size() != 1 || ops[0]->type != T::kType) {
        ADD_FAILURE() << content << " did not give one operator of code " << T::kType;
        return nullptr;
    }
    return std::unique_ptr<T>(static_cast<T*>(ops[0].release()));
}

} // namespace Zorvane::Folian::ADP::Content::Testing
