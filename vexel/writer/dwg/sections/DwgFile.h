#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "vexel/writer/dwg/model/Drawing.h"

namespace Zorvane::Vexel::Dwg {

// The R2000 ("AC1015") file of a drawing, written as it is read: each
// entity's object as the reader hands the entity on, the rest once the
// drawing is read: file header with its section locators, header
// variables, classes, the objects and the object map, each with its check
// value and sentinels. Without colored every entity is ByLayer.
class DwgWriter : public EntitySink {
public:
    explicit DwgWriter(bool colored);
    ~DwgWriter() override;

    void Reserve(std::size_t dxfBytes) override;
    void Add(Drawing& drawing, const Entity& entity, std::span<const double> points,
             std::span<const std::uint32_t> paths, std::string_view text) override;

    // Gives every layer in use without a table entry a LAYER object (colour
    // 7, Continuous) and the DWG the handles it needs beyond the DXF's,
    // from the handle seed on (the seed moves past them); then the file's
    // bytes in order, in parts that stay valid while the writer lives.
    std::vector<std::span<const std::uint8_t>> Finish(Drawing& drawing);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The DWG of DXF text, in memory (the fuzz entry's path).
std::vector<std::uint8_t> DwgOfDxf(const std::string& text, bool colored);

} // namespace Zorvane::Vexel::Dwg
