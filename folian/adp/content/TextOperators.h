/*
 * Declares value classes for text operators, plus two for Type 3 glyph metrics. The fields hold
 * the operands in stored form, which for Operator_Tz and the numbers in Operator_TJ is a scaled
 * one, while the constructors that take plain values store them as given and check nothing.
 * Operator_TJ alone also derives from TextDrawingOperator, and it holds a list of items instead of
 * fixed fields.
 */
#pragma once

#include <string>
#include <vector>

#include "folian/adp/content/ContentOperator.h"
#include "folian/adp/values/Values.h"

namespace Zorvane::Folian::ADP::Content {

class Operator_BT final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_BT, kBT);
};

class Operator_ET final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_ET, kET);
};

class Operator_Tc final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_Tc, kTc);
    explicit Operator_Tc(double value) : Operator(kType), charSpacing(value) {}
    double charSpacing = 0;
};

class Operator_Tw final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_Tw, kTw);
    explicit Operator_Tw(double value) : Operator(kType), wordSpacing(value) {}
    double wordSpacing = 0;
};

// The operand divided by 100: 100 is stored as 1.
class Operator_Tz final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_Tz, kTz);
    // Starts at 1, the stored form of an operand of 100; "50 Tz" gives 0.5 and is written as 50
    // again.
    double horizontalScaling = 1;
};

class Operator_TL final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_TL, kTL);
    explicit Operator_TL(double value) : Operator(kType), leading(value) {}
    double leading = 0;
};

class Operator_Tf final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_Tf, kTf);
    // Held without the leading slash, so "/F1" gives "F1"; the name may be empty, as in "/ 12 Tf".
    std::string fontName;
    double fontSize = 0;
};

// The values are the operand itself, cast on reading and written back as integers, so they must
// not be renumbered.
enum TextRenderMode : std::int32_t {
    TextFill = 0,
    TextStroke = 1,
    TextFillStroke = 2,
    TextInvisible = 3,
    TextFillClip = 4,
    TextStrokeClip = 5,
    TextFillStrokeClip = 6,
    TextClip = 7,
};

class Operator_Tr final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_Tr, kTr);
    TextRenderMode renderMode = TextFill;
};

class Operator_Ts final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_Ts, kTs);
    double rise = 0;
};

class Operator_Td final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_Td, kTd);
    Operator_Td(double tx_, double ty_) : Operator(kType), tx(tx_), ty(ty_) {}
    double tx = 0, ty = 0;
};

class Operator_Tm final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_Tm, kTm);
    ADP::Matrix matrix;
};

class Operator_T_star final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_T_star, kT_star);
    Operator_T_star() : Operator(kType) {}
};

// The one text-showing operator; Tj, ' and " become it.
class Operator_TJ final : public Operator, public TextDrawingOperator {
    PLOTMERE_CONTENT_CLASS(Operator_TJ, kTJ);

    struct Item {
        Item() = default;
        explicit Item(std::string text) : bytes(std::move(text)) {}
        // The string's bytes; a number item raises.
        const std::string& AsStr() const;
        // The adjustment (array value × −0.001); a string item raises.
        const double& AsAdjTS() const;

        // Decides which of the two fields below counts. A default item has it false and is
        // therefore an empty string, not an adjustment of 0.
        bool isNumber = false;
        double adjustment = 0;
        std::string bytes;
    };

    explicit Operator_TJ(const Item& item) : Operator(kType), items{item} {}
    // Uses push_back because the elements of a braced initialiser list are const and would force a
    // copy of the string.
    explicit Operator_TJ(Item&& item) : Operator(kType) { items.push_back(std::move(item)); }

    std::vector<Item> items;
};

// Type 3 glyph metrics.
class Operator_d0 final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_d0, kd0);
    double wx = 0, wy = 0;
};

class Operator_d1 final : public Operator {
    PLOTMERE_CONTENT_CLASS(Operator_d1, kd1);
    double wx = 0, wy = 0, llx = 0, lly = 0, urx = 0, ury = 0;
};

} // namespace Zorvane::Folian::ADP::Content
