/*
 * Reads an explicit destination array into a page, a fit kind and its operands, and writes it back
 * in one normal shape. The constructor checks length and kind before it takes operands;
 * SaveSerialize switches over the same kinds, so the two must agree on which fields a kind uses
 * and in what order. An absent left or top is held as NaN and an absent zoom as 0, and both are
 * written as null. The dictionary form holds such an array, a name or a string under "D".
 */
#include "folian/adp/interactive/Destination.h"

#include "folian/adp/core/EntryTable.h"
#include "folian/adp/structure/Dictionary_Page.h"

namespace Zorvane::Folian::ADP {

namespace {

constexpr const char* kDestination = "Zorvane::Folian::ADP::Destination::Destination";
// Indexed by Destination::Kind in both directions, so the order must match the enumeration: "FitR"
// at 4 is Kind::FitR.
constexpr const char* kKinds[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};

// A direct number or null; null gives `ifNull`. Operands are not resolved.
double Operand(const COS::ObjectPtr& element, double ifNull)
{
    if (element->IsNull())
        return ifNull;
    // A reference is not a number, so [3 0 R /FitH 7 0 R] raises here instead of being followed.
    if (!element->IsNumber())
        Raise(ERR_PDF_SYNTAX, kDestination, 32);
    return element->ToDouble();
}

COS::ObjectPtr NumberOrNull(double value)
{
    return std::isnan(value) ? MakeNull() : MakeNumber(value);
}

} // namespace

const char* DestinationKindName(Destination::Kind kind)
{
    return kKinds[static_cast<int>(kind)];
}

Destination::Destination(Document* document, const COS::ObjectPtr& object)
    : CommonProperties(CommonProperties::Kind::Value, document, object)
{
    if (!object->IsArray())
        Raise(ERR_PDF_SYNTAX, kDestination, 51);
    const COS::Array& elements = object->Elements;
    const std::size_t length = elements.Size();
    if (length < 2)
        Raise(ERR_PDF_SYNTAX, kDestination, 55);
    const COS::ObjectPtr& first = elements[0];
    // With the check flag false a reference is taken as a page without looking at its target. A
    // direct value that is no page falls through to the page number.
    page = SwapablePtr<Dictionary_Page>(document, first, false);
    if (!page.IsSet()) {
        hasPageNumber = true;
        // Null keeps page number 0 and is written back as 0. Anything else must convert, or
        // GetIntegerT raises.
        if (!first->IsNull())
            GetIntegerT(document, first, pageNumber, true);
    }
    const COS::ObjectPtr& fit = elements[1];
    if (!fit->IsName())
        Raise(ERR_PDF_SYNTAX, kDestination, 64);
    bool found = false;
    // The match is exact and case-sensitive: "fit" finds nothing and raises below.
    for (std::size_t i = 0; i < std::size(kKinds) && !found; ++i) {
        found = fit->Text == kKinds[i];
        if (found)
            kind = static_cast<Destination::Kind>(i);
    }
    if (!found)
        Raise(ERR_PDF_SYNTAX, kDestination, 73);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    switch (kind) {
    case Kind::Fit:
    case Kind::FitB:
        if (length != 2)
            Raise(ERR_PDF_SYNTAX, kDestination, 79);
        break;
    case Kind::FitH:
    case Kind::FitBH:
    case Kind::FitV:
    case Kind::FitBV:
        // A lone [p /FitH] is valid and leaves the operand NaN, which is written as null.
        if (length == 2)
            break;
        (kind == Kind::FitH || kind == Kind::FitBH ? top : left) = Operand(elements[2], nan);
        if (length > 3)
            Raise(ERR_PDF_SYNTAX, kDestination, 88);
        break;
    // Operands may stop at any point: [5 /XYZ 1 2] sets left 1 and top 2, and zoom stays 0.
    case Kind::XYZ:
        if (length > 2)
            left = Operand(elements[2], nan);
        if (length > 3)
            top = Operand(elements[3], nan);
        if (length > 4)
            zoom = Operand(elements[4], 0);
        if (length > 5)
            Raise(ERR_PDF_SYNTAX, kDestination, 98);
        break;
    case Kind::FitR:
        // All four operands must be present, though each may be null. Null becomes 0 here because
        // the writer puts these out without a NaN test.
        if (length != 6)
            Raise(ERR_PDF_SYNTAX, kDestination, 102);
        left = Operand(elements[2], 0);
        bottom = Operand(elements[3], 0);
        right = Operand(elements[4], 0);
        top = Operand(elements[5], 0);
        break;
    }
}

Destination::~Destination() = default;

COS::ObjectPtr Destination::SaveSerialize() const
{
    auto out = std::make_shared<COS::Object>(COS::ObjectKind::Array);
    COS::Array& elements = out->Elements;
    // A set page wins; the number is written only when the first element gave no page.
    elements.PushBack(page.IsSet() ? MakeObject(page) : MakeInteger(pageNumber));
    elements.PushBack(MakeName(std::string(DestinationKindName(kind))));
    switch (kind) {
    case Kind::XYZ:
        elements.PushBack(NumberOrNull(left));
        elements.PushBack(NumberOrNull(top));
        elements.PushBack(zoom == 0 ? MakeNull() : MakeNumber(zoom));
        break;
    case Kind::Fit:
    case Kind::FitB:
        break;
    case Kind::FitH:
    case Kind::FitBH:
        elements.PushBack(NumberOrNull(top));
        break;
    case Kind::FitV:
    case Kind::FitBV:
        elements.PushBack(NumberOrNull(left));
        break;
    case Kind::FitR:
        // The same order as the constructor reads: left, bottom, right, top.
        for (const double operand : {left, bottom, right, top})
            elements.PushBack(MakeNumber(operand));
        break;
    }
    return out;
}

Dictionary_Destination::Dictionary_Destination(Document* document, const COS::ObjectPtr& object)
    : DictionaryBase(document, object)
{
    // The same value is offered to all three handles. A direct 12 fits none, so "D" is then
    // dropped on writing.
    if (const COS::ObjectPtr d = object->Entries.Get("D")) {
        destination = SwapablePtr<Destination>(document, d, false);
        name = SwapablePtr<Name>(document, d, false);
        string = SwapablePtr<ByteString>(document, d, false);
    }
}

COS::ObjectPtr Dictionary_Destination::SaveSerialize() const
{
    COS::ObjectPtr out = DictionaryBase::SaveSerialize();
    // When "D" was a reference all three handles hold it, so the repeated writes put the same
    // value under the key.
    SetObject(out, "D", destination);
    SetObject(out, "D", name);
    SetObject(out, "D", string);
    return out;
}

bool Dictionary_Destination::Accepts(Document*, const COS::Object& object)
{
    return object.IsDictionary() && !object.Entries.Get("S");
}

} // namespace Zorvane::Folian::ADP
