#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "folian/cos/Stream.h"
#include "quelm/Types.h"

namespace Zorvane::Folian::COS {
class Object;
class Reader;
} // namespace Zorvane::Folian::COS

// The reading of CMap resource text that the three CMap classes share, and
// the sources of predefined CMaps. Only the CMap code includes this.
namespace Zorvane::Folian::DAL::Helpers::Detail {

enum class Section { CodeSpace, BFChar, BFRange, CIDChar, CIDRange, NotdefRange };

// Receives what the text defines, in text order. A handler that raises ends
// the reading with its failure.
class CMapTextHandler {
public:
    virtual ~CMapTextHandler() = default;
    // Whether the class reads a section; the entries of the others are
    // top-level tokens and ignored.
    virtual bool Reads(Section section) const = 0;
    virtual void OnCodeSpace(std::string low, std::string high) = 0;
    virtual void OnBFChar(std::string, const std::string&) {}
    virtual void OnBFRange(std::string, std::string, const std::string&) {}
    virtual void OnCIDChar(std::string, std::uint32_t) {}
    virtual void OnCIDRange(std::string, std::string, std::uint32_t) {}
    virtual void OnNotdefRange(std::string, std::string, std::uint32_t) {}
    // "usecmap" right after a name token.
    virtual void OnUseCMap(const std::string&) {}
    // Any other top-level token; the handler may read on through the reader.
    virtual void OnTopLevel(const COS::Object&, COS::Reader&) {}
};

// Reads the text from the position up to "endcmap" (which ends it
// successfully; the rest is never read). With useCMap clear, "usecmap" is
// an ordinary token. The text ending first raises
// "Folian::ERR_OBJECT_NOT_FOUND" from the object reader.
void ReadCMapText(const IO::StreamPtr& stream, std::int64_t start, bool useCMap, CMapTextHandler& handler);

// A token's text whatever its kind: a string's bytes, a name without its
// slash, a number or keyword as written; empty for containers.
const std::string& TokenText(const COS::Object& token);

// Only names of letters, digits and "._+-", 1 to 127 of them and without
// "..", are looked up among the predefined CMaps: a name comes from a file
// and must never reach outside the resource folder.
bool IsPredefinedCMapName(const std::string& name);

// The stream of a predefined CMap that is not built in: the file of that
// name in the "CMaps" resource folder, looked up once with the lookup flag
// clear and, after any failure, once more with it set. Null when the name
// is not a predefined name or neither lookup opens a file.
IO::StreamPtr OpenPredefinedCMap(const std::string& name);

// A built-in text as a stream; null for an unknown name. The names are
// "Adobe-Identity-UCS2", "Identity-H" and "Identity-V".
IO::StreamPtr OpenBuiltInCMap(const std::string& name);

// The resource lookup that OpenPredefinedCMap calls (by default
// COS::GetResourceFullPath); tests replace it to watch what is asked for.
using ResourceLookup = Quelm::WString (*)(const Quelm::WString& relativePath, bool own);
ResourceLookup SetResourceLookup(ResourceLookup lookup);

// The guard of chains of used CMaps: names already in the chain and its
// depth. A repetition, or more than Limits::cmapChainDepth used CMaps,
// raises "Folian::ERR_PDF_RESOURCE_DAMAGED" from the given function.
class UsedChain {
public:
    explicit UsedChain(std::vector<std::string> visited = {}) : visited_(std::move(visited)) {}
    void Enter(const std::string& name, const char* function, int line);

private:
    std::vector<std::string> visited_;
    std::uint32_t depth_ = 0;
};

} // namespace Zorvane::Folian::DAL::Helpers::Detail
