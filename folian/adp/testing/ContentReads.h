/*
 * Turns the outcome of a tolerant parse into text, so that two reads can be compared as plain
 * strings. TolerantRead performs one read per call and writes the report or the raised error
 * first, then one line per operator from ExactOperator. Numbers go through Exact, which loses no
 * precision, so a difference in the last bit of a coordinate makes the strings differ. A field
 * that should take part in the comparison has to be added to its case in ExactOperator.
 */
#pragma once

// The tolerant parse of one content text through both reads (quick and
// plain), each written out exactly, for tests that require them equal.

#include <cstdio>
#include <memory>
#include <string>

#include "folian/adp/content/ColorOperators.h"
#include "folian/adp/content/ContentStream.h"
#include "folian/adp/content/GraphicsStateOperators.h"
#include "folian/adp/content/PathOperators.h"
#include "folian/adp/content/TextOperators.h"
#include "folian/cos/StringBuffer.h"

namespace Zorvane::Folian::ADP::Content::Testing {

// Hexadecimal floating point shows the binary value without decimal rounding, and keeps 0 and -0
// apart. With glibc, 0.5 becomes " 0x1p-1". The leading space separates the fields, and the
// longest finite double needs about 25 characters, well within the buffer.
inline std::string Exact(double v)
{
    char b[40];
    std::snprintf(b, sizeof b, " %a", v);
    return b;
}

inline std::string Exact(const ADP::Matrix& m)
{
    return Exact(m.a) + Exact(m.b) + Exact(m.c) + Exact(m.d) + Exact(m.e) + Exact(m.f);
}

// One operator: its type, its fields as bits where the quick read sets them
// (written back otherwise) and the stamp of a painting operator.
inline std::string ExactOperator(const Operator& op)
{
    std::string line = std::to_string(op.type);
    // The type code alone picks the class for each static_cast, with no check at run time. A case
    // must therefore name exactly the class that carries its code, or the field reads are
    // undefined.
    switch (op.type) {
    case km: {
        const auto& o = static_cast<const Operator_m&>(op);
        line += Exact(o.x) + Exact(o.y);
        break;
    }
    case kl: {
        const auto& o = static_cast<const Operator_l&>(op);
        line += Exact(o.x) + Exact(o.y);
        break;
    }
    case kc: {
        const auto& o = static_cast<const Operator_c&>(op);
        line += Exact(o.x1) + Exact(o.y1) + Exact(o.x2) + Exact(o.y2) + Exact(o.x3) + Exact(o.y3);
        break;
    }
    // The v curve has no first control point of its own, since PDF uses the current point there;
    // hence only points 2 and 3.
    case kv: {
        const auto& o = static_cast<const Operator_v&>(op);
        line += Exact(o.x2) + Exact(o.y2) + Exact(o.x3) + Exact(o.y3);
        break;
    }
    // The y curve lacks point 2 instead, because its end point also serves as the second control
    // point.
    case ky: {
        const auto& o = static_cast<const Operator_y&>(op);
        line += Exact(o.x1) + Exact(o.y1) + Exact(o.x3) + Exact(o.y3);
        break;
    }
    case kre: {
        const auto& o = static_cast<const Operator_re&>(op);
        line += Exact(o.x) + Exact(o.y) + Exact(o.width) + Exact(o.height);
        break;
    }
    case kcm: line += Exact(static_cast<const Operator_cm&>(op).matrix); break;
    case kTm: line += Exact(static_cast<const Operator_Tm&>(op).matrix); break;
    case kw: line += Exact(static_cast<const Operator_w&>(op).lineWidth); break;
    case kG: line += Exact(static_cast<const Operator_G&>(op).gray); break;
    case kg: line += Exact(static_cast<const Operator_g&>(op).gray); break;
    case kRG: {
        const auto& o = static_cast<const Operator_RG&>(op);
        line += Exact(o.red) + Exact(o.green) + Exact(o.blue);
        break;
    }
    case krg: {
        const auto& o = static_cast<const Operator_rg&>(op);
        line += Exact(o.red) + Exact(o.green) + Exact(o.blue);
        break;
    }
    case kK: {
        const auto& o = static_cast<const Operator_K&>(op);
        line += Exact(o.cyan) + Exact(o.magenta) + Exact(o.yellow) + Exact(o.black);
        break;
    }
    case kk: {
        const auto& o = static_cast<const Operator_k&>(op);
        line += Exact(o.cyan) + Exact(o.magenta) + Exact(o.yellow) + Exact(o.black);
        break;
    }
    case kTc: line += Exact(static_cast<const Operator_Tc&>(op).charSpacing); break;
    case kTw: line += Exact(static_cast<const Operator_Tw&>(op).wordSpacing); break;
    case kTL: line += Exact(static_cast<const Operator_TL&>(op).leading); break;
    case kTs: line += Exact(static_cast<const Operator_Ts&>(op).rise); break;
    case kTz: line += Exact(static_cast<const Operator_Tz&>(op).horizontalScaling); break;
    case kTd: {
        const auto& o = static_cast<const Operator_Td&>(op);
        line += Exact(o.tx) + Exact(o.ty);
        break;
    }
    case kTf: {
        const auto& o = static_cast<const Operator_Tf&>(op);
        line += " /" + o.fontName + Exact(o.fontSize);
        break;
    }
    case kTJ:
        // Items keep their order and kind: strings appear in parentheses and numbers in
        // hexadecimal. The items (A), 120, (B) give " (A) 0x1.ep+6 (B)" with glibc.
        for (const Operator_TJ::Item& item : static_cast<const Operator_TJ&>(op).items)
            line += item.isNumber ? Exact(item.adjustment) : " (" + item.bytes + ")";
        break;
    // Operators without a case are compared by what they write back: the keyword, the operand
    // count, then the kind number and text of each operand. A null operand becomes "-", so it
    // still takes a place in the line.
    default: {
        COS::Content::Operator low;
        op.SaveSerialize(low);
        line += " " + low.Keyword + " " + std::to_string(low.Operands.size());
        for (const COS::ObjectPtr& operand : low.Operands)
            line += " " + (operand ? std::to_string(static_cast<int>(operand->Kind)) + ":" + operand->Text : "-");
        break;
    }
    }
    // Tested apart from the switch, so an operator of any type code gets its matrix stamp if its
    // class derives from DrawingOperator. The " @" marks where the stamp begins.
    if (const auto* drawing = dynamic_cast<const DrawingOperator*>(&op)) {
        const DrawingMatrix& d = drawing->GetDrawingMatrix();
        line += " @" + Exact(d.a) + Exact(d.b) + Exact(d.c) + Exact(d.d) + Exact(d.e) + Exact(d.f) +
                Exact(d.translateX) + Exact(d.translateY) + Exact(d.scaleX) + Exact(d.scaleY) + Exact(d.rotation);
    }
    return line;
}

// The operators and the report of one tolerant parse, one line each.
inline std::string TolerantRead(const std::string& content, int minor, ContentRead read)
{
    // Declared outside the try block, so operators already put in the list before an error is
    // raised are still written out below.
    Operators list;
    std::string out;
    try {
        const ParseReport report =
            ParseContentStreamTolerant(std::make_shared<IO::ConstStringBuffer>(&content), minor, list, read);
        // Two operators passed over in a parse that ended early give "passed over 2, ended". If
        // the parse raises, this line is missing and a "raised" line takes its place.
        out += "passed over " + std::to_string(report.passedOver) + (report.ended ? ", ended" : "") + "\n";
        // Every frame of the first error is written, so two reads must agree on the whole path of
        // the failure and not just on its code.
        if (report.firstError)
            for (const auto& frame : *report.firstError)
                out += "error " + frame.Code + " " + frame.Function + ":" + std::to_string(frame.Line) +
                       "\n";
    } catch (const Quelm::Errors& errors) {
        // Only the last frame of a raised error is written, unlike the full list for an error the
        // parse tolerated.
        out += "raised " + errors.back().Code + " " + errors.back().Function + ":" +
               std::to_string(errors.back().Line) + "\n";
    }
    for (const auto& op : list)
        out += ExactOperator(*op) + "\n";
    return out;
}

} // namespace Zorvane::Folian::ADP::Content::Testing
