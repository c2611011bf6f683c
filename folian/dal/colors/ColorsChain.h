#pragma once

#include <algorithm>
#include <vector>

#include "folian/ErrorCodes.h"
#include "folian/dal/colors/Colors.h"
#include "quelm/Limits.h"

namespace Zorvane::Folian::DAL {

// The colour spaces a conversion is inside of, outermost first: a space met
// again is a cycle, and the chain is no longer than the colour-space depth
// limit.
struct Colors::Chain {
    std::vector<const void*> spaces;

    class Link {
    public:
        Link(Chain& chain, const ColorSpacePtr& space, const char* function) : chain_(chain)
        {
            const void* rep = space.GetRep();
            if (std::find(chain.spaces.begin(), chain.spaces.end(), rep) != chain.spaces.end() ||
                chain.spaces.size() >= Quelm::GetLimits().colorSpaceDepth)
                Raise(ERR_PDF_STRUCTURE, function, 25);
            chain.spaces.push_back(rep);
        }
        ~Link() { chain_.spaces.pop_back(); }
        Link(const Link&) = delete;
        Link& operator=(const Link&) = delete;

    private:
        Chain& chain_;
    };
};

} // namespace Zorvane::Folian::DAL
