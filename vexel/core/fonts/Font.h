#pragma once

#include "quelm/Types.h"

namespace Zorvane::Vexel {

// An installed family that stands for an engine font: its name, its face
// name and a third string (empty in this system).
struct FontMatch {
    Quelm::WString name;
    Quelm::WString face;
    Quelm::WString third;
};

// Base of the engine's fonts, handed to the tokenizer with every glyph. A
// record of what the drawers and the font tracker read.
class Font {
public:
    Font() = default;
    virtual ~Font() = default;

    Quelm::WString name;
    bool fixedPitch = false;
    bool serif = false;
    bool symbolic = false;
    bool script = false;
    bool bold = false;
    bool italic = false;
    // Compared by the font tracker with its underline variant; neither font
    // class sets it.
    bool underline = false;
    FontMatch primary;
    FontMatch alternative;
    // Cleared by fonts the tracker records at size 8.
    bool sized = true;
};

} // namespace Zorvane::Vexel
