/*
 * Builds a record class out of one table of rows: whoever expands the table passes eight row
 * macros, and each row turns into whatever its macro says. The class body expands it into fields,
 * defaults and accessors, and the source file expands it again for the checked setters and the
 * element readers, so a new row reaches all of them at once. The kind of a row decides how its
 * field can change: through an unchecked setter, through a checked one, through Load alone, or not
 * at all.
 */
#pragma once

#include <cstdint>

#include "vexel/options/older/KeyTraits.h"
#include "vexel/templates/older/G9Records.h"

// The fields of a "9.0" option set, in record order. SAME rows are the
// current keys of that name (type, default, bounds and text test); the
// others carry their own. FIXED rows have no element: they keep their
// default. ENUM values are the numbers 1..count of the file.
//   NAME(key)  BOOL(key, default)  UINT(type, key, default, low, high)
//   DOUBLE(key, default, low, high)  ENUM(key, default, count)
//   FIXED(type, key, default)  PAGES(key)
#define VEXEL_G9_OPTIONS_KEYS(NAME, SAME, BOOL, UINT, DOUBLE, ENUM, FIXED, PAGES) \
    NAME(Name) \
    SAME(NumFormatExcelBrackets) \
    SAME(RotTokensToExcel) \
    SAME(WordLineSpacingForFrames) \
    SAME(KeepOrigFontNames) \
    SAME(DefaultConversionFactorDX) \
    SAME(ForceSpaces) \
    SAME(ForceSpacesForNumbers) \
    BOOL(ForceSpacesForOCR, true) \
    SAME(SmallerSpaceGap) \
    SAME(ShowInvalidUnicodeChars) \
    BOOL(InvalidUnicodeCharsFromOCR, false) \
    SAME(EliminateRepeatedChars) \
    SAME(EliminateRepeatedForExcelOnly) \
    SAME(SplitBkgrImage) \
    PAGES(DefPageRangePropForRange) \
    PAGES(DefPageRangePropForPage) \
    SAME(RotatedCharsToBkgrnd) \
    SAME(DX1Basic) \
    SAME(TokenMinLength) \
    SAME(ColParMinWidth) \
    SAME(ColParMinWidthShifted) \
    SAME(MinVertShift) \
    SAME(FooterDistance) \
    BOOL(SortGlyphsInRowsAfterOCR, true) \
    SAME(Landscape) \
    SAME(EliminateOverlapped) \
    SAME(EliminateOverlappedLater) \
    SAME(ShowOverlappedSameSize) \
    SAME(HorLinesToUnderlined) \
    BOOL(ProcessHyperLinks, true) \
    SAME(ProcessSubSupers) \
    SAME(KeepFontScaleOnPage) \
    SAME(UseHorGraphicLines) \
    SAME(HorGraphicLineMinLen) \
    SAME(UseVertGraphicLines) \
    SAME(VertGraphicLineMinLen) \
    SAME(UseFilledRectBorders) \
    SAME(UseFilledRects) \
    SAME(UseZOrder) \
    SAME(UseClippingPath) \
    SAME(VectGrAccuracy) \
    SAME(PageAutoRotationThreshold) \
    SAME(UseFrenchAccent) \
    SAME(HeaderLineSpacing) \
    SAME(ShadingTilingOn) \
    SAME(DotsAfterToken) \
    SAME(AdjustParWidth) \
    SAME(BoldInRTF) \
    SAME(StrikeInRTF) \
    SAME(DeleteTokSections) \
    SAME(ReverseArabicInRtfPPT) \
    SAME(ReverseArabicInExcel) \
    SAME(KeepEmptyHLRowsExcel) \
    SAME(ScalingForFontExpandUpLimit) \
    SAME(NumOfRowsForGlyphGap) \
    SAME(NumOfSpacesForGlyphGap) \
    SAME(CustVLineHitTokenRate) \
    ENUM(OCRMode, 1, 3) \
    UINT(std::uint32_t, OCRInputSPI, 300, 1, 9600) \
    UINT(std::uint32_t, OCRSourceImageMaxSize, 300, 100, 500) \
    BOOL(OCRAllowReduceSPI, false) \
    FIXED(std::uint8_t, OCRBrighteningFactor, 50) \
    FIXED(std::int32_t, OCRDecompositionMode, 2) \
    FIXED(std::int32_t, OCRRecognitionMode, 3) \
    FIXED(bool, OCRDeskewImage, true) \
    ENUM(FormConversionMethod1, 3, 3) \
    ENUM(FormConversionMethod2, 1, 3) \
    SAME(ExcelSpacing) \
    SAME(ExcelFonts) \
    SAME(ExcelSingleWorksheet) \
    SAME(LeftMargin) \
    SAME(RightMargin) \
    SAME(TopMargin) \
    SAME(BottomMargin) \
    ENUM(PageMargins, 1, 3) \
    DOUBLE(MinFontSizeForOCR, 1.0, 1.0, kMax) \
    SAME(TrailMinusesExcel) \
    SAME(KeepSeparateUSD) \
    SAME(SmartVectGr) \
    SAME(ImagesToBkgrnd) \
    SAME(ImagesToHeaderFooter) \
    SAME(DownsampleImages) \
    SAME(ImageSPI) \
    ENUM(ImageSizeMainParam, 1, 3) \
    SAME(ImageWidth) \
    SAME(ImageHeight) \
    SAME(ImageJPEGQuality) \
    SAME(ImageGIFFrameDelay) \
    BOOL(OCRZoning, false) \
    SAME(LinesToRTF) \
    SAME(AnchorVGrToPar) \
    SAME(AnchorGraphicsToPar) \
    SAME(EuropNumbers) \
    SAME(DataAsTxt) \
    SAME(KeepHyphens) \
    SAME(ExcelTableUnfold) \
    SAME(AddHeader) \
    SAME(AddFooter) \
    SAME(AutoHeader) \
    SAME(AutoFooter) \
    SAME(DrawHeadFootIfNoTokInside) \
    SAME(DrawHeadFootOn1stPage) \
    SAME(DifferentHeadersFooters) \
    SAME(KPagesToCalcHeadFoot) \
    SAME(HeaderSize) \
    SAME(FooterSize) \
    SAME(HeaderSizeTopLimit) \
    SAME(FooterSizeTopLimit) \
    SAME(MaxHeadFootFontSize) \
    ENUM(LineFeeds, 1, 3) \
    SAME(MergeConsecLinesToPolyLine) \
    SAME(ACADUnitsMM) \
    SAME(TransitionX) \
    SAME(TransitionY) \
    SAME(AutoCADColored) \
    SAME(ConvertImagePages) \
    BOOL(CalcVertLinesForOCR, true) \
    SAME(ZeroWidthForACADLines) \
    SAME(MSWordTables) \
    SAME(MSWordTablesExact) \
    SAME(MSWordTablesExtended) \
    SAME(MSWordTableHLnLenMin) \
    SAME(FontRoundUpValueRTF) \
    SAME(UnicodeExpandLigatures) \
    ENUM(Conv2TextFileEncoding, 3, 5) \
    ENUM(Conv2TextNewLineFormat, 1, 3) \
    SAME(Impove1TokRowPosExcel) \
    SAME(ColParToPlainText) \
    SAME(NoGraphicsInRTF) \
    SAME(NoColPars) \
    SAME(NoRightIndent) \
    SAME(NoJustifyAlign) \
    SAME(LFInEachParRow) \
    SAME(LineBreaks) \
    SAME(TabsInParNew) \
    SAME(ExtraRowsExcel) \
    SAME(EliminateEmptyRows) \
    SAME(ExcelColumnsText) \
    SAME(KeepAllSpaces) \
    SAME(RemoveAllUnderscores) \
    SAME(NoTables) \
    SAME(NumOfRowsBetweenPagesExcel) \
    SAME(MakeMSPowerPointVisible) \
    SAME(SeparateEqualSigns) \
    ENUM(DateFormat, 1, 2) \
    SAME(MultithreadedConversion) \
    ENUM(OutputColorModelSpace, 3, 5) \
    SAME(ConvertInvisibleText) \
    SAME(Scale) \
    ENUM(ResImageFormat, 1, 3) \
    SAME(ResDirNamePostfix) \
    SAME(MultOutputFileNameDelim) \
    ENUM(GlyphMetricsSource4TokenInfo, 1, 3) \
    SAME(DSVDelimiter) \
    FIXED(bool, DornIgnoreCharMapErrors, true) \
    FIXED(bool, DornAbortIfNoChange, false)

namespace Zorvane::Vexel::G9 {

// The field has no default in its row and starts empty, which stands for an unnamed set. The
// setter is only declared because it tests the text.
#define VEXEL_G9F_NAME(K) \
public: \
    const Quelm::WString& Get##K() const { return K##_; } \
    void Set##K(const Quelm::WString& v); \
private: \
    Quelm::WString K##_;
// Type and default are taken from the traits of the current key, so a change in the current table
// changes this set as well. The getter returns a reference even for numbers, which is why the
// readers strip const and reference before they choose a conversion.
#define VEXEL_G9F_SAME(K) \
public: \
    const KeyTraits::K::Type& Get##K() const { return K##_; } \
    void Set##K(const KeyTraits::K::Type& v); \
private: \
    KeyTraits::K::Type K##_ = KeyTraits::K::kDefault;
// The setter stores without a test. Only BOOL rows use it, where both values are valid.
#define VEXEL_G9F_PLAIN(T, K, d) \
public: \
    T Get##K() const { return K##_; } \
    void Set##K(T v) { K##_ = v; } \
private: \
    T K##_ = d;
// Same members as the plain form, but the setter is only declared; its definition in the source
// file must take the same T by value. The default is stored without a test, so a row has to name
// one inside its own bounds, as 300 in 1 to 9600.
#define VEXEL_G9F_CHECKED(T, K, d) \
public: \
    T Get##K() const { return K##_; } \
    void Set##K(T v); \
private: \
    T K##_ = d;
// Neither value of a bool can be out of range, hence the unchecked form.
#define VEXEL_G9F_BOOL(K, d) VEXEL_G9F_PLAIN(bool, K, d)
// The bounds are dropped here, since the class needs only type and default; the setter definition
// reads them from the same row.
#define VEXEL_G9F_UINT(T, K, d, lo, hi) VEXEL_G9F_CHECKED(T, K, d)
// As for UINT, the bounds matter only to the setter definition.
#define VEXEL_G9F_DOUBLE(K, d, lo, hi) VEXEL_G9F_CHECKED(double, K, d)
// The field keeps the number of the file, not a C++ enumerator, and the default is such a number
// too: OCRMode starts at 1 and accepts 1, 2 and 3.
#define VEXEL_G9F_ENUM(K, d, n) VEXEL_G9F_CHECKED(std::int32_t, K, d)
// There is a getter but no setter and no reader, so the default is the only value the field can
// have. A file that says 7 for OCRBrighteningFactor still leaves 50.
#define VEXEL_G9F_FIXED(T, K, d) \
public: \
    T Get##K() const { return K##_; } \
private: \
    T K##_ = d;
// No setter: the field changes only when Load passes the element on to the field's own Load. The
// reader does that from inside a member function, which gives it access to the private field.
#define VEXEL_G9F_PAGES(K) \
public: \
    const PageRangePropsBase& Get##K() const { return K##_; } \
private: \
    PageRangePropsBase K##_;

// The option set of a "9.0" file; it only lives while the file is carried
// over. Validating setters raise "Vexel::outOfRange" (numbers) or
// "Vexel::wrongParam" (texts, Data1 the text) from
// "Zorvane::Vexel::G9::Options::Set<field>" and keep the old value.
class Options {
    // A row may write a bare kMax as its bound. The setter made from that row is a member
    // function, so the name resolves to this constant before one at namespace scope.
    static constexpr double kMax = KeyTraits::kMax;

public:
    // Assigning a fresh object returns each field to its initialiser, so a new row needs no line
    // here.
    void SetDefaults() { *this = Options(); }
    // Defaults, then the children in document order: names that are no
    // field are passed over; a value element with children is refused
    // ("Vexel::wrongFormat", Data1 the name); every error of one child gets
    // the frame "Vexel::wrongFormat" from "Zorvane::Vexel::G9::Options::Load".
    void Load(const Property& element);

    // The macros are passed by position and must follow the parameter order of the table. Each
    // expansion opens with public and ends with private, so a row doesn't depend on the access its
    // neighbour left behind. The order of the rows is also the order of the members.
    VEXEL_G9_OPTIONS_KEYS(VEXEL_G9F_NAME, VEXEL_G9F_SAME, VEXEL_G9F_BOOL, VEXEL_G9F_UINT, VEXEL_G9F_DOUBLE,
                          VEXEL_G9F_ENUM, VEXEL_G9F_FIXED, VEXEL_G9F_PAGES)
};

#undef VEXEL_G9F_NAME
#undef VEXEL_G9F_SAME
#undef VEXEL_G9F_PLAIN
#undef VEXEL_G9F_CHECKED
#undef VEXEL_G9F_BOOL
#undef VEXEL_G9F_UINT
#undef VEXEL_G9F_DOUBLE
#undef VEXEL_G9F_ENUM
#undef VEXEL_G9F_FIXED
#undef VEXEL_G9F_PAGES

} // namespace Zorvane::Vexel::G9
