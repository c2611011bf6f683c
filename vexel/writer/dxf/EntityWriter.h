#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "vexel/tokens/records/Iterator.h"
#include "vexel/tokens/records/PageRecords.h"
#include "vexel/tokens/records/ShapeList.h"
#include "vexel/writer/dxf/VectorEntities.h"

namespace Zorvane::Vexel {

class FontTracker;
class FontTrackers;
class Options;
class TagWriter;
class Token;

// The options the entity writers read, taken once per conversion.
struct EntityOptions {
    bool millimetres = true;               // ACADUnitsMM
    double transitionX = 0, transitionY = 0;
    double fontRoundUp = 0.15;             // FontRoundUpValueRTF
    bool zeroWidthLines = false;           // ZeroWidthForACADLines
    bool mergeConsecutiveLines = false;    // MergeConsecLinesToPolyLine
    bool headFootOnFirstPage = false;      // DrawHeadFootOn1stPage

    static EntityOptions FromOptions(const Options& options);
};

// The text and vector entity writers of one conversion: MTEXT for text
// tokens, LWPOLYLINE and HATCH for a page's shapes. Used by the driver's
// thread only; the font table guards itself.
class EntityWriter {
public:
    EntityWriter(const EntityOptions& options, std::shared_ptr<FontTrackers> fonts);
    ~EntityWriter();

    // The page about to be written: its height in points and its number in
    // the document. Forgets the widths measured on the page before.
    void SetPage(double pageHeight, int pageNumber);
    const EntityOptions& GetOptions() const { return options_; }

    // One MTEXT on layer "T" for a text token: x its left edge, yTop and
    // yBottom its edges on an upward axis, in points. The font of its first
    // character gives the font group and, when coloured, the colours.
    // Raises what the font table and the token's accessors raise.
    void InsertDXFMText(TagWriter& out, double x, double yTop, double yBottom, std::int64_t handle,
                        const Token& token, bool colored);

    // The width in points the token's text takes in its own fonts (a
    // trailing space not counted), measured once per token and page; 0 for
    // a token without text.
    double GetTokenTextWidth(const Token& token);

    // Writes the shapes from the position on, in the order they were made,
    // and leaves the position at the end. Segments of one path (or of any,
    // with MergeConsecLinesToPolyLine) that touch, with equal colour and a
    // width within 1%, join into one polyline of at most 1001 vertices, on
    // the document's first page only unless DrawHeadFootOn1stPage; a filled
    // polygon of three vertices or more becomes one HATCH once its last
    // vertex is read (a polygon the page leaves open is dropped). handle is
    // read and advanced once per entity. Raises what the list position
    // raises when its list is gone.
    void InsertShape(TagWriter& out, Iterator<ShapeList>& shapes, std::int64_t& handle, bool colored,
                     int band);

private:
    void WriteShape(TagWriter& out, const Shape& s, Shape* n, std::int64_t& handle, bool colored, int effectiveBand);
    void WriteChain(TagWriter& out, const Shape& last, std::int64_t& handle, bool colored);
    void WritePolygon(TagWriter& out, const Shape& last, std::int64_t& handle, bool colored);
    // GetNearestACI of the last colour asked again: a plot's entities come
    // in long runs of one colour, and the search walks the whole palette.
    int NearestACI(std::uint32_t trueColor);

    EntityOptions options_;
    std::shared_ptr<FontTrackers> fonts_;
    double pageHeight_ = 0;
    int pageNumber_ = 0;

    // The measuring cache: the last font id, its record, and the first
    // record of the table with the same name.
    std::int32_t cachedFontId_ = 0;
    std::shared_ptr<FontTracker> cachedRecord_;
    std::shared_ptr<FontTracker> measuringRecord_;
    std::unordered_map<const Token*, double> widths_;
    // Never a 24-bit colour.
    std::uint32_t aciColor_ = 0xFFFFFFFFu;
    int aciIndex_ = 0;

    // The chain of joined segments being built (twips), and the polygon
    // being read.
    std::vector<std::pair<std::int32_t, std::int32_t>> chain_;
    bool polygonOpen_ = false;
    std::vector<std::pair<std::int32_t, std::int32_t>> polygon_;
    // A chain's vertices in drawing units, kept from chain to chain.
    std::vector<DrawingPoint> chainPoints_;
};

} // namespace Zorvane::Vexel
