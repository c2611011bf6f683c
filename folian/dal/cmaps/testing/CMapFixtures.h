#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "folian/cos/Stream.h"
#include "quelm/Types.h"

namespace Zorvane::Folian::DAL::Helpers::Testing {

// A read-only stream that owns its text.
IO::StreamPtr TextStream(std::string text);

// Code bytes from their values, as B({0x81, 0x40}).
std::string B(std::initializer_list<int> bytes);

// CMap text around the given body: the usual resource header, "begincmap",
// the body and "endcmap".
std::string CMapText(const std::string& body);

// Watches the resource lookups of the predefined CMaps for its lifetime:
// every relative path asked for is recorded, and a folder may stand in for
// the resource folders (a path is served from it when the file exists
// there, else asked of the real lookup).
class ScopedLookupSpy {
public:
    explicit ScopedLookupSpy(std::string standIn = {});
    ~ScopedLookupSpy();
    ScopedLookupSpy(const ScopedLookupSpy&) = delete;
    ScopedLookupSpy& operator=(const ScopedLookupSpy&) = delete;

    // The relative paths asked for, in order.
    const std::vector<Quelm::WString>& Asked() const;
};

} // namespace Zorvane::Folian::DAL::Helpers::Testing
