#pragma once

#include <fstream>
#include <string>

#include "quelm/testing/ScratchFolder.h"
#include "vexel/core/props/FileToPropSAX.h"
#include "vexel/core/props/Property.h"

namespace Zorvane::Vexel::Testing {

// Property trees written as XML text, read the way options files are.
class Trees {
public:
    Property Tree(const std::string& xml)
    {
        const std::string name = "t" + std::to_string(count_++) + ".xml";
        std::ofstream(scratch_.Path(name), std::ios::binary) << xml;
        Property root;
        FileToPropSAX(scratch_.Wide(name), root);
        return root;
    }
    // A new file each time, or the one of that name written again.
    Quelm::WString File(const std::string& xml, std::string name = {})
    {
        if (name.empty())
            name = "f" + std::to_string(count_++) + ".xml";
        std::ofstream(scratch_.Path(name), std::ios::binary) << xml;
        return scratch_.Wide(name);
    }

private:
    Quelm::Testing::ScratchFolder scratch_;
    int count_ = 0;
};

} // namespace Zorvane::Vexel::Testing
