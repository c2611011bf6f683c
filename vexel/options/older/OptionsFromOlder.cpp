// The options record read from the 7.0 layouts and carried over from the
// 8.0 and 9.0 option sets.
#include <memory>
#include <string_view>

#include "vexel/core/ErrorCodes.h"
#include "vexel/options/Options.h"
#include "vexel/options/older/G8Options.h"
#include "vexel/options/older/G9Options.h"
#include "vexel/templates/RecordReading.h"

namespace Zorvane::Vexel {

namespace {

// An older number 1..count as the current keyword position.
std::uint32_t Shifted(std::int32_t v, std::int32_t count)
{
    // Numbers outside 1..count raise with the number as error data, so the subtraction and cast
    // below cannot wrap. With count 3, 1 gives 0 and 3 gives 2, while 0 and 4 are refused. Callers
    // cast the result straight to an enum, so count has to match the number of keywords the older
    // set had.
    if (v < 1 || v > count)
        Raise(inconsistency, "Zorvane::Vexel::Options::operator =", 900, ToWString(v));
    return static_cast<std::uint32_t>(v - 1);
}

template <class T>
T Read(const Property& p)
{
    // The text of the element's Value is parsed into a value-initialized T. Subelements are not
    // looked at here.
    return Records::Converted<T>(p);
}

} // namespace

// A 7.0 key stored as read: a bool, or an integer into a double field.
#define VEXEL_70_BOOL(key, server, field) \
    {key, server, [](Options& r, const Property& p, const char*, bool) { r.field##_ = Read<bool>(p); }}
// The text is parsed as a 32-bit integer and only then widened by the assignment. No range is
// tested, so a negative number is stored as it stands.
#define VEXEL_70_NUMBER(key, server, field) \
    {key, server, [](Options& r, const Property& p, const char*, bool) { r.field##_ = Read<std::int32_t>(p); }}

// The command-line layout accepts every key of the table.
void Options::Load_7_0_CL(const Property& element) { Load_7_0(element, true); }

// The server layout accepts only the keys whose server flag is set.
void Options::Load_7_0_Server(const Property& element) { Load_7_0(element, false); }

// Works through the children in document order and looks each name up in the key table, so a key
// that occurs twice ends with its last value. A failure part way leaves the defaults and the keys
// stored so far in the record, since nothing is rolled back.
void Options::Load_7_0(const Property& element, bool commandLine)
{
    // Names the entry point in both the errors raised by the key functions and the frame added in
    // the catch below.
    const char* const function =
        commandLine ? "Zorvane::Vexel::Options::Load_7_0_CL" : "Zorvane::Vexel::Options::Load_7_0_Server";
    using Store = void (*)(Options& r, const Property& p, const char* function, bool commandLine);
    struct Key {
        std::u16string_view name;
        // False marks a key that only the command-line layout has.
        bool server;
        // A plain function pointer suffices because the lambdas below capture nothing; the record,
        // the error name and the layout flag all come in as arguments.
        Store store;
    };
    // The keys in the order they are tested, and whether the server layout
    // has them. Values go past the setters, as these files stored them.
    static const Key keys[] = {
        {u"UseOCR", true,
         [](Options& r, const Property& p, const char* f, bool) {
             // The file counts the modes from 1 and the enum from 0, so 2 is stored as mode 1. The
             // range test has to come before the cast, or 0 would turn into -1.
             const auto v = Read<std::int32_t>(p);
             if (v < 1 || v > 3)
                 Raise(wrongFormat, f, 1000, ToWString(v));
             r.OCR_.SetMode(static_cast<OCRMode>(v - 1));
         }},
        {u"Margins", true,
         [](Options& r, const Property& p, const char* f, bool) {
             // One fraction sets all four sides: 0.5 gives 36.0 for each.
             const auto v = Read<double>(p);
             // Written as a negated range so that NaN, which fails both comparisons, is refused
             // too.
             if (!(v >= 0.0 && v <= 1.0))
                 Raise(wrongFormat, f, 1008);
             r.LeftMargin_ = r.RightMargin_ = r.TopMargin_ = r.BottomMargin_ = v * 72.0;
         }},
        VEXEL_70_BOOL(u"VectorGraphicsToRTF", true, LinesToRTF),
        VEXEL_70_BOOL(u"bTrailMinusesExcel", true, TrailMinusesExcel),
        VEXEL_70_BOOL(u"SmartVectGr", false, SmartVectGr),
        VEXEL_70_BOOL(u"bImagesToBkgrnd", true, ImagesToBkgrnd),
        VEXEL_70_BOOL(u"bEuropNumbers", true, EuropNumbers),
        VEXEL_70_BOOL(u"bForceSpaces", true, ForceSpaces),
        VEXEL_70_BOOL(u"bForceSpacesForNumbers", true, ForceSpacesForNumbers),
        VEXEL_70_BOOL(u"bEliminateRepeatedChars", true, EliminateRepeatedChars),
        VEXEL_70_BOOL(u"bEliminateRepeatedForExcelOnly", false, EliminateRepeatedForExcelOnly),
        VEXEL_70_BOOL(u"bKeepSeparateUSD", true, KeepSeparateUSD),
        {u"DEFAULT_CONVERSION_FACTOR_DX", true,
         [](Options& r, const Property& p, const char* f, bool commandLine) {
             const auto v = Read<std::int32_t>(p);
             // The layout decides only which error is raised: 20 gives wrongFormat from the
             // command line and outOfRange from the server. The limits 30 and 125 themselves pass
             // in both.
             if (commandLine && (v < 30 || v > 125))
                 Raise(wrongFormat, f, 1040);
             // The engine divides by this factor: the server layout, which
             // never tested it, is held to the setter's range.
             if (v < 30 || v > 125)
                 Raise(outOfRange, f, 1044);
             r.DefaultConversionFactorDX_ = v;
         }},
        {u"Column_Paragraph_Min_Width", true,
         [](Options& r, const Property& p, const char*, bool) { r.ColParMinWidth_ = Read<std::int32_t>(p) * 0.05; }},
        VEXEL_70_BOOL(u"Excel_Fonts", true, ExcelFonts),
        VEXEL_70_BOOL(u"Excel_Spacing", true, ExcelSpacing),
        VEXEL_70_BOOL(u"Excel_Single_Worksheet", true, ExcelSingleWorksheet),
        {u"bOCR_Zoning", false,
         [](Options& r, const Property& p, const char*, bool) { r.OCR_.SetExtractBitmaps(Read<bool>(p)); }},
        VEXEL_70_BOOL(u"bAnchorGraphicsToPar", false, AnchorGraphicsToPar),
        VEXEL_70_BOOL(u"bConvertImagePages", false, ConvertImagePages),
        VEXEL_70_BOOL(u"bDataAsTxt", false, DataAsTxt),
        {u"bDefaultMargins", false,
         [](Options& r, const Property& p, const char*, bool) {
             // Only these two modes can come from a 7.0 file, as the key is a plain bool.
             r.PageMargins_ = Read<bool>(p) ? PageMarginsMode::UseDefault : PageMarginsMode::UseCustom;
         }},
        VEXEL_70_BOOL(u"bDownsampleImages", false, DownsampleImages),
        {u"iResolution", false,
         [](Options& r, const Property& p, const char* f, bool) {
             // Rasters are sized from this resolution: a product that would
             // wrap, or one below the setter's range, is refused.
             const auto v = Read<std::int32_t>(p);
             // Widened to 64 bits before multiplying, so the product is exact for any 32-bit input
             // and the test below sees its true size. A value of 2 gives 184.
             const long long spi = static_cast<long long>(v) * 92;
             // The largest value that passes is 46684427, whose product 4294967284 still fits in
             // 32 unsigned bits; 46684428 is refused. Zero and negative values fail the first
             // test.
             if (v < 1 || spi > 4294967295LL)
                 Raise(outOfRange, f, 1080);
             r.ImageSPI_ = static_cast<std::uint32_t>(spi);
         }},
        VEXEL_70_BOOL(u"bHeader", false, AddHeader),
        VEXEL_70_BOOL(u"bFooter", false, AddFooter),
        VEXEL_70_NUMBER(u"iHeader", false, HeaderSize),
        VEXEL_70_NUMBER(u"iFooter", false, FooterSize),
        VEXEL_70_NUMBER(u"iMaxHeadFootFontSz", false, MaxHeadFootFontSize),
        VEXEL_70_BOOL(u"bKeepHyphens", false, KeepHyphens),
        VEXEL_70_BOOL(u"bKeepPDFfonts", false, KeepOrigFontNames),
        VEXEL_70_BOOL(u"bShowInvalidUnicodeChars", false, ShowInvalidUnicodeChars),
    };
    // Has to run before the loop: keys missing from the element keep what is set here, and a later
    // call would overwrite the values just read.
    SetDefaults_7_0();
    try {
        for (const Property& child : element.Subs) {
            // A linear search by exact, case-sensitive name. A child that matches no entry is
            // passed over without an error.
            for (const Key& key : keys) {
                if (key.name == std::u16string_view(child.Name)) {
                    // In the server layout a command-line key such as "bHeader" is recognized but
                    // skipped silently, so its field keeps the default.
                    if (commandLine || key.server)
                        key.store(*this, child, function, commandLine);
                    break;
                }
            }
        }
    } catch (Quelm::Errors& e) {
        // Adds the frame of the entry point on top of the error from the failing key, then raises
        // the same error object again, so the original cause stays in it.
        e.Add(MakeErrorData(wrongFormat), function, 1110);
        Quelm::Raise(e);
    }
}

void Options::Load_8_0(const Property& element)
{
    // Destroyed on every path, a failing read included.
    const auto older = std::make_unique<G8::Options>();
    // Reads into the separate older record first, so an error here leaves this one untouched. Only
    // the assignment below changes it.
    older->Load(element);
    *this = *older;
}

// Shares the conversion with the assignment operator, which sets the defaults itself before
// copying.
Options::Options(const G9::Options& older) { *this = older; }

// How each 8.0 key that is not a current one comes over (empty: dropped).
#define VEXEL_CARRY8_ForceSpacesForOCR OCR_.SetForceSpaces(older.GetForceSpacesForOCR());
#define VEXEL_CARRY8_InvalidUnicodeCharsFromOCR OCR_.SetExtractInvalidChars(older.GetInvalidUnicodeCharsFromOCR());
#define VEXEL_CARRY8_UnrecgnCharsAsImage
// The older value is halved: 3 becomes 1.5.
#define VEXEL_CARRY8_MinVertShift MinVertShift_ = older.GetMinVertShift() * 0.5;
#define VEXEL_CARRY8_NumOfPagesToUseDiskBuf
#define VEXEL_CARRY8_NumOfPagesToCleanTokVHLines
#define VEXEL_CARRY8_SortGlyphsInRowsAfterOCR OCR_.SetSortGlyphsInRows(older.GetSortGlyphsInRowsAfterOCR());
#define VEXEL_CARRY8_ProcessHyperLinks ProcessAnnots_ = older.GetProcessHyperLinks();
#define VEXEL_CARRY8_UseFilledRect UseFilledRectBorders_ = older.GetUseFilledRect();
// A switch becomes a threshold: true gives 10.0 and false gives 0.0.
#define VEXEL_CARRY8_UseAutoRotation PageAutoRotationThreshold_ = older.GetUseAutoRotation() ? 10.0 : 0.0;
// Here and in the other casts of this list, Shifted runs first, so a number without a keyword
// raises before it can become an enum value. An older 3 becomes 2.
#define VEXEL_CARRY8_OCRMode OCR_.SetMode(static_cast<OCRMode>(Shifted(older.GetOCRMode(), 3)));
#define VEXEL_CARRY8_OCRInputSPI OCR_.SetInputSPI(older.GetOCRInputSPI());
#define VEXEL_CARRY8_FormConversionMethod1 \
    FormConversionMethod1_ = static_cast<FormConversionMethod>(Shifted(older.GetFormConversionMethod1(), 3));
#define VEXEL_CARRY8_FormConversionMethod2 \
    FormConversionMethod2_ = static_cast<FormConversionMethod>(Shifted(older.GetFormConversionMethod2(), 3));
#define VEXEL_CARRY8_PageMargins PageMargins_ = static_cast<PageMarginsMode>(Shifted(older.GetPageMargins(), 3));
#define VEXEL_CARRY8_UseHorLine1
#define VEXEL_CARRY8_Show1stHeader
#define VEXEL_CARRY8_UseHorLine2
#define VEXEL_CARRY8_ShowLastFooter
#define VEXEL_CARRY8_MinFontSizeForOCR OCR_.SetMinFontSize(older.GetMinFontSizeForOCR());
// Fills the same field as the 7.0 key "iResolution", but takes the number unscaled, without the
// factor 92.
#define VEXEL_CARRY8_BackgroundImageSPI ImageSPI_ = older.GetBackgroundImageSPI();
#define VEXEL_CARRY8_ImageQuality ImageJPEGQuality_ = older.GetImageQuality();
#define VEXEL_CARRY8_OCRZoning OCR_.SetExtractBitmaps(older.GetOCRZoning());
#define VEXEL_CARRY8_LineFeeds LineFeeds_ = static_cast<LineFeedsMode>(Shifted(older.GetLineFeeds(), 3));
#define VEXEL_CARRY8_ACADScale
#define VEXEL_CARRY8_CalcVertLinesForOCR OCR_.SetCalcVLs(older.GetCalcVertLinesForOCR());
// Any value but 0 (NaN included) expands ligatures.
#define VEXEL_CARRY8_UnicodeExpandLigatures UnicodeExpandLigatures_ = older.GetUnicodeExpandLigatures() != 0.0;
// Five encodings, so 5 becomes 4 and 6 raises.
#define VEXEL_CARRY8_Conv2TextFileEncoding \
    Conv2TextFileEncoding_ = static_cast<TextFileEncoding>(Shifted(older.GetConv2TextFileEncoding(), 5));
#define VEXEL_CARRY8_Conv2TextNewLineFormat \
    Conv2TextNewLineFormat_ = static_cast<TextNewLineFormat>(Shifted(older.GetConv2TextNewLineFormat(), 3));
#define VEXEL_CARRY8_NoWordAuto

// Pastes the key name into both sides, so a key X becomes X_ = older.GetX(); and needs the same
// name in both records. The field is written directly, past its setter.
#define VEXEL_C8_SAME(K) K##_ = older.Get##K();
// Picks the carry macro by key name and drops the list's other arguments. A key without a carry
// macro leaves an undeclared name behind and stops the build, so a key cannot be forgotten
// unnoticed.
#define VEXEL_C8_OWN(K, ...) VEXEL_CARRY8_##K
// The type from the list is dropped as well, because each carry macro names the current enum in
// its own cast.
#define VEXEL_C8_TYPED(T, K, ...) VEXEL_CARRY8_##K
// Expands to nothing, so the keys of this group take no value from the older record.
#define VEXEL_C8_PAGES(K, init)

Options& Options::operator=(const G8::Options& older)
{
    // Comes first so that current fields without an 8.0 counterpart hold defaults, not what the
    // record held before. If Shifted raises later, the record is left part default, part carried
    // over.
    SetDefaults();
    // The key list applies one of these macros to each of its groups, chosen by position, so their
    // order has to follow the list's parameters.
    VEXEL_G8_OPTIONS_KEYS(VEXEL_C8_SAME, VEXEL_C8_OWN, VEXEL_C8_TYPED, VEXEL_C8_TYPED, VEXEL_C8_OWN, VEXEL_C8_OWN,
                          VEXEL_C8_OWN, VEXEL_C8_PAGES)
    return *this;
}

// How each 9.0 field that is not a current one comes over.
#define VEXEL_CARRY9_ForceSpacesForOCR OCR_.SetForceSpaces(older.GetForceSpacesForOCR());
#define VEXEL_CARRY9_InvalidUnicodeCharsFromOCR OCR_.SetExtractInvalidChars(older.GetInvalidUnicodeCharsFromOCR());
#define VEXEL_CARRY9_SortGlyphsInRowsAfterOCR OCR_.SetSortGlyphsInRows(older.GetSortGlyphsInRowsAfterOCR());
#define VEXEL_CARRY9_ProcessHyperLinks ProcessAnnots_ = older.GetProcessHyperLinks();
// One 9.0 value serves both the OCR and the raster-to-vector settings.
#define VEXEL_CARRY9_OCRMode \
    { \
        const std::uint32_t mode = Shifted(older.GetOCRMode(), 3); \
        OCR_.SetMode(static_cast<OCRMode>(mode)); \
        R2V_.SetMode(static_cast<R2VMode>(mode)); \
    }
// As with the mode above, the one older value goes to both sub-records, and so do the two settings
// that follow. The settings from the brightening factor on reach OCR_ alone.
#define VEXEL_CARRY9_OCRInputSPI \
    OCR_.SetInputSPI(older.GetOCRInputSPI()); \
    R2V_.SetInputSPI(older.GetOCRInputSPI());
#define VEXEL_CARRY9_OCRSourceImageMaxSize \
    OCR_.SetSourceBitmapMaxSize(older.GetOCRSourceImageMaxSize()); \
    R2V_.SetSourceBitmapMaxSize(older.GetOCRSourceImageMaxSize());
#define VEXEL_CARRY9_OCRAllowReduceSPI \
    OCR_.SetAllowReducingInputSPI(older.GetOCRAllowReduceSPI()); \
    R2V_.SetAllowReducingInputSPI(older.GetOCRAllowReduceSPI());
#define VEXEL_CARRY9_OCRBrighteningFactor OCR_.SetBrighteningFactor(older.GetOCRBrighteningFactor());
// Only two numbers are valid here, so 3 raises, unlike in the recognition mode below.
#define VEXEL_CARRY9_OCRDecompositionMode \
    OCR_.SetDecompositionMode(static_cast<DecompositionMode>(Shifted(older.GetOCRDecompositionMode(), 2)));
#define VEXEL_CARRY9_OCRRecognitionMode \
    OCR_.SetRecognitionMode(static_cast<RecognitionMode>(Shifted(older.GetOCRRecognitionMode(), 3)));
#define VEXEL_CARRY9_OCRDeskewImage OCR_.SetDeskewImage(older.GetOCRDeskewImage());
#define VEXEL_CARRY9_FormConversionMethod1 \
    FormConversionMethod1_ = static_cast<FormConversionMethod>(Shifted(older.GetFormConversionMethod1(), 3));
#define VEXEL_CARRY9_FormConversionMethod2 \
    FormConversionMethod2_ = static_cast<FormConversionMethod>(Shifted(older.GetFormConversionMethod2(), 3));
#define VEXEL_CARRY9_PageMargins PageMargins_ = static_cast<PageMarginsMode>(Shifted(older.GetPageMargins(), 3));
#define VEXEL_CARRY9_MinFontSizeForOCR OCR_.SetMinFontSize(older.GetMinFontSizeForOCR());
#define VEXEL_CARRY9_ImageSizeMainParam \
    ImageSizeMainParam_ = static_cast<ImageSizeMainParam>(Shifted(older.GetImageSizeMainParam(), 3));
#define VEXEL_CARRY9_OCRZoning OCR_.SetExtractBitmaps(older.GetOCRZoning());
#define VEXEL_CARRY9_LineFeeds LineFeeds_ = static_cast<LineFeedsMode>(Shifted(older.GetLineFeeds(), 3));
#define VEXEL_CARRY9_CalcVertLinesForOCR OCR_.SetCalcVLs(older.GetCalcVertLinesForOCR());
#define VEXEL_CARRY9_Conv2TextFileEncoding \
    Conv2TextFileEncoding_ = static_cast<TextFileEncoding>(Shifted(older.GetConv2TextFileEncoding(), 5));
#define VEXEL_CARRY9_Conv2TextNewLineFormat \
    Conv2TextNewLineFormat_ = static_cast<TextNewLineFormat>(Shifted(older.GetConv2TextNewLineFormat(), 3));
// 1 "american" and 2 "british" keep their numbers.
#define VEXEL_CARRY9_DateFormat DateFormat_ = static_cast<DateFormat>(Shifted(older.GetDateFormat(), 2) + 1);
// Five color spaces, stored from 0: 1 becomes 0 and 5 becomes 4.
#define VEXEL_CARRY9_OutputColorModelSpace \
    OutputColorModelSpace_ = static_cast<ColorModelSpace>(Shifted(older.GetOutputColorModelSpace(), 5));
#define VEXEL_CARRY9_ResImageFormat \
    ResImageFormat_ = static_cast<ResImageFormat>(Shifted(older.GetResImageFormat(), 3));
#define VEXEL_CARRY9_GlyphMetricsSource4TokenInfo \
    GlyphMetricsSource4TokenInfo_ = \
        static_cast<GlyphMetricsSource>(Shifted(older.GetGlyphMetricsSource4TokenInfo(), 3));
#define VEXEL_CARRY9_DornIgnoreCharMapErrors DornIgnoreCharMapErrors_ = older.GetDornIgnoreCharMapErrors();
#define VEXEL_CARRY9_DornAbortIfNoChange DornAbortIfNoChange_ = older.GetDornAbortIfNoChange();

// Same pasting as for 8.0, kept as a separate macro because the 9.0 list has its own groups and
// carry macros.
#define VEXEL_C9_SAME(K) K##_ = older.Get##K();
#define VEXEL_C9_OWN(K, ...) VEXEL_CARRY9_##K
#define VEXEL_C9_TYPED(T, K, ...) VEXEL_CARRY9_##K
// Takes one argument where the 8.0 counterpart takes two, and likewise copies nothing.
#define VEXEL_C9_PAGES(K)

Options& Options::operator=(const G9::Options& older)
{
    // Clears out earlier contents first, for the same reason as in the 8.0 assignment.
    SetDefaults();
    // The groups differ from the 8.0 list: the first two are copied unchanged, and the typed ones
    // stand fourth and seventh. Reusing the 8.0 order would send keys to the wrong macro.
    VEXEL_G9_OPTIONS_KEYS(VEXEL_C9_SAME, VEXEL_C9_SAME, VEXEL_C9_OWN, VEXEL_C9_TYPED, VEXEL_C9_OWN, VEXEL_C9_OWN,
                          VEXEL_C9_TYPED, VEXEL_C9_PAGES)
    return *this;
}

} // namespace Zorvane::Vexel
