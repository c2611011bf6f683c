#pragma once

#include <cstdint>
#include <memory>

#include "quelm/Types.h"

namespace Zorvane::Vexel {
class Document;
}

namespace Zorvane::Tarsk {

// What an export does with a document once it has one. No virtual
// destructor: converters are owned by a shared pointer made for the
// concrete class.
class Converter {
public:
    virtual void Convert(std::shared_ptr<Vexel::Document> document) = 0;

protected:
    ~Converter() = default;
};

// Writes a document as AutoCAD files: type 1 DXF, 2 DWG.
class ConverterAutoCAD final : public Converter {
public:
    // A null folder or name: "Tarsk::ErrorCode::wrongParam" (frame
    // "Zorvane::Tarsk::ConverterAutoCAD::ConverterAutoCAD"). The type is
    // kept unchecked.
    ConverterAutoCAD(const char16_t* outFolder, const char16_t* outName, std::uint8_t type);

    // Another type than 1 or 2: "Tarsk::ErrorCode::wrongParam" (Data1 the
    // type), nothing written. The written paths are dropped; the document
    // is released on return, also on failure.
    void Convert(std::shared_ptr<Vexel::Document> document) override;

private:
    Quelm::WString outFolder_;
    Quelm::WString outName_;
    std::uint8_t type_;
};

} // namespace Zorvane::Tarsk
