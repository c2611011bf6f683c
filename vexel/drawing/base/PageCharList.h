#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "quelm/Types.h"
#include "vexel/tokens/token/TextToken.h"

namespace Zorvane::Vexel {

class Font;
class OccupancyGrid;
class Options;
class Tokenizer;

// A glyph's place as the text handler gives it, page space in points (y
// down): its start point on the baseline, its share of the advance width
// and its height. Width and height may be anything, NaN included; the
// tokenizer drops what it cannot place.
struct CharRect {
    double x = 0, y = 0, width = 0, height = 0;

    bool operator==(const CharRect&) const = default;
};

// One collected glyph.
struct PageChar {
    std::uint16_t code = 0;
    CharRect rect;
    // Degrees, as the text handler gives them.
    std::int32_t rotation = 0;
    // Passed through to the tokenizer.
    GlyphGeometry quad;
    std::int32_t drawOrder = 0;
    std::uint32_t color = 0xFF000000u;
    std::shared_ptr<const Font> font;
};

// The nodes of one glyph list, made in blocks and reused once erased: a
// page collects tens of thousands of glyphs one by one, and the heap's
// work per node was a good share of their cost. Nodes of another size (none
// in a list) go to the heap. Freed with the pool.
class GlyphNodePool {
public:
    GlyphNodePool() = default;
    ~GlyphNodePool();
    GlyphNodePool(const GlyphNodePool&) = delete;
    GlyphNodePool& operator=(const GlyphNodePool&) = delete;

    void* Allocate(std::size_t bytes);
    void Free(void* node, std::size_t bytes) noexcept;

private:
    static constexpr std::size_t kBlockNodes = 256;
    struct FreeNode {
        FreeNode* next;
    };
    std::vector<void*> blocks_;
    FreeNode* free_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::size_t nodeSize_ = 0;
    std::size_t stride_ = 0;
};

template <class T>
struct GlyphNodeAllocator {
    using value_type = T;

    explicit GlyphNodeAllocator(GlyphNodePool* pool_) noexcept : pool(pool_) {}
    template <class U>
    GlyphNodeAllocator(const GlyphNodeAllocator<U>& other) noexcept : pool(other.pool)
    {
    }

    T* allocate(std::size_t n)
    {
        if (n != 1)
            return static_cast<T*>(::operator new(n * sizeof(T)));
        return static_cast<T*>(pool->Allocate(sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n != 1)
            ::operator delete(p);
        else
            pool->Free(p, sizeof(T));
    }
    template <class U>
    bool operator==(const GlyphNodeAllocator<U>& other) const noexcept
    {
        return pool == other.pool;
    }

    GlyphNodePool* pool;
};

// The glyphs of one collect walk, in drawing order until the end of the
// page puts them in reading order and feeds them to the tokenizer. Owned by
// the drawer; used by one thread.
class PageCharList {
public:
    using List = std::list<PageChar, GlyphNodeAllocator<PageChar>>;

    PageCharList();
    ~PageCharList();
    PageCharList(const PageCharList&) = delete;
    PageCharList& operator=(const PageCharList&) = delete;

    // Appends a glyph; raises the greatest x and y (truncated) when larger.
    // A null rotation counts as 0.
    List::iterator AddChar(std::uint16_t code, const CharRect& rect, const std::int32_t* rotation,
                           const GlyphGeometry& quad, std::int32_t drawOrder, std::uint32_t color,
                           std::shared_ptr<const Font> font);

    // Moves glyphs drawn out of order along one baseline to their place.
    void ReorderBaselines();
    // Moves lines drawn out of order; only on a non-empty list whose glyphs
    // are all unrotated.
    void ReorderLines();
    // Runs of 5 or more spaces that follow a space on its baseline, each
    // within 0.2 advances of the glyph before it, are removed; a space that
    // ends the list stays.
    void CollapseSpaceRuns();
    // Builds the occupancy grid over the page rectangle (0, 0, width,
    // height) and marks the column gaps between the glyphs, with the
    // options NumOfRowsForGlyphGap and NumOfSpacesForGlyphGap. Above
    // Limits::glyphGridCells no grid is made and no glyph gets the
    // column-gap flag.
    void MarkGlyphGaps(const Options& options, double pageWidth, double pageHeight, bool headerFooter);
    // Its first two steps: the grid made and every unrotated glyph marked,
    // before the column-gap passes. False when the page is too large.
    bool MarkGlyphCells(const Options& options, double pageWidth, double pageHeight);
    // Hands every glyph, in list order, to Tokenizer::AddChar with its
    // look-ahead codes and column-gap flag. Errors of the tokenizer pass
    // through.
    void Feed(Tokenizer& tokenizer) const;

    // What the feed tells the tokenizer of glyph `it`: the next code, the
    // code after it and the column-gap flag.
    struct LookAhead {
        std::uint16_t nextCode = 0;
        std::uint16_t codeAfter = 0;
        bool covered = false;
    };
    LookAhead GetLookAhead(List::const_iterator it) const;

    List& GetChars() { return chars_; }
    const List& GetChars() const { return chars_; }
    std::int32_t GetMaxX() const { return maxX_; }
    std::int32_t GetMaxY() const { return maxY_; }
    // Null until MarkGlyphGaps makes it (and when the page was too large).
    const OccupancyGrid* FindGrid() const { return grid_.get(); }
    OccupancyGrid* FindGrid() { return grid_.get(); }

private:
    // Declared first: it outlives the list's nodes.
    GlyphNodePool pool_;
    List chars_{List::allocator_type(&pool_)};
    std::int32_t maxX_ = -10000;
    std::int32_t maxY_ = -10000;
    std::unique_ptr<OccupancyGrid> grid_;
};

} // namespace Zorvane::Vexel
