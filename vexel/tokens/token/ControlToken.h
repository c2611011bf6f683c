#pragma once

#include <vector>

#include "quelm/Types.h"
#include "vexel/tokens/token/Token.h"

namespace Zorvane::Vexel {

// A form widget kept as a control.
class ControlToken : public Token {
public:
    enum Kind : std::int32_t { kButton = 0, kTextField = 1, kChoice = 2 };

    ControlToken(const TokenBox& rect, std::int32_t drawOrder, std::int32_t kind, std::uint8_t flags,
                 std::int32_t groupIndex, std::vector<Quelm::WString> items);

    void CopyFrom(const Token& other) override;

    std::int32_t kind = kButton;
    // Push button bit 0; check box or radio button bit 1, bit 2 for a radio
    // button that cannot be toggled off; text field bit 1 multi-line;
    // choice bit 0 combo box, bit 1 editable, bit 2 sorted.
    std::uint8_t flags = 0;
    // For check boxes and radio buttons the 1-based group of their parent
    // field; 0 without one and for the other kinds.
    std::int32_t groupIndex = 0;
    // Captions or option texts.
    std::vector<Quelm::WString> items;

private:
    friend class Token;
    ControlToken(const ControlToken& other) = default;
};

} // namespace Zorvane::Vexel
