#pragma once

#include <memory>
#include <string>

#include "quelm/Types.h"

namespace Zorvane::Vexel {
class Document;
class Options;
} // namespace Zorvane::Vexel

namespace Zorvane::Tarsk {

// True when `path` ends with `suffix` (ASCII, lower case), ASCII letters
// compared without regard to case whatever the process locale.
bool EndsWithIgnoringAsciiCase(const Quelm::WString& path, const char16_t* suffix);

// Who asks for the input document: the two callers name the refusal of an
// unknown suffix differently.
enum class InputCaller { Open, Convert };

// A PDF document for a path ending in ".pdf", a text document for ".txt"
// (the password unused), in any letter case; only the name decides.
// Another suffix: "Tarsk::ErrorCode::unrecognizedFileType" from
// "Zorvane::Tarsk::Open" or "Zorvane::Tarsk::Convert". The documents' own
// failures pass unchanged, and nothing is left behind.
std::shared_ptr<Vexel::Document> CreateInputDocument(const Vexel::Options& options, const Quelm::WString& path,
                                                     const std::string& password, InputCaller caller);

} // namespace Zorvane::Tarsk
