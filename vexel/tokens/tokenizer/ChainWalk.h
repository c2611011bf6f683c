#pragma once

namespace Zorvane::Vexel {

// How a pass finds the tokens its tests can pass. kIndexed reads an index
// (by row and position in the layout, by box along the anchor links in the
// tokenizer); kWholeChain is the plain walk over every token. Both give the
// same result; the plain one is kept to check the other.
enum class ChainWalk { kIndexed, kWholeChain };

} // namespace Zorvane::Vexel
