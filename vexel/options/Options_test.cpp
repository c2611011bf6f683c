/*
 * Checks the options record from outside, mostly by building a small Property tree in memory,
 * loading it into a fresh Options and looking at the getters or at the frames of the raised error.
 * Two hand-written tables, one for number-like keys and one for text keys, drive the broad tests:
 * each row brings its expected default, its limits and its own access functions, so a loop can try
 * a key without knowing its type. The remaining tests cover what a table cannot express, such as
 * copies, repeated elements, partly read records and the sub-records. Frame lists run from the
 * place that raised the error outwards, so the frame of the outermost reader comes last.
 */
#include "vexel/options/Options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "quelm/testing/ErrorAssert.h"
#include "vexel/core/props/Property.h"
#include "vexel/core/testing/Frames.h"

namespace Zorvane::Vexel {
namespace {

using Testing::Frame;
using Testing::HasFrames;
using Testing::Raised;

// Serves as the real bound of double rows that take any finite number. The next double beyond it
// is infinity, so these rows also show that "inf" and "-inf" are refused.
constexpr double kMax = std::numeric_limits<double>::max();
// These two marks are looked up only for integer rows. A double row needs true bounds, because
// there -1 and -2 would be taken as ordinary limits; a keyword row needs its true highest value,
// because the word count is checked against it.
constexpr double kNoLow = -1;  // "any": no lower bound
constexpr double kNoHigh = -2; // "any" or "v >= n": no upper bound

// The values double as indexes into the six counters of KeyTableHasEveryKeyOnce, so a new kind
// needs a larger array there as well as its own branch in the key test.
enum Kind { kBool, kDouble, kUint8, kUint16, kUint32, kKeyword };

// Brings every kind of key to one number type so that a single table can hold them. A double
// represents each 32-bit integer exactly, so the equality checks lose nothing; false and true
// become 0 and 1.
template <class T>
double AsDouble(T v)
{
    // A scoped enumeration has no implicit conversion to a number, so the value goes through its
    // underlying type. The branch is chosen at compile time.
    if constexpr (std::is_enum_v<T>)
        return static_cast<double>(static_cast<std::underlying_type_t<T>>(v));
    else
        return static_cast<double>(v);
}

// The way back from the table's number to the key's own type. The number must fit that type, since
// converting a double that is out of the integer's range is undefined; a fraction would be cut
// off.
template <class T>
T FromDouble(double v)
{
    // Going through the underlying type also makes values that have no enumerator, which is how
    // the keyword checks hand the setter a number past the last word.
    if constexpr (std::is_enum_v<T>)
        return static_cast<T>(static_cast<std::underlying_type_t<T>>(v));
    else
        return static_cast<T>(v);
}

// Expands to two expressions with a comma between them, so one ACCESS fills both the get and the
// set member of a row. The lambdas capture nothing and therefore convert to plain function
// pointers. The setter's argument type is taken from the getter's return type, with reference and
// const removed, so a row need not name it.
#define ACCESS(K) \
    [](const Options& o) { return AsDouble(o.Get##K()); }, \
        [](Options& o, double v) { o.Set##K(FromDouble<std::remove_cvref_t<decltype(o.Get##K())>>(v)); }

// The keys of the options record as the file format documents them: name,
// kind, default, bounds (inclusive) and, for keyword keys, the keywords in
// value order. Written apart from the record's own table on purpose.
struct KeyRow {
    // Used three ways: as the element name in the loaded tree, as the tail of the expected setter
    // name in error frames, and in lower case as a name that must be refused.
    const char* key;
    Kind kind;
    // Bool rows hold 0 or 1 here and keyword rows the position of the default word, so 2 in
    // "ignore,asControl,asBitmap" means asBitmap.
    double def;
    double low;
    double high;
    // Separated by commas without spaces, because Words keeps a space as part of the word. The
    // position of a word is the value it must load as, so the order matters. Other kinds leave it
    // empty.
    const char* words;
    double (*get)(const Options&);
    void (*set)(Options&, double);
};

// A new key of the record needs a row here and new totals in KeyTableHasEveryKeyOnce. Deriving the
// rows from the record's own key list would defeat the test, since a wrong default or bound would
// then agree with itself.
const KeyRow kKeys[] = {
    {"NumFormatExcelBrackets", kBool, 1, kNoLow, kNoHigh, "", ACCESS(NumFormatExcelBrackets)},
    {"RotTokensToExcel", kBool, 0, kNoLow, kNoHigh, "", ACCESS(RotTokensToExcel)},
    {"WordLineSpacingForFrames", kBool, 0, kNoLow, kNoHigh, "", ACCESS(WordLineSpacingForFrames)},
    {"KeepOrigFontNames", kBool, 0, kNoLow, kNoHigh, "", ACCESS(KeepOrigFontNames)},
    {"DefaultConversionFactorDX", kDouble, 125.0, 30.0, 125.0, "", ACCESS(DefaultConversionFactorDX)},
    {"ForceSpaces", kBool, 1, kNoLow, kNoHigh, "", ACCESS(ForceSpaces)},
    {"ForceSpacesForNumbers", kBool, 0, kNoLow, kNoHigh, "", ACCESS(ForceSpacesForNumbers)},
    {"SmallerSpaceGap", kBool, 0, kNoLow, kNoHigh, "", ACCESS(SmallerSpaceGap)},
    {"ShowInvalidUnicodeChars", kBool, 0, kNoLow, kNoHigh, "", ACCESS(ShowInvalidUnicodeChars)},
    {"EliminateRepeatedChars", kBool, 1, kNoLow, kNoHigh, "", ACCESS(EliminateRepeatedChars)},
    {"EliminateRepeatedForExcelOnly", kBool, 1, kNoLow, kNoHigh, "", ACCESS(EliminateRepeatedForExcelOnly)},
    {"SplitBkgrImage", kBool, 1, kNoLow, kNoHigh, "", ACCESS(SplitBkgrImage)},
    {"RotatedCharsToBkgrnd", kBool, 0, kNoLow, kNoHigh, "", ACCESS(RotatedCharsToBkgrnd)},
    {"DX1Basic", kDouble, 3.5, -kMax, kMax, "", ACCESS(DX1Basic)},
    {"TokenMinLength", kDouble, 1.0, 0.001, 1000.0, "", ACCESS(TokenMinLength)},
    {"ColParMinWidth", kDouble, 97.2, 0.01, kMax, "", ACCESS(ColParMinWidth)},
    {"ColParMinWidthShifted", kDouble, 3.0, 0.01, kMax, "", ACCESS(ColParMinWidthShifted)},
    {"MinVertShift", kDouble, 1.5, 0.0, kMax, "", ACCESS(MinVertShift)},
    {"FooterDistance", kDouble, 20.0, 0.0, kMax, "", ACCESS(FooterDistance)},
    {"Landscape", kBool, 1, kNoLow, kNoHigh, "", ACCESS(Landscape)},
    {"EliminateOverlapped", kBool, 1, kNoLow, kNoHigh, "", ACCESS(EliminateOverlapped)},
    {"EliminateOverlappedLater", kBool, 1, kNoLow, kNoHigh, "", ACCESS(EliminateOverlappedLater)},
    {"ShowOverlappedSameSize", kBool, 0, kNoLow, kNoHigh, "", ACCESS(ShowOverlappedSameSize)},
    {"HorLinesToUnderlined", kBool, 1, kNoLow, kNoHigh, "", ACCESS(HorLinesToUnderlined)},
    {"ProcessAnnots", kBool, 1, kNoLow, kNoHigh, "", ACCESS(ProcessAnnots)},
    {"ProcessSubSupers", kBool, 1, kNoLow, kNoHigh, "", ACCESS(ProcessSubSupers)},
    {"KeepFontScaleOnPage", kBool, 1, kNoLow, kNoHigh, "", ACCESS(KeepFontScaleOnPage)},
    {"UseHorGraphicLines", kBool, 1, kNoLow, kNoHigh, "", ACCESS(UseHorGraphicLines)},
    {"HorGraphicLineMinLen", kDouble, 200.0, 0.0, kMax, "", ACCESS(HorGraphicLineMinLen)},
    {"UseVertGraphicLines", kBool, 1, kNoLow, kNoHigh, "", ACCESS(UseVertGraphicLines)},
    {"VertGraphicLineMinLen", kDouble, 200.0, 0.0, kMax, "", ACCESS(VertGraphicLineMinLen)},
    {"UseFilledRectBorders", kBool, 0, kNoLow, kNoHigh, "", ACCESS(UseFilledRectBorders)},
    {"UseFilledRects", kBool, 1, kNoLow, kNoHigh, "", ACCESS(UseFilledRects)},
    {"UseZOrder", kBool, 1, kNoLow, kNoHigh, "", ACCESS(UseZOrder)},
    {"UseClippingPath", kBool, 1, kNoLow, kNoHigh, "", ACCESS(UseClippingPath)},
    {"VectGrAccuracy", kDouble, 0.01, 0.000001, 1000000.0, "", ACCESS(VectGrAccuracy)},
    {"PageAutoRotationThreshold", kDouble, 10.0, 0.0, 100.0, "", ACCESS(PageAutoRotationThreshold)},
    {"UseFrenchAccent", kBool, 1, kNoLow, kNoHigh, "", ACCESS(UseFrenchAccent)},
    {"HeaderLineSpacing", kDouble, 12.0, -kMax, kMax, "", ACCESS(HeaderLineSpacing)},
    {"ShadingTilingOn", kBool, 1, kNoLow, kNoHigh, "", ACCESS(ShadingTilingOn)},
    {"DotsAfterToken", kBool, 1, kNoLow, kNoHigh, "", ACCESS(DotsAfterToken)},
    {"AdjustParWidth", kBool, 0, kNoLow, kNoHigh, "", ACCESS(AdjustParWidth)},
    {"BoldInRTF", kBool, 1, kNoLow, kNoHigh, "", ACCESS(BoldInRTF)},
    {"StrikeInRTF", kBool, 1, kNoLow, kNoHigh, "", ACCESS(StrikeInRTF)},
    {"DeleteTokSections", kBool, 1, kNoLow, kNoHigh, "", ACCESS(DeleteTokSections)},
    {"ReverseArabicInRtfPPT", kBool, 1, kNoLow, kNoHigh, "", ACCESS(ReverseArabicInRtfPPT)},
    {"ReverseArabicInExcel", kBool, 1, kNoLow, kNoHigh, "", ACCESS(ReverseArabicInExcel)},
    {"KeepEmptyHLRowsExcel", kBool, 1, kNoLow, kNoHigh, "", ACCESS(KeepEmptyHLRowsExcel)},
    {"ScalingForFontExpandUpLimit", kUint8, 150, 100, 200, "", ACCESS(ScalingForFontExpandUpLimit)},
    {"NumOfRowsForGlyphGap", kUint32, 15, 1, 200, "", ACCESS(NumOfRowsForGlyphGap)},
    {"NumOfSpacesForGlyphGap", kUint32, 2, 1, 2, "", ACCESS(NumOfSpacesForGlyphGap)},
    {"CustVLineHitTokenRate", kUint32, 20, 0, 100, "", ACCESS(CustVLineHitTokenRate)},
    {"FormConversionMethod1", kKeyword, 2, 0, 2, "ignore,asControl,asBitmap", ACCESS(FormConversionMethod1)},
    {"FormConversionMethod2", kKeyword, 0, 0, 2, "ignore,asControl,asBitmap", ACCESS(FormConversionMethod2)},
    {"ExcelSpacing", kBool, 1, kNoLow, kNoHigh, "", ACCESS(ExcelSpacing)},
    {"ExcelFonts", kBool, 1, kNoLow, kNoHigh, "", ACCESS(ExcelFonts)},
    {"ExcelSingleWorksheet", kBool, 1, kNoLow, kNoHigh, "", ACCESS(ExcelSingleWorksheet)},
    {"LeftMargin", kDouble, 0.0, 0.0, 72.0, "", ACCESS(LeftMargin)},
    {"RightMargin", kDouble, 0.0, 0.0, 72.0, "", ACCESS(RightMargin)},
    {"TopMargin", kDouble, 0.0, 0.0, 72.0, "", ACCESS(TopMargin)},
    {"BottomMargin", kDouble, 0.0, 0.0, 72.0, "", ACCESS(BottomMargin)},
    {"PageMargins", kKeyword, 0, 0, 2, "calculate,useDefault,useCustom", ACCESS(PageMargins)},
    {"TrailMinusesExcel", kBool, 0, kNoLow, kNoHigh, "", ACCESS(TrailMinusesExcel)},
    {"KeepSeparateUSD", kBool, 0, kNoLow, kNoHigh, "", ACCESS(KeepSeparateUSD)},
    {"SmartVectGr", kBool, 1, kNoLow, kNoHigh, "", ACCESS(SmartVectGr)},
    {"ImagesToBkgrnd", kBool, 1, kNoLow, kNoHigh, "", ACCESS(ImagesToBkgrnd)},
    {"ImagesToHeaderFooter", kBool, 1, kNoLow, kNoHigh, "", ACCESS(ImagesToHeaderFooter)},
    {"DownsampleImages", kBool, 1, kNoLow, kNoHigh, "", ACCESS(DownsampleImages)},
    {"ImageSPI", kUint32, 150, 18, 1200, "", ACCESS(ImageSPI)},
    {"ImageSizeMainParam", kKeyword, 0, 0, 2, "spi,width,height", ACCESS(ImageSizeMainParam)},
    {"ImageWidth", kUint32, 1000, 1, kNoHigh, "", ACCESS(ImageWidth)},
    {"ImageHeight", kUint32, 1000, 1, kNoHigh, "", ACCESS(ImageHeight)},
    {"ImageJPEGQuality", kUint8, 90, 1, 100, "", ACCESS(ImageJPEGQuality)},
    {"ImageGIFFrameDelay", kUint16, 0, kNoLow, kNoHigh, "", ACCESS(ImageGIFFrameDelay)},
    {"LinesToRTF", kBool, 0, kNoLow, kNoHigh, "", ACCESS(LinesToRTF)},
    {"AnchorVGrToPar", kBool, 0, kNoLow, kNoHigh, "", ACCESS(AnchorVGrToPar)},
    {"AnchorGraphicsToPar", kBool, 0, kNoLow, kNoHigh, "", ACCESS(AnchorGraphicsToPar)},
    {"EuropNumbers", kBool, 0, kNoLow, kNoHigh, "", ACCESS(EuropNumbers)},
    {"DataAsTxt", kBool, 1, kNoLow, kNoHigh, "", ACCESS(DataAsTxt)},
    {"KeepHyphens", kBool, 0, kNoLow, kNoHigh, "", ACCESS(KeepHyphens)},
    {"ExcelTableUnfold", kBool, 0, kNoLow, kNoHigh, "", ACCESS(ExcelTableUnfold)},
    {"AddHeader", kBool, 0, kNoLow, kNoHigh, "", ACCESS(AddHeader)},
    {"AddFooter", kBool, 0, kNoLow, kNoHigh, "", ACCESS(AddFooter)},
    {"AutoHeader", kBool, 0, kNoLow, kNoHigh, "", ACCESS(AutoHeader)},
    {"AutoFooter", kBool, 0, kNoLow, kNoHigh, "", ACCESS(AutoFooter)},
    {"DrawHeadFootIfNoTokInside", kBool, 0, kNoLow, kNoHigh, "", ACCESS(DrawHeadFootIfNoTokInside)},
    {"DrawHeadFootOn1stPage", kBool, 0, kNoLow, kNoHigh, "", ACCESS(DrawHeadFootOn1stPage)},
    {"DifferentHeadersFooters", kBool, 0, kNoLow, kNoHigh, "", ACCESS(DifferentHeadersFooters)},
    {"KPagesToCalcHeadFoot", kUint32, 6, 2, 10, "", ACCESS(KPagesToCalcHeadFoot)},
    {"HeaderSize", kDouble, 36.0, 0.0, kMax, "", ACCESS(HeaderSize)},
    {"FooterSize", kDouble, 36.0, 0.0, kMax, "", ACCESS(FooterSize)},
    {"HeaderSizeTopLimit", kDouble, 108.0, 0.0, kMax, "", ACCESS(HeaderSizeTopLimit)},
    {"FooterSizeTopLimit", kDouble, 108.0, 0.0, kMax, "", ACCESS(FooterSizeTopLimit)},
    {"MaxHeadFootFontSize", kDouble, 20.0, 1.0, kMax, "", ACCESS(MaxHeadFootFontSize)},
    {"LineFeeds", kKeyword, 0, 0, 2, "default,weak,min", ACCESS(LineFeeds)},
    {"MergeConsecLinesToPolyLine", kBool, 0, kNoLow, kNoHigh, "", ACCESS(MergeConsecLinesToPolyLine)},
    {"ACADUnitsMM", kBool, 1, kNoLow, kNoHigh, "", ACCESS(ACADUnitsMM)},
    {"TransitionX", kDouble, 0.0, -kMax, kMax, "", ACCESS(TransitionX)},
    {"TransitionY", kDouble, 0.0, -kMax, kMax, "", ACCESS(TransitionY)},
    {"AutoCADColored", kBool, 0, kNoLow, kNoHigh, "", ACCESS(AutoCADColored)},
    {"ConvertImagePages", kBool, 0, kNoLow, kNoHigh, "", ACCESS(ConvertImagePages)},
    {"ZeroWidthForACADLines", kBool, 0, kNoLow, kNoHigh, "", ACCESS(ZeroWidthForACADLines)},
    {"MSWordTables", kBool, 1, kNoLow, kNoHigh, "", ACCESS(MSWordTables)},
    {"MSWordTablesExact", kBool, 1, kNoLow, kNoHigh, "", ACCESS(MSWordTablesExact)},
    {"MSWordTablesExtended", kBool, 1, kNoLow, kNoHigh, "", ACCESS(MSWordTablesExtended)},
    {"MSWordTableHLnLenMin", kDouble, 10.0, 5.0, 100.0, "", ACCESS(MSWordTableHLnLenMin)},
    {"FontRoundUpValueRTF", kDouble, 0.15, 0.0, 0.5, "", ACCESS(FontRoundUpValueRTF)},
    {"UnicodeExpandLigatures", kBool, 1, kNoLow, kNoHigh, "", ACCESS(UnicodeExpandLigatures)},
    {"Conv2TextFileEncoding", kKeyword, 2, 0, 4, "ascii,asciiExtended,utf8,utf16LE,utf16BE", ACCESS(Conv2TextFileEncoding)},
    {"Conv2TextNewLineFormat", kKeyword, 0, 0, 2, "platformDefault,lf,crLF", ACCESS(Conv2TextNewLineFormat)},
    {"Impove1TokRowPosExcel", kBool, 0, kNoLow, kNoHigh, "", ACCESS(Impove1TokRowPosExcel)},
    {"ColParToPlainText", kBool, 0, kNoLow, kNoHigh, "", ACCESS(ColParToPlainText)},
    {"NoGraphicsInRTF", kBool, 0, kNoLow, kNoHigh, "", ACCESS(NoGraphicsInRTF)},
    {"NoColPars", kBool, 0, kNoLow, kNoHigh, "", ACCESS(NoColPars)},
    {"NoRightIndent", kBool, 0, kNoLow, kNoHigh, "", ACCESS(NoRightIndent)},
    {"NoJustifyAlign", kBool, 0, kNoLow, kNoHigh, "", ACCESS(NoJustifyAlign)},
    {"LFInEachParRow", kBool, 0, kNoLow, kNoHigh, "", ACCESS(LFInEachParRow)},
    {"LineBreaks", kBool, 1, kNoLow, kNoHigh, "", ACCESS(LineBreaks)},
    {"TabsInParNew", kBool, 1, kNoLow, kNoHigh, "", ACCESS(TabsInParNew)},
    {"ExtraRowsExcel", kBool, 0, kNoLow, kNoHigh, "", ACCESS(ExtraRowsExcel)},
    {"EliminateEmptyRows", kBool, 0, kNoLow, kNoHigh, "", ACCESS(EliminateEmptyRows)},
    {"ExcelColumnsText", kBool, 0, kNoLow, kNoHigh, "", ACCESS(ExcelColumnsText)},
    {"KeepAllSpaces", kBool, 0, kNoLow, kNoHigh, "", ACCESS(KeepAllSpaces)},
    {"RemoveAllUnderscores", kBool, 0, kNoLow, kNoHigh, "", ACCESS(RemoveAllUnderscores)},
    {"NoTables", kBool, 0, kNoLow, kNoHigh, "", ACCESS(NoTables)},
    {"NumOfRowsBetweenPagesExcel", kUint32, 1, kNoLow, kNoHigh, "", ACCESS(NumOfRowsBetweenPagesExcel)},
    {"MakeMSPowerPointVisible", kBool, 0, kNoLow, kNoHigh, "", ACCESS(MakeMSPowerPointVisible)},
    {"SeparateEqualSigns", kBool, 1, kNoLow, kNoHigh, "", ACCESS(SeparateEqualSigns)},
    {"DateFormat", kKeyword, 1, 0, 3, "auto,american,british,iso8601", ACCESS(DateFormat)},
    {"MultithreadedConversion", kBool, 1, kNoLow, kNoHigh, "", ACCESS(MultithreadedConversion)},
    {"OutputColorModelSpace", kKeyword, 2, 0, 4, "gsGamma_1_8,gsGamma_2_2,sRGB,adobeRGB,appleRGB", ACCESS(OutputColorModelSpace)},
    {"ConvertInvisibleText", kBool, 0, kNoLow, kNoHigh, "", ACCESS(ConvertInvisibleText)},
    {"Scale", kDouble, 1.0, 0.000001, kMax, "", ACCESS(Scale)},
    {"ResImageFormat", kKeyword, 0, 0, 2, "jpeg,gif,png", ACCESS(ResImageFormat)},
    {"GlyphMetricsSource4TokenInfo", kKeyword, 0, 0, 2, "textMatrix,fontAccurateOnly,fontAny", ACCESS(GlyphMetricsSource4TokenInfo)},
    {"DornIgnoreCharMapErrors", kBool, 1, kNoLow, kNoHigh, "", ACCESS(DornIgnoreCharMapErrors)},
    {"DornAbortIfNoChange", kBool, 0, kNoLow, kNoHigh, "", ACCESS(DornAbortIfNoChange)},
};

// The three text keys: default and the rule of their setter.
struct TextRow {
    const char* key;
    Quelm::WString def;
    // Decides on which side the empty text is tested: as a value that must load, or as one more
    // that the setter must refuse.
    bool emptyAllowed;
    // Each character is tried by itself behind an "a", so a rule that misses just one of them is
    // noticed.
    const char16_t* refusedCharacters;
    // Member pointers fit here without the lambdas of the other table, because the three text keys
    // share one type.
    const Quelm::WString& (Options::*get)() const;
    void (Options::*set)(const Quelm::WString&);
};

// The first two rows refuse path characters and differ only in whether empty is allowed; the
// delimiter row refuses the quotation mark instead.
const TextRow kTextKeys[] = {
    {"ResDirNamePostfix", u"_files", false, u"\\/:", &Options::GetResDirNamePostfix, &Options::SetResDirNamePostfix},
    {"MultOutputFileNameDelim", u"-", true, u"\\/:", &Options::GetMultOutputFileNameDelim,
     &Options::SetMultOutputFileNameDelim},
    {"DSVDelimiter", u",", false, u"\"", &Options::GetDSVDelimiter, &Options::SetDSVDelimiter},
};

// Widens one char to one character without decoding, which is right for ASCII only. Texts with
// other characters are written as u"" literals in the tests.
Quelm::WString W(const std::string& s) { return Quelm::WString(s.begin(), s.end()); }

// Writes a number so that reading it gives back the same double. Seventeen significant digits are
// needed for that, and the bounds tests depend on it: 125 becomes "125", while the next double
// above becomes "125.00000000000001" and not "125" again.
std::string Text(double v)
{
    // Fixes the spelling of infinity, which arises here when a row's bound is the largest finite
    // double and the test steps one further.
    if (std::isinf(v))
        return v > 0 ? "inf" : "-inf";
    // The longest result has a sign, 17 digits, a point and an exponent such as e-308, 24
    // characters in all, so 40 leaves room to spare.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// Splits at commas and keeps everything else, spaces included. "spi,width,height" gives three
// words; an empty list gives one empty word, not none.
std::vector<std::string> Words(const char* list)
{
    std::vector<std::string> out;
    std::string item;
    for (const char* p = list;; ++p) {
        // The closing null is handled like a comma, so that the last word is stored before the
        // loop ends.
        if (*p == ',' || *p == 0) {
            out.push_back(item);
            item.clear();
            if (*p == 0)
                break;
        } else {
            item += *p;
        }
    }
    return out;
}

// Makes a leaf without children or attributes; tests that need either add them to the result.
Property Element(const Quelm::WString& name, const Quelm::WString& value = {})
{
    Property p;
    p.Name = name;
    p.Value = value;
    return p;
}

// Takes a list of pairs and not a map, so that a key can appear twice and the order of the
// children is the order given. Both matter to the tests on repeated keys and on the first error.
Property OptionsWith(const std::vector<std::pair<std::string, std::string>>& keys)
{
    // The element carries line-break text of its own, as an indented file would have, so every
    // test that loads such a tree also shows that this text does no harm.
    Property options = Element(u"Options", u"\n  ");
    for (const auto& [k, v] : keys)
        options.Subs.push_back(Element(W(k), W(v)));
    return options;
}

// Starts from a new record on each call. When Load raises, no record comes back, so a test that
// wants to see what a failed reading leaves behind has to call Load on a record of its own.
Options OptionsLoaded(const Property& element)
{
    Options o;
    o.Load(element);
    return o;
}

// Gives the upper end for integer rows without a bound, and tells whether a value one above the
// bound still fits the type. Only integer kinds are passed in; the default branch serves the
// 32-bit one.
double TypeMax(Kind kind)
{
    switch (kind) {
    case kUint8: return 255;
    case kUint16: return 65535;
    default: return 2147483647; // the largest a file can give a 32-bit key
    }
}

// Holds no state of its own, so each test builds the records it needs and none depends on the
// order in which they run.
class OptionsTest : public Quelm::Testing::QuelmInit {};

// Guards against a key being left out of the tables, which the loops below could not notice. The
// 137 rows of the first table (89 + 26 + 11 + 11) and the 3 text rows make 140.
TEST_F(OptionsTest, KeyTableHasEveryKeyOnce)
{
    EXPECT_EQ(std::size(kKeys) + std::size(kTextKeys), 140u);
    // Counting by kind also catches a row filed under the wrong kind, which leaves the overall
    // total unchanged. The three integer widths are summed, so a mix-up among those does not show
    // here.
    std::size_t kinds[6] = {};
    for (const KeyRow& row : kKeys)
        ++kinds[row.kind];
    EXPECT_EQ(kinds[kBool], 89u);
    EXPECT_EQ(kinds[kDouble], 26u);
    EXPECT_EQ(kinds[kUint8] + kinds[kUint16] + kinds[kUint32], 11u);
    EXPECT_EQ(kinds[kKeyword], 11u);
}

// Puts each row through the reader with three sorts of text: values that must load, well-formed
// values that the setter must refuse, and text that must already fail in conversion. The sorts are
// kept apart because their innermost frames differ, which shows at what stage a value was stopped.
TEST_F(OptionsTest, EveryKeyDefaultBoundsAndCase)
{
    const Options defaults;
    for (const KeyRow& row : kKeys) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(row.get(defaults), row.def);
        const std::string setter = std::string("Zorvane::Vexel::Options::Set") + row.key;
        // Load puts this frame around every error that leaves it, so it closes each expected list
        // below.
        const Frame outer{"Vexel::wrongFormat", "Zorvane::Vexel::Options::Load"};

        // Values the setter must take, written as the file would.
        std::vector<std::pair<std::string, double>> accepted;
        std::vector<std::string> refused;
        std::vector<std::string> badText;
        // The bounds are ignored for this kind. Letter case does not matter in the words, and 1
        // and 0 count as well, but surrounding spaces and other numbers are refused.
        if (row.kind == kBool) {
            accepted = {{"true", 1}, {"false", 0}, {"1", 1}, {"0", 0}, {"TRUE", 1}, {"False", 0}};
            badText = {"yes", " true", "2", "", "on"};
        } else if (row.kind == kDouble) {
            // Both bounds are inclusive, so the ends themselves must load. For TokenMinLength
            // these are 0.001 and 1000.
            accepted = {{Text(row.low), row.low}, {Text(row.high), row.high}};
            // Steps to the nearest double outside each bound, so that a limit that is off by the
            // smallest amount still shows. For a bound of 0 that is a tiny negative number, and
            // beyond the largest double it is infinity. NaN converts without error and is left to
            // the setter.
            refused = {Text(std::nextafter(row.low, -INFINITY)), Text(std::nextafter(row.high, INFINITY)), "nan"};
            // These never reach the setter: a decimal comma, a letter, and a good number with
            // spaces around it.
            badText = {"1,5", "x", " 1 "};
        } else if (row.kind == kKeyword) {
            const std::vector<std::string> words = Words(row.words);
            // Stops the test at once if the row contradicts itself. Values count from 0, so
            // "jpeg,gif,png" with a high of 2 must give 3 words.
            ASSERT_EQ(words.size(), row.high + 1);
            for (std::size_t i = 0; i < words.size(); ++i)
                accepted.push_back({words[i], double(i)});
            // Changes only the first letter to show that keywords, unlike the bool words, are
            // matched with their case. The first word of a row must start with a small letter,
            // otherwise this would be the accepted word again.
            std::string upper = words[0];
            upper[0] = static_cast<char>(std::toupper(upper[0]));
            // The "0" shows that a keyword cannot be given by its number, even where that number
            // is a valid value.
            badText = {upper, words[0] + " ", "0", ""};
        } else {
            // Replaces the "no bound" marks by the ends that a file can reach. ImageWidth (1 and
            // up) is tried with 1 and 2147483647, ImageGIFFrameDelay with 0 and 65535.
            const double low = row.low == kNoLow ? 0 : row.low;
            const double high = row.high == kNoHigh ? TypeMax(row.kind) : row.high;
            accepted = {{Text(low), low}, {Text(high), high}};
            // With a lower bound of 0 there is no smaller value of an unsigned type that could
            // reach the setter; "-1" already fails as text and stands in the other list.
            if (low > 0)
                refused.push_back(Text(low - 1));
            // The value one above the bound must still fit the type, or conversion would stop it
            // first. ScalingForFontExpandUpLimit gives "201", which fits in 8 bits and so is
            // refused by the setter.
            if (high < TypeMax(row.kind))
                refused.push_back(Text(high + 1));
            badText = {"1.5", "x", "-1", "0x10"};
            // One past the type's largest value, "256" or "65536", is a conversion error that
            // names the text, not a range error. The 32-bit keys are left out of this check.
            if (row.kind != kUint32)
                badText.push_back(Text(TypeMax(row.kind) + 1));
        }
        for (const auto& [text, value] : accepted) {
            SCOPED_TRACE(text);
            EXPECT_EQ(row.get(OptionsLoaded(OptionsWith({{row.key, text}}))), value);
        }
        for (const std::string& text : refused) {
            SCOPED_TRACE(text);
            const Quelm::Errors e = Raised([&] { OptionsLoaded(OptionsWith({{row.key, text}})); });
            // The inner frame names the setter of this very key, so the check also catches a key
            // wired to the setter of another one.
            EXPECT_TRUE(HasFrames(e, {{"Vexel::outOfRange", setter}, outer}));
        }
        for (const std::string& text : badText) {
            SCOPED_TRACE(text);
            const Quelm::Errors e = Raised([&] { OptionsLoaded(OptionsWith({{row.key, text}})); });
            // Conversion reports an unknown keyword as an inconsistency and a malformed bool or
            // number as a wrong format. Both carry the refused text as data.
            if (row.kind == kKeyword) {
                EXPECT_TRUE(HasFrames(e, {{"Vexel::inconsistency", "Zorvane::Vexel::StrToProp", W(text)}, outer}));
            } else if (!text.empty() || row.kind == kBool) {
                EXPECT_TRUE(HasFrames(e, {{"Vexel::wrongFormat", "Zorvane::Vexel::StrToProp", W(text)}, outer}));
            }
        }
        // An empty number is refused by the base library's parser alone.
        if (row.kind != kBool && row.kind != kKeyword) {
            const Quelm::Errors e = Raised([&] { OptionsLoaded(OptionsWith({{row.key, ""}})); });
            EXPECT_TRUE(HasFrames(e, {{"Quelm::wrongParam",
                                       row.kind == kDouble ? "Zorvane::Quelm::Str2Double" : "Zorvane::Quelm::Str2Int"},
                                      outer}));
        }
        // Keyword values beyond the last word reach only the setter.
        if (row.kind == kKeyword) {
            Options o;
            row.set(o, row.high);
            EXPECT_EQ(row.get(o), row.high);
            // Tries the first number past the last word, and the largest 32-bit number. Read as
            // signed the latter is -1, so a setter that compared signed numbers against the upper
            // bound alone would let it through. After each refusal the highest valid value must
            // still be there.
            for (double v : {row.high + 1, 4294967295.0}) {
                const Quelm::Errors e = Raised([&] { row.set(o, v); });
                EXPECT_TRUE(HasFrames(e, {{"Vexel::outOfRange", setter}}));
                EXPECT_EQ(row.get(o), row.high);
            }
        }
        // Keys are matched with their case.
        std::string wrongCase = row.key;
        // Every key starts with a capital, so the lower-case form is always a different name. The
        // error carries that name and not the value, since the reader finds no key to convert for.
        for (char& c : wrongCase)
            c = static_cast<char>(std::tolower(c));
        const Quelm::Errors e = Raised([&] { OptionsLoaded(OptionsWith({{wrongCase, "1"}})); });
        EXPECT_TRUE(HasFrames(e, {{"Vexel::wrongFormat", "Zorvane::Vexel::Options::Load", W(wrongCase)}, outer}));
        // A key element holding an element is refused by its name.
        Property withChild = OptionsWith({{row.key, "1"}});
        // The value "1" is no keyword, yet keyword rows too expect the error that names the key.
        // The check for children therefore has to come before the conversion of the value.
        withChild.Subs[0].Subs.push_back(Element(u"X"));
        const Quelm::Errors e2 = Raised([&] { OptionsLoaded(withChild); });
        EXPECT_TRUE(HasFrames(e2, {{"Vexel::wrongFormat", "Zorvane::Vexel::Options::Load", W(row.key)}, outer}));
    }
}

// Runs the text rows through the reader. Refusals come from the setter and carry the text as data,
// unlike the range errors of the number keys.
TEST_F(OptionsTest, TextKeys)
{
    for (const TextRow& row : kTextKeys) {
        SCOPED_TRACE(row.key);
        const std::string setter = std::string("Zorvane::Vexel::Options::Set") + row.key;
        EXPECT_EQ((Options().*row.get)(), row.def);
        // This sample has none of the characters that any row refuses. It must come back
        // unchanged, with the leading space and the closing tab, as text values are not trimmed.
        EXPECT_EQ((OptionsLoaded(OptionsWith({{row.key, " a;b\t"}})).*row.get)(), u" a;b\t");
        std::vector<Quelm::WString> refused;
        // Builds "a" followed by one refused character, so for a path rule the three texts a\, a/
        // and a: are each tried alone.
        for (const char16_t* c = row.refusedCharacters; *c != 0; ++c)
            refused.push_back(Quelm::WString(u"a") + *c);
        if (row.emptyAllowed)
            EXPECT_EQ((OptionsLoaded(OptionsWith({{row.key, ""}})).*row.get)(), u"");
        else
            refused.push_back(u"");
        for (const Quelm::WString& value : refused) {
            // The value is put in afterwards because the refused texts are already wide strings,
            // while OptionsWith takes narrow ones.
            Property element = OptionsWith({{row.key, ""}});
            element.Subs[0].Value = value;
            EXPECT_TRUE(HasFrames(Raised([&] { OptionsLoaded(element); }),
                                  {{"Vexel::wrongParam", setter, value},
                                   {"Vexel::wrongFormat", "Zorvane::Vexel::Options::Load"}}));
        }
    }
}

// Covers the setters without the reader in between, so each error has a single frame.
TEST_F(OptionsTest, ARefusedValueKeepsTheOldOne)
{
    Options o;
    // Moves away from the default of 1 first. Otherwise a setter that fell back to the default on
    // refusal would pass as one that keeps the old value.
    o.SetTokenMinLength(5.0);
    EXPECT_TRUE(HasFrames(Raised([&] { o.SetTokenMinLength(2000.0); }),
                          {{"Vexel::outOfRange", "Zorvane::Vexel::Options::SetTokenMinLength"}}));
    EXPECT_EQ(o.GetTokenMinLength(), 5.0);
    // NaN is tried with either sign, on a key open to every finite number and on one in a
    // sub-record. A check written as "below low or above high" would let it pass, because each
    // comparison with NaN is false.
    for (double nan : {std::nan(""), -std::nan("")}) {
        EXPECT_TRUE(HasFrames(Raised([&] { o.SetDX1Basic(nan); }),
                              {{"Vexel::outOfRange", "Zorvane::Vexel::Options::SetDX1Basic"}}));
        EXPECT_TRUE(HasFrames(Raised([&] { o.GetOCR().SetMinFontSize(nan); }),
                              {{"Vexel::outOfRange", "Zorvane::Vexel::Options::_OCR::SetMinFontSize"}}));
    }
    EXPECT_EQ(o.GetDX1Basic(), 3.5);
    o.SetDX1Basic(-1.0e300);
    // Negative zero compares equal to the lower bound of 0 and is accepted. The sign bit must
    // survive, so the setter stores the value as given instead of replacing it by the bound.
    o.SetMinVertShift(-0.0);
    EXPECT_TRUE(std::signbit(o.GetMinVertShift()));
}

// Changes a field in the main record and in each of the four sub-records before the reset, so that
// a part left out of SetDefaults or of the comparison would show.
TEST_F(OptionsTest, DefaultsAndCopies)
{
    Options changed;
    changed.SetName(u"x");
    changed.SetImageSPI(300);
    // An empty language set is a state of its own and differs from the default, which holds
    // language 8.
    changed.GetOCR().SetSelectedLanguages({});
    changed.GetR2V().SetDetectEdges(true);
    changed.GetSpreadsheet().SetUseVGTables(VGTablesMode::Disabled);
    changed.GetXML().SetConvertImages(false);
    changed.SetDSVDelimiter(u";");
    EXPECT_NE(changed, Options());
    Options copy = changed;
    // Changes the copy and then looks at the source, whose set must still be empty: a copied
    // record shares nothing with the one it came from.
    copy.GetOCR().SetSelectedLanguages({8, 11});
    EXPECT_TRUE(changed.GetOCR().GetSelectedLanguages().empty());
    changed.SetDefaults();
    EXPECT_EQ(changed, Options());
    EXPECT_EQ(changed.GetOCR().GetSelectedLanguages(), LanguageSet{8});

    Options v7;
    v7.SetDefaults_7_0();
    EXPECT_EQ(v7.GetPageMargins(), PageMarginsMode::UseDefault);
    EXPECT_EQ(v7.GetImageSPI(), 92u);
    // Setting just these two fields back must give a default record again, which proves that the
    // 7.0 defaults differ in nothing else.
    v7.SetPageMargins(PageMarginsMode::Calculate);
    v7.SetImageSPI(150);
    EXPECT_EQ(v7, Options());
}

// Calls the setters directly with chosen texts. A name may hold path characters and inner spaces
// but no space or no-break space at either end and no tab inside; a directory postfix is the
// reverse, with outer spaces allowed and path characters refused.
TEST_F(OptionsTest, NamesAndTexts)
{
    struct Case {
        void (Options::*set)(const Quelm::WString&);
        // The origin expected in the error frame; it is not looked at for texts that must be
        // accepted.
        const char* function;
        Quelm::WString value;
        bool ok;
    };
    const Case cases[] = {
        {&Options::SetName, "Zorvane::Vexel::Options::SetName", u"", true},
        {&Options::SetName, "Zorvane::Vexel::Options::SetName", u"a b/c:d", true},
        {&Options::SetName, "Zorvane::Vexel::Options::SetName", u" a", false},
        {&Options::SetName, "Zorvane::Vexel::Options::SetName", u"a ", false},
        {&Options::SetName, "Zorvane::Vexel::Options::SetName", u"a\u00a0", false},
        {&Options::SetName, "Zorvane::Vexel::Options::SetName", u"\u00a0a", false},
        {&Options::SetName, "Zorvane::Vexel::Options::SetName", u"a\tb", false},
        {&Options::SetName, "Zorvane::Vexel::Options::SetName", u"   ", false},
        {&Options::SetResDirNamePostfix, "Zorvane::Vexel::Options::SetResDirNamePostfix", u"", false},
        {&Options::SetResDirNamePostfix, "Zorvane::Vexel::Options::SetResDirNamePostfix", u"a/b", false},
        {&Options::SetResDirNamePostfix, "Zorvane::Vexel::Options::SetResDirNamePostfix", u"a\\b", false},
        {&Options::SetResDirNamePostfix, "Zorvane::Vexel::Options::SetResDirNamePostfix", u"c:", false},
        {&Options::SetResDirNamePostfix, "Zorvane::Vexel::Options::SetResDirNamePostfix", u" x ", true},
        {&Options::SetMultOutputFileNameDelim, "Zorvane::Vexel::Options::SetMultOutputFileNameDelim", u"", true},
        {&Options::SetMultOutputFileNameDelim, "Zorvane::Vexel::Options::SetMultOutputFileNameDelim", u":", false},
        {&Options::SetMultOutputFileNameDelim, "Zorvane::Vexel::Options::SetMultOutputFileNameDelim", u"_", true},
        {&Options::SetDSVDelimiter, "Zorvane::Vexel::Options::SetDSVDelimiter", u";", true},
        {&Options::SetDSVDelimiter, "Zorvane::Vexel::Options::SetDSVDelimiter", u"\t", true},
        {&Options::SetDSVDelimiter, "Zorvane::Vexel::Options::SetDSVDelimiter", u"", false},
        {&Options::SetDSVDelimiter, "Zorvane::Vexel::Options::SetDSVDelimiter", u"a\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.function << " " << Testing::Narrow(c.value));
        Options o;
        // The whole record is compared after a refusal, so a setter that changed some other field
        // before raising would be caught too.
        const Options before = o;
        if (c.ok) {
            (o.*c.set)(c.value);
        } else {
            EXPECT_TRUE(HasFrames(Raised([&] { (o.*c.set)(c.value); }), {{"Vexel::wrongParam", c.function, c.value}}));
            EXPECT_EQ(o, before);
        }
    }
}

// Loads all text keys together with "Name", which the reader takes as a child element like any
// key, with the checks of SetName.
TEST_F(OptionsTest, StringKeysThroughTheReader)
{
    const Options o = OptionsLoaded(OptionsWith({{"MultOutputFileNameDelim", ""}, {"ResDirNamePostfix", " r "},
                                          {"DSVDelimiter", ";"}, {"Name", "set 1"}}));
    EXPECT_EQ(o.GetMultOutputFileNameDelim(), u"");
    EXPECT_EQ(o.GetResDirNamePostfix(), u" r ");
    EXPECT_EQ(o.GetDSVDelimiter(), u";");
    EXPECT_EQ(o.GetName(), u"set 1");
    EXPECT_TRUE(HasFrames(Raised([&] { OptionsLoaded(OptionsWith({{"DSVDelimiter", ""}})); }),
                          {{"Vexel::wrongParam", "Zorvane::Vexel::Options::SetDSVDelimiter"},
                           {"Vexel::wrongFormat", "Zorvane::Vexel::Options::Load"}}));
    EXPECT_TRUE(HasFrames(Raised([&] { OptionsLoaded(OptionsWith({{"Name", " x"}})); }),
                          {{"Vexel::wrongParam", "Zorvane::Vexel::Options::SetName", u" x"},
                           {"Vexel::wrongFormat", "Zorvane::Vexel::Options::Load"}}));
    EXPECT_EQ(OptionsLoaded(OptionsWith({{"Name", ""}})).GetName(), u"");
}

// Two element names are neither keys nor errors. Their content is skipped without a look, so even
// the unknown child put in here raises nothing.
TEST_F(OptionsTest, ReaderPassesOverDefPageRangesAndAttributes)
{
    Property options = OptionsWith({{"ForceSpaces", "false"}});
    Property range = Element(u"DefPageRangePropForRange", u"text");
    range.Subs.push_back(Element(u"NoKey", u"1"));
    options.Subs.push_back(range);
    options.Subs.push_back(Element(u"DefPageRangePropForPage"));
    options.Subs[0].Attributes.push_back({u"Version", u"1"});
    // The same word given as an attribute must not set the name, which stays empty below.
    options.Attributes.push_back({u"Name", u"ignored"});
    const Options o = OptionsLoaded(options);
    EXPECT_FALSE(o.GetForceSpaces());
    EXPECT_EQ(o.GetName(), u"");
    Options expected;
    expected.SetForceSpaces(false);
    // Comparing with a record that has only the one change proves that nothing skipped left a
    // trace in any other field.
    EXPECT_EQ(o, expected);
    EXPECT_EQ(OptionsLoaded(Element(u"Options")), Options());
}

// Children are read in order straight into the record. For a repeated key the last value wins,
// here 180 over 120.
TEST_F(OptionsTest, ReaderOrderRepeatsAndFirstError)
{
    EXPECT_EQ(OptionsLoaded(OptionsWith({{"ScalingForFontExpandUpLimit", "120"}, {"ScalingForFontExpandUpLimit", "180"}}))
                  .GetScalingForFontExpandUpLimit(),
              180);
    // The first failure ends the reading: what came before stays.
    Options o;
    const Quelm::Errors e = Raised([&] {
        // The 250 is above the limit of 200 and ends the reading. The 180 before it is already
        // stored and is not rolled back, while ImageSPI behind it is not reached and keeps its
        // default of 150.
        o.Load(OptionsWith({{"ScalingForFontExpandUpLimit", "180"}, {"ScalingForFontExpandUpLimit", "250"},
                            {"ImageSPI", "300"}}));
    });
    EXPECT_TRUE(HasFrames(e, {{"Vexel::outOfRange", "Zorvane::Vexel::Options::SetScalingForFontExpandUpLimit"},
                              {"Vexel::wrongFormat", "Zorvane::Vexel::Options::Load"}}));
    EXPECT_EQ(o.GetScalingForFontExpandUpLimit(), 180);
    EXPECT_EQ(o.GetImageSPI(), 150u);
    // A second Load starts again from the defaults.
    o.Load(OptionsWith({{"ImageSPI", "300"}}));
    // The 180 left by the failed reading is gone, because Load resets the record before it reads
    // the first child.
    EXPECT_EQ(o.GetScalingForFontExpandUpLimit(), 150);
}

// Spells out the full frame list for one example of each kind of failure: an unknown name, an
// element inside a key, bad text, a wrong keyword, a value out of range, an error in a sub-record
// and an empty number.
TEST_F(OptionsTest, FrameListsOfTheReader)
{
    struct Case {
        const char* name;
        Property element;
        std::vector<Frame> frames;
    };
    Property withChild = OptionsWith({{"ForceSpaces", "true"}});
    withChild.Subs[0].Subs.push_back(Element(u"B"));
    Property ocr = Element(u"Options");
    ocr.Subs.push_back(Element(u"OCR"));
    // A value of 0 is below the lower bound. The error passes through two readers and gets a frame
    // from each, so this case expects three frames in place of two.
    ocr.Subs[0].Subs.push_back(Element(u"InputSPI", u"0"));
    const Frame outer{"Vexel::wrongFormat", "Zorvane::Vexel::Options::Load"};
    const Case cases[] = {
        {"Foo", OptionsWith({{"Foo", "1"}}), {{"Vexel::wrongFormat", "Zorvane::Vexel::Options::Load", u"Foo"}, outer}},
        {"child", withChild, {{"Vexel::wrongFormat", "Zorvane::Vexel::Options::Load", u"ForceSpaces"}, outer}},
        {"yes", OptionsWith({{"ForceSpaces", "yes"}}), {{"Vexel::wrongFormat", "Zorvane::Vexel::StrToProp", u"yes"}, outer}},
        {"Calculate",
         OptionsWith({{"PageMargins", "Calculate"}}),
         {{"Vexel::inconsistency", "Zorvane::Vexel::StrToProp", u"Calculate"}, outer}},
        {"5000",
         OptionsWith({{"TokenMinLength", "5000"}}),
         {{"Vexel::outOfRange", "Zorvane::Vexel::Options::SetTokenMinLength"}, outer}},
        {"OCR",
         ocr,
         {{"Vexel::outOfRange", "Zorvane::Vexel::Options::_OCR::SetInputSPI"},
          {"Vexel::wrongFormat", "Zorvane::Vexel::Options::_OCR::Load"},
          outer}},
        {"empty number", OptionsWith({{"ImageSPI", ""}}), {{"Quelm::wrongParam", "Zorvane::Quelm::Str2Int"}, outer}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(HasFrames(Raised([&] { OptionsLoaded(c.element); }), c.frames));
    }
}

// The sub-records' keys: name, default, a bound inside and one outside.
struct SubCase {
    // Element name of the sub-record. With a leading underscore it is also the class name that the
    // error frames use.
    const char* record;
    const char* key;
    // Has to differ from the key's default, because the test sees the effect only as a record that
    // no longer equals a default one.
    const char* accepted;
    const char* refused; // "" when the key has no bounds
};

// A key with two bounds appears twice, once for each end: InputSPI takes 9600 but not 9601, and 1
// but not 0. The long number for MinFontSize is the largest double below 1, so the lower bound is
// tested as closely as a double allows.
const SubCase kSubCases[] = {
    {"OCR", "Mode", "disabled", nullptr},
    {"OCR", "InputSPI", "9600", "9601"},
    {"OCR", "InputSPI", "1", "0"},
    {"OCR", "SourceBitmapMaxSize", "100", "99"},
    {"OCR", "SourceBitmapMaxSize", "500", "501"},
    {"OCR", "BrighteningFactor", "0", "101"},
    {"OCR", "DecompositionMode", "legacy", nullptr},
    {"OCR", "RecognitionMode", "std", nullptr},
    {"OCR", "MinFontSize", "1.5", "0.99999999999999989"},
    {"OCR", "MinFontSize", "1e308", "inf"},
    {"OCR", "DeskewImage", "false", nullptr},
    {"OCR", "SingleLangDetectMode", "1", nullptr},
    {"R2V", "Mode", "enabled", nullptr},
    {"R2V", "InputSPI", "9600", "9601"},
    {"R2V", "SourceBitmapMaxSize", "100", "99"},
    {"R2V", "DetectEdges", "true", nullptr},
    {"Spreadsheet", "UseVGTables", "disabled", nullptr},
    {"Spreadsheet", "TransferBorderStyle", "false", nullptr},
    {"XML", "ConvertImages", "0", nullptr},
};

TEST_F(OptionsTest, SubRecordKeys)
{
    for (const SubCase& c : kSubCases) {
        SCOPED_TRACE(testing::Message() << c.record << "/" << c.key << "=" << c.accepted);
        Property options = Element(u"Options");
        options.Subs.push_back(Element(W(c.record)));
        options.Subs[0].Subs.push_back(Element(W(c.key), W(c.accepted)));
        const Options o = OptionsLoaded(options);
        // No getter is named in the table, so the test does not ask which field changed, only that
        // the accepted text changed the record.
        EXPECT_NE(o, Options());
        // A null pointer ends the case after the accepted value.
        if (c.refused == nullptr)
            continue;
        // Reuses the tree with only the text exchanged, so a refusal can be due to nothing but the
        // value.
        options.Subs[0].Subs[0].Value = W(c.refused);
        const std::string sub = std::string("Zorvane::Vexel::Options::_") + c.record;
        // The setter's frame comes first, then one from the sub-record's reader, then one from the
        // options reader.
        EXPECT_TRUE(HasFrames(Raised([&] { OptionsLoaded(options); }),
                              {{"Vexel::outOfRange", sub + "::Set" + c.key},
                               {"Vexel::wrongFormat", sub + "::Load"},
                               {"Vexel::wrongFormat", "Zorvane::Vexel::Options::Load"}}));
    }
}

TEST_F(OptionsTest, SubRecordReading)
{
    // A repeated sub-record starts again from its defaults.
    Property options = Element(u"Options");
    // Text directly inside the sub-record's element is passed over, as it is in the outer element.
    options.Subs.push_back(Element(u"OCR", u"text"));
    options.Subs[0].Subs.push_back(Element(u"InputSPI", u"600"));
    options.Subs.push_back(Element(u"OCR", u"\n"));
    options.Subs[1].Subs.push_back(Element(u"Mode", u"enabled"));
    Options o = OptionsLoaded(options);
    // The second OCR element resets the sub-record before reading, so the 600 from the first is
    // lost and 300, the default, returns. The two elements are not merged.
    EXPECT_EQ(o.GetOCR().GetInputSPI(), 300u);
    EXPECT_EQ(o.GetOCR().GetMode(), OCRMode::Enabled);

    // The language list replaces the set.
    for (const auto& [text, set] : std::vector<std::pair<Quelm::WString, LanguageSet>>{
             {u"", {}}, {u"fre", {11}}, {u"eng,fre,eng", {8, 11}}, {u"ger,mac", {13, 21}}}) {
        // An empty text gives an empty set, not the default, and a word given twice counts once:
        // "eng,fre,eng" becomes 8 and 11.
        Property p = Element(u"Options");
        p.Subs.push_back(Element(u"OCR"));
        p.Subs[0].Subs.push_back(Element(u"SelectedLanguages", text));
        EXPECT_EQ(OptionsLoaded(p).GetOCR().GetSelectedLanguages(), set);
    }
    Property bad = Element(u"Options");
    bad.Subs.push_back(Element(u"OCR"));
    // Words are cut at the comma without trimming, so the second one is " fre" with its space and
    // is refused under exactly that text.
    bad.Subs[0].Subs.push_back(Element(u"SelectedLanguages", u"eng, fre"));
    EXPECT_TRUE(HasFrames(Raised([&] { OptionsLoaded(bad); }),
                          {{"Vexel::wrongParam", "Zorvane::Vexel::StrToProp", u" fre"},
                           {"Vexel::wrongFormat", "Zorvane::Vexel::Options::_OCR::Load"},
                           {"Vexel::wrongFormat", "Zorvane::Vexel::Options::Load"}}));

    // Unknown names, keys with elements and wrong keywords carry two inner frames.
    struct Bad {
        const char* record;
        Property child;
        // Only this frame differs from case to case; the two reader frames around it are put
        // together from the record's name.
        Frame inner;
    };
    // DetectEdges is a valid key of this record, so the child element alone is the reason for the
    // refusal.
    Property edges = Element(u"DetectEdges");
    edges.Subs.push_back(Element(u"X"));
    const Bad bads[] = {
        {"XML", Element(u"Foo", u"1"), {"Vexel::wrongFormat", "Zorvane::Vexel::Options::_XML::Load", u"Foo"}},
        {"R2V", edges, {"Vexel::wrongFormat", "Zorvane::Vexel::Options::_R2V::Load", u"DetectEdges"}},
        {"OCR", Element(u"Mode", u"Enabled"), {"Vexel::inconsistency", "Zorvane::Vexel::StrToProp", u"Enabled"}},
        {"Spreadsheet", Element(u"useVGTables", u"auto"),
         {"Vexel::wrongFormat", "Zorvane::Vexel::Options::_Spreadsheet::Load", u"useVGTables"}},
    };
    for (const Bad& b : bads) {
        SCOPED_TRACE(b.record);
        Property p = Element(u"Options");
        p.Subs.push_back(Element(W(b.record)));
        p.Subs[0].Subs.push_back(b.child);
        Options record;
        const Quelm::Errors e = Raised([&] { record.Load(p); });
        EXPECT_TRUE(HasFrames(e, {b.inner,
                                  {"Vexel::wrongFormat", std::string("Zorvane::Vexel::Options::_") + b.record + "::Load"},
                                  {"Vexel::wrongFormat", "Zorvane::Vexel::Options::Load"}}));
    }
    // The values read before a failing child stay.
    Options::_XML xml;
    Property x = Element(u"XML");
    x.Subs.push_back(Element(u"ConvertImages", u"false"));
    x.Subs.push_back(Element(u"Foo"));
    // The error itself is of no interest here; it is caught so that the half-read record can be
    // looked at. ConvertImages was read before the unknown child and must keep its false.
    Raised([&] { xml.Load(x); });
    EXPECT_FALSE(xml.GetConvertImages());
    // An element without children restores the defaults.
    Options::_Spreadsheet sheet;
    sheet.SetTransferBkgColor(false);
    sheet.SetUseVGTables(VGTablesMode::Enabled);
    // Loading a sub-record directly resets it as well, so with no children to read both changes
    // made above are undone.
    sheet.Load(Element(u"Spreadsheet"));
    EXPECT_EQ(sheet, Options::_Spreadsheet());
    // The cast gets past the text conversion, which knows only keywords, so the setter's own bound
    // has to refuse the number.
    EXPECT_TRUE(HasFrames(Raised([&] { sheet.SetUseVGTables(static_cast<VGTablesMode>(3)); }),
                          {{"Vexel::outOfRange", "Zorvane::Vexel::Options::_Spreadsheet::SetUseVGTables"}}));
}

} // namespace
} // namespace Zorvane::Vexel
