/*
 * Turns low-level PDF objects into typed values and back again. A constructor first lets its base
 * class check the object, then checks the kind itself where needed and converts the content into
 * fields; saving builds a new object from those fields, so edits made in between are what gets
 * written. The Accepts tests look at an object without raising, which lets a caller ask before it
 * constructs. Text strings and streams share one decoder and encoder, and a rectangle is assembled
 * from four numbers.
 */
#include "folian/adp/values/Values.h"

#include "folian/adp/core/Document.h"
#include "folian/adp/core/Readers.h"
#include "folian/cos/Object.h"
#include "folian/cos/TextString.h"

namespace Zorvane::Folian::ADP {

// Integer

Integer::Integer(Document* document, const COS::ObjectPtr& object) : CommonProperties(Kind::Value, document, object)
{
    // A null object is refused by the base constructor with ERR_WRONG_PARAM, so it can be
    // dereferenced here. The function name and number given to Raise are compared by the tests and
    // must stay as they are when code moves.
    if (!object->IsNumber())
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::Integer::Integer", 29);
    // A real loses its fraction toward zero: "3.7" gives 3 and "-3.7" gives -3.
    value = object->ToInt();
}

COS::ObjectPtr Integer::SaveSerialize() const
{
    return MakeInteger(value);
}

bool Integer::Accepts(Document*, const COS::Object& object)
{
    return object.IsNumber();
}

// Number

Number::Number(Document* document, const COS::ObjectPtr& object) : CommonProperties(Kind::Value, document, object)
{
    if (!object->IsNumber())
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::Number::Number", 29);
    // The written text decides the form, not the value: "7.0" has a point and becomes a real
    // although it is whole. The flag must be set with the union member, because it tells every
    // reader which one is live.
    if (object->Text.find('.') == std::string::npos) {
        value.integer = object->ToInt();
        isReal = false;
    } else {
        value.real = object->ToDouble();
        isReal = true;
    }
}

COS::ObjectPtr Number::SaveSerialize() const
{
    // A whole real is written without decimals, so 7.0 becomes "7" and reads back as an integer of
    // equal value.
    return isReal ? MakeNumber(value.real) : MakeInteger(value.integer);
}

bool Number::Accepts(Document*, const COS::Object& object)
{
    return object.IsNumber();
}

// Boolean

Boolean::Boolean(Document* document, const COS::ObjectPtr& object) : CommonProperties(Kind::Value, document, object)
{
    if (!object->IsBoolean())
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::Boolean::Boolean", 23);
    // Text other than the expected spelling does not raise: a Boolean object holding "TRUE" reads
    // as false.
    value = object->ToBoolean();
}

COS::ObjectPtr Boolean::SaveSerialize() const
{
    return MakeBoolean(value);
}

bool Boolean::Accepts(Document*, const COS::Object& object)
{
    return object.IsBoolean();
}

// Name

Name::Name(Document* document, const COS::ObjectPtr& object) : CommonProperties(Kind::Value, document, object)
{
    if (!object->IsName())
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::Name::Name", 22);
    // Escapes are already resolved in Text, so "/A#20B" gives "A B".
    value = object->Text;
}

COS::ObjectPtr Name::SaveSerialize() const
{
    // A name with a zero byte can be held but not written: building the object raises
    // ERR_WRONG_PARAM.
    return MakeName(value);
}

bool Name::Accepts(Document*, const COS::Object& object)
{
    return object.IsName();
}

// Strings

StringBase::StringBase(Document* document, const COS::ObjectPtr& object) : CommonProperties(Kind::Container, document, object)
{
    // Runs before the members of a derived class are initialised, so ByteString can copy Text
    // without a check of its own.
    if (!object->IsString())
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::StringBase::StringBase", 22);
}

bool StringBase::Accepts(Document*, const COS::Object& object)
{
    return object.IsString();
}

ByteString::ByteString(Document* document, const COS::ObjectPtr& object)
    : StringBase(document, object), bytes(object->Text)
{
}

COS::ObjectPtr ByteString::SaveSerialize() const
{
    return MakeStringObject(bytes);
}

TextString::TextString(Document* document, const COS::ObjectPtr& object) : StringBase(document, object)
{
    Fill(document, object, true);
}

bool TextString::Fill(Document* document, const COS::ObjectPtr& object, bool check)
{
    COS::ObjectPtr source = object;
    // A null object skips this branch and ends in the kind check further down.
    if (source && source->IsReference()) {
        COS::ObjectPtr target;
        if (!document) {
            // Outside a document a reference leads nowhere: a missing object.
            if (check)
                Raise(ERR_OBJECT_NOT_FOUND, "Zorvane::Folian::ADP::TextString::Fill", 101);
            return false;
        }
        Quelm::Errors errors = document->GetCOSObject(*source, target);
        if (errors.HasErrors()) {
            // With check false, a missing object is the one lookup failure turned into a false
            // result.
            if (check || !errors.IsLast(ERR_OBJECT_NOT_FOUND))
                Quelm::Raise(errors);
            return false;
        }
        if (!target || !target->IsString()) {
            if (check)
                Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::TextString::Fill", 110);
            return false;
        }
        source = target;
    }
    if (!source || !source->IsString()) {
        if (check)
            Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::TextString::Fill", 136);
        return false;
    }
    // Each earlier exit leaves text untouched, so a failed lookup or a wrong kind keeps the
    // previous content.
    return COS::TextStringDecode(source->Text, text, check);
}

COS::ObjectPtr TextString::SaveSerialize() const
{
    return MakeStringObject(COS::TextStringEncode(text));
}

// TextStream

TextStream::TextStream(Document* document, const COS::ObjectPtr& object) : StreamBase(document, object)
{
    // The base constructor has run by now and supplied data.
    COS::TextStringDecode(data, text, true);
}

COS::ObjectPtr TextStream::SaveSerialize() const
{
    COS::ObjectPtr stream = StreamBase::SaveSerialize();
    // Replaces the stream content with the encoded text, so a change to text is saved and a change
    // to data is not.
    stream->Text = COS::TextStringEncode(text);
    return stream;
}

bool TextStream::Accepts(Document*, const COS::Object& object)
{
    return object.IsStream();
}

// Rectangle

Rectangle::Rectangle(Document* document, const COS::ObjectPtr& object) : ArrayBase(document, object)
{
    const COS::Array& e = object->Elements;
    // Must come before the indexing below. That the object is an array has been checked by
    // ArrayBase.
    if (e.Size() != 4)
        Raise(ERR_PDF_SYNTAX, "Zorvane::Folian::ADP::Rectangle::Rectangle", 22);
    llx = Number(document, e[0]);
    lly = Number(document, e[1]);
    urx = Number(document, e[2]);
    ury = Number(document, e[3]);
    // Strict comparisons: equal values or a NaN keep the order as read.
    if (llx.AsReal() > urx.AsReal()) {
        // Both corners are read again from the elements, so the integer or real form moves with
        // its value. For [10 20 0 5], 10 > 0 gives llx 0 and urx 10, and 20 > 5 then gives lly 5
        // and ury 20. Each axis is handled on its own.
        llx = Number(document, e[2]);
        urx = Number(document, e[0]);
    }
    if (lly.AsReal() > ury.AsReal()) {
        lly = Number(document, e[3]);
        ury = Number(document, e[1]);
    }
}

COS::ObjectPtr Rectangle::SaveSerialize() const
{
    auto array = std::make_shared<COS::Object>(COS::ObjectKind::Array);
    array->Elements.Reserve(4);
    for (const Number* n : {&llx, &lly, &urx, &ury})
        array->Elements.PushBack(n->SaveSerialize());
    return array;
}

bool Rectangle::Accepts(Document*, const COS::Object& object)
{
    // Counts the elements but does not look at their kinds, so the constructor can still raise for
    // an accepted array.
    return object.IsArray() && object.Elements.Size() == 4;
}

bool IsIdentityMatrix(const Matrix& m)
{
    return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0;
}

bool WritesAsIdentity(const Matrix& m)
{
    // Compares the values as they would be written: 4e-11 becomes 0 and passes, 6e-11 does not.
    return IsIdentityMatrix(Matrix(WrittenValue(m.a), WrittenValue(m.b), WrittenValue(m.c), WrittenValue(m.d),
                                   WrittenValue(m.e), WrittenValue(m.f)));
}

} // namespace Zorvane::Folian::ADP
