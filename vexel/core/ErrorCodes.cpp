/*
 * Turns an error number into the name that raised errors carry, by direct lookup in a table.
 */
#include "vexel/core/ErrorCodes.h"

#include <iterator>

namespace Zorvane::Vexel {

const char* ErrorCodeName(std::uint32_t code)
{
    // The position is the code, so the order must match ErrorCode exactly: entry 21 is
    // "Vexel::fileCreate". The empty entry holds place 26; without it every later name would shift
    // down by one and 27 would give "Vexel::ocrEngineModules".
    static const char* const kNames[] = {
        "Vexel::unknown",
        "Vexel::notImplemented",
        "Vexel::notEnoughMemory",
        "Vexel::outOfRange",
        "Vexel::inconsistency",
        "Vexel::itemNotFound",
        "Vexel::wrongParam",
        "Vexel::operationNotAvailable",
        "Vexel::notInitialized",
        "Vexel::notEnoughResources",
        "Vexel::wrongFormat",
        "Vexel::externalResourceNotFound",
        "Vexel::aborted",
        "Vexel::teighaEngineFailure",
        "Vexel::outDocCannotFitData",
        "Vexel::nothingToConvert",
        "Vexel::featureNotAvailable",
        "Vexel::mlCannotTrain",
        "Vexel::mlUncertainMatch",
        "Vexel::pdfStructure",
        "Vexel::pdfSyntax",
        "Vexel::fileCreate",
        "Vexel::fileOpen",
        "Vexel::fileSave",
        "Vexel::fileIO",
        "Vexel::ocrEngineFailure",
        "",
        "Vexel::ocrEngineLoad",
        "Vexel::ocrEngineModules",
        "Vexel::ocrImageLoad",
        "Vexel::ocrImagePreProcessing",
        "Vexel::ocrLanguageSupport",
        "Vexel::ocrPageRecognition",
        "Vexel::ocrPageSynthesis",
        "Vexel::msOfficeNotFound",
        "Vexel::msOfficeNotSupportedVersion",
        "Vexel::javaScriptEngineFailure",
        "Vexel::cannotMapCharacter",
        "Vexel::obsoleteFeature",
    };
    // The code is unsigned, so one upper bound is enough: 38 is the last name, and 39 gives the
    // empty string.
    return code < std::size(kNames) ? kNames[code] : "";
}

} // namespace Zorvane::Vexel
