/*
 * Copying an operator goes through one helper that clones its operands, so a consumer's kept copy
 * survives the reader recycling its own after each call.
 */
#include "folian/cos/ContentOperator.h"

namespace Zorvane::Folian::COS::Content {

namespace {

std::vector<ObjectPtr> DeepCopy(const std::vector<ObjectPtr>& operands)
{
    std::vector<ObjectPtr> copy;
    copy.reserve(operands.size());
    for (const ObjectPtr& operand : operands)
        copy.push_back(operand ? std::make_shared<Object>(*operand) : ObjectPtr());
    return copy;
}

} // namespace

Operator::Operator(const Operator& other) : Keyword(other.Keyword), Operands(DeepCopy(other.Operands)) {}

Operator& Operator::operator=(const Operator& other)
{
    if (this != &other) {
        // Cloned before either member changes: if an allocation throws here, the target keeps its
        // old keyword and operands.
        std::vector<ObjectPtr> copy = DeepCopy(other.Operands);
        Keyword = other.Keyword;
        Operands = std::move(copy);
    }
    return *this;
}

Operator::~Operator() = default;

Consumer::~Consumer() = default;

// Unless overridden, Skim builds operands for every keyword its filter passes.
bool Consumer::WantsOperands(std::string_view) { return true; }

Container::~Container() = default;

QuickConsumer::~QuickConsumer() = default;

} // namespace Zorvane::Folian::COS::Content
