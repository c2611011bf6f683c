#pragma once

#include <map>
#include <string>
#include <vector>

#include "folian/adp/content/ContentOperator.h"
#include "folian/cos/Object.h"

namespace Zorvane::Folian::ADP::Content {

// Property lists keyed by byte order; the values are the operator's own
// deep copies.
using PropertyMap = std::map<std::string, COS::ObjectPtr>;

class Operator_MP final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_MP, kMP);
    std::string tag;
};

// Either an inline dictionary (properties) or a Properties resource name.
class Operator_DP final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_DP, kDP);
    Operator_DP(const Operator_DP& other);
    Operator_DP& operator=(const Operator_DP&) = delete;
    std::string tag;
    PropertyMap properties;
    std::string propertiesName;
};

class Operator_BMC final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_BMC, kBMC);
    std::string tag;
};

class Operator_BDC final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_BDC, kBDC);
    Operator_BDC(const Operator_BDC& other);
    Operator_BDC& operator=(const Operator_BDC&) = delete;
    std::string tag;
    PropertyMap properties;
    std::string propertiesName;
};

class Operator_EMC final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_EMC, kEMC);
};

// Compatibility brackets reach consumers as ordinary operators.
class Operator_BX final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_BX, kBX);
};

class Operator_EX final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_EX, kEX);
};

// Any keyword the factory does not know, kept with deep copies of its
// operands so that it can be written back.
class Operator_Undocumented final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_Undocumented, kUndocumented);
    Operator_Undocumented(const Operator_Undocumented& other);
    Operator_Undocumented& operator=(const Operator_Undocumented&) = delete;
    std::string keyword;
    std::vector<COS::ObjectPtr> operands;
};

} // namespace Zorvane::Folian::ADP::Content
