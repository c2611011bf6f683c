/*
 * Declares one value class per colour and shading operator, built from a parsed operator and
 * written back through SaveSerialize. The fields are public and hold the operand values without a
 * range limit. The upper- and lower-case forms of an operator are separate classes with the same
 * fields, told apart by the type constant given to the macro; in PDF the upper-case form sets the
 * stroking colour and the lower-case form the nonstroking one.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "folian/adp/content/ContentOperator.h"

namespace Zorvane::Folian::ADP::Content {

// Colour-space selection: a family name or a key of the ColorSpace resources.
class Operator_CS final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_CS, kCS);
    std::string name;
};

class Operator_cs final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_cs, kcs);
    std::string name;
};

// 1, 3 or 4 components; the first `count` are set.
class Operator_SC final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_SC, kSC);
    // The constructor sets this to 1, 3 or 4. Code that changes it should stay within 4, as only
    // four components are stored and written.
    std::uint8_t count = 0;
    std::array<double, 4> components{};
};

class Operator_sc final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_sc, ksc);
    std::uint8_t count = 0;
    std::array<double, 4> components{};
};

// Any number of components, then optionally a pattern name.
class Operator_SCN final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_SCN, kSCN);
    std::vector<double> components;
    // Held without the leading slash; empty when the last operand was a number.
    std::string patternName;
};

class Operator_scn final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_scn, kscn);
    std::vector<double> components;
    std::string patternName;
};

class Operator_G final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_G, kG);
    double gray = 0;
};

class Operator_g final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_g, kg);
    double gray = 0;
};

class Operator_RG final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_RG, kRG);
    double red = 0, green = 0, blue = 0;
};

class Operator_rg final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_rg, krg);
    double red = 0, green = 0, blue = 0;
};

class Operator_K final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_K, kK);
    double cyan = 0, magenta = 0, yellow = 0, black = 0;
};

class Operator_k final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_k, kk);
    double cyan = 0, magenta = 0, yellow = 0, black = 0;
};

// Paints a shading of the Shading resources.
class Operator_sh final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_sh, ksh);
    std::string shadingName;
};

} // namespace Zorvane::Folian::ADP::Content
