#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "quelm/Geometry.h"
#include "quelm/Types.h"
#include "vexel/core/Spaces.h"
#include "vexel/core/fonts/FontTrackers.h"
#include "vexel/options/Options.h"
#include "vexel/tokens/records/ColPar.h"
#include "vexel/tokens/records/Iterator.h"
#include "vexel/tokens/records/PageRecords.h"
#include "vexel/tokens/records/ShapeList.h"
#include "vexel/tokens/token/TextToken.h"
#include "vexel/tokens/tokenizer/AnchorIndex.h"
#include "vexel/tokens/tokenizer/ChainWalk.h"
#include "vexel/tokens/tokenizer/ConversionSwitches.h"

namespace Zorvane::Vexel {

class Font;
class FontTrackers;
class LineIndex;
class LineSorter;
class Page;

// One drawn glyph as the drawers hand it over: x the left end, y the
// reference line (the glyph's bottom; its top is y - height, y grows
// downwards), width its advance.
struct GlyphBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// A link annotation's rectangle (corners in either order) and its target.
struct LinkArea {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Quelm::WString target;
};

// One column of a ruled table of the column-paragraph pass.
struct ColParColumn {
    std::int32_t position = 0;
    std::int32_t width = 0;
};

// A token that AddChar ended because a glyph followed a column gap.
struct EndedToken {
    std::int32_t pageIndex = 0;
    double x = 0;
    double y = 0;
    double reserved = 0.0;
    std::int32_t reservedInt = 0;
};

// The three line sorters the layout keeps per table.
struct TableSorters {
    std::shared_ptr<LineSorter> first;
    std::shared_ptr<LineSorter> second;
    std::shared_ptr<LineSorter> third;
};

// What the page drawers count and flag while they draw a page.
struct PageStatistics {
    std::uint64_t upright = 0;
    std::uint64_t rotated90 = 0;
    std::uint64_t rotated180 = 0;
    std::uint64_t rotated270 = 0;
    std::uint64_t nonUpright = 0;
    bool headerFound = false;
    bool footerFound = false;
    bool backgroundContent = false;
    bool rotatedText = false;
    bool unplaceableImage = false;
    bool complexGraphics = false;
    std::uint64_t pathPoints = 0;
    std::uint64_t images = 0;
    // The collected graphics: least and greatest x, least and greatest y;
    // -1 while nothing was collected.
    std::int32_t graphicsMinX = -1;
    std::int32_t graphicsMaxX = -1;
    std::int32_t graphicsMinY = -1;
    std::int32_t graphicsMaxY = -1;
    bool hasWidgets = false;
    bool hasShading = false;
};

// The column pass's bounds (the per-column vectors are sized only when
// the tokenizer is not for spreadsheet output).
struct ColumnBounds {
    float minLeft = 0;
    std::vector<float> lefts;
    float maxBottom = 0;
    float maxRight = 0;
    std::vector<float> rights;
    float minTop = 0;
    std::vector<float> tops;
    std::int32_t columnCount = 0;
    std::int32_t maxColumn = 0;
};

// The per-page store that page interpretation fills and the layout reads:
// every glyph (AddChar) grouped into text tokens, every image, widget and
// vector picture as a token of its own, all in one chain in drawing order,
// and the page's records beside them. The chain owns its tokens. Used by
// one thread at a time; no lock of its own.
class Tokenizer {
public:
    static constexpr std::size_t kCapacity = 1000;

    // A null page raises "Vexel::wrongParam" (line 176). textDocument is 1
    // for a plain-text page, 0 for a PDF page.
    Tokenizer(int textDocument, std::shared_ptr<Page> page, const Options& options,
              std::shared_ptr<FontTrackers> fonts, const ConversionSwitches& switches);
    ~Tokenizer();
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    // One glyph, in the character list's order. Errors of the token and
    // font-table operations pass through; it raises none of its own.
    // nextCode and afterNextCode are the look-ahead codes of the list (0
    // none); covered is the column-gap flag of the occupancy grid.
    void AddChar(Quelm::WChar code, const GlyphBox& box, const std::int32_t& rotation, const GlyphGeometry& geometry,
                 std::int32_t drawOrder, std::int32_t color, std::shared_ptr<const Font> font, bool covered,
                 Quelm::WChar nextCode, Quelm::WChar afterNextCode);

    // Each takes the token over, leaving the pointer empty; an empty
    // pointer raises "Vexel::wrongParam".
    void AddBitmapToken(std::unique_ptr<Token>& token);
    void AddControlToken(std::unique_ptr<Token>& token);
    void AddVGPictureToken(std::unique_ptr<Token>& token);
    // Opens, extends or closes the current text token's link run at the
    // point (a glyph's centre).
    void AddHyperLink(double x, double y);

    // Settles a text token p drawn over an earlier token e. True when p was
    // absorbed: it is then deleted and unlinked (every pointer to it is
    // repaired). A null e answers false.
    bool ResolveTokenOverlap(Token* p, Token* e);
    // ResolveTokenOverlap(p, p's overlapped) when p's overlapPending is set.
    bool ResolveIfFlagged(Token* p);
    // Puts back spaces that the page drew as gaps, from the drawn positions
    // of the token that was current until now.
    void RestoreDroppedSpaces(Token* token);

    // The end-of-page passes: duplicates get isEmpty; FixTokenOrder puts
    // one baseline's words into left-to-right order and ends with
    // MergeAdjacentTextTokens from the chain head.
    void MarkDuplicateTextTokens();
    void FixTokenOrder();
    void MergeAdjacentTextTokens(Token* from);

    // The page bookkeeping the writer calls. Regions are in the page's
    // unrotated space.
    void MarkTokensInRegions(const std::vector<Quelm::Box<UnrotatedSpace>>& regions);
    void DeletePageTokens(bool all);
    void ClearShapes();
    void ClearShapeLayers();
    bool HasWidgets() const { return statistics.hasWidgets; }
    void SetHasWidgets() { statistics.hasWidgets = true; }
    bool HasShading() const { return statistics.hasShading; }

    // The one way a token leaves the chain and is deleted: prev and next
    // are linked, next takes the token's anchor, every token whose anchor
    // or overlapped names it is repaired (anchor to the token's own anchor,
    // overlapped cleared), and the tokenizer's own pointers to it are moved
    // on. The token must be in this tokenizer's chain, or linked to nothing.
    void DeleteToken(Token* token);

    // "Vexel::wrongParam" (Data1 the index) for an index out of range.
    std::size_t GetColParColNum(std::size_t table) const;
    std::int32_t GetColParColPos(std::size_t table, std::size_t column) const;
    std::int32_t GetColParColWidth(std::size_t table, std::size_t column) const;
    void ClearTableSorters();

    // The current token's characters, 0 when it is no text token.
    std::size_t CurrentTextLength() const;

    void SetPageSize(const Quelm::Size<Space>& size);
    const Quelm::Size<Space>& GetPageSize() const { return pageSize_; }
    bool IsTokenizationComplete() const { return tokenizationComplete_; }
    void SetTokenizationComplete() { tokenizationComplete_ = true; }
    bool IsTextDocument() const { return textDocument_; }

    const std::shared_ptr<Page>& GetPage() const { return page_; }
    const Options& GetOptions() const { return options_; }
    const std::shared_ptr<FontTrackers>& GetFontTrackers() const { return fonts_; }
    const ConversionSwitches& GetReceivedSwitches() const { return receivedSwitches_; }
    // The copy every reader uses and the drawers change per pass.
    ConversionSwitches& GetSwitches() { return switches_; }
    const ConversionSwitches& GetSwitches() const { return switches_; }
    // False when the rotated-token and page-rotation switches are both on.
    bool SetAsideRotated() const;

    // The drawing-order chain, its last token, the token new text tokens
    // continue, the older token glyphs may continue, and the layout's list.
    Token* GetChainHead() const { return chainHead_; }
    Token* GetCurrentToken() const { return current_; }
    Token* GetAnchorToken() const { return anchorToken_; }
    Token* GetPendingToken() const { return pending_; }
    Token* GetFinalHead() const { return finalHead_; }
    // The final list is made: no token continues any more.
    void ClearCurrentAndAnchor() { current_ = anchorToken_ = nullptr; }
    void SetFinalHead(Token* head) { finalHead_ = head; }

    // How AddChar's walks back along the anchor links find their tokens
    // (indexed unless set; the whole walk is kept to check the index).
    void SetChainWalk(ChainWalk walk)
    {
        walk_ = walk;
        anchorIndex_.Invalidate();
    }
    ChainWalk GetChainWalk() const { return walk_; }
    // After a change of a chained token's box or of the anchor links made
    // outside the tokenizer's own steps: the walks' index is built again.
    void ForgetAnchorIndex() { anchorIndex_.Invalidate(); }

    DotRunTracker& GetDotRunTracker() { return dotTracker_; }
    // Forgets the last code and the repeated-underscore flag (before the
    // character list is fed).
    void ClearLastCode();

    // The records the drawers write and the layout reads.
    std::vector<LinkArea> linkAreas;
    std::vector<VGLine> horLines;
    std::vector<VGLine> horLinesCompanion;
    std::vector<VGLine> vertLines;
    std::vector<VGLine> vertLinesCompanion;
    // The drawers' indexes of the two line lists, kept across a page's paths.
    std::shared_ptr<LineIndex> horLineIndex;
    std::shared_ptr<LineIndex> vertLineIndex;
    std::vector<FilledRect> filledRects;
    std::shared_ptr<ShapeList> shapes;
    Iterator<ShapeList> shapeIterator;
    // The least y of all shapes in twips, -1 while there is none.
    std::int32_t topmostShapeY = -1;
    std::list<ShapeList> shapeLayers;
    std::shared_ptr<std::list<ClipPoint>> clipPoints;
    Iterator<std::list<ClipPoint>> clipPointIterator;
    // Glyphs drawn before this are tested against later bitmap and control
    // tokens.
    std::int32_t hidingImageBound = 0;
    // Kept in falling drawing order; glyphs drawn before the bound are
    // tested against them (UseZOrder).
    std::vector<FilledBox> hidingAreas;
    std::int32_t hidingAreaBound = 0;
    std::vector<FilledBoxPolygon> hidingPolygons;
    std::vector<UsedLine> usedLines;
    std::vector<BackgroundRegion> backgroundRegions;
    PageStatistics statistics;

    // What the layout fills.
    std::vector<std::vector<ColParColumn>> colParColumns;
    std::vector<ColPar> colPars;
    std::vector<TableSorters> tableSorters;
    std::shared_ptr<LineSorter> pageLineSorter;
    ColumnBounds columnBounds;
    std::int32_t maxRowNumber = 0;
    std::int32_t maxSectionIndex = 0;
    std::int32_t maxPosition = 0;
    // Never set in this system; the layout's branches on it are not taken.
    bool layoutFlag = false;
    double layoutValue = 3.0;

    // What AddChar leaves for the layout.
    std::vector<std::pair<double, double>> rejoinedPositions;
    std::vector<EndedToken> endedTokens;

private:
    struct Glyph;
    // kNext: the overlap scan moves on to the next earlier token.
    enum class Outcome { kGoOn, kDrop, kNewToken, kJoin, kNext };

    // Appending a finished non-text token.
    void AppendToken(std::unique_ptr<Token>& token, int kind);
    void Finalize(Token* token, bool setAsideRotated);

    // AddChar's steps (Tokenizer_AddChar.cpp).
    Outcome EarlySteps(Glyph& g);
    Outcome DecideJoin(Glyph& g);
    bool Reach(const Glyph& g, float lo, float hi, bool mark) const;
    bool TrailingSpaceTest(const Glyph& g) const;
    int VerticalLineGapTest(Glyph& g, bool inside);
    bool PendingShapeTest(const Glyph& g, float m) const;
    bool PendingDistanceTest(const Token* t, float m) const;
    Token* FindPending(const Glyph& g, float m);
    int SpreadsheetColumnKind(const Token& token) const;

    // The overlap scan and script runs (Tokenizer_Overlap.cpp).
    Outcome ScanOverlaps(Glyph& g);
    Outcome ScanRotated(Glyph& g);
    Outcome ScanOther(Glyph& g, Token* t, int kind);
    Outcome ScanCurrent(Glyph& g, Token* t);
    Outcome LaterOverlap(Glyph& g, Token* t);
    int OverlapKind(const Token* t, const Glyph& g) const;
    static bool MayOverlap(const Token* t, const Glyph& g);
    void UnderscoreOverlay(Token* p, Quelm::WChar c, float x, float y);
    bool ScriptRunStep(Glyph& g);
    // Calls visit on the tokens back along the anchor links from c, in
    // their order, until it answers false; with the index, runs whose
    // bounds skip rejects are left out (TokenizerGlyph.h). again: the walk
    // follows one of the same glyph with no link changed between. skip
    // rejects every token whose vertical extent misses [bandLo, bandHi]
    // (AnchorIndex::WalkBand).
    template <class Skip, class Visit>
    void WalkAnchors(Token* c, float bandLo, float bandHi, const Skip& skip, const Visit& visit, bool again = false);

    // Spaces, placement and new tokens (Tokenizer_Place.cpp).
    Outcome InsertSpaces(Glyph& g);
    void PlaceGlyph(Glyph& g);
    void StartNewToken(Glyph& g);
    void LinkNewToken(Glyph& g, Token* p, Token* fresh, std::int32_t oldCovered, bool pendingMerge);
    void LinkAfterAnchor(Token* fresh);
    bool TryRejoin(Glyph& g, Token* p, std::int32_t oldCovered);
    void LinkPlain(Glyph& g, Token* p, Token* fresh);
    void AppendGlyph(Glyph& g, TextToken& c, float x);
    bool SpacesNeeded(const Glyph& g, float far, float f) const;
    float SpaceWidthEstimate(const Glyph& g) const;
    void ResetGaps();

    // Overlap resolution (Tokenizer_Resolve.cpp).
    bool SplitMerge(Token* e, Token* p);
    // Clean-up helpers (Tokenizer_Cleanup.cpp).
    bool Split(Token* token, float x, bool force);
    void SwapInChain(Token* q, Token* p, Token* n);


    std::shared_ptr<Page> page_;
    Quelm::Size<Space> pageSize_;
    bool tokenizationComplete_ = false;
    bool textDocument_;
    Token* current_ = nullptr;
    Token* anchorToken_ = nullptr;
    Quelm::WChar lastCode_ = 0;
    bool repeatedUnderscore_ = false;
    double firstGapReference_ = -1.0;
    bool firstGapArmed_ = false;
    Token* chainHead_ = nullptr;
    Token* finalHead_ = nullptr;
    Token* keptHead_ = nullptr;
    Quelm::Size<Space> savedPageSize_;
    Token* pending_ = nullptr;
    float smallestGap_ = -1.0f;
    float largestGap_ = -1.0f;
    std::vector<float> drawnX_;
    std::vector<float> drawnAdvance_;
    Options options_;
    std::shared_ptr<FontTrackers> fonts_;
    // The last glyph's font look-up; runs of one font skip the table.
    FontTrackers::Lookup glyphFont_;
    // The font table's entry `id`, or null; the last glyph's without the
    // table's lock. The table keeps its entries for its whole life.
    const FontTracker* FontEntry(std::int32_t id) const
    {
        if (glyphFont_.tracker && static_cast<unsigned>(id) == glyphFont_.id)
            return glyphFont_.tracker.get();
        return fonts_ ? fonts_->GetFontTracker(static_cast<unsigned>(id)).get() : nullptr;
    }
    ConversionSwitches receivedSwitches_;
    ConversionSwitches switches_;
    std::int32_t baselineWatch_[2] = {-1, -1};
    std::int32_t rememberedWatch_ = -1;
    std::int32_t coveredX_ = -100;
    DotRunTracker dotTracker_;
    ChainWalk walk_ = ChainWalk::kIndexed;
    AnchorIndex anchorIndex_;
    std::vector<Token*> hotPath_;
    Token* syncedFrom_ = nullptr;
};

// Deletes the token and every token reachable through next links.
void DeleteTokenList(Token* first);

// Adds the second text token's characters to the first in reading order,
// with spaces for the gap; the second is left as it was. newLeft >= 0 moves
// the joined token to start there. False only for the same token twice.
bool JoinTextTokens(Tokenizer& tokenizer, Token* first, Token* second, float newLeft);
// Cuts the token's characters from x on; true when it was cut.
bool TrimTextTokenAt(Tokenizer& tokenizer, Token* token, float x);
// Splits the token at the character boundary nearest to x into two chained
// tokens (the right part is linked after it and owned by the same chain);
// true when it split.
bool SplitTextToken(Token* token, float x, bool force);

} // namespace Zorvane::Vexel
