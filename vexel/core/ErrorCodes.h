/*
 * Defines the engine's error numbers and the helpers that raise them. A caller passes an ErrorCode
 * to Raise, which has ErrorCodeName look up its text and gives the resulting ErrorData to
 * Quelm::Raise.
 */
#pragma once

#include <cstdint>

#include "quelm/Errors.h"

namespace Zorvane::Vexel {

// The engine's error vocabulary (26 is not used).
enum ErrorCode : std::uint32_t {
    // The values index the name table in ErrorCodes.cpp, so a new code needs a name at the same
    // position there.
    unknown = 0,
    notImplemented = 1,
    notEnoughMemory = 2,
    outOfRange = 3,
    inconsistency = 4,
    itemNotFound = 5,
    wrongParam = 6,
    operationNotAvailable = 7,
    notInitialized = 8,
    notEnoughResources = 9,
    wrongFormat = 10,
    externalResourceNotFound = 11,
    aborted = 12,
    teighaEngineFailure = 13,
    outDocCannotFitData = 14,
    nothingToConvert = 15,
    featureNotAvailable = 16,
    mlCannotTrain = 17,
    mlUncertainMatch = 18,
    pdfStructure = 19,
    pdfSyntax = 20,
    fileCreate = 21,
    fileOpen = 22,
    fileSave = 23,
    fileIO = 24,
    ocrEngineFailure = 25,
    ocrEngineLoad = 27,
    ocrEngineModules = 28,
    ocrImageLoad = 29,
    ocrImagePreProcessing = 30,
    ocrLanguageSupport = 31,
    ocrPageRecognition = 32,
    ocrPageSynthesis = 33,
    msOfficeNotFound = 34,
    msOfficeNotSupportedVersion = 35,
    javaScriptEngineFailure = 36,
    cannotMapCharacter = 37,
    obsoleteFeature = 38,
};

// Never null: a number outside the vocabulary gives "".
const char* ErrorCodeName(std::uint32_t code);

// The error data is built from the name, not the number, so a changed name changes what is raised.
inline Quelm::ErrorData MakeErrorData(ErrorCode code) { return Quelm::ErrorData(ErrorCodeName(code)); }

// Being noreturn, it lets callers go on after a failed check without a return of their own. d1 to
// d4 are the details of the error, such as a path or a size, and stay empty when not given.
[[noreturn]] inline void Raise(ErrorCode code, const char* function, int line,
                               const Quelm::WString& d1 = {}, const Quelm::WString& d2 = {},
                               const Quelm::WString& d3 = {}, const Quelm::WString& d4 = {})
{
    Quelm::Raise(MakeErrorData(code), function, line, d1, d2, d3, d4);
}

} // namespace Zorvane::Vexel
