/*
 * Checks and stores the output target, then picks the document's DXF or DWG writer by a type
 * number that is examined only at conversion.
 */
#include "tarsk/convert/Converter.h"

#include "quelm/Format.h"
#include "tarsk/ErrorCodes.h"
#include "vexel/core/document/Document.h"

namespace Zorvane::Tarsk {

ConverterAutoCAD::ConverterAutoCAD(const char16_t* outFolder, const char16_t* outName, std::uint8_t type)
    : type_(type)
{
    // Both null tests must precede the assignments, because assigning a null character pointer to
    // a string is undefined.
    if (!outFolder)
        Raise(ErrorCode::wrongParam, "Zorvane::Tarsk::ConverterAutoCAD::ConverterAutoCAD", 31);
    if (!outName)
        Raise(ErrorCode::wrongParam, "Zorvane::Tarsk::ConverterAutoCAD::ConverterAutoCAD", 33);
    outFolder_ = outFolder;
    outName_ = outName;
}

void ConverterAutoCAD::Convert(std::shared_ptr<Vexel::Document> document)
{
    switch (type_) {
    case 1:
        document->ConvertToDXF(outFolder_, outName_);
        return;
    case 2:
        document->ConvertToDWG(outFolder_, outName_);
        return;
    default:
        // Widened so the type is reported as a number: 3 gives "3".
        Raise(ErrorCode::wrongParam, "Zorvane::Tarsk::ConverterAutoCAD::Convert", 52, ToWString(static_cast<unsigned>(type_)));
    }
}

} // namespace Zorvane::Tarsk
