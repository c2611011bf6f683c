/*
 * Supplies font tests with their inputs: a fixture name becomes a wide path, the path becomes file
 * bytes, and bytes wrapped as a stream body can go among the objects a document is opened with.
 */
#include "folian/dal/fonts/objects/testing/FontFixtures.h"

#include "folian/adp/testing/AdpFixtures.h"
#include "quelm/Files.h"
#include "quelm/Text.h"

namespace Zorvane::Folian::DAL::Helpers::Testing {

const Quelm::WString kLiberationSans = u"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const Quelm::WString kNimbusSans = u"/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
const Quelm::WString kDejaVuSans = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

Quelm::WString FixturePath(const std::string& name)
{
    Quelm::WString path;
    Quelm::U8ToU16(std::string(FONT_FIXTURES_DIR) + "/" + name, path);
    return path;
}

std::string FileBytes(const Quelm::WString& path)
{
    std::string bytes;
    Quelm::FileReadContent(path, bytes);
    return bytes;
}

std::string FixtureBytes(const std::string& name)
{
    return FileBytes(FixturePath(name));
}

FontDocument::FontDocument(const std::vector<std::pair<std::int64_t, std::string>>& objects)
    : document(ADP::Testing::OpenWith(objects))
{
}

FontPtr FontDocument::Font(std::int64_t number) const
{
    // The raw pointer does not keep the document alive, so this FontDocument should outlive the
    // handle.
    return FontPtr(document.get(), ADP::Testing::Ref(number), true);
}

std::string StreamBody(const std::string& bytes, const std::string& entries)
{
    // Entries come first: bytes "abc" with entries "/N 1" give "streamdict:/N 1|abc"; zero bytes
    // in the data are kept.
    return "streamdict:" + entries + "|" + bytes;
}

} // namespace Zorvane::Folian::DAL::Helpers::Testing
