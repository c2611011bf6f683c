#pragma once

#include <string>

#include "folian/adp/ContentOperator.h"

namespace Zorvane::Folian::ADP::Content {

// Paints a named XObject of the resources.
class Operator_Do final : public Operator, public DrawingOperator {
    PLOTMERE_CONTENT_CLASS(Operator_Do, kDo);
    std::string xobjectName;
};

} // namespace Zorvane::Folian::ADP::Content
