#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zorvane::Vexel::Dwg {

// One group of a DXF record: its code and value text.
struct Group {
    int code = 0;
    std::string value;
};

// A table entry or an object as the DXF gives it, group by group.
struct Record {
    std::string type;
    std::vector<Group> groups;

    const Group* Find(int code, std::size_t nth = 0) const;
    std::string Text(int code, const std::string& otherwise = {}) const;
    double Real(int code, double otherwise = 0.0) const;
    long long Int(int code, long long otherwise = 0) const;
    std::uint64_t Handle(int code) const;
};

enum class EntityKind : std::uint8_t { MText, LwPolyline, Hatch };

// One entity of the subset, as the reader hands it on with its points and
// text (EntitySink).
struct Entity {
    EntityKind kind = EntityKind::MText;
    std::uint64_t handle = 0;
    std::uint32_t layer = 0;   // index into Drawing::layers
    std::int16_t color = 256;  // the DWG colour index
    // MTEXT: insertion point, height, rotation (radians), attachment.
    // LWPOLYLINE: constant width. HATCH: its line edges (the points).
    double x = 0, y = 0, height = 0, rotation = 0, width = 0;
    std::int16_t attachment = 1;
};

struct TableEntry {
    std::uint64_t handle = 0;
    Record record;
};

struct Drawing {
    bool colored = false;        // the AC1018 frame
    std::uint64_t handseed = 0;  // moves past what the writer adds
    std::vector<std::pair<std::string, std::vector<Group>>> header;

    // The table control objects by table name, and their entries.
    struct Table {
        std::string name;
        std::uint64_t handle = 0;
        std::vector<TableEntry> entries;
    };
    std::vector<Table> tables;
    // Layers in use that the LAYER table leaves out get entries here.
    std::vector<std::string> layers;          // names entities point at
    std::vector<std::uint64_t> layerHandles;  // their LAYER handles

    // BLOCK and ENDBLK records, by block record handle.
    std::vector<Record> blocks;
    // The entities are not kept: only how many and the first and last.
    std::uint64_t entityCount = 0;
    std::uint64_t firstEntity = 0, lastEntity = 0;
    std::vector<Record> objects;

    // Handles the DWG needs and the DXF does not give.
    std::uint64_t viewportEntityControl = 0;

    const Table* FindTable(const std::string& name) const;
    const std::vector<Group>* Variable(const std::string& name) const;
};

// Takes each entity as soon as the reader has it whole, so that a page's
// entities are never held: its points (x, y pairs), the edge counts of a
// HATCH's paths and an MTEXT's text bytes, valid during the call. The
// drawing has the sections before the entities (and the layers in use so
// far).
class EntitySink {
public:
    virtual ~EntitySink() = default;
    // About how large the DXF is, before any entity.
    virtual void Reserve(std::size_t dxfBytes) = 0;
    virtual void Add(Drawing& drawing, const Entity& entity, std::span<const double> points,
                     std::span<const std::uint32_t> paths, std::string_view text) = 0;
};

} // namespace Zorvane::Vexel::Dwg
