#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "folian/adp/core/Memory.h"

namespace Zorvane::Folian::ADP {
class Dictionary_Resource;
class Stream_XObject_Form;
} // namespace Zorvane::Folian::ADP
namespace Zorvane::Folian::DAL {
class Core;
}

// What the PDF drawers' form walks share.
namespace Zorvane::Vexel::PDF {

using FormCosts = std::unordered_map<const void*, std::uint64_t>;

// The operators a form's walk dispatches, its forms' included: each form
// counted once per walk (`known`), with the resources first seen, a form
// met again on its own chain and a reference proxy costing nothing, the
// count stopping once past Limits::pageOperators. A tree of forms that
// doubles at each level is refused before it is walked.
std::uint64_t FormOperatorCost(const std::shared_ptr<Folian::DAL::Core>& core,
                               const Folian::ADP::SwapablePtr<Folian::ADP::Stream_XObject_Form>& form,
                               const Folian::ADP::SwapablePtr<Folian::ADP::Dictionary_Resource>& inherited,
                               std::uint32_t depth, FormCosts& known);

} // namespace Zorvane::Vexel::PDF
