/*
 * Supplies CMap text and in-memory streams for tests, and swaps in a resource lookup that records
 * the paths it is asked for. The lookup is a plain function, so it reaches the spy's state through
 * one file-level pointer, which the spy's constructor sets and its destructor clears.
 */
#include "folian/dal/cmaps/testing/CMapFixtures.h"

#include <filesystem>
#include <memory>
#include <utility>

#include "folian/cos/Module.h"
#include "folian/cos/StringBuffer.h"
#include "folian/dal/cmaps/CMapText.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL::Helpers::Testing {

namespace {

class OwnedText : public IO::ConstStringBuffer {
public:
    // The base is initialised first, so it takes the raw pointer before the shared pointer is
    // moved from; text_ then keeps that string alive.
    explicit OwnedText(std::shared_ptr<std::string> text) : ConstStringBuffer(text.get()), text_(std::move(text)) {}

private:
    std::shared_ptr<std::string> text_;
};

struct SpyState {
    std::string standIn;
    std::vector<Quelm::WString> asked;
    Detail::ResourceLookup previous = nullptr;
};

// Holds one spy at a time, so the lifetimes of two spies must not overlap.
SpyState* gSpy = nullptr;

Quelm::WString SpyLookup(const Quelm::WString& relativePath, bool own)
{
    gSpy->asked.push_back(relativePath);
    if (!gSpy->standIn.empty()) {
        std::string narrow;
        Quelm::U16ToU8(relativePath, narrow);
        const std::string candidate = gSpy->standIn + "/" + narrow;
        if (std::filesystem::is_regular_file(candidate)) {
            Quelm::WString wide;
            Quelm::U8ToU16(candidate, wide);
            return wide;
        }
    }
    return COS::GetResourceFullPath(relativePath, own);
}

} // namespace

IO::StreamPtr TextStream(std::string text)
{
    return std::make_shared<OwnedText>(std::make_shared<std::string>(std::move(text)));
}

std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

std::string CMapText(const std::string& body)
{
    return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n" + body +
           "\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

ScopedLookupSpy::ScopedLookupSpy(std::string standIn)
{
    gSpy = new SpyState{std::move(standIn), {}, nullptr};
    // Installed after gSpy is set, because SpyLookup dereferences it without a check; the
    // destructor undoes this in reverse.
    gSpy->previous = Detail::SetResourceLookup(&SpyLookup);
}

ScopedLookupSpy::~ScopedLookupSpy()
{
    Detail::SetResourceLookup(gSpy->previous);
    delete gSpy;
    gSpy = nullptr;
}

const std::vector<Quelm::WString>& ScopedLookupSpy::Asked() const { return gSpy->asked; }

} // namespace Zorvane::Folian::DAL::Helpers::Testing
