#include "folian/adp/testing/RoundTrip.h"

#include "folian/adp/testing/AdpFixtures.h"

namespace Zorvane::Folian::ADP::Testing {

COS::ObjectPtr Target(Document& doc, std::int64_t number)
{
    COS::ObjectPtr target;
    EXPECT_FALSE(doc.GetCOSObject(*Ref(number), target).HasErrors());
    return target;
}

std::string Canon(const std::string& text)
{
    return COS::Testing::Dump(Parse(text));
}

std::string Code(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Quelm::Errors& errors) {
        return errors.empty() ? "empty" : errors.back().Code;
    }
    return "none";
}

} // namespace Zorvane::Folian::ADP::Testing
