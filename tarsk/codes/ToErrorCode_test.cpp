/*
 * Checks the mapping from a caught error list to one integer result code, then the trap that turns
 * whatever a callable throws into such a code. A literal table of names and codes drives the
 * positive cases, and a second table of near misses drives the refusals. Both go through a helper
 * that builds a one-frame list, so the name is the sole input that varies. The later tests stack
 * several frames on one list, then throw real exceptions through the trap.
 */
#include "tarsk/codes/ToErrorCode.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "tarsk/api/Trap.h"

namespace Zorvane::Tarsk {
namespace {

// Builds a list of exactly one frame; the function name and the 1 are fillers that the mapping
// does not look at. An empty code still makes a non-empty list, which is why Frame("") maps to
// 5001 while Quelm::Errors() maps to 0.
Quelm::Errors Frame(const std::string& code) { return Quelm::Errors(Quelm::ErrorData(code), "Zorvane::Tarsk::Test", 1); }

// Every code name of the system with its result code, as the published
// table lists them (3027 and the front end's member 3 have no name).
struct Named {
    const char* name;
    int code;
};
// Codes are written out rather than computed, so a shifted base or a reordered member shows up as
// a mismatch. For example "Quelm::system" is member 1 of a vocabulary with base 1001, giving 1002,
// while "Folian::ERR_UNKNOWN" is member 1 on base 4000, giving 4001.
const Named kEveryName[] = {
        {"Tarsk::ErrorCode::unknown", 1},
        {"Tarsk::ErrorCode::wrongParam", 2},
        {"Tarsk::ErrorCode::wrongFormat", 3},
        {"Tarsk::ErrorCode::unrecognizedFileType", 5},
        {"Tarsk::ErrorCode::itemNotFound", 6},
        {"Tarsk::ErrorCode::notInitialized", 7},
        {"Tarsk::ErrorCode::inconsistency", 8},
        {"Tarsk::ErrorCode::busy", 9},
        {"Quelm::wrongParam", 1001},
        {"Quelm::system", 1002},
        {"Quelm::notEnoughResources", 1003},
        {"Quelm::fileSystem", 1004},
        {"Quelm::notEnoughMemory", 1005},
        {"Quelm::wrongFormat", 1006},
        {"Quelm::itemNotFound", 1007},
        {"Quelm::itemAlreadyExists", 1008},
        {"Quelm::externalResourceNotFound", 1009},
        {"Quelm::inconsistency", 1010},
        {"Quelm::unknown", 1011},
        {"Quelm::notInitialized", 1012},
        {"Quelm::operationNotAvailable", 1013},
        {"Quelm::aborted", 1014},
        {"Quelm::javaScriptEngineFailure", 1015},
        {"Vexel::unknown", 3001},
        {"Vexel::notImplemented", 3002},
        {"Vexel::notEnoughMemory", 3003},
        {"Vexel::outOfRange", 3004},
        {"Vexel::inconsistency", 3005},
        {"Vexel::itemNotFound", 3006},
        {"Vexel::wrongParam", 3007},
        {"Vexel::operationNotAvailable", 3008},
        {"Vexel::notInitialized", 3009},
        {"Vexel::notEnoughResources", 3010},
        {"Vexel::wrongFormat", 3011},
        {"Vexel::externalResourceNotFound", 3012},
        {"Vexel::aborted", 3013},
        {"Vexel::teighaEngineFailure", 3014},
        {"Vexel::outDocCannotFitData", 3015},
        {"Vexel::nothingToConvert", 3016},
        {"Vexel::featureNotAvailable", 3017},
        {"Vexel::mlCannotTrain", 3018},
        {"Vexel::mlUncertainMatch", 3019},
        {"Vexel::pdfStructure", 3020},
        {"Vexel::pdfSyntax", 3021},
        {"Vexel::fileCreate", 3022},
        {"Vexel::fileOpen", 3023},
        {"Vexel::fileSave", 3024},
        {"Vexel::fileIO", 3025},
        {"Vexel::ocrEngineFailure", 3026},
        {"Vexel::ocrEngineLoad", 3028},
        {"Vexel::ocrEngineModules", 3029},
        {"Vexel::ocrImageLoad", 3030},
        {"Vexel::ocrImagePreProcessing", 3031},
        {"Vexel::ocrLanguageSupport", 3032},
        {"Vexel::ocrPageRecognition", 3033},
        {"Vexel::ocrPageSynthesis", 3034},
        {"Vexel::msOfficeNotFound", 3035},
        {"Vexel::msOfficeNotSupportedVersion", 3036},
        {"Vexel::javaScriptEngineFailure", 3037},
        {"Vexel::cannotMapCharacter", 3038},
        {"Vexel::obsoleteFeature", 3039},
        {"Folian::ERR_UNKNOWN", 4001},
        {"Folian::ERR_NOT_IMPLEMENTED", 4002},
        {"Folian::ERR_NOT_ENOUGH_MEMORY", 4003},
        {"Folian::ERR_OUT_OF_RANGE", 4004},
        {"Folian::ERR_INCONSISTENCY", 4005},
        {"Folian::ERR_OBJECT_NOT_FOUND", 4006},
        {"Folian::ERR_OBJECT_ALREADY_EXISTS", 4007},
        {"Folian::ERR_WRONG_PARAM", 4008},
        {"Folian::ERR_SMALL_BUFFER", 4009},
        {"Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION", 4010},
        {"Folian::ERR_CANNOT_MAP_CHARACTER", 4011},
        {"Folian::ERR_NOT_INITIALIZED", 4012},
        {"Folian::ERR_NOT_ENOUGH_RESOURCES", 4013},
        {"Folian::ERR_OBJECT_BUSY", 4014},
        {"Folian::ERR_WRONG_FORMAT", 4015},
        {"Folian::ERR_MISSING_RESOURCE", 4016},
        {"Folian::ERR_RESOURCE_DAMAGED", 4017},
        {"Folian::ERR_PDF_STRUCTURE", 4018},
        {"Folian::ERR_PDF_SYNTAX", 4019},
        {"Folian::ERR_PDF_OBJECT_DAMAGED", 4020},
        {"Folian::ERR_PDF_RESOURCE_DAMAGED", 4021},
        {"Folian::ERR_PDF_STREAM_CORRUPTED", 4022},
        {"Folian::ERR_PDF_UNSUPPORTED_FEATURE", 4023},
        {"Folian::ERR_PDF_CRT_TABLE_FULL", 4024},
        {"Folian::ERR_PDF_INCOMPATIBLE_VERSION", 4025},
        {"Folian::ERR_PDF_WRONG_PASSWORD", 4026},
        {"Folian::ERR_PDF_NO_SEC_HANDLER", 4027},
        {"Folian::ERR_PDF_INCOMPATIBLE_SEC_HANDLER", 4028},
        {"Folian::ERR_PS_STRUCTURE", 4029},
        {"Folian::ERR_PS_SYNTAX", 4030},
        {"Folian::ERR_PS_STACK_UNDERFLOW", 4031},
        {"Folian::ERR_PS_STACK_OVERFLOW", 4032},
        {"Folian::ERR_PS_TYPE_CHECK", 4033},
        {"Folian::ERR_PS_RANGE_CHECK", 4034},
        {"Folian::ERR_PS_UNDEFINED_RESULT", 4035},
        {"Folian::ERR_IMG_UNRECOGNIZED_FORMAT", 4036},
        {"Folian::ERR_FILE_OPEN", 4037},
        {"Folian::ERR_FILE_SAVE", 4038},
        {"Folian::ERR_FILE_CREATE", 4039},
        {"Folian::ERR_FILE_IO", 4040},
        {"Folian::ERR_FILE_READ_ONLY", 4041},
        {"Folian::ERR_FILE_NOT_OPEN", 4042},
        {"Folian::ERR_MM_GENERAL_FAILURE", 4043},
        {"Folian::ERR_MM_INCONSISTENCY", 4044},
        {"Folian::ERR_FORM_NO_DATA", 4045},
};

// Looks up each row through a fresh one-frame list. Inserting a member in the middle of a
// vocabulary moves the codes after it, and the rows for those names then fail here.
TEST(ToErrorCode, EveryNameOfTheFourVocabularies)
{
    // The loop below can only test rows that are present, so a deleted row would pass unnoticed
    // without this count. The terms follow the table's order: 8 front end names (9 numbers less
    // one unused), 15, 38 (39 less one unused) and 45, together 106.
    EXPECT_EQ(std::size(kEveryName), 8u + 15u + 38u + 45u);
    for (const Named& n : kEveryName) {
        // EXPECT_EQ does not stop the loop, so the trace is what tells which name a failure
        // belongs to.
        SCOPED_TRACE(n.name);
        EXPECT_EQ(ToErrorCode(Frame(n.name)), n.code);
    }
}

// A name must match in full and in exact case; the rows vary a real name by case, by a cut or by
// an added character. The last two rows spell the unused members 3 and 26 as numbers, so they
// would catch a vocabulary that invents a name for a gap instead of leaving it empty.
TEST(ToErrorCode, NamesOfNoVocabulary)
{
    // The code column is 5001 throughout because no row may fall back to a neighbouring name or to
    // the "unknown" code of a vocabulary.
    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"", 5001},
        {"std::bad_alloc", 5001},
        {"std::out_of_range", 5001},
        {"STD::2 ENOENT", 5001},
        {"tarsk::ErrorCode::busy", 5001},       // case differs
        {"Vexel::OutOfRange", 5001},
        {"FOLIAN::ERR_UNKNOWN", 5001},
        {"Folian::ERR_unknown", 5001},
        {"Tarsk::ErrorCode::", 5001},           // prefix only
        {"Tarsk::ErrorCode::bus", 5001},        // prefix of a name
        {"Vexel::outOfRang", 5001},
        {"Quelm::wrongParam ", 5001},           // a name with more after it
        {"Folian::ERR_FORM_NO_DATA2", 5001},
        {"Folian::ERR_", 5001},
        {"Tarsk::ErrorCode::3", 5001},
        {"Vexel::26", 5001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToErrorCode(Frame(c.name)), c.code);
    }
}

// Grows one list frame by frame and maps it after each addition. Each new frame has to replace the
// previous answer completely, even when an earlier frame has a more specific name.
TEST(ToErrorCode, OnlyTheLastFrameDecides)
{
    EXPECT_EQ(ToErrorCode(Quelm::Errors()), 0);
    // Member 26 on base 4000 gives 4026.
    Quelm::Errors e = Frame("Folian::ERR_PDF_WRONG_PASSWORD");
    EXPECT_EQ(ToErrorCode(e), 4026);
    // The engine frame now hides the password error below it: wrongFormat is member 10 on base
    // 3001, so 3011.
    e.Add(Quelm::ErrorData("Vexel::wrongFormat"), "Zorvane::Vexel::PDF::Document::Document", 2);
    EXPECT_EQ(ToErrorCode(e), 3011);
    // An empty name on top gives 5001; the mapping does not search back to the frame that gave
    // 3011.
    e.Add(Quelm::ErrorData(""), "Zorvane::Tarsk::Open", 3);
    EXPECT_EQ(ToErrorCode(e), 5001);
    // The list recovers as soon as a known name is on top: busy is member 8 on base 1, so 9.
    e.Add(Quelm::ErrorData("Tarsk::ErrorCode::busy"), "Zorvane::Tarsk::UnInitialize", 4);
    EXPECT_EQ(ToErrorCode(e), 9);
}

// The trap of every export: the three catch rules, the frame it makes and
// the result of each.
TEST(Trap, EachKindOfFailure)
{
    // A callable that returns normally must give 0, the same value as an empty list.
    EXPECT_EQ(Trap("Plotmere", [] {}), 0);
    // A raised code keeps its own number through the trap, here the 9 that the table above lists
    // for busy.
    EXPECT_EQ(Trap("Plotmere", [] { Raise(ErrorCode::busy, "Zorvane::Tarsk::UnInitialize", 1); }), 9);
    // Standard exceptions belong to no vocabulary, so both this one and out_of_range end as 5001
    // whichever function name is passed.
    EXPECT_EQ(Trap("Plotmere", [] { throw std::bad_alloc(); }), 5001);
    EXPECT_EQ(Trap("PlotmereConvert", [] { throw std::out_of_range("x"); }), 5001);
    // A thrown value outside the std::exception hierarchy gives 1, the code listed for
    // "Tarsk::ErrorCode::unknown", and not 5001.
    EXPECT_EQ(Trap("PlotmereConvert", [] { throw 42; }), 1);
    // A local class with no base can only be caught by a catch-all handler, so this row covers
    // that path for class types as the int does for built-in ones.
    struct NotAnException {};
    EXPECT_EQ(Trap("Zorvane::Tarsk::Open", [] { throw NotAnException(); }), 1);
}

} // namespace
} // namespace Zorvane::Tarsk
