/*
 * One list of keys generates the whole record: each row becomes a private field with its default,
 * a getter and, except for page-range rows, a setter. Setters of rows with bounds are only
 * declared here and get their bodies from the same list in G8Options.cpp, while the others simply
 * store the value. The helper macros for the fields are undefined at the end, but the list itself
 * stays defined because the source file expands it again.
 */
#pragma once

#include <cstdint>

#include "vexel/options/older/KeyTraits.h"
#include "vexel/templates/older/G8Records.h"

// The keys of an "8.0" option set, in record order (the order the reader
// tests them). SAME rows are the current keys of that name, with their type,
// default and bounds; the other rows carry their own:
//   BOOL(key, default)             UINT(type, key, default, low, high)
//   UINT_ANY(type, key, default)   DOUBLE(key, default, low, high)
//   DOUBLE_ANY(key, default)       ENUM(key, default, count): numbers 1..count
//   PAGES(key, initial record)
#define VEXEL_G8_OPTIONS_KEYS(SAME, BOOL, UINT, UINT_ANY, DOUBLE, DOUBLE_ANY, ENUM, PAGES) \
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
    PAGES(DefPageRangePropForDocument, G8::PageRangePropsBase::ReaderDefaults()) \
    PAGES(DefPageRangePropForPage, G8::PageRangePropsBase()) \
    SAME(RotatedCharsToBkgrnd) \
    BOOL(UnrecgnCharsAsImage, true) \
    SAME(DX1Basic) \
    SAME(TokenMinLength) \
    SAME(ColParMinWidth) \
    SAME(ColParMinWidthShifted) \
    DOUBLE(MinVertShift, 4.0, 0.0, kMax) \
    SAME(FooterDistance) \
    UINT(std::uint32_t, NumOfPagesToUseDiskBuf, 100, 1, 4294967295u) \
    UINT_ANY(std::uint32_t, NumOfPagesToCleanTokVHLines, 0) \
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
    BOOL(UseFilledRect, false) \
    SAME(UseZOrder) \
    SAME(UseClippingPath) \
    SAME(VectGrAccuracy) \
    BOOL(UseAutoRotation, true) \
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
    ENUM(OCRMode, 1, 3) \
    UINT(std::uint32_t, OCRInputSPI, 300, 75, 1200) \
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
    BOOL(UseHorLine1, true) \
    BOOL(Show1stHeader, true) \
    BOOL(UseHorLine2, true) \
    BOOL(ShowLastFooter, false) \
    DOUBLE(MinFontSizeForOCR, 1.0, 1.0, kMax) \
    SAME(TrailMinusesExcel) \
    SAME(KeepSeparateUSD) \
    SAME(SmartVectGr) \
    SAME(ImagesToBkgrnd) \
    SAME(ImagesToHeaderFooter) \
    SAME(DownsampleImages) \
    UINT(std::uint32_t, BackgroundImageSPI, 150, 18, 1200) \
    UINT(std::uint8_t, ImageQuality, 90, 1, 100) \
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
    DOUBLE(ACADScale, 1.0, 0.000001, kMax) \
    SAME(TransitionX) \
    SAME(TransitionY) \
    SAME(ConvertImagePages) \
    BOOL(CalcVertLinesForOCR, true) \
    SAME(ZeroWidthForACADLines) \
    SAME(MSWordTables) \
    SAME(MSWordTablesExact) \
    SAME(MSWordTablesExtended) \
    SAME(MSWordTableHLnLenMin) \
    SAME(FontRoundUpValueRTF) \
    DOUBLE_ANY(UnicodeExpandLigatures, 1.0) \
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
    BOOL(NoWordAuto, false) \
    SAME(MakeMSPowerPointVisible) \
    SAME(SeparateEqualSigns)

namespace Zorvane::Vexel::G8 {

// Type and default come from KeyTraits, so a change to the current key changes this record as
// well. SAME(Landscape) gives GetLandscape, SetLandscape and the field Landscape_. Each expansion
// opens with public and ends with private, so rows can follow one another in any order.
#define VEXEL_G8F_SAME(K) \
public: \
    KeyTraits::K::Type Get##K() const { return K##_; } \
    void Set##K(KeyTraits::K::Type v); \
private: \
    KeyTraits::K::Type K##_ = KeyTraits::K::kDefault;
// For rows without bounds: the setter takes whatever the type can hold. BOOL(ProcessHyperLinks,
// true) becomes a bool field that starts as true.
#define VEXEL_G8F_PLAIN(T, K, d) \
public: \
    T Get##K() const { return K##_; } \
    void Set##K(T v) { K##_ = v; } \
private: \
    T K##_ = d;
// The setter is only declared, so a row kind that uses this macro also needs a macro in
// G8Options.cpp that defines the setter; without one, calls to it do not link.
#define VEXEL_G8F_CHECKED(T, K, d) \
public: \
    T Get##K() const { return K##_; } \
    void Set##K(T v); \
private: \
    T K##_ = d;
#define VEXEL_G8F_BOOL(K, d) VEXEL_G8F_PLAIN(bool, K, d)
// The bounds are dropped here and used by the setter's body. UINT(std::uint8_t, ImageQuality, 90,
// 1, 100) starts at 90 and later accepts 1 to 100. The default itself never passes through the
// check, so it has to lie within the bounds as written.
#define VEXEL_G8F_UINT(T, K, d, lo, hi) VEXEL_G8F_CHECKED(T, K, d)
#define VEXEL_G8F_UINT_ANY(T, K, d) VEXEL_G8F_PLAIN(T, K, d)
#define VEXEL_G8F_DOUBLE(K, d, lo, hi) VEXEL_G8F_CHECKED(double, K, d)
#define VEXEL_G8F_DOUBLE_ANY(K, d) VEXEL_G8F_PLAIN(double, K, d)
// The value is kept as the plain number, counted from 1, so the default is a number too: OCRMode
// starts at 1 and accepts 1 to 3.
#define VEXEL_G8F_ENUM(K, d, n) VEXEL_G8F_CHECKED(std::int32_t, K, d)
// There is no setter; the record is filled in place by Options::Load, and callers get a read-only
// reference that lasts as long as the option set. The initial value is an expression, so two keys
// of the same type can start out differently, as the document and page rows do.
#define VEXEL_G8F_PAGES(K, init) \
public: \
    const PageRangePropsBase& Get##K() const { return K##_; } \
private: \
    PageRangePropsBase K##_ = init;

// The option set of an "8.0" file; it only lives while Options::Load_8_0
// carries it over. Validating setters raise "Vexel::outOfRange" from
// "Zorvane::Vexel::G8::Options::Set<key>" and keep the old value.
class Options {
    // Rows such as DOUBLE(MinVertShift, 4.0, 0.0, kMax) use this name as a bound. The setters are
    // members, so they find it here first.
    static constexpr double kMax = KeyTraits::kMax;

public:
    virtual ~Options() = default;
    // A new object carries the default of each row, so a key added to the list is reset without a
    // change here. No setter runs. As the class declares its destructor, it has no implicit move,
    // and this assignment copies.
    void SetDefaults() { *this = Options(); }
    // Defaults, then the children in document order: names that are no key
    // are passed over; a key element with children is refused
    // ("Vexel::wrongFormat", Data1 the name); every error of one child gets
    // the frame "Vexel::wrongFormat" from "Zorvane::Vexel::G8::Options::Load".
    void Load(const Property& element);

    // The eight macros are matched to the row kinds by position. Fields are declared, and so
    // initialized, in the order of the list.
    VEXEL_G8_OPTIONS_KEYS(VEXEL_G8F_SAME, VEXEL_G8F_BOOL, VEXEL_G8F_UINT, VEXEL_G8F_UINT_ANY, VEXEL_G8F_DOUBLE,
                          VEXEL_G8F_DOUBLE_ANY, VEXEL_G8F_ENUM, VEXEL_G8F_PAGES)
};

#undef VEXEL_G8F_SAME
#undef VEXEL_G8F_PLAIN
#undef VEXEL_G8F_CHECKED
#undef VEXEL_G8F_BOOL
#undef VEXEL_G8F_UINT
#undef VEXEL_G8F_UINT_ANY
#undef VEXEL_G8F_DOUBLE
#undef VEXEL_G8F_DOUBLE_ANY
#undef VEXEL_G8F_ENUM
#undef VEXEL_G8F_PAGES

} // namespace Zorvane::Vexel::G8
