/*
 * Feeds small files of the 7.0, 8.0 and 9.0 layouts to the current Template and checks what
 * arrives in the current records. Successful loads are compared through the list of fields that
 * differ from a baseline, so a key that is lost and a key that lands in a wrong field both show
 * up. Failing loads are compared through their chain of error frames and must leave the template
 * empty. The key lists and OtherValue generate the bulk of the 8.0 and 9.0 input from the same
 * traits that the option sets use. The last test ties the layouts together by loading equal
 * settings from each of them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "quelm/Format.h"
#include "quelm/testing/ErrorAssert.h"
#include "vexel/core/props/Property.h"
#include "vexel/core/testing/Frames.h"
#include "vexel/core/testing/Trees.h"
#include "vexel/options/Options.h"
#include "vexel/options/Template.h"
#include "vexel/options/older/Fixups.h"
#include "vexel/options/older/G8Options.h"
#include "vexel/options/older/G9Options.h"
#include "vexel/options/testing/Fields.h"
#include "vexel/templates/Spreadsheet.h"
#include "vexel/templates/columns/TableStructure.h"
#include "vexel/templates/pages/PageGroup.h"
#include "vexel/templates/pages/Section.h"

namespace Zorvane::Vexel {
namespace {

using Testing::DifferentFields;
using Testing::Frame;
using Testing::HasFrames;
using Testing::Raised;

// The keys that the 8.0 and the 9.0 sets share with the current record
// (the 9.0 texts apart).
#define SHARED_8_0(X) \
    X(NumFormatExcelBrackets) X(RotTokensToExcel) X(WordLineSpacingForFrames) X(KeepOrigFontNames) \
    X(DefaultConversionFactorDX) X(ForceSpaces) X(ForceSpacesForNumbers) X(SmallerSpaceGap) \
    X(ShowInvalidUnicodeChars) X(EliminateRepeatedChars) X(EliminateRepeatedForExcelOnly) X(SplitBkgrImage) \
    X(RotatedCharsToBkgrnd) X(DX1Basic) X(TokenMinLength) X(ColParMinWidth) X(ColParMinWidthShifted) \
    X(FooterDistance) X(Landscape) X(EliminateOverlapped) X(EliminateOverlappedLater) \
    X(ShowOverlappedSameSize) X(HorLinesToUnderlined) X(ProcessSubSupers) X(KeepFontScaleOnPage) \
    X(UseHorGraphicLines) X(HorGraphicLineMinLen) X(UseVertGraphicLines) X(VertGraphicLineMinLen) X(UseZOrder) \
    X(UseClippingPath) X(VectGrAccuracy) X(UseFrenchAccent) X(HeaderLineSpacing) X(ShadingTilingOn) \
    X(DotsAfterToken) X(AdjustParWidth) X(BoldInRTF) X(StrikeInRTF) X(DeleteTokSections) \
    X(ReverseArabicInRtfPPT) X(ReverseArabicInExcel) X(KeepEmptyHLRowsExcel) X(ScalingForFontExpandUpLimit) \
    X(NumOfRowsForGlyphGap) X(ExcelSpacing) X(ExcelFonts) X(ExcelSingleWorksheet) X(LeftMargin) X(RightMargin) \
    X(TopMargin) X(BottomMargin) X(TrailMinusesExcel) X(KeepSeparateUSD) X(SmartVectGr) X(ImagesToBkgrnd) \
    X(ImagesToHeaderFooter) X(DownsampleImages) X(LinesToRTF) X(AnchorVGrToPar) X(AnchorGraphicsToPar) \
    X(EuropNumbers) X(DataAsTxt) X(KeepHyphens) X(ExcelTableUnfold) X(AddHeader) X(AddFooter) X(AutoHeader) \
    X(AutoFooter) X(DrawHeadFootIfNoTokInside) X(DrawHeadFootOn1stPage) X(DifferentHeadersFooters) \
    X(KPagesToCalcHeadFoot) X(HeaderSize) X(FooterSize) X(HeaderSizeTopLimit) X(FooterSizeTopLimit) \
    X(MaxHeadFootFontSize) X(MergeConsecLinesToPolyLine) X(ACADUnitsMM) X(TransitionX) X(TransitionY) \
    X(ConvertImagePages) X(ZeroWidthForACADLines) X(MSWordTables) X(MSWordTablesExact) X(MSWordTablesExtended) \
    X(MSWordTableHLnLenMin) X(FontRoundUpValueRTF) X(Impove1TokRowPosExcel) X(ColParToPlainText) \
    X(NoGraphicsInRTF) X(NoColPars) X(NoRightIndent) X(NoJustifyAlign) X(LFInEachParRow) X(LineBreaks) \
    X(TabsInParNew) X(ExtraRowsExcel) X(EliminateEmptyRows) X(ExcelColumnsText) X(KeepAllSpaces) \
    X(RemoveAllUnderscores) X(NoTables) X(NumOfRowsBetweenPagesExcel) X(MakeMSPowerPointVisible) \
    X(SeparateEqualSigns)

// Holds 123 keys. The three texts of the 9.0 set that also share a current key, ResDirNamePostfix,
// MultOutputFileNameDelim and DSVDelimiter, are left out because OtherValue can only compute bools
// and numbers; Options90 writes them by hand. MinVertShift is in this list but not in the 8.0 one,
// since the 8.0 set has its own default and scale for it.
#define SHARED_9_0(X) \
    X(NumFormatExcelBrackets) X(RotTokensToExcel) X(WordLineSpacingForFrames) X(KeepOrigFontNames) \
    X(DefaultConversionFactorDX) X(ForceSpaces) X(ForceSpacesForNumbers) X(SmallerSpaceGap) \
    X(ShowInvalidUnicodeChars) X(EliminateRepeatedChars) X(EliminateRepeatedForExcelOnly) X(SplitBkgrImage) \
    X(RotatedCharsToBkgrnd) X(DX1Basic) X(TokenMinLength) X(ColParMinWidth) X(ColParMinWidthShifted) \
    X(MinVertShift) X(FooterDistance) X(Landscape) X(EliminateOverlapped) X(EliminateOverlappedLater) \
    X(ShowOverlappedSameSize) X(HorLinesToUnderlined) X(ProcessSubSupers) X(KeepFontScaleOnPage) \
    X(UseHorGraphicLines) X(HorGraphicLineMinLen) X(UseVertGraphicLines) X(VertGraphicLineMinLen) \
    X(UseFilledRectBorders) X(UseFilledRects) X(UseZOrder) X(UseClippingPath) X(VectGrAccuracy) \
    X(PageAutoRotationThreshold) X(UseFrenchAccent) X(HeaderLineSpacing) X(ShadingTilingOn) X(DotsAfterToken) \
    X(AdjustParWidth) X(BoldInRTF) X(StrikeInRTF) X(DeleteTokSections) X(ReverseArabicInRtfPPT) \
    X(ReverseArabicInExcel) X(KeepEmptyHLRowsExcel) X(ScalingForFontExpandUpLimit) X(NumOfRowsForGlyphGap) \
    X(NumOfSpacesForGlyphGap) X(CustVLineHitTokenRate) X(ExcelSpacing) X(ExcelFonts) X(ExcelSingleWorksheet) \
    X(LeftMargin) X(RightMargin) X(TopMargin) X(BottomMargin) X(TrailMinusesExcel) X(KeepSeparateUSD) \
    X(SmartVectGr) X(ImagesToBkgrnd) X(ImagesToHeaderFooter) X(DownsampleImages) X(ImageSPI) X(ImageWidth) \
    X(ImageHeight) X(ImageJPEGQuality) X(ImageGIFFrameDelay) X(LinesToRTF) X(AnchorVGrToPar) \
    X(AnchorGraphicsToPar) X(EuropNumbers) X(DataAsTxt) X(KeepHyphens) X(ExcelTableUnfold) X(AddHeader) \
    X(AddFooter) X(AutoHeader) X(AutoFooter) X(DrawHeadFootIfNoTokInside) X(DrawHeadFootOn1stPage) \
    X(DifferentHeadersFooters) X(KPagesToCalcHeadFoot) X(HeaderSize) X(FooterSize) X(HeaderSizeTopLimit) \
    X(FooterSizeTopLimit) X(MaxHeadFootFontSize) X(MergeConsecLinesToPolyLine) X(ACADUnitsMM) X(TransitionX) \
    X(TransitionY) X(AutoCADColored) X(ConvertImagePages) X(ZeroWidthForACADLines) X(MSWordTables) \
    X(MSWordTablesExact) X(MSWordTablesExtended) X(MSWordTableHLnLenMin) X(FontRoundUpValueRTF) \
    X(UnicodeExpandLigatures) X(Impove1TokRowPosExcel) X(ColParToPlainText) X(NoGraphicsInRTF) X(NoColPars) \
    X(NoRightIndent) X(NoJustifyAlign) X(LFInEachParRow) X(LineBreaks) X(TabsInParNew) X(ExtraRowsExcel) \
    X(EliminateEmptyRows) X(ExcelColumnsText) X(KeepAllSpaces) X(RemoveAllUnderscores) X(NoTables) \
    X(NumOfRowsBetweenPagesExcel) X(MakeMSPowerPointVisible) X(SeparateEqualSigns) X(MultithreadedConversion) \
    X(ConvertInvisibleText) X(Scale)

// Seventeen significant digits are enough for a double to come back from text as the same double,
// which lets the tests compare with EXPECT_EQ instead of a tolerance.
std::string OldText(double v)
{
    // The longest result has a sign, 17 digits, a point and an exponent such as e-308, 24
    // characters in all, so 40 leaves room for the closing zero.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}
// Being no template, this overload wins for a bool; the template would write 1 or 0.
std::string OldText(bool v) { return v ? "true" : "false"; }
template <class T>
std::string OldText(T v)
{
    // The cast prints small integer types as numbers and picks one overload of to_string for all
    // widths. A negative value would come out as a huge number, so this form is for unsigned keys.
    return std::to_string(static_cast<unsigned long long>(v));
}

// A value of a shared key other than its default and within its bounds.
template <class Trait>
typename Trait::Type OtherValue()
{
    using T = typename Trait::Type;
    // The result must differ from this default, because the tests detect a key by its field having
    // changed.
    const T d = Trait::kDefault;
    if constexpr (std::is_same_v<T, bool>) {
        return !d;
    } else if constexpr (std::is_same_v<T, double>) {
        // A key bounded only by kMax would get a huge midpoint, so it takes a fixed step instead:
        // a default of 2 would give 3.5.
        if (Trait::kHigh == KeyTraits::kMax)
            return d + 1.5;
        // Halfway to the upper bound, or halfway to the lower one when the default already sits at
        // the top. With bounds 0 and 5, a default of 1 gives 3 and a default of 5 gives 2.5. Both
        // lie inside the bounds and differ from the default.
        return d < Trait::kHigh ? (d + Trait::kHigh) / 2 : (d + Trait::kLow) / 2;
    } else {
        // An unchecked key has kHigh 0, which isn't a bound. Used as one, a default of 0 would
        // fail the comparison below and wrap around to the largest value, so the limit of the type
        // takes its place.
        const unsigned long long high = Trait::kChecked ? Trait::kHigh : std::numeric_limits<T>::max();
        // One step up, or one down when the default is the upper bound: 99 for a default of 100
        // with a bound of 100.
        return static_cast<T>(d < high ? d + 1 : d - 1);
    }
}

// Takes a copy, so the caller's list keeps its order. Sorting both sides makes the comparison
// independent of the order in which DifferentFields reports, while a name that occurs twice on one
// side still fails.
std::vector<std::string> Sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// The helpers load through a file made from the text, so a test also covers the choice of the
// layout from the root element and not just the reading of one element.
class OlderOptions : public Quelm::Testing::QuelmInit {
protected:
    // Each call uses a fresh Template, so nothing carries over from one load to the next. An error
    // isn't caught here and fails the test that called it.
    Template Loaded(const std::string& xml)
    {
        Template t;
        t.Load(trees_.File(xml));
        return t;
    }
    // Expects the load to raise and returns the errors for the frame check. It also demands that
    // the template still has the kind v10_0 and no sets or sheets, even when the failure came
    // after a first valid element, as with a repeated "Options".
    Quelm::Errors Fails(const std::string& xml)
    {
        Template t;
        // The template lives outside the lambda so that its state can still be examined after the
        // error.
        const Quelm::Errors e = Raised([&] { t.Load(trees_.File(xml)); });
        EXPECT_EQ(t.GetKind(), Template::v10_0);
        EXPECT_TRUE(t.GetOptionSets().empty());
        EXPECT_TRUE(t.GetSpreadsheets().empty());
        return e;
    }
    Testing::Trees trees_;
};

// Writes the elements in the given order and keeps repeats, which a map would lose. Names and
// values aren't escaped, so a value with "<" or "&" would break the document.
std::string Keys(const std::vector<std::pair<std::string, std::string>>& keys)
{
    std::string out;
    for (const auto& [k, v] : keys)
        out += "<" + k + ">" + v + "</" + k + ">";
    return out;
}

// The baseline for 7.0 files. Their defaults aren't those of a fresh Options, so a comparison with
// Options() would also list fields that no key in the file has touched.
Options Defaults70()
{
    Options o;
    o.SetDefaults_7_0();
    return o;
}

// Frames are compared by the full function name, so these texts must match the ones the loaders
// raise with.
const char* const kCL = "Zorvane::Vexel::Options::Load_7_0_CL";
const char* const kServer = "Zorvane::Vexel::Options::Load_7_0_Server";
// Raised both by the check of the root element and by the 8.0 fix-ups, and therefore shared by
// several tests.
const char* const kOldLoad = "Zorvane::Vexel::Template::Load";

// Loads a command-line file with options and column lines, then checks the converted units, the
// codes and the page group that the lines turn into.
TEST_F(OlderOptions, CommandLine70)
{
    // The booleans are spelt as "1", "0", "true", "false" and "TRUE" on purpose of coverage: each
    // spelling belongs to a key whose field appears in the expected list, so a spelling that was
    // misread would drop its name. "Unknown" has to pass without an error.
    const std::string options = Keys({{"UseOCR", "3"},
                                      {"Margins", "0.25"},
                                      {"VectorGraphicsToRTF", "true"},
                                      {"bTrailMinusesExcel", "1"},
                                      {"SmartVectGr", "false"},
                                      {"bImagesToBkgrnd", "false"},
                                      {"bEuropNumbers", "TRUE"},
                                      {"bForceSpaces", "false"},
                                      {"bForceSpacesForNumbers", "true"},
                                      {"bEliminateRepeatedChars", "0"},
                                      {"bEliminateRepeatedForExcelOnly", "false"},
                                      {"bKeepSeparateUSD", "true"},
                                      {"DEFAULT_CONVERSION_FACTOR_DX", "60"},
                                      {"Column_Paragraph_Min_Width", "1000"},
                                      {"Excel_Fonts", "false"},
                                      {"Excel_Spacing", "false"},
                                      {"Excel_Single_Worksheet", "false"},
                                      {"bOCR_Zoning", "true"},
                                      {"bAnchorGraphicsToPar", "true"},
                                      {"bConvertImagePages", "true"},
                                      {"bDataAsTxt", "false"},
                                      {"bDefaultMargins", "false"},
                                      {"bDownsampleImages", "false"},
                                      {"iResolution", "20"},
                                      {"bHeader", "true"},
                                      {"bFooter", "true"},
                                      {"iHeader", "-5"},
                                      {"iFooter", "50"},
                                      {"iMaxHeadFootFontSz", "30"},
                                      {"bKeepHyphens", "true"},
                                      {"bKeepPDFfonts", "true"},
                                      {"bShowInvalidUnicodeChars", "true"},
                                      {"ForceSpaces", "false"},
                                      {"Unknown", "x"}});
    // Two blanks between 10 and 25 must not produce an empty entry. The types pair with the lines
    // by position: "D" becomes Auto, "@" becomes Text and "-" becomes Skipped.
    const std::string excel = Keys({{"aVLines", "0 10  25"},
                                    {"aVLineTypes", "D @ -"},
                                    {"YHLine1", "30"},
                                    {"iVLinesSplit", "1"},
                                    {"iKSpacesToCutTokens", "1"}});
    const Template t = Loaded("<Template><Options>" + options + "</Options><ExcelParams>" + excel +
                              "</ExcelParams></Template>");
    EXPECT_EQ(t.GetKind(), Template::v7_0_CL);
    ASSERT_EQ(t.GetOptionSets().size(), 1u);
    const Options& o = t.GetOptions(u"");
    // The comparison works in both directions: a key that isn't read leaves a gap and a key that
    // writes elsewhere adds a name. One key can fill several fields, as "Margins" does with the
    // four margins.
    EXPECT_EQ(Sorted(DifferentFields(o, Defaults70())),
              Sorted({"OCR.Mode", "LeftMargin", "RightMargin", "TopMargin", "BottomMargin", "LinesToRTF",
                      "TrailMinusesExcel", "SmartVectGr", "ImagesToBkgrnd", "EuropNumbers", "ForceSpaces",
                      "ForceSpacesForNumbers", "EliminateRepeatedChars", "EliminateRepeatedForExcelOnly",
                      "KeepSeparateUSD", "DefaultConversionFactorDX", "ColParMinWidth", "ExcelFonts", "ExcelSpacing",
                      "ExcelSingleWorksheet", "OCR.ExtractBitmaps", "AnchorGraphicsToPar", "ConvertImagePages",
                      "DataAsTxt", "PageMargins", "DownsampleImages", "ImageSPI", "AddHeader", "AddFooter",
                      "HeaderSize", "FooterSize", "MaxHeadFootFontSize", "KeepHyphens", "KeepOrigFontNames",
                      "ShowInvalidUnicodeChars"}));
    EXPECT_EQ(o.GetOCR().GetMode(), OCRMode::Disabled);
    // The file gives margins in inches and the record keeps points: 0.25 times 72 is 18.
    EXPECT_EQ(o.GetTopMargin(), 18.0);
    EXPECT_EQ(o.GetDefaultConversionFactorDX(), 60.0);
    // The old number is divided by 20, so 1000 arrives as 50.
    EXPECT_EQ(o.GetColParMinWidth(), 50.0);
    // "bDefaultMargins" is false, which selects the custom margins that "Margins" has set.
    EXPECT_EQ(o.GetPageMargins(), PageMarginsMode::UseCustom);
    // The old resolution is a factor on 92: 20 times 92 is 1840.
    EXPECT_EQ(o.GetImageSPI(), 1840u); // past the setter's 1200, as 7.0 stored it
    // A negative header size is taken over as it stands.
    EXPECT_EQ(o.GetHeaderSize(), -5.0);
    EXPECT_EQ(o.GetFooterSize(), 50.0);
    EXPECT_EQ(o.GetMaxHeadFootFontSize(), 30.0);
    EXPECT_TRUE(o.GetOCR().GetExtractBitmaps());

    ASSERT_EQ(t.GetSpreadsheets().size(), 1u);
    const Spreadsheet& sheet = *t.GetSpreadsheets()[0];
    ASSERT_EQ(sheet.GetPageGroups().size(), 1u);
    const PageGroup& g = *sheet.GetPageGroups()[0];
    // The old layout has no page ranges, so its lines go into one group that starts at page 1 and
    // ends at the largest 32-bit number, which covers any page.
    EXPECT_EQ(g.GetFirstPage(), 1u);
    EXPECT_EQ(g.GetLastPage(), 4294967295u);
    EXPECT_TRUE(g.GetPageRangeProps().GetUseHeader());
    EXPECT_EQ(g.GetPageRangeProps().GetHeaderPos(), 30.0);
    EXPECT_EQ(g.GetPageRangeProps().GetSplitMode(), SplitMode::Never); // moved by the fix-up
    ASSERT_EQ(g.GetSections().size(), 1u);
    const TableStructure& ts = *g.GetSections()[0]->GetTableStructure();
    // "iVLinesSplit" 1 and "iKSpacesToCutTokens" 1 together give this mode. It is read into the
    // page range properties first and then moved into the table structure, so the group shows
    // Never and the structure holds the mode.
    EXPECT_EQ(ts.GetSplitMode(), SplitMode::IfMoreThan1Space);
    ASSERT_EQ(ts.GetVertLines().size(), 3u);
    // The positions keep the order and the values of "aVLines"; a shift by one between lines and
    // types would show in one of the three rounds.
    const double xs[] = {0, 10, 25};
    const ColumnType types[] = {ColumnType::Auto, ColumnType::Text, ColumnType::Skipped};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ts.GetVertLines()[i].GetX1(), xs[i]);
        EXPECT_EQ(ts.GetVertLines()[i].GetType(), types[i]);
    }
    EXPECT_EQ(g.GetSections()[0]->GetRect().Y1, -1.0);

    // No keys at all: the 7.0 defaults; a key twice: the last one.
    EXPECT_TRUE(DifferentFields(Loaded("<Template><Options/></Template>").GetOptions(u""), Defaults70()).empty());
    // The second value wins: 3 times 92 is 276, where the first would have given 184.
    EXPECT_EQ(Loaded("<Template><Options><iResolution>2</iResolution><iResolution>3</iResolution></Options></Template>")
                  .GetOptions(u"")
                  .GetImageSPI(),
              276u);
}

// The server layout shares key names with the command-line one but reads fewer of them, and takes
// options and lines from the same "Parameters" element.
TEST_F(OlderOptions, Server70)
{
    // The line keys stand among the options here, while the command-line file keeps them apart in
    // "ExcelParams". The keys after the inner comment carry valid values that differ from the
    // defaults, so reading one by mistake would change the record and not just raise an error.
    const std::string keys = Keys({{"UseOCR", "2"},
                                   {"Margins", "1"},
                                   {"VectorGraphicsToRTF", "true"},
                                   {"bTrailMinusesExcel", "true"},
                                   {"bImagesToBkgrnd", "false"},
                                   {"bEuropNumbers", "true"},
                                   {"bForceSpaces", "false"},
                                   {"bForceSpacesForNumbers", "true"},
                                   {"bEliminateRepeatedChars", "false"},
                                   {"bKeepSeparateUSD", "true"},
                                   {"DEFAULT_CONVERSION_FACTOR_DX", "30"},
                                   {"Column_Paragraph_Min_Width", "0"},
                                   {"Excel_Fonts", "false"},
                                   {"Excel_Spacing", "false"},
                                   {"Excel_Single_Worksheet", "false"},
                                   // Command-line keys, passed over here.
                                   {"SmartVectGr", "false"},
                                   {"iResolution", "5"},
                                   {"bHeader", "true"},
                                   {"bOCR_Zoning", "true"},
                                   {"bDefaultMargins", "false"},
                                   {"bKeepPDFfonts", "true"},
                                   {"aVLines", "0 50"},
                                   {"YHLine2", "700"},
                                   {"XShiftEvenPages", "9"},
                                   {"iVLinesSplit", "2"}});
    const Template t = Loaded("<Vantoria><Parameters>" + keys + "</Parameters></Vantoria>");
    EXPECT_EQ(t.GetKind(), Template::v7_0_Server);
    const Options& o = t.GetOptions(u"");
    // None of the command-line keys may add a name: SmartVectGr, ImageSPI, AddHeader,
    // OCR.ExtractBitmaps, PageMargins and KeepOrigFontNames have to be absent from the list.
    EXPECT_EQ(Sorted(DifferentFields(o, Defaults70())),
              Sorted({"OCR.Mode", "LeftMargin", "RightMargin", "TopMargin", "BottomMargin", "LinesToRTF",
                      "TrailMinusesExcel", "ImagesToBkgrnd", "EuropNumbers", "ForceSpaces", "ForceSpacesForNumbers",
                      "EliminateRepeatedChars", "KeepSeparateUSD", "DefaultConversionFactorDX", "ColParMinWidth",
                      "ExcelFonts", "ExcelSpacing", "ExcelSingleWorksheet"}));
    EXPECT_EQ(o.GetOCR().GetMode(), OCRMode::Enabled);
    // One inch is 72 points.
    EXPECT_EQ(o.GetBottomMargin(), 72.0);
    // The default of 7.0. Had "iResolution" 5 been read, 5 times 92 would have given 460.
    EXPECT_EQ(o.GetImageSPI(), 92u);
    const PageGroup& g = *t.GetSpreadsheets().at(0)->GetPageGroups().at(0);
    // "YHLine2" alone switches the footer on and gives its position, just as "YHLine1" does for
    // the header in the command-line test.
    EXPECT_TRUE(g.GetPageRangeProps().GetUseFooter());
    EXPECT_EQ(g.GetPageRangeProps().GetFooterPos(), 700.0);
    // "XShiftEvenPages" is 9 in the file but isn't read from this layout.
    EXPECT_EQ(g.GetPageRangeProps().GetEvenPagesShift(), 0.0);
    EXPECT_EQ(g.GetPageRangeProps().GetSplitMode(), SplitMode::Never);
    EXPECT_EQ(g.GetSections().size(), 1u);

    // Without "Parameters": nothing; without lines: the options and no page
    // group (all lines skipped: a group without section).
    const Template none = Loaded("<Vantoria/>");
    EXPECT_EQ(none.GetKind(), Template::v7_0_Server);
    EXPECT_TRUE(none.GetOptionSets().empty());
    EXPECT_TRUE(none.GetSpreadsheets().empty());
    // An options key is enough to create both the option set and a spreadsheet; the sheet just has
    // no page group, because there are no lines to build one from.
    const Template optionsOnly = Loaded("<Vantoria><Parameters><UseOCR>3</UseOCR></Parameters></Vantoria>");
    EXPECT_EQ(optionsOnly.GetOptions(u"").GetOCR().GetMode(), OCRMode::Disabled);
    EXPECT_TRUE(optionsOnly.GetSpreadsheets().at(0)->GetPageGroups().empty());
    // Types without lines raise no error. The count of types is held against the count of lines
    // only where lines exist, as the failing files show.
    const Template cl = Loaded("<Template><ExcelParams><aVLineTypes>D</aVLineTypes></ExcelParams></Template>");
    EXPECT_TRUE(cl.GetSpreadsheets().at(0)->GetPageGroups().empty());
    const Template skipped =
        Loaded("<Template><ExcelParams><aVLines>0 5</aVLines><aVLineTypes>- -</aVLineTypes></ExcelParams></Template>");
    EXPECT_TRUE(skipped.GetSpreadsheets().at(0)->GetPageGroups().at(0)->GetSections().empty());
}

// Runs broken 7.0 files of both layouts and checks the exact frames, then covers the root check
// and a few values at the edge of what is accepted.
TEST_F(OlderOptions, FailingFiles70)
{
    // The three helpers put the keys where each layout expects them, so a case can show just the
    // key that matters.
    const auto cl = [](const std::string& keys) { return "<Template><Options>" + keys + "</Options></Template>"; };
    const auto excel = [](const std::string& keys) {
        return "<Template><ExcelParams>" + keys + "</ExcelParams></Template>";
    };
    const auto server = [](const std::string& keys) {
        return "<Vantoria><Parameters>" + keys + "</Parameters></Vantoria>";
    };
    // Errors of an option key get this frame of the loader on top of the first one, even when the
    // loader raised the first one itself. That is why some cases list the same function twice.
    const Frame clFrame{"Vexel::wrongFormat", kCL};
    const Frame serverFrame{"Vexel::wrongFormat", kServer};
    const char* const kTS = "Zorvane::Vexel::TableStructure::Load_7_0_CL";
    const char* const kPRP = "Zorvane::Vexel::PageRangeProps::Load_7_0_CL";
    // The third item of a frame is the expected data text. "UseOCR" 04 is reported as 4, so the
    // data is printed from the parsed number. The command-line loader tests the conversion factor
    // itself and reports wrongFormat, while the server loader reports outOfRange. For
    // "iResolution", 46684428 times 92 is 4294967376, beyond the 32-bit maximum 4294967295; one
    // less gives 4294967284 and fits. In the pair -0.5 and -1 the error names -1, so -0.5 has
    // passed, cut to 0.
    const struct {
        std::string xml;
        std::vector<Frame> frames;
    } cases[] = {
        {cl("<UseOCR>04</UseOCR>"), {{"Vexel::wrongFormat", kCL, u"4"}, clFrame}},
        {cl("<UseOCR>0</UseOCR>"), {{"Vexel::wrongFormat", kCL, u"0"}, clFrame}},
        {server("<UseOCR>4</UseOCR>"), {{"Vexel::wrongFormat", kServer, u"4"}, serverFrame}},
        {cl("<Margins>1.01</Margins>"), {{"Vexel::wrongFormat", kCL}, clFrame}},
        {cl("<Margins>-0.1</Margins>"), {{"Vexel::wrongFormat", kCL}, clFrame}},
        {cl("<Margins>nan</Margins>"), {{"Vexel::wrongFormat", kCL}, clFrame}},
        {cl("<DEFAULT_CONVERSION_FACTOR_DX>20</DEFAULT_CONVERSION_FACTOR_DX>"), {{"Vexel::wrongFormat", kCL}, clFrame}},
        {cl("<DEFAULT_CONVERSION_FACTOR_DX>126</DEFAULT_CONVERSION_FACTOR_DX>"), {{"Vexel::wrongFormat", kCL}, clFrame}},
        {server("<DEFAULT_CONVERSION_FACTOR_DX>20</DEFAULT_CONVERSION_FACTOR_DX>"),
         {{"Vexel::outOfRange", kServer}, serverFrame}},
        {server("<DEFAULT_CONVERSION_FACTOR_DX>-5</DEFAULT_CONVERSION_FACTOR_DX>"),
         {{"Vexel::outOfRange", kServer}, serverFrame}},
        {cl("<iResolution>0</iResolution>"), {{"Vexel::outOfRange", kCL}, clFrame}},
        {cl("<iResolution>-1</iResolution>"), {{"Vexel::outOfRange", kCL}, clFrame}},
        {cl("<iResolution>46684428</iResolution>"), {{"Vexel::outOfRange", kCL}, clFrame}},
        {cl("<bForceSpaces>yes</bForceSpaces>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::StrToProp", u"yes"}, clFrame}},
        {cl("<iHeader>1.5</iHeader>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::StrToProp", u"1.5"}, clFrame}},
        {cl("<iHeader></iHeader>"), {{"Quelm::wrongParam", "Zorvane::Quelm::Str2Int"}, clFrame}},
        {"<Template><Options/><Options/></Template>",
         {{"Vexel::operationNotAvailable", "Zorvane::Vexel::Property::GetSub", u"Options"}}},
        {excel("<aVLines>   </aVLines>"), {{"Vexel::wrongFormat", kTS}}},
        {excel("<aVLines>0 10 10</aVLines>"), {{"Vexel::wrongFormat", kTS, u"10"}}},
        {excel("<aVLines>0 a</aVLines>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::StrToArr"}}},
        {excel("<aVLines>0\t5</aVLines>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::StrToArr"}}},
        {excel("<aVLines>5 10</aVLines>"), {{"Vexel::wrongFormat", kTS}}},
        {excel("<aVLines>-5 0</aVLines>"), {{"Vexel::outOfRange", "Zorvane::Vexel::VertLine::SetX1"}}},
        {excel("<aVLines>0 5</aVLines><aVLines>0</aVLines>"),
         {{"Vexel::operationNotAvailable", "Zorvane::Vexel::Property::GetSub", u"aVLines"}}},
        {excel("<aVLines>0 5 9</aVLines><aVLineTypes>D @</aVLineTypes>"), {{"Vexel::wrongFormat", kTS, u"2"}}},
        {excel("<aVLines>0</aVLines><iVLinesSplit>3</iVLinesSplit>"),
         {{"Vexel::inconsistency", kPRP, u"3"}, {"Vexel::wrongFormat", kPRP}}},
        {excel("<aVLines>0</aVLines><iVLinesSplit>-0.5</iVLinesSplit><iVLinesSplit>-1</iVLinesSplit>"),
         {{"Vexel::inconsistency", kPRP, u"-1"}, {"Vexel::wrongFormat", kPRP}}},
        {excel("<aVLines>0</aVLines><iVLinesSplit>1e10</iVLinesSplit>"),
         {{"Vexel::inconsistency", kPRP, u"10000000000"}, {"Vexel::wrongFormat", kPRP}}},
        {excel("<aVLines>0</aVLines><iVLinesSplit>nan</iVLinesSplit>"),
         {{"Vexel::inconsistency", kPRP, ToWString(std::numeric_limits<double>::quiet_NaN())},
          {"Vexel::wrongFormat", kPRP}}},
        {excel("<aVLines>0</aVLines><iVLinesSplit>1</iVLinesSplit><iKSpacesToCutTokens>3</iKSpacesToCutTokens>"),
         {{"Vexel::inconsistency", kPRP, u"3"}, {"Vexel::wrongFormat", kPRP}}},
        {excel("<aVLines>0</aVLines><YHLine1>x</YHLine1>"),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::StrToProp", u"x"}, {"Vexel::wrongFormat", kPRP}}},
        {server("<aVLines>0</aVLines><YHLine2>x</YHLine2>"),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::StrToProp", u"x"},
          {"Vexel::wrongFormat", "Zorvane::Vexel::PageRangeProps::Load_7_0_Server"}}},
    };
    for (const auto& c : cases) {
        // Prints the document of the failing case, since all cases share the same assertion line.
        SCOPED_TRACE(c.xml);
        EXPECT_TRUE(HasFrames(Fails(c.xml), c.frames));
    }
    // The tree form checks the root of each 7.0 layout.
    Property root;
    // A file can't bring about this mismatch, because there the kind is chosen from the root. Here
    // the caller names the kind, so the loader has to check the name itself and reports the one it
    // found.
    root.Name = u"Vantoria";
    Template t;
    EXPECT_TRUE(
        HasFrames(Raised([&] { t.Load(root, Template::v7_0_CL); }), {{"Vexel::wrongFormat", kOldLoad, u"Vantoria"}}));
    // Same root object with the name of the other layout, so the second loader is tested with a
    // name that would suit the first.
    root.Name = u"Template";
    EXPECT_TRUE(HasFrames(Raised([&] { t.Load(root, Template::v7_0_Server); }),
                          {{"Vexel::wrongFormat", kOldLoad, u"Template"}}));
    // Allowed stores: "iVLinesSplit" 1.9 is 1, an unused "iKSpacesToCutTokens".
    const Template split = Loaded(excel("<aVLines>0</aVLines><iVLinesSplit>1.9</iVLinesSplit>"
                                        "<iKSpacesToCutTokens>0</iKSpacesToCutTokens>"));
    // 1.9 is cut to 1 and accepted. Together with "iKSpacesToCutTokens" 0 it means a split between
    // words; with 1 in that key it was IfMoreThan1Space.
    EXPECT_EQ(split.GetSpreadsheets()[0]->GetPageGroups()[0]->GetSections()[0]->GetTableStructure()->GetSplitMode(),
              SplitMode::BetweenWords);
    // With the second key absent, "iVLinesSplit" 1 doesn't select a split at all.
    const Template alone = Loaded(excel("<aVLines>0</aVLines><iVLinesSplit>1</iVLinesSplit>"));
    EXPECT_EQ(alone.GetSpreadsheets()[0]->GetPageGroups()[0]->GetSections()[0]->GetTableStructure()->GetSplitMode(),
              SplitMode::Never);
    // The largest resolution whose product still fits.
    EXPECT_EQ(Loaded(cl("<iResolution>46684427</iResolution>")).GetOptions(u"").GetImageSPI(), 4294967284u);
}

// An 8.0 set: every key at a value other than its default.
std::string Options80(std::vector<std::pair<std::string, std::string>>* sharedValues = nullptr)
{
    // Besides the document text, the caller may receive the shared keys and their texts through
    // sharedValues. Version80 uses them to build its list of expected names; a null pointer skips
    // the recording.
    std::string body;
// Writes one element per shared key. The same OtherValue call later supplies the expected value,
// so input and expectation can't drift apart when a default in the key table changes.
#define X(K) \
    { \
        const auto v = OtherValue<KeyTraits::K>(); \
        body += "<" #K ">" + OldText(v) + "</" #K ">"; \
        if (sharedValues) \
            sharedValues->push_back({#K, OldText(v)}); \
    }
    // The expansion covers only keys with the same name and meaning in both layouts; those that
    // were renamed, rescaled or dropped follow below as plain text.
    SHARED_8_0(X)
#undef X
    body += Keys({{"ForceSpacesForOCR", "false"},
                  {"InvalidUnicodeCharsFromOCR", "true"},
                  {"UnrecgnCharsAsImage", "false"},
                  {"MinVertShift", "7"},
                  {"NumOfPagesToUseDiskBuf", "5"},
                  {"NumOfPagesToCleanTokVHLines", "3"},
                  {"SortGlyphsInRowsAfterOCR", "false"},
                  {"ProcessHyperLinks", "false"},
                  {"UseFilledRect", "true"},
                  {"UseAutoRotation", "false"},
                  {"OCRMode", "2"},
                  {"OCRInputSPI", "600"},
                  {"FormConversionMethod1", "1"},
                  {"FormConversionMethod2", "2"},
                  {"PageMargins", "3"},
                  {"UseHorLine1", "false"},
                  {"Show1stHeader", "false"},
                  {"UseHorLine2", "false"},
                  {"ShowLastFooter", "true"},
                  {"MinFontSizeForOCR", "2.5"},
                  {"BackgroundImageSPI", "300"},
                  {"ImageQuality", "70"},
                  {"OCRZoning", "true"},
                  {"LineFeeds", "2"},
                  {"ACADScale", "2.5"},
                  {"CalcVertLinesForOCR", "false"},
                  {"UnicodeExpandLigatures", "0"},
                  {"Conv2TextFileEncoding", "5"},
                  {"Conv2TextNewLineFormat", "3"},
                  {"NoWordAuto", "true"}});
    // In this layout the values sit in a "PageRangeProps" element inside the default range; in the
    // 9.0 layout they stand directly in it. Neither range shows up among the differences that
    // Version80 expects.
    body += "<DefPageRangePropForDocument><PageRangeProps><HeaderPos>30</HeaderPos></PageRangeProps>"
            "</DefPageRangePropForDocument><DefPageRangePropForPage><PageRangeProps><ShiftEvenPages>-5</ShiftEvenPages>"
            "</PageRangeProps></DefPageRangePropForPage>";
    // Names of the current layout only: passed over.
    body += "<Name>n</Name><OCR><Mode>enabled</Mode></OCR><AutoCADColored>true</AutoCADColored>";
    // Returned without the root, so that the caller chooses the version attribute around it.
    return "<Options>" + body + "</Options>";
}

// Checks the carry-over of a full 8.0 set: which fields change, which values they get, and which
// old keys leave no trace.
TEST_F(OlderOptions, Version80)
{
    std::vector<std::pair<std::string, std::string>> shared;
    const std::string options = Options80(&shared);
    // Guards the hand-written list: a key dropped from it would otherwise vanish from input and
    // expectation alike and go unnoticed.
    ASSERT_EQ(shared.size(), 107u);
    const Template t = Loaded("<Vexel Version=\"8.0\">" + options + "</Vexel>");
    EXPECT_EQ(t.GetKind(), Template::v8_0);
    const Options& o = t.GetOptions(u"");
    // The current names of the keys that aren't shared. Old keys without a place in the current
    // record, such as "ACADScale", "NoWordAuto" or "NumOfPagesToUseDiskBuf", are set in the file
    // and absent here, so an unexpected effect of theirs would fail the comparison.
    std::vector<std::string> expected = {"OCR.ForceSpaces", "OCR.ExtractInvalidChars", "MinVertShift",
                                         "OCR.SortGlyphsInRows", "ProcessAnnots", "UseFilledRectBorders",
                                         "PageAutoRotationThreshold", "OCR.Mode", "OCR.InputSPI",
                                         "FormConversionMethod1", "FormConversionMethod2", "PageMargins",
                                         "OCR.MinFontSize", "ImageSPI", "ImageJPEGQuality", "OCR.ExtractBitmaps",
                                         "LineFeeds", "OCR.CalcVLs", "UnicodeExpandLigatures",
                                         "Conv2TextFileEncoding", "Conv2TextNewLineFormat"};
    for (const auto& [k, v] : shared)
        expected.push_back(k);
    // A fresh record serves as the baseline because the 8.0 defaults arrive equal to the current
    // ones, with MinVertShift as the one exception; the file sets that key anyway.
    EXPECT_EQ(Sorted(DifferentFields(o, Options())), Sorted(expected));
// The list above proves only that a field changed; this pass checks the value too. The macro had
// to be defined anew, as the previous X wrote elements. The key name is printed on failure, since
// all these checks share one source line.
#define X(K) EXPECT_EQ(o.Get##K(), OtherValue<KeyTraits::K>()) << #K;
    SHARED_8_0(X)
#undef X
    EXPECT_FALSE(o.GetOCR().GetForceSpaces());
    EXPECT_TRUE(o.GetOCR().GetExtractInvalidChars());
    // The 8.0 number is halved: 7 becomes 3.5.
    EXPECT_EQ(o.GetMinVertShift(), 3.5);
    EXPECT_FALSE(o.GetOCR().GetSortGlyphsInRows());
    EXPECT_FALSE(o.GetProcessAnnots());
    // One old key, "UseFilledRect", ends up in two fields. Only the borders appear among the
    // differences; UseFilledRects is true by default already.
    EXPECT_TRUE(o.GetUseFilledRectBorders());
    EXPECT_TRUE(o.GetUseFilledRects());
    // The old switch has no field of its own any more. Switched off, it becomes a threshold of 0.
    EXPECT_EQ(o.GetPageAutoRotationThreshold(), 0.0);
    EXPECT_EQ(o.GetOCR().GetMode(), OCRMode::Enabled);
    // An 8.0 "OCRMode" sets the OCR mode alone and leaves R2V at its default. The 9.0 key of the
    // same name sets both.
    EXPECT_EQ(o.GetR2V().GetMode(), R2VMode::Auto);
    EXPECT_EQ(o.GetOCR().GetInputSPI(), 600u);
    // The codes start at 1: here 1 is Ignore, and 2 in the next line is AsControl.
    EXPECT_EQ(o.GetFormConversionMethod1(), FormConversionMethod::Ignore);
    EXPECT_EQ(o.GetFormConversionMethod2(), FormConversionMethod::AsControl);
    EXPECT_EQ(o.GetPageMargins(), PageMarginsMode::UseCustom);
    EXPECT_EQ(o.GetOCR().GetMinFontSize(), 2.5);
    // Comes from "BackgroundImageSPI", and the quality in the next line from "ImageQuality"; both
    // keys got new names.
    EXPECT_EQ(o.GetImageSPI(), 300u);
    EXPECT_EQ(o.GetImageJPEGQuality(), 70);
    EXPECT_TRUE(o.GetOCR().GetExtractBitmaps());
    EXPECT_EQ(o.GetLineFeeds(), LineFeedsMode::Weak);
    EXPECT_FALSE(o.GetOCR().GetCalcVLs());
    EXPECT_FALSE(o.GetUnicodeExpandLigatures());
    EXPECT_EQ(o.GetConv2TextFileEncoding(), TextFileEncoding::UTF16BE);
    EXPECT_EQ(o.GetConv2TextNewLineFormat(), TextNewLineFormat::CRLF);
    // The file says "ACADScale" 2.5. That number must not leak into the similar Scale, which stays
    // 1.
    EXPECT_EQ(o.GetScale(), 1.0);
    // "Name" isn't a key of this layout, so the "n" in the file is ignored and the set counts as
    // unnamed.
    EXPECT_EQ(o.GetName(), u"");
    EXPECT_FALSE(o.GetAutoCADColored());

    // No keys: the defaults, with the 8.0 MinVertShift 4 halved.
    Options empty;
    // Calls the option loader directly, without a version or a template around the element.
    empty.Load_8_0(trees_.Tree("<Options/>"));
    EXPECT_EQ(DifferentFields(empty, Options()), std::vector<std::string>{"MinVertShift"});
    EXPECT_EQ(empty.GetMinVertShift(), 2.0);
    // In 8.0 this key is a number, and whatever isn't zero counts as on. 0.25 must not be cut to 0
    // first, and NaN is on because it compares unequal to zero.
    for (const auto& [text, on] : std::vector<std::pair<std::string, bool>>{{"0.25", true}, {"-2", true}, {"nan", true}}) {
        Options l;
        l.Load_8_0(trees_.Tree("<Options><UnicodeExpandLigatures>" + text + "</UnicodeExpandLigatures></Options>"));
        EXPECT_EQ(l.GetUnicodeExpandLigatures(), on) << text;
    }
    // A refused value leaves the record as it was.
    Options before;
    // A value other than the default, so that a record reset to its defaults by the failed load
    // would be told apart from one left untouched.
    before.SetImageSPI(333);
    Options kept = before;
    // 74 is below what the 8.0 set accepts for this key, although the 9.0 set takes any number
    // from 1 on.
    Raised([&] { kept.Load_8_0(trees_.Tree("<Options><OCRInputSPI>74</OCRInputSPI></Options>")); });
    EXPECT_EQ(kept, before);
}

// Runs broken 8.0 files, then the version check and a setter that the reader shields from bad
// codes.
TEST_F(OlderOptions, FailingSets80)
{
    const char* const k8 = "Zorvane::Vexel::G8::Options::Load";
    // The closing frame of an error in one element. The case with two "Options" elements lacks it,
    // since that error comes from looking up the child, before the set is read.
    const Frame frame{"Vexel::wrongFormat", k8};
    const auto v8 = [](const std::string& body) { return "<Vexel Version=\"8.0\"><Options>" + body + "</Options></Vexel>"; };
    // A code that isn't a number is a wrongFormat, while a number outside the range is an
    // inconsistency; both come from the text conversion, so the setter is never reached. Ranges of
    // plain numbers are tested by the setters, and the frame names the 8.0 class even for a key
    // like "DX1Basic" that takes its bounds from the current table. An element that should be a
    // leaf is refused under the loader's own name.
    const struct {
        std::string xml;
        std::vector<Frame> frames;
    } cases[] = {
        {v8("<OCRMode>enabled</OCRMode>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::StrToProp", u"enabled"}, frame}},
        {v8("<OCRMode>0</OCRMode>"), {{"Vexel::inconsistency", "Zorvane::Vexel::StrToProp", u"0"}, frame}},
        {v8("<OCRMode>4</OCRMode>"), {{"Vexel::inconsistency", "Zorvane::Vexel::StrToProp", u"4"}, frame}},
        {v8("<Conv2TextFileEncoding>6</Conv2TextFileEncoding>"),
         {{"Vexel::inconsistency", "Zorvane::Vexel::StrToProp", u"6"}, frame}},
        {v8("<OCRInputSPI>74</OCRInputSPI>"), {{"Vexel::outOfRange", "Zorvane::Vexel::G8::Options::SetOCRInputSPI"}, frame}},
        {v8("<NumOfPagesToUseDiskBuf>0</NumOfPagesToUseDiskBuf>"),
         {{"Vexel::outOfRange", "Zorvane::Vexel::G8::Options::SetNumOfPagesToUseDiskBuf"}, frame}},
        {v8("<ACADScale>0</ACADScale>"), {{"Vexel::outOfRange", "Zorvane::Vexel::G8::Options::SetACADScale"}, frame}},
        {v8("<MinVertShift>nan</MinVertShift>"),
         {{"Vexel::outOfRange", "Zorvane::Vexel::G8::Options::SetMinVertShift"}, frame}},
        {v8("<DX1Basic>nan</DX1Basic>"), {{"Vexel::outOfRange", "Zorvane::Vexel::G8::Options::SetDX1Basic"}, frame}},
        {v8("<ImageQuality>0</ImageQuality>"),
         {{"Vexel::outOfRange", "Zorvane::Vexel::G8::Options::SetImageQuality"}, frame}},
        {v8("<DX1Basic><a/></DX1Basic>"), {{"Vexel::wrongFormat", k8, u"DX1Basic"}, frame}},
        {v8("<DefPageRangePropForPage><PageRangeProps><ShiftEvenPages>201</ShiftEvenPages></PageRangeProps>"
            "</DefPageRangePropForPage>"),
         {{"Vexel::outOfRange", "Zorvane::Vexel::G8::PageRangePropsBase::Load", u"201"}, frame}},
        {v8("<DefPageRangePropForPage><PageRangeProps/><PageRangeProps/></DefPageRangePropForPage>"),
         {{"Vexel::operationNotAvailable", "Zorvane::Vexel::Property::GetSub", u"PageRangeProps"}, frame}},
        {"<Vexel Version=\"8.0\"><Options/><Options/></Vexel>",
         {{"Vexel::operationNotAvailable", "Zorvane::Vexel::Property::GetSub", u"Options"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_TRUE(HasFrames(Fails(c.xml), c.frames));
    }
    Property root;
    root.Name = u"Vexel";
    Template t;
    // Without a version attribute there is no text to report, so this frame expects no data. The
    // case after it does have one and expects it back.
    EXPECT_TRUE(HasFrames(Raised([&] { t.Load(root, Template::v8_0); }), {{"Vexel::wrongFormat", kOldLoad}}));
    root.Attributes.push_back({u"Version", u"9.0"});
    // The caller asks for 8.0 and the root says 9.0: the attribute decides, even though 9.0 is a
    // version that can be loaded.
    EXPECT_TRUE(HasFrames(Raised([&] { t.Load(root, Template::v8_0); }), {{"Vexel::wrongFormat", kOldLoad, u"9.0"}}));
    // The carrying over refuses numbers no 8.0 file can hold.
    G8::Options g8;
    // A file with code 4 fails earlier, in the conversion, so this test of the setter has to call
    // it directly.
    EXPECT_TRUE(HasFrames(Raised([&] { g8.SetOCRMode(4); }), {{"Vexel::outOfRange", "Zorvane::Vexel::G8::Options::SetOCRMode"}}));
    // The refused code left the default in place.
    EXPECT_EQ(g8.GetOCRMode(), 1);
}

// A 9.0 set: all 151 elements other than their defaults (the name aside
// when it goes through a file, where a named set is refused).
std::string Options90(bool named)
{
    // With named set the text suits only a direct load of the option set, because the template
    // refuses a set with a name.
    std::string body = named ? "<Name>N9</Name>" : "";
// As in Options80, but nothing is recorded: the test takes the key names from the list itself.
#define X(K) body += "<" #K ">" + OldText(OtherValue<KeyTraits::K>()) + "</" #K ">";
    SHARED_9_0(X)
#undef X
    body += Keys({{"ResDirNamePostfix", "_out"},
                  {"MultOutputFileNameDelim", ""},
                  {"DSVDelimiter", ";"},
                  {"ForceSpacesForOCR", "false"},
                  {"InvalidUnicodeCharsFromOCR", "true"},
                  {"SortGlyphsInRowsAfterOCR", "false"},
                  {"ProcessHyperLinks", "false"},
                  {"OCRMode", "3"},
                  {"OCRInputSPI", "600"},
                  {"OCRSourceImageMaxSize", "400"},
                  {"OCRAllowReduceSPI", "true"},
                  {"FormConversionMethod1", "2"},
                  {"FormConversionMethod2", "3"},
                  {"PageMargins", "2"},
                  {"MinFontSizeForOCR", "3"},
                  {"ImageSizeMainParam", "2"},
                  {"OCRZoning", "true"},
                  {"LineFeeds", "3"},
                  {"CalcVertLinesForOCR", "false"},
                  {"Conv2TextFileEncoding", "4"},
                  {"Conv2TextNewLineFormat", "2"},
                  {"DateFormat", "2"},
                  {"OutputColorModelSpace", "1"},
                  {"ResImageFormat", "3"},
                  {"GlyphMetricsSource4TokenInfo", "2"},
                  // Current names only: passed over.
                  {"ProcessAnnots", "true"},
                  {"DornIgnoreCharMapErrors", "false"},
                  {"OCRBrighteningFactor", "7"}});
    // The inner "OCR" element holds a mode that no reader would accept. It passes because an
    // unknown name is skipped together with its children.
    body += "<DefPageRangePropForRange><HeaderPos>30</HeaderPos></DefPageRangePropForRange>"
            "<DefPageRangePropForPage><SplitMode>5</SplitMode></DefPageRangePropForPage><OCR><Mode>x</Mode></OCR>";
    return "<Options>" + body + "</Options>";
}

// Checks a full 9.0 set twice, first converted directly with its name and then through a file,
// followed by files that lack the set, the sheet or both.
TEST_F(OlderOptions, Version90)
{
    // Four old keys appear twice, under OCR and under R2V: the mode, the input resolution, the
    // size limit and the permission to reduce the resolution. The 9.0 set had one value for both,
    // and the conversion copies it to each.
    const std::vector<std::string> changed = {
        "OCR.ForceSpaces", "OCR.ExtractInvalidChars", "OCR.SortGlyphsInRows", "ProcessAnnots", "OCR.Mode", "R2V.Mode",
        "OCR.InputSPI", "R2V.InputSPI", "OCR.SourceBitmapMaxSize", "R2V.SourceBitmapMaxSize",
        "OCR.AllowReducingInputSPI", "R2V.AllowReducingInputSPI", "FormConversionMethod1", "FormConversionMethod2",
        "PageMargins", "OCR.MinFontSize", "ImageSizeMainParam", "OCR.ExtractBitmaps", "LineFeeds", "OCR.CalcVLs",
        "Conv2TextFileEncoding", "Conv2TextNewLineFormat", "DateFormat", "OutputColorModelSpace", "ResImageFormat",
        "GlyphMetricsSource4TokenInfo", "ResDirNamePostfix", "MultOutputFileNameDelim", "DSVDelimiter"};
    std::vector<std::string> expected = changed;
// Only the names are needed here; the values are compared further down.
#define X(K) expected.push_back(#K);
    SHARED_9_0(X)
#undef X
    ASSERT_EQ(expected.size(), changed.size() + 123);
    // The direct way is the one that can show the name being carried over.
    G9::Options g9;
    g9.Load(trees_.Tree(Options90(true)));
    const Options direct(g9);
    std::vector<std::string> named = expected;
    // Added to a copy, because the load through the file below must yield the same fields without
    // the name.
    named.push_back("Name");
    EXPECT_EQ(Sorted(DifferentFields(direct, Options())), Sorted(named));
    EXPECT_EQ(direct.GetName(), u"N9");

    // "Matcher" and "Scripts" are ignored as unknown children. "DocMatcher" in the same place
    // would be refused.
    const Template t = Loaded("<Vexel Version=\"9.0\">" + Options90(false) + "<Matcher/><Scripts/></Vexel>");
    EXPECT_EQ(t.GetKind(), Template::v9_0);
    const Options& o = t.GetOptions(u"");
    EXPECT_EQ(Sorted(DifferentFields(o, Options())), Sorted(expected));
// Repeats the check of the shared values for the way through the file, where the text has been
// parsed from a whole document.
#define X(K) EXPECT_EQ(o.Get##K(), OtherValue<KeyTraits::K>()) << #K;
    SHARED_9_0(X)
#undef X
    EXPECT_EQ(o.GetOCR().GetMode(), OCRMode::Disabled);
    // "OCRMode" 3 switches off R2V as well.
    EXPECT_EQ(o.GetR2V().GetMode(), R2VMode::Disabled);
    EXPECT_EQ(o.GetR2V().GetInputSPI(), 600u);
    EXPECT_EQ(o.GetR2V().GetSourceBitmapMaxSize(), 400u);
    EXPECT_TRUE(o.GetR2V().GetAllowReducingInputSPI());
    // Codes count from 1 in the order of the file format: 2 is the second of the two date formats.
    EXPECT_EQ(o.GetDateFormat(), DateFormat::British);
    // Code 1, away from the default of 3, so the mapping is tested at the lower end of its range.
    EXPECT_EQ(o.GetOutputColorModelSpace(), ColorModelSpace::GsGamma_1_8);
    EXPECT_EQ(o.GetGlyphMetricsSource4TokenInfo(), GlyphMetricsSource::FontAccurateOnly);
    // An empty delimiter is valid and replaces the default. An empty "ResDirNamePostfix" is
    // refused, as the failing sets show.
    EXPECT_EQ(o.GetMultOutputFileNameDelim(), u"");
    // The file says 7 here and false for the Dorn switch below. Neither key is read in this
    // layout, so both fields hold the fixed values.
    EXPECT_EQ(o.GetOCR().GetBrighteningFactor(), 50);
    EXPECT_TRUE(o.GetDornIgnoreCharMapErrors());
    // All defaults: a fresh current record.
    EXPECT_TRUE(DifferentFields(Loaded("<Vexel Version=\"9.0\"><Options/></Vexel>").GetOptions(u""), Options()).empty());
    // An empty "Name" element counts as no name and is accepted. A file without "Options" yields
    // no option set, not one filled with defaults.
    const Template sheetOnly = Loaded("<Vexel Version=\"9.0\"><Spreadsheet><Name/><PageGroup><PageRange>2-5</PageRange>"
                                      "</PageGroup></Spreadsheet></Vexel>");
    EXPECT_TRUE(sheetOnly.GetOptionSets().empty());
    ASSERT_EQ(sheetOnly.GetSpreadsheets().size(), 1u);
    EXPECT_EQ(sheetOnly.GetSpreadsheets()[0]->GetName(), u"");
    EXPECT_EQ(sheetOnly.GetSpreadsheets()[0]->GetPageGroups().at(0)->GetLastPage(), 5u);
    // The version attribute alone makes a valid file.
    const Template none = Loaded("<Vexel Version=\"9.0\"/>");
    EXPECT_EQ(none.GetKind(), Template::v9_0);
    EXPECT_TRUE(none.GetOptionSets().empty());
    EXPECT_TRUE(none.GetSpreadsheets().empty());
}

// Runs broken 9.0 files, with several cases that fix the order in which the template tests its
// children.
TEST_F(OlderOptions, FailingSets90)
{
    const char* const k9 = "Zorvane::Vexel::G9::Options::Load";
    const char* const kT9 = "Zorvane::Vexel::G9::Template::Load";
    // Present whenever an element of the set was refused, and absent when the template itself
    // refuses the file.
    const Frame frame{"Vexel::wrongFormat", k9};
    const auto v9 = [](const std::string& body) { return "<Vexel Version=\"9.0\"><Options>" + body + "</Options></Vexel>"; };
    // A sheet that loads without error on its own, so two of them in a row can fail only because
    // of the repeat.
    const std::string sheet = "<Spreadsheet><PageGroup><PageRange>1</PageRange></PageGroup></Spreadsheet>";
    // Order matters in the last cases. A second "Options" with a name reports the name, and one
    // with a bad code reports the code, because each set is read in full before the test for a
    // repeat. "DocMatcher" stands first in the file, yet a bad code after it is reported instead.
    // An even-page shift of 200.5 collects three frames, from the setter, the page range loader
    // and the option loader, where the 8.0 counterpart has two.
    const struct {
        std::string xml;
        std::vector<Frame> frames;
    } cases[] = {
        {v9("<OCRMode>0</OCRMode>"), {{"Vexel::inconsistency", "Zorvane::Vexel::StrToProp", u"0"}, frame}},
        {v9("<DateFormat>3</DateFormat>"), {{"Vexel::inconsistency", "Zorvane::Vexel::StrToProp", u"3"}, frame}},
        {v9("<DateFormat>x</DateFormat>"), {{"Vexel::wrongFormat", "Zorvane::Vexel::StrToProp", u"x"}, frame}},
        {v9("<FormConversionMethod1>asBitmap</FormConversionMethod1>"),
         {{"Vexel::wrongFormat", "Zorvane::Vexel::StrToProp", u"asBitmap"}, frame}},
        {v9("<OCRInputSPI>9601</OCRInputSPI>"), {{"Vexel::outOfRange", "Zorvane::Vexel::G9::Options::SetOCRInputSPI"}, frame}},
        {v9("<OCRInputSPI>0</OCRInputSPI>"), {{"Vexel::outOfRange", "Zorvane::Vexel::G9::Options::SetOCRInputSPI"}, frame}},
        {v9("<Scale>nan</Scale>"), {{"Vexel::outOfRange", "Zorvane::Vexel::G9::Options::SetScale"}, frame}},
        {v9("<DSVDelimiter>a\"b</DSVDelimiter>"),
         {{"Vexel::wrongParam", "Zorvane::Vexel::G9::Options::SetDSVDelimiter", u"a\"b"}, frame}},
        {v9("<ResDirNamePostfix></ResDirNamePostfix>"),
         {{"Vexel::wrongParam", "Zorvane::Vexel::G9::Options::SetResDirNamePostfix"}, frame}},
        {v9("<Name><b/></Name>"), {{"Vexel::wrongFormat", k9, u"Name"}, frame}},
        {v9("<Name> x</Name>"), {{"Vexel::wrongParam", "Zorvane::Vexel::G9::Options::SetName", u" x"}, frame}},
        {v9("<OCRMode><b/></OCRMode>"), {{"Vexel::wrongFormat", k9, u"OCRMode"}, frame}},
        {v9("<DefPageRangePropForRange><EvenPagesShift>200.5</EvenPagesShift></DefPageRangePropForRange>"),
         {{"Vexel::outOfRange", "Zorvane::Vexel::G9::PageRangePropsBase::SetEvenPagesShift"},
          {"Vexel::wrongFormat", "Zorvane::Vexel::G9::PageRangePropsBase::Load"}, frame}},
        {v9("<Name>N</Name>"), {{"Vexel::operationNotAvailable", kT9}}},
        {"<Vexel Version=\"9.0\"><Options/><Options><Name>N</Name></Options></Vexel>",
         {{"Vexel::operationNotAvailable", kT9}}},
        {"<Vexel Version=\"9.0\"><Options/><Options><OCRMode>9</OCRMode></Options></Vexel>",
         {{"Vexel::inconsistency", "Zorvane::Vexel::StrToProp", u"9"}, frame}},
        {"<Vexel Version=\"9.0\"><Options/><Options/></Vexel>", {{"Vexel::wrongFormat", kT9}}},
        {"<Vexel Version=\"9.0\">" + sheet + sheet + "</Vexel>", {{"Vexel::wrongFormat", kT9}}},
        {"<Vexel Version=\"9.0\"><Spreadsheet><Name>S</Name><PageGroup><PageRange>1</PageRange></PageGroup>"
         "</Spreadsheet></Vexel>",
         {{"Vexel::operationNotAvailable", kT9}}},
        {"<Vexel Version=\"9.0\"><DocMatcher/><Options/></Vexel>", {{"Vexel::operationNotAvailable", kT9}}},
        {"<Vexel Version=\"9.0\"><DocMatcher/><Options><OCRMode>9</OCRMode></Options></Vexel>",
         {{"Vexel::inconsistency", "Zorvane::Vexel::StrToProp", u"9"}, frame}},
    };
    for (const auto& c : cases) {
        // Names the document, since the assertion line is the same for all cases.
        SCOPED_TRACE(c.xml);
        EXPECT_TRUE(HasFrames(Fails(c.xml), c.frames));
    }
    Property root;
    root.Name = u"Vexel";
    Template t;
    // A root with no attribute at all has no version text to report.
    EXPECT_TRUE(HasFrames(Raised([&] { t.Load(root, Template::v9_0); }), {{"Vexel::wrongFormat", kT9}}));
    // The version is compared as text, so an equal number with another spelling is refused too.
    root.Attributes.push_back({u"Version", u"9.00"});
    EXPECT_TRUE(HasFrames(Raised([&] { t.Load(root, Template::v9_0); }), {{"Vexel::wrongFormat", kT9, u"9.00"}}));
    // A second Load starts from the defaults.
    G9::Options g9;
    // The first load moves the field away from its default of 1; without a reset, the empty
    // element in the next line would leave the 2 in place.
    g9.Load(trees_.Tree("<Options><OCRMode>2</OCRMode></Options>"));
    g9.Load(trees_.Tree("<Options/>"));
    EXPECT_EQ(g9.GetOCRMode(), 1);
}

std::string Sheet80(const std::string& props, const std::string& sections)
{
    // The four switches are written as 0 first, and props follows them. A case that needs a header
    // simply writes "UseHeader" again with 1, relying on the last element winning.
    return "<Vexel Version=\"8.0\"><Spreadsheet><PageGroup><PageRange>1-</PageRange><PageRangeProps>"
           "<UseHeader>0</UseHeader><UseFooter>0</UseFooter><ShowFirstHeader>0</ShowFirstHeader>"
           "<ShowLastFooter>0</ShowLastFooter>" +
           props + "</PageRangeProps>" + sections + "</PageGroup></Spreadsheet></Vexel>";
}
// A section with a start but no end. Its lower edge follows from the section below: with the next
// one at 100 it ends at 99, and the last section of a page stays open. The type "Skip" turns a
// section into a gap, which gives the band above an edge without adding a band.
std::string Band(int top, const std::string& type = "Default")
{
    return "<Section><PosTop>" + std::to_string(top) + "</PosTop><VertLine><Pos>0</Pos><ColumnType>" + type +
           "</ColumnType></VertLine></Section>";
}

// In the 8.0 layout header, footer and split mode belong to the page group; in the current record
// they belong to the bands. The test follows their move into the table structures and then goes
// through the positions that can't be moved.
TEST_F(OlderOptions, FixUps80)
{
    // The header line in the first band; the band below has no lower edge.
    Template t = Loaded(Sheet80("<UseHeader>1</UseHeader><HeaderPos>30</HeaderPos><ShowFirstHeader>1</ShowFirstHeader>"
                                "<SplitMode>2</SplitMode>",
                                Band(0) + Band(101)));
    const PageGroup& g = *t.GetSpreadsheets().at(0)->GetPageGroups().at(0);
    // After the move the group has to equal a default one, otherwise the header would be applied
    // in two places.
    EXPECT_EQ(g.GetPageRangeProps(), PageRangeProps());
    const TableStructure& top = *g.GetSections()[0]->GetTableStructure();
    // The offset counts from the top of the band: position 30 in a band that starts at 0.
    EXPECT_EQ(top.GetHeaderOffset(), 30.0);
    // "ShowFirstHeader" 1 keeps the main header; the case below without it ends up with CutAll.
    EXPECT_EQ(top.GetHeaderMode(), BandMode::KeepMain);
    EXPECT_EQ(top.GetSplitMode(), SplitMode::Always);
    const TableStructure& open = *g.GetSections()[1]->GetTableStructure();
    // The header lies above this band, so it gets no offset, but the split mode of the group
    // reaches it all the same.
    EXPECT_EQ(open.GetHeaderOffset(), 0.0);
    EXPECT_EQ(open.GetSplitMode(), SplitMode::Always);

    // A header in an open last band is placed there.
    t = Loaded(Sheet80("<UseHeader>1</UseHeader><HeaderPos>30</HeaderPos>", Band(0)));
    // An open band has a top edge, and that is all a header needs.
    EXPECT_EQ(t.GetSpreadsheets()[0]->GetPageGroups()[0]->GetSections()[0]->GetTableStructure()->GetHeaderOffset(), 30.0);
    EXPECT_EQ(t.GetSpreadsheets()[0]->GetPageGroups()[0]->GetSections()[0]->GetTableStructure()->GetHeaderMode(),
              BandMode::CutAll);
    // A footer in a band with a lower edge (the skipped band below is a gap).
    t = Loaded(Sheet80("<UseFooter>1</UseFooter><FooterPos>90</FooterPos><ShowLastFooter>1</ShowLastFooter>",
                       Band(0) + Band(100, "Skip")));
    const TableStructure& footed = *t.GetSpreadsheets()[0]->GetPageGroups()[0]->GetSections()[0]->GetTableStructure();
    // Footer offsets count from the lower edge and are negative: the band ends at 99, one before
    // the gap at 100, and 90 minus 99 is -9.
    EXPECT_EQ(footed.GetFooterOffset(), -9.0);
    EXPECT_EQ(footed.GetFooterMode(), BandMode::KeepMain);
    // Neither line inside a band: the band is left alone.
    t = Loaded(Sheet80("<UseHeader>1</UseHeader><HeaderPos>0</HeaderPos>", Band(0) + Band(50)));
    EXPECT_EQ(t.GetSpreadsheets()[0]->GetPageGroups()[0]->GetSections()[1]->GetTableStructure()->GetHeaderOffset(), 0.0);
    // No spreadsheet: no fix-up.
    EXPECT_TRUE(Loaded("<Vexel Version=\"8.0\"><Options/></Vexel>").GetSpreadsheets().empty());

    // The data texts after the function are the top of the band, the line and the lower edge,
    // where an open edge prints as 0. A header at 9 in a band from 0 to 9 and a footer at 0 in a
    // band from 0 both lie on an edge, which doesn't count as inside. In the last case the footer
    // at 70 suits the first band, yet the open band from 100 on refuses it. Header and footer at
    // the same position are refused before a band is named.
    const struct {
        std::string xml;
        std::vector<Frame> frames;
    } cases[] = {
        {Sheet80("<UseHeader>1</UseHeader><UseFooter>1</UseFooter><HeaderPos>50</HeaderPos><FooterPos>50</FooterPos>",
                 Band(0)),
         {{"Vexel::obsoleteFeature", kOldLoad, u"50", u"50"}}},
        {Sheet80("<UseHeader>1</UseHeader><HeaderPos>9</HeaderPos>", Band(0) + Band(10)),
         {{"Vexel::obsoleteFeature", kOldLoad, u"0", u"9", u"9"}}},
        {Sheet80("<UseFooter>1</UseFooter><FooterPos>0</FooterPos>", Band(0) + Band(100, "Skip")),
         {{"Vexel::obsoleteFeature", kOldLoad, u"0", u"0", u"99"}}},
        // A footer line has no place in a band without a lower edge.
        {Sheet80("<UseFooter>1</UseFooter><FooterPos>50</FooterPos>", Band(0)),
         {{"Vexel::obsoleteFeature", kOldLoad, u"0", u"50", u"0"}}},
        {Sheet80("<UseHeader>1</UseHeader><UseFooter>1</UseFooter><HeaderPos>20</HeaderPos><FooterPos>70</FooterPos>",
                 Band(0) + Band(100)),
         {{"Vexel::obsoleteFeature", kOldLoad, u"100", u"70", u"0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_TRUE(HasFrames(Fails(c.xml), c.frames));
    }

    // The checks that no 8.0 file reaches, on records changed after reading.
    const auto sheet = [&](const std::string& props) {
        // The skipped section at 101 gives the band a lower edge of 100. Unlike in Sheet80, props
        // is the complete "PageRangeProps" element, or nothing.
        Spreadsheet s;
        s.Load_8_0(trees_.Tree("<Spreadsheet><PageGroup><PageRange>1</PageRange>" + props + Band(0) + Band(101, "Skip") +
                               "</PageGroup></Spreadsheet>"));
        return s;
    };
    // One record serves the next six checks. Each changes one or two values after the failure
    // before it, which works only if a refused fix-up leaves the record as it found it.
    Spreadsheet s = sheet("");
    PageGroup& group = *s.GetPageGroups()[0];
    group.GetPageRangeProps().SetUseHeader(true);
    // A position well inside the band, so that the name set below is the one reason for the
    // refusal.
    group.GetPageRangeProps().SetHeaderPos(30);
    auto ts = group.GetSections()[0]->GetTableStructure();
    ts->SetName(u"Named");
    EXPECT_TRUE(HasFrames(Raised([&] { FixHeaderFooter(s); }), {{"Vexel::obsoleteFeature", kOldLoad, u"Named"}}));
    // Cleared again, or the name would hide the next error.
    ts->SetName(u"");
    // A structure that already has an offset can't take a second one from the group.
    ts->SetHeaderOffset(5);
    EXPECT_TRUE(HasFrames(Raised([&] { FixHeaderFooter(s); }), {{"Vexel::inconsistency", kOldLoad, u"5", u"0"}}));
    ts->SetHeaderOffset(0);
    // Half a unit below the top edge is still too close to it; the line must lie further inside
    // than that.
    group.GetPageRangeProps().SetHeaderPos(0.5);
    EXPECT_TRUE(
        HasFrames(Raised([&] { FixHeaderFooter(s); }), {{"Vexel::obsoleteFeature", kOldLoad, u"0", u"0.5", u"100"}}));
    // The band itself is now too low. The error names its edge, 1.5, and not the line position,
    // which is still the bad one from the step before, so the height is tested first.
    group.GetSections()[0]->GetRect().Y2 = 1.5;
    EXPECT_TRUE(HasFrames(Raised([&] { FixHeaderFooter(s); }), {{"Vexel::obsoleteFeature", kOldLoad, u"1.5"}}));
    group.GetSections()[0]->GetRect().Y2 = 100;
    // Header off and footer on, so that the next error can only concern the footer. At 99.5 it is
    // as close to the lower edge as the header was to the upper one.
    group.GetPageRangeProps().SetUseHeader(false);
    group.GetPageRangeProps().SetUseFooter(true);
    group.GetPageRangeProps().SetFooterPos(99.5);
    EXPECT_TRUE(
        HasFrames(Raised([&] { FixHeaderFooter(s); }), {{"Vexel::obsoleteFeature", kOldLoad, u"0", u"99.5", u"100"}}));
    // The split mode moves into every band of the group.
    Spreadsheet split = sheet("<PageRangeProps><SplitMode>1</SplitMode><NumOfSpacesToCutTokens>0</NumOfSpacesToCutTokens>"
                              "</PageRangeProps>");
    // Mode 1 with 0 spaces becomes BetweenWords in the band, and the group falls back to Never so
    // that the mode isn't kept twice.
    FixSplitMode(split);
    EXPECT_EQ(split.GetPageGroups()[0]->GetSections()[0]->GetTableStructure()->GetSplitMode(), SplitMode::BetweenWords);
    EXPECT_EQ(split.GetPageGroups()[0]->GetPageRangeProps().GetSplitMode(), SplitMode::Never);
}

// The same settings in every layout give the same record.
TEST_F(OlderOptions, EveryLayoutGivesTheSameRecord)
{
    // Written in the old units: margins of 0.5 inch are 36 points, a paragraph width of 1000 is
    // 50, and resolution 2 is 184. Those are the numbers that the later layouts spell out
    // directly.
    const std::string seven = Keys({{"UseOCR", "1"},
                                    {"Margins", "0.5"},
                                    {"bForceSpaces", "false"},
                                    {"DEFAULT_CONVERSION_FACTOR_DX", "100"},
                                    {"Column_Paragraph_Min_Width", "1000"},
                                    {"iResolution", "2"},
                                    {"bDefaultMargins", "false"},
                                    {"iHeader", "40"},
                                    {"bOCR_Zoning", "true"},
                                    {"bKeepPDFfonts", "true"},
                                    {"Excel_Fonts", "false"},
                                    {"bEuropNumbers", "true"}});
    // These eleven keys have the same name, unit and text in the 8.0, 9.0 and 10.0 layouts, so one
    // string serves all three.
    const std::string common = Keys({{"LeftMargin", "36"},
                                     {"RightMargin", "36"},
                                     {"TopMargin", "36"},
                                     {"BottomMargin", "36"},
                                     {"ForceSpaces", "false"},
                                     {"DefaultConversionFactorDX", "100"},
                                     {"ColParMinWidth", "50"},
                                     {"HeaderSize", "40"},
                                     {"KeepOrigFontNames", "true"},
                                     {"ExcelFonts", "false"},
                                     {"EuropNumbers", "true"}});
    // "MinVertShift" has to be given: 3 is halved to 1.5, the value the reference has by default,
    // while the 8.0 default of 4 would arrive as 2 and show up as a difference.
    const std::string eight = common + Keys({{"OCRMode", "1"},
                                             {"OCRZoning", "true"},
                                             {"BackgroundImageSPI", "184"},
                                             {"PageMargins", "3"},
                                             {"MinVertShift", "3"}});
    // The resolution already has its current name here, but the page margins are still a code, and
    // the shift needs no entry because its default is the current one.
    const std::string nine =
        common + Keys({{"OCRMode", "1"}, {"OCRZoning", "true"}, {"ImageSPI", "184"}, {"PageMargins", "3"}});
    // The current layout writes the margins mode as a word and keeps the switch for bitmaps inside
    // a nested "OCR" element.
    const std::string current = common + Keys({{"ImageSPI", "184"}, {"PageMargins", "useCustom"}}) +
                                "<OCR><ExtractBitmaps>true</ExtractBitmaps></OCR>";
    const std::string files[] = {
        "<Template><Options>" + seven + "</Options></Template>",
        "<Vexel Version=\"8.0\"><Options>" + eight + "</Options></Vexel>",
        "<Vexel Version=\"9.0\"><Options>" + nine + "</Options></Vexel>",
        "<Vexel Version=\"10.0\"><Options>" + current + "</Options></Vexel>",
    };
    // The 10.0 file sets the standard, as it is read without any conversion from an older layout.
    const Options reference = Loaded(files[3]).GetOptions(u"");
    // Eleven common keys plus resolution, page margins and bitmap extraction make 14. The count
    // shows that the reference has really taken the settings; otherwise four files read as plain
    // defaults would agree as well.
    EXPECT_EQ(DifferentFields(reference, Options()).size(), 14u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        EXPECT_EQ(DifferentFields(Loaded(file).GetOptions(u""), reference), std::vector<std::string>{});
        // The same text as UTF-16LE with a byte-order mark.
        std::u16string wide = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
        // Widening character by character is correct because the documents contain ASCII only.
        for (const char c : file)
            wide += static_cast<char16_t>(c);
        // The bytes FF FE announce the little-endian order in which the loop below writes.
        std::string bytes = "\xff\xfe";
        for (const char16_t c : wide) {
            // The low byte goes first: "<" is written as 3C 00. The zero bytes are kept, since a
            // std::string carries its length and doesn't end at a zero.
            bytes += static_cast<char>(c & 0xff);
            bytes += static_cast<char>(c >> 8);
        }
        // The layout must be recognised from the wide text too, so the encoding has to be resolved
        // before the root element is examined.
        EXPECT_EQ(DifferentFields(Loaded(bytes).GetOptions(u""), reference), std::vector<std::string>{});
    }
}

} // namespace
} // namespace Zorvane::Vexel
