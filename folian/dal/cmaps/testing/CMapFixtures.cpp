#include "folian/dal/cmaps/testing/CMapFixtures.h"

#include <filesystem>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "folian/adp/Module.h"
#include "folian/cos/Module.h"
#include "folian/cos/StringBuffer.h"
#include "folian/dal/cmaps/CMapText.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL::Helpers::Testing {

namespace {

class OwnedText : public IO::ConstStringBuffer {
public:
    explicit OwnedText(std::shared_ptr<std::string> text) : ConstStringBuffer(text.get()), text_(std::move(text)) {}

private:
    std::shared_ptr<std::string> text_;
};

struct SpyState {
    std::string standIn;
    std::vector<Quelm::WString> asked;
    Detail::ResourceLookup previous = nullptr;
};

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

// Every test of the access layer runs with the library initialised, as it
// always is in use.
class CMapsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Quelm::WString folder;
        Quelm::U8ToU16(PLOTMERE_LIB_DIR, folder);
        const Quelm::Errors errors = ADP::Initialize({folder}, u"");
        ASSERT_FALSE(errors.HasErrors()) << errors.front().Code;
    }
    void TearDown() override { ADP::UnInitialize(); }
};

const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new CMapsEnvironment);

} // namespace

IO::StreamPtr TextStream(std::string text)
{
    return std::make_shared<OwnedText>(std::make_shared<std::string>(std::move(text)));
}

std::string CMapText(const std::string& body)
{
    return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n" + body +
           "\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

ScopedLookupSpy::ScopedLookupSpy(std::string standIn)
{
    gSpy = new SpyState{std::move(standIn), {}, nullptr};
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
