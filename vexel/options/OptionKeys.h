/*
 * Lists the conversion options and those of the OCR, R2V, Spreadsheet and XML sub-records as row
 * macros: the includer passes one macro per kind of row, and the list expands it once for each key
 * of that kind. Options.cpp expands the rows first for the setters that check bounds, then for the
 * tables that lead from an element name to a setter, so one edit here reaches both. The key's
 * spelling is also the element name the reader accepts, so renaming a row changes which stored
 * records still load. Kinds an expansion has no use for go to a macro with an empty body.
 */
#pragma once

// The keys of the options record, one row each, in field order: the field,
// its getter and setter, its default, the setter's bounds and the reader's
// dispatch are all made from these rows. Bounds are inclusive; kMax is the
// largest finite double. A row's macro is supplied by the includer:
//   BOOL(key, default)
//   DOUBLE(key, default, low, high)
//   UINT(type, key, default, low, high)    UINT_ANY(type, key, default)
//   KEYWORD(keyword type, key, default, count)
//   STRING(key, default, check)
//   SUB(sub-record type, key)
#define VEXEL_OPTIONS_KEYS(BOOL, DOUBLE, UINT, UINT_ANY, KEYWORD, STRING, SUB) \
    BOOL(NumFormatExcelBrackets, true) \
    BOOL(RotTokensToExcel, false) \
    BOOL(WordLineSpacingForFrames, false) \
    BOOL(KeepOrigFontNames, false) \
    DOUBLE(DefaultConversionFactorDX, 125.0, 30.0, 125.0) \
    BOOL(ForceSpaces, true) \
    BOOL(ForceSpacesForNumbers, false) \
    BOOL(SmallerSpaceGap, false) \
    BOOL(ShowInvalidUnicodeChars, false) \
    BOOL(EliminateRepeatedChars, true) \
    BOOL(EliminateRepeatedForExcelOnly, true) \
    BOOL(SplitBkgrImage, true) \
    BOOL(RotatedCharsToBkgrnd, false) \
    DOUBLE(DX1Basic, 3.5, -kMax, kMax) \
    DOUBLE(TokenMinLength, 1.0, 0.001, 1000.0) \
    DOUBLE(ColParMinWidth, 97.2, 0.01, kMax) \
    DOUBLE(ColParMinWidthShifted, 3.0, 0.01, kMax) \
    DOUBLE(MinVertShift, 1.5, 0.0, kMax) \
    DOUBLE(FooterDistance, 20.0, 0.0, kMax) \
    BOOL(Landscape, true) \
    BOOL(EliminateOverlapped, true) \
    BOOL(EliminateOverlappedLater, true) \
    BOOL(ShowOverlappedSameSize, false) \
    BOOL(HorLinesToUnderlined, true) \
    BOOL(ProcessAnnots, true) \
    BOOL(ProcessSubSupers, true) \
    BOOL(KeepFontScaleOnPage, true) \
    BOOL(UseHorGraphicLines, true) \
    DOUBLE(HorGraphicLineMinLen, 200.0, 0.0, kMax) \
    BOOL(UseVertGraphicLines, true) \
    DOUBLE(VertGraphicLineMinLen, 200.0, 0.0, kMax) \
    BOOL(UseFilledRectBorders, false) \
    BOOL(UseFilledRects, true) \
    BOOL(UseZOrder, true) \
    BOOL(UseClippingPath, true) \
    DOUBLE(VectGrAccuracy, 0.01, 0.000001, 1000000.0) \
    DOUBLE(PageAutoRotationThreshold, 10.0, 0.0, 100.0) \
    BOOL(UseFrenchAccent, true) \
    DOUBLE(HeaderLineSpacing, 12.0, -kMax, kMax) \
    BOOL(ShadingTilingOn, true) \
    BOOL(DotsAfterToken, true) \
    BOOL(AdjustParWidth, false) \
    BOOL(BoldInRTF, true) \
    BOOL(StrikeInRTF, true) \
    BOOL(DeleteTokSections, true) \
    BOOL(ReverseArabicInRtfPPT, true) \
    BOOL(ReverseArabicInExcel, true) \
    BOOL(KeepEmptyHLRowsExcel, true) \
    UINT(std::uint8_t, ScalingForFontExpandUpLimit, 150, 100, 200) \
    UINT(std::uint32_t, NumOfRowsForGlyphGap, 15, 1, 200) \
    UINT(std::uint32_t, NumOfSpacesForGlyphGap, 2, 1, 2) \
    UINT(std::uint32_t, CustVLineHitTokenRate, 20, 0, 100) \
    SUB(_OCR, OCR) \
    KEYWORD(FormConversionMethod, FormConversionMethod1, 2, 3) \
    KEYWORD(FormConversionMethod, FormConversionMethod2, 0, 3) \
    BOOL(ExcelSpacing, true) \
    BOOL(ExcelFonts, true) \
    BOOL(ExcelSingleWorksheet, true) \
    DOUBLE(LeftMargin, 0.0, 0.0, 72.0) \
    DOUBLE(RightMargin, 0.0, 0.0, 72.0) \
    DOUBLE(TopMargin, 0.0, 0.0, 72.0) \
    DOUBLE(BottomMargin, 0.0, 0.0, 72.0) \
    KEYWORD(PageMarginsMode, PageMargins, 0, 3) \
    BOOL(TrailMinusesExcel, false) \
    BOOL(KeepSeparateUSD, false) \
    BOOL(SmartVectGr, true) \
    BOOL(ImagesToBkgrnd, true) \
    BOOL(ImagesToHeaderFooter, true) \
    BOOL(DownsampleImages, true) \
    UINT(std::uint32_t, ImageSPI, 150, 18, 1200) \
    KEYWORD(ImageSizeMainParam, ImageSizeMainParam, 0, 3) \
    UINT(std::uint32_t, ImageWidth, 1000, 1, 4294967295u) \
    UINT(std::uint32_t, ImageHeight, 1000, 1, 4294967295u) \
    UINT(std::uint8_t, ImageJPEGQuality, 90, 1, 100) \
    UINT_ANY(std::uint16_t, ImageGIFFrameDelay, 0) \
    BOOL(LinesToRTF, false) \
    BOOL(AnchorVGrToPar, false) \
    BOOL(AnchorGraphicsToPar, false) \
    BOOL(EuropNumbers, false) \
    BOOL(DataAsTxt, true) \
    BOOL(KeepHyphens, false) \
    BOOL(ExcelTableUnfold, false) \
    BOOL(AddHeader, false) \
    BOOL(AddFooter, false) \
    BOOL(AutoHeader, false) \
    BOOL(AutoFooter, false) \
    BOOL(DrawHeadFootIfNoTokInside, false) \
    BOOL(DrawHeadFootOn1stPage, false) \
    BOOL(DifferentHeadersFooters, false) \
    UINT(std::uint32_t, KPagesToCalcHeadFoot, 6, 2, 10) \
    DOUBLE(HeaderSize, 36.0, 0.0, kMax) \
    DOUBLE(FooterSize, 36.0, 0.0, kMax) \
    DOUBLE(HeaderSizeTopLimit, 108.0, 0.0, kMax) \
    DOUBLE(FooterSizeTopLimit, 108.0, 0.0, kMax) \
    DOUBLE(MaxHeadFootFontSize, 20.0, 1.0, kMax) \
    KEYWORD(LineFeedsMode, LineFeeds, 0, 3) \
    BOOL(MergeConsecLinesToPolyLine, false) \
    BOOL(ACADUnitsMM, true) \
    DOUBLE(TransitionX, 0.0, -kMax, kMax) \
    DOUBLE(TransitionY, 0.0, -kMax, kMax) \
    BOOL(AutoCADColored, false) \
    BOOL(ConvertImagePages, false) \
    BOOL(ZeroWidthForACADLines, false) \
    BOOL(MSWordTables, true) \
    BOOL(MSWordTablesExact, true) \
    BOOL(MSWordTablesExtended, true) \
    DOUBLE(MSWordTableHLnLenMin, 10.0, 5.0, 100.0) \
    DOUBLE(FontRoundUpValueRTF, 0.15, 0.0, 0.5) \
    BOOL(UnicodeExpandLigatures, true) \
    KEYWORD(TextFileEncoding, Conv2TextFileEncoding, 2, 5) \
    KEYWORD(TextNewLineFormat, Conv2TextNewLineFormat, 0, 3) \
    BOOL(Impove1TokRowPosExcel, false) \
    BOOL(ColParToPlainText, false) \
    BOOL(NoGraphicsInRTF, false) \
    BOOL(NoColPars, false) \
    BOOL(NoRightIndent, false) \
    BOOL(NoJustifyAlign, false) \
    BOOL(LFInEachParRow, false) \
    BOOL(LineBreaks, true) \
    BOOL(TabsInParNew, true) \
    BOOL(ExtraRowsExcel, false) \
    BOOL(EliminateEmptyRows, false) \
    BOOL(ExcelColumnsText, false) \
    BOOL(KeepAllSpaces, false) \
    BOOL(RemoveAllUnderscores, false) \
    BOOL(NoTables, false) \
    UINT_ANY(std::uint32_t, NumOfRowsBetweenPagesExcel, 1) \
    BOOL(MakeMSPowerPointVisible, false) \
    BOOL(SeparateEqualSigns, true) \
    KEYWORD(DateFormat, DateFormat, 1, 4) \
    BOOL(MultithreadedConversion, true) \
    KEYWORD(ColorModelSpace, OutputColorModelSpace, 2, 5) \
    BOOL(ConvertInvisibleText, false) \
    DOUBLE(Scale, 1.0, 0.000001, kMax) \
    KEYWORD(ResImageFormat, ResImageFormat, 0, 3) \
    STRING(ResDirNamePostfix, u"_files", NamePart) \
    STRING(MultOutputFileNameDelim, u"-", NamePartOrEmpty) \
    KEYWORD(GlyphMetricsSource, GlyphMetricsSource4TokenInfo, 0, 3) \
    STRING(DSVDelimiter, u",", Delimiter) \
    BOOL(DornIgnoreCharMapErrors, true) \
    BOOL(DornAbortIfNoChange, false) \
    SUB(_R2V, R2V) \
    SUB(_Spreadsheet, Spreadsheet) \
    SUB(_XML, XML)

// LANGUAGES stands here in place of STRING and SUB; its row gives a key alone, without default or
// bounds, so the bounded setters leave it out. The last number of a KEYWORD is a count, not a
// highest value: RecognitionMode with 2 and 3 accepts 0, 1 and 2, so its default is the last legal
// value. A keyword added at the end of an enum is refused until the count here is raised. A //
// comment between rows would swallow the rows after it, because the backslashes join them into one
// line.
#define VEXEL_OCR_KEYS(BOOL, DOUBLE, UINT, UINT_ANY, KEYWORD, LANGUAGES) \
    KEYWORD(OCRMode, Mode, 0, 3) \
    UINT(std::uint32_t, InputSPI, 300, 1, 9600) \
    UINT(std::uint32_t, SourceBitmapMaxSize, 300, 100, 500) \
    BOOL(AllowReducingInputSPI, false) \
    UINT(std::uint8_t, BrighteningFactor, 50, 0, 100) \
    KEYWORD(DecompositionMode, DecompositionMode, 1, 2) \
    KEYWORD(RecognitionMode, RecognitionMode, 2, 3) \
    BOOL(DeskewImage, true) \
    BOOL(PerspectiveDeskew, false) \
    BOOL(ForceSpaces, true) \
    BOOL(ExtractInvalidChars, false) \
    BOOL(SortGlyphsInRows, true) \
    DOUBLE(MinFontSize, 1.0, 1.0, kMax) \
    BOOL(ExtractBitmaps, false) \
    BOOL(CalcVLs, true) \
    LANGUAGES(SelectedLanguages) \
    BOOL(SingleLangDetectMode, false)

// Mode, InputSPI, SourceBitmapMaxSize and AllowReducingInputSPI are OCR keys as well. That is no
// clash, since each list expands into its own class and its own reader table, but a bound changed
// in one list leaves the other as it was. Within one list a key must be unique, or its setter
// would be defined twice. SourceBitmapMaxSize takes 100 and 500 and refuses 99 and 501.
#define VEXEL_R2V_KEYS(BOOL, DOUBLE, UINT, UINT_ANY, KEYWORD) \
    KEYWORD(R2VMode, Mode, 0, 3) \
    UINT(std::uint32_t, InputSPI, 300, 1, 9600) \
    UINT(std::uint32_t, SourceBitmapMaxSize, 300, 100, 500) \
    BOOL(AllowReducingInputSPI, false) \
    BOOL(DetectEdges, false)

// The rows are BOOL and KEYWORD only, yet the parameters match the R2V and XML lists in number and
// order, so the readers can pass the same five macros to all three. BOOL rows begin with the key
// and KEYWORD rows with the type, so a macro that picks out the key needs a separate form for each
// shape. UseVGTables accepts 0, 1 and 2.
#define VEXEL_SPREADSHEET_KEYS(BOOL, DOUBLE, UINT, UINT_ANY, KEYWORD) \
    BOOL(TransferBkgColor, true) \
    BOOL(TransferBorderColor, true) \
    BOOL(TransferBorderWidth, true) \
    BOOL(TransferBorderStyle, true) \
    KEYWORD(VGTablesMode, UseVGTables, 0, 3)

// With BOOL rows alone there is no bound to check, so Options.cpp expands this list just for the
// reader table. The first row with bounds would also need a setter expansion there, like those of
// the other lists, or its setter would have no body. A row added at the end needs a backslash on
// the row before it.
#define VEXEL_XML_KEYS(BOOL, DOUBLE, UINT, UINT_ANY, KEYWORD) \
    BOOL(CreateBkgImages, true) \
    BOOL(ConvertImages, true)
